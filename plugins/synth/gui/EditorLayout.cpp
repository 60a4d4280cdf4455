/*
 * Supplies the constant tables that EditorWindow walks by index: its constructor builds one
 * component per kChildren row, resized gives that component the same row's bounds, and paint draws
 * the kSections rows in order. A row's position therefore sets stacking and deletion order, while
 * a knob's binding travels in its parameter field, so moving a row does not rebind it. A surplus
 * row fails to compile, but a missing one is zero-filled into a Caption with null text and an
 * empty box. The include must stay: its extern declarations give these const objects external
 * linkage, without which EditorWindow.cpp would not link.
 */
#include "plugins/synth/gui/EditorLayout.h"

namespace felmar {
namespace layout {

// The text the finished window shows: after setSize, EditorWindow's constructor goes through
// kChildren again and calls setText with this string on every row of kind Title, replacing the
// "Felmar r0" that row was created with. Editing the row's own text therefore changes nothing in
// the finished window. The label keeps its bounds of 172 x 32 pixels whatever the length here; a
// longer text is first squeezed, down to half its natural width (kMinimumLabelTextScale), and only
// then cut short. The constructor casts those children to juce::Label, which holds because
// makeChild sends each kind other than Knob and GroupBox to makeLabel.
const char* const kTitleText = "Felmar d388";

// Creation order is also stacking order (later above earlier) and the order of deletion.
const Child kChildren[kNumChildren] = {
    {Kind::Caption, "VOL", -1, {181, 69, 32, 24}},
    {Kind::Caption, "SHAPE", -1, {16, 69, 46, 24}},
    {Kind::Caption, "ATTACK", -1, {17, 256, 40, 24}},
    {Kind::Caption, "VOL", -1, {466, 442, 40, 24}},
    {Kind::Caption, "PORTA", -1, {379, 442, 40, 24}},
    {Kind::Caption, "N/A", -1, {428, 442, 28, 24}},
    {Kind::Caption, "MONO", -1, {338, 442, 40, 24}},
    {Kind::Caption, "CONTOUR", -1, {137, 442, 42, 24}},
    {Kind::Caption, "CLOCK", -1, {57, 442, 40, 24}},
    {Kind::Caption, "RATE", -1, {99, 442, 38, 24}},
    {Kind::Caption, "SHAPE", -1, {15, 442, 43, 24}},
    {Kind::Caption, "FDBCK", -1, {462, 256, 40, 24}},
    {Kind::Caption, "CLOCK", -1, {379, 256, 40, 24}},
    {Kind::Caption, "TIME", -1, {425, 256, 33, 24}},
    {Kind::Caption, "SEND", -1, {339, 256, 40, 24}},
    {Kind::Caption, "CUTOFF", -1, {378, 349, 48, 24}},
    {Kind::Caption, "TYPE", -1, {344, 349, 34, 24}},
    {Kind::Caption, "N/A", -1, {468, 348, 27, 24}},
    {Kind::Caption, "RESO", -1, {424, 349, 38, 24}},
    {Kind::Caption, "DETUNE", -1, {132, 69, 48, 24}},
    {Kind::Caption, "P.WIDTH", -1, {56, 69, 48, 24}},
    {Kind::Caption, "PITCH", -1, {100, 69, 40, 24}},
    {Kind::Caption, "PITCH", -1, {200, 256, 42, 22}},
    {Kind::Caption, "FILTER", -1, {239, 255, 40, 24}},
    {Kind::Caption, "VOL", -1, {285, 255, 28, 24}},
    {Kind::Caption, "PHASE", -1, {217, 69, 48, 24}},
    {Kind::Knob, nullptr, 2, {16, 217, 40, 40}},    // Eg1.Attack
    {Kind::Knob, nullptr, 3, {56, 217, 40, 40}},    // Eg1.Decay
    {Kind::Knob, nullptr, 4, {97, 217, 40, 40}},    // Eg1.Sustain
    {Kind::Knob, nullptr, 5, {137, 217, 40, 40}},   // Eg1.Release
    {Kind::Knob, nullptr, 9, {16, 310, 40, 40}},    // Eg2.Attack
    {Kind::Knob, nullptr, 10, {56, 310, 40, 40}},   // Eg2.Decay
    {Kind::Knob, nullptr, 11, {97, 310, 40, 40}},   // Eg2.Sustain
    {Kind::Knob, nullptr, 12, {137, 310, 40, 40}},  // Eg2.Release
    {Kind::Knob, nullptr, 16, {15, 32, 40, 40}},    // Osc1.Shape
    {Kind::Knob, nullptr, 18, {55, 32, 40, 40}},    // Osc1.PWidth
    {Kind::Knob, nullptr, 17, {176, 32, 40, 40}},   // Osc1.Vol
    {Kind::Knob, nullptr, 19, {136, 32, 40, 40}},   // Osc1.Detune
    {Kind::Knob, nullptr, 20, {15, 123, 40, 40}},   // Osc2.Shape
    {Kind::Knob, nullptr, 22, {55, 123, 40, 40}},   // Osc2.PWidth
    {Kind::Knob, nullptr, 21, {176, 123, 40, 40}},  // Osc2.Vol
    {Kind::Knob, nullptr, 23, {136, 123, 40, 40}},  // Osc2.Detune
    {Kind::Knob, nullptr, 8, {197, 218, 40, 40}},   // Eg1.ToPitch
    {Kind::Knob, nullptr, 6, {237, 218, 40, 40}},   // Eg1.ToFlt
    {Kind::Knob, nullptr, 7, {278, 218, 40, 40}},   // Eg1.ToVol
    {Kind::Knob, nullptr, 15, {197, 311, 40, 40}},  // Eg2.ToPitch
    {Kind::Knob, nullptr, 13, {237, 311, 40, 40}},  // Eg2.ToFlt
    {Kind::Knob, nullptr, 14, {278, 310, 40, 40}},  // Eg2.ToVol
    {Kind::Knob, nullptr, 30, {16, 403, 40, 40}},   // Lfo1.Shape
    {Kind::Knob, nullptr, 32, {56, 403, 40, 40}},   // Lfo1.Clock
    {Kind::Knob, nullptr, 31, {97, 403, 40, 40}},   // Lfo1.Rate
    {Kind::Knob, nullptr, 35, {197, 404, 40, 40}},  // Lfo1.ToPitch
    {Kind::Knob, nullptr, 33, {237, 404, 40, 40}},  // Lfo1.ToFilter
    {Kind::Knob, nullptr, 34, {278, 404, 40, 40}},  // Lfo1.ToVol
    {Kind::Knob, nullptr, 1, {339, 403, 40, 40}},   // Misc.Mono
    {Kind::Knob, nullptr, 0, {460, 403, 40, 40}},   // Volume
    {Kind::Knob, nullptr, 24, {380, 310, 40, 40}},  // Flt1.Cut
    {Kind::Knob, nullptr, 25, {421, 310, 40, 40}},  // Flt1.Res
    {Kind::Knob, nullptr, 26, {340, 218, 40, 40}},  // Delay.Send
    {Kind::Knob, nullptr, 29, {380, 218, 40, 40}},  // Delay.Clock
    {Kind::Knob, nullptr, 27, {421, 218, 40, 40}},  // Delay.Time
    {Kind::Knob, nullptr, 28, {461, 218, 40, 40}},  // Delay.Feedback
    {Kind::Title, "Felmar r0", -1, {330, 8, 172, 32}},
    {Kind::GroupBox, "velocity destinations", -1, {328, 116, 175, 72}},
    {Kind::GroupCaption, "volume", -1, {419, 166, 47, 24}},
    {Kind::Knob, nullptr, 38, {344, 132, 40, 40}},  // Vel.ToPitch
    {Kind::Knob, nullptr, 36, {384, 132, 40, 40}},  // Vel.ToFilter
    {Kind::Knob, nullptr, 37, {424, 132, 40, 40}},  // Vel.ToVol
    {Kind::GroupCaption, "filter", -1, {387, 166, 31, 24}},
    {Kind::GroupCaption, "pitch", -1, {347, 166, 35, 24}},
    {Kind::GroupBox, "mod.wheel destinations", -1, {328, 38, 175, 81}},
    {Kind::GroupCaption, "volume", -1, {413, 91, 47, 24}},
    {Kind::Knob, nullptr, 41, {336, 56, 40, 40}},  // Mod.ToPitch
    {Kind::Knob, nullptr, 39, {376, 56, 40, 40}},  // Mod.ToFilter
    {Kind::Knob, nullptr, 40, {416, 56, 40, 40}},  // Mod.ToVol
    {Kind::GroupCaption, "filter", -1, {381, 91, 31, 24}},
    {Kind::GroupCaption, "pitch", -1, {341, 91, 35, 24}},
    {Kind::GroupCaption, "lfo", -1, {464, 91, 20, 24}},
    {Kind::Knob, nullptr, 42, {455, 56, 40, 40}},  // Mod.ToPitch
    {Kind::Knob, nullptr, 43, {96, 32, 40, 40}},   // Osc1.Pitch
    {Kind::Knob, nullptr, 44, {96, 123, 40, 40}},  // Osc2.Pitch
    {Kind::Caption, "DECAY", -1, {56, 256, 48, 24}},
    {Kind::Caption, "SUSTAIN", -1, {93, 256, 45, 24}},
    {Kind::Caption, "RELEASE", -1, {134, 256, 45, 24}},
    {Kind::Caption, "VOL", -1, {182, 159, 32, 24}},
    {Kind::Caption, "SHAPE", -1, {14, 159, 46, 24}},
    {Kind::Caption, "DETUNE", -1, {130, 159, 48, 24}},
    {Kind::Caption, "P.WIDTH", -1, {54, 159, 48, 24}},
    {Kind::Caption, "PITCH", -1, {98, 159, 40, 24}},
    {Kind::Caption, "PHASE", -1, {215, 159, 48, 24}},
    {Kind::SectionTitle, "OSCILLATOR 1", -1, {7, 3, 76, 24}},
    {Kind::SectionTitle, "OSCILLATOR 2", -1, {8, 94, 76, 24}},
    {Kind::SectionTitle, "ENVELOPE 1", -1, {9, 187, 76, 24}},
    {Kind::SectionTitle, "ENVELOPE 2", -1, {9, 280, 76, 24}},
    {Kind::SectionTitle, "LFO 1", -1, {11, 373, 76, 24}},
    {Kind::Caption, "ATTACK", -1, {16, 349, 40, 24}},
    {Kind::Caption, "DECAY", -1, {55, 349, 48, 24}},
    {Kind::Caption, "SUSTAIN", -1, {92, 349, 45, 24}},
    {Kind::Caption, "RELEASE", -1, {133, 349, 45, 24}},
    {Kind::SectionTitle, "ENVELOPE 1 DESTINATIONS", -1, {189, 187, 133, 24}},
    {Kind::Caption, "PITCH", -1, {199, 350, 42, 22}},
    {Kind::Caption, "FILTER", -1, {239, 349, 40, 24}},
    {Kind::Caption, "VOL", -1, {284, 349, 28, 24}},
    {Kind::SectionTitle, "ENVELOPE 2 DESTINATIONS", -1, {188, 281, 133, 24}},
    {Kind::SectionTitle, "LFO 1 DESTINATIONS", -1, {191, 373, 133, 24}},
    {Kind::SectionTitle, "FILTER", -1, {332, 280, 54, 24}},
    {Kind::SectionTitle, "DELAY", -1, {333, 188, 54, 24}},
    {Kind::SectionTitle, "MASTER", -1, {333, 373, 54, 24}},
    {Kind::Caption, "PITCH", -1, {198, 442, 42, 24}},
    {Kind::Caption, "FILTER", -1, {242, 442, 40, 24}},
    {Kind::Caption, "VOL", -1, {287, 442, 28, 24}},
    {Kind::Knob, nullptr, 48, {379, 403, 40, 40}},  // Porta
};

// Plates are 38 x 38 circles, one pixel right of and below their knob's corner (the plate under
// Eg2.ToVol is one pixel lower than its knob). Sections without a knob on a plate still draw it.
const Section kSections[kNumSections] = {
    {"OSCILLATOR 1",
     {7, 26, 256, 69},
     {7, 7, 75, 16},
     33,
     6,
     {16, 56, 97, 137, 177, 217},
     {{11, 87}, {13, 81}, {10, 75}, {258, 75}, {256, 81}, {258, 87}}},
    {"OSCILLATOR 2",
     {7, 117, 256, 69},
     {7, 98, 75, 16},
     124,
     6,
     {16, 56, 97, 137, 177, 217},
     {{11, 177}, {13, 171}, {10, 165}, {258, 165}, {256, 171}, {258, 177}}},
    {"ENVELOPE 1",
     {7, 210, 176, 70},
     {7, 191, 75, 16},
     218,
     4,
     {17, 57, 98, 138},
     {{12, 274}, {14, 268}, {11, 262}, {177, 262}, {174, 268}, {178, 274}}},
    {"ENVELOPE 2",
     {7, 303, 176, 70},
     {7, 284, 75, 16},
     311,
     4,
     {17, 57, 98, 138},
     {{12, 367}, {14, 361}, {11, 355}, {177, 355}, {174, 361}, {178, 367}}},
    {"ENVELOPE 1 DESTINATIONS",
     {188, 210, 138, 70},
     {188, 191, 137, 16},
     219,
     3,
     {198, 238, 279},
     {{194, 274}, {196, 268}, {193, 262}, {319, 262}, {316, 268}, {319, 274}}},
    {"ENVELOPE 2 DESTINATIONS",
     {188, 303, 138, 70},
     {188, 284, 137, 16},
     312,
     3,
     {198, 238, 279},
     {{194, 367}, {196, 361}, {193, 355}, {319, 355}, {316, 361}, {319, 367}}},
    {"LFO 1",
     {7, 396, 176, 70},
     {7, 377, 75, 16},
     404,
     4,
     {17, 57, 98, 138},
     {{12, 460}, {14, 454}, {11, 448}, {177, 448}, {174, 454}, {178, 460}}},
    {"LFO 1 DESTINATIONS",
     {188, 396, 138, 70},
     {188, 377, 114, 16},
     405,
     3,
     {198, 238, 279},
     {{194, 460}, {196, 454}, {193, 448}, {319, 448}, {316, 454}, {319, 460}}},
    {"MASTER",
     {330, 396, 176, 70},
     {330, 377, 75, 16},
     404,
     4,
     {340, 380, 421, 461},
     {{335, 460}, {337, 454}, {334, 448}, {500, 448}, {497, 454}, {501, 460}}},
    {"FILTER",
     {331, 303, 176, 70},
     {331, 284, 75, 16},
     311,
     4,
     {341, 381, 422, 462},
     {{336, 367}, {338, 361}, {335, 355}, {501, 355}, {498, 361}, {502, 367}}},
    {"DELAY",
     {331, 211, 176, 70},
     {331, 192, 75, 16},
     219,
     4,
     {341, 381, 422, 462},
     {{336, 275}, {338, 269}, {335, 263}, {501, 263}, {498, 269}, {502, 275}}},
};

}  // namespace layout
}  // namespace felmar
