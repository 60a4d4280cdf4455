// EditorWindow: its 112 children (kinds, texts, styles, bounds, bound parameters) in creation
// order, a fixed layout, and the painted sections checked pixel by pixel.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/synth_gui/GuiTestSupport.h"

namespace synth_gui_test {

namespace {

// Tells the tests which checks a child gets. Caption, Section, Group and Title are all juce::Label
// and differ only in font, colour and alignment; Box is the juce::GroupComponent frame, while
// Group is a plain label lying inside such a frame. A new kind would fall into the label branch of
// the first test's switch unless it gets a case of its own.
enum class S { Caption, Section, Group, Title, Box, Knob };

// One row describes one child and serves two purposes: the structure tests compare the live
// component with it, and the ink test uses its bounds as the area to scan for text.
struct Expected {
    // Counts from 1 and only feeds failure messages. The comparisons go by array position, so a
    // row must sit at index number - 1 whatever this field says.
    int number;
    S kind;
    const char* text;  // label and group texts; a knob's parameter name
    // -1 in rows without a knob; only the knob branch reads it.
    int parameter;
    // Left, top, width and height relative to the window, as getBounds() answers them for a direct
    // child.
    juce::Rectangle<int> bounds;
};

// The window's children in creation (and stacking) order.
const Expected kExpected[] = {
    {1, S::Caption, "VOL", -1, {181, 69, 32, 24}},
    {2, S::Caption, "SHAPE", -1, {16, 69, 46, 24}},
    {3, S::Caption, "ATTACK", -1, {17, 256, 40, 24}},
    {4, S::Caption, "VOL", -1, {466, 442, 40, 24}},
    {5, S::Caption, "PORTA", -1, {379, 442, 40, 24}},
    {6, S::Caption, "N/A", -1, {428, 442, 28, 24}},
    {7, S::Caption, "MONO", -1, {338, 442, 40, 24}},
    {8, S::Caption, "CONTOUR", -1, {137, 442, 42, 24}},
    {9, S::Caption, "CLOCK", -1, {57, 442, 40, 24}},
    {10, S::Caption, "RATE", -1, {99, 442, 38, 24}},
    {11, S::Caption, "SHAPE", -1, {15, 442, 43, 24}},
    {12, S::Caption, "FDBCK", -1, {462, 256, 40, 24}},
    {13, S::Caption, "CLOCK", -1, {379, 256, 40, 24}},
    {14, S::Caption, "TIME", -1, {425, 256, 33, 24}},
    {15, S::Caption, "SEND", -1, {339, 256, 40, 24}},
    {16, S::Caption, "CUTOFF", -1, {378, 349, 48, 24}},
    {17, S::Caption, "TYPE", -1, {344, 349, 34, 24}},
    {18, S::Caption, "N/A", -1, {468, 348, 27, 24}},
    {19, S::Caption, "RESO", -1, {424, 349, 38, 24}},
    {20, S::Caption, "DETUNE", -1, {132, 69, 48, 24}},
    {21, S::Caption, "P.WIDTH", -1, {56, 69, 48, 24}},
    {22, S::Caption, "PITCH", -1, {100, 69, 40, 24}},
    {23, S::Caption, "PITCH", -1, {200, 256, 42, 22}},
    {24, S::Caption, "FILTER", -1, {239, 255, 40, 24}},
    {25, S::Caption, "VOL", -1, {285, 255, 28, 24}},
    {26, S::Caption, "PHASE", -1, {217, 69, 48, 24}},
    {27, S::Knob, "Eg1.Attack", 2, {16, 217, 40, 40}},
    {28, S::Knob, "Eg1.Decay", 3, {56, 217, 40, 40}},
    {29, S::Knob, "Eg1.Sustain", 4, {97, 217, 40, 40}},
    {30, S::Knob, "Eg1.Release", 5, {137, 217, 40, 40}},
    {31, S::Knob, "Eg2.Attack", 9, {16, 310, 40, 40}},
    {32, S::Knob, "Eg2.Decay", 10, {56, 310, 40, 40}},
    {33, S::Knob, "Eg2.Sustain", 11, {97, 310, 40, 40}},
    {34, S::Knob, "Eg2.Release", 12, {137, 310, 40, 40}},
    {35, S::Knob, "Osc1.Shape", 16, {15, 32, 40, 40}},
    {36, S::Knob, "Osc1.PWidth", 18, {55, 32, 40, 40}},
    {37, S::Knob, "Osc1.Vol", 17, {176, 32, 40, 40}},
    {38, S::Knob, "Osc1.Detune", 19, {136, 32, 40, 40}},
    {39, S::Knob, "Osc2.Shape", 20, {15, 123, 40, 40}},
    {40, S::Knob, "Osc2.PWidth", 22, {55, 123, 40, 40}},
    {41, S::Knob, "Osc2.Vol", 21, {176, 123, 40, 40}},
    {42, S::Knob, "Osc2.Detune", 23, {136, 123, 40, 40}},
    {43, S::Knob, "Eg1.ToPitch", 8, {197, 218, 40, 40}},
    {44, S::Knob, "Eg1.ToFlt", 6, {237, 218, 40, 40}},
    {45, S::Knob, "Eg1.ToVol", 7, {278, 218, 40, 40}},
    {46, S::Knob, "Eg2.ToPitch", 15, {197, 311, 40, 40}},
    {47, S::Knob, "Eg2.ToFlt", 13, {237, 311, 40, 40}},
    {48, S::Knob, "Eg2.ToVol", 14, {278, 310, 40, 40}},
    {49, S::Knob, "Lfo1.Shape", 30, {16, 403, 40, 40}},
    {50, S::Knob, "Lfo1.Clock", 32, {56, 403, 40, 40}},
    {51, S::Knob, "Lfo1.Rate", 31, {97, 403, 40, 40}},
    {52, S::Knob, "Lfo1.ToPitch", 35, {197, 404, 40, 40}},
    {53, S::Knob, "Lfo1.ToFilter", 33, {237, 404, 40, 40}},
    {54, S::Knob, "Lfo1.ToVol", 34, {278, 404, 40, 40}},
    {55, S::Knob, "Misc.Mono", 1, {339, 403, 40, 40}},
    {56, S::Knob, "Volume", 0, {460, 403, 40, 40}},
    {57, S::Knob, "Flt1.Cut", 24, {380, 310, 40, 40}},
    {58, S::Knob, "Flt1.Res", 25, {421, 310, 40, 40}},
    {59, S::Knob, "Delay.Send", 26, {340, 218, 40, 40}},
    {60, S::Knob, "Delay.Clock", 29, {380, 218, 40, 40}},
    {61, S::Knob, "Delay.Time", 27, {421, 218, 40, 40}},
    {62, S::Knob, "Delay.Feedback", 28, {461, 218, 40, 40}},
    {63, S::Title, "Felmar d388", -1, {330, 8, 172, 32}},
    {64, S::Box, "velocity destinations", -1, {328, 116, 175, 72}},
    {65, S::Group, "volume", -1, {419, 166, 47, 24}},
    {66, S::Knob, "Vel.ToPitch", 38, {344, 132, 40, 40}},
    {67, S::Knob, "Vel.ToFilter", 36, {384, 132, 40, 40}},
    {68, S::Knob, "Vel.ToVol", 37, {424, 132, 40, 40}},
    {69, S::Group, "filter", -1, {387, 166, 31, 24}},
    {70, S::Group, "pitch", -1, {347, 166, 35, 24}},
    {71, S::Box, "mod.wheel destinations", -1, {328, 38, 175, 81}},
    {72, S::Group, "volume", -1, {413, 91, 47, 24}},
    {73, S::Knob, "Mod.ToPitch", 41, {336, 56, 40, 40}},
    {74, S::Knob, "Mod.ToFilter", 39, {376, 56, 40, 40}},
    {75, S::Knob, "Mod.ToVol", 40, {416, 56, 40, 40}},
    {76, S::Group, "filter", -1, {381, 91, 31, 24}},
    {77, S::Group, "pitch", -1, {341, 91, 35, 24}},
    {78, S::Group, "lfo", -1, {464, 91, 20, 24}},
    {79, S::Knob, "Mod.ToPitch", 42, {455, 56, 40, 40}},
    {80, S::Knob, "Osc1.Pitch", 43, {96, 32, 40, 40}},
    {81, S::Knob, "Osc2.Pitch", 44, {96, 123, 40, 40}},
    {82, S::Caption, "DECAY", -1, {56, 256, 48, 24}},
    {83, S::Caption, "SUSTAIN", -1, {93, 256, 45, 24}},
    {84, S::Caption, "RELEASE", -1, {134, 256, 45, 24}},
    {85, S::Caption, "VOL", -1, {182, 159, 32, 24}},
    {86, S::Caption, "SHAPE", -1, {14, 159, 46, 24}},
    {87, S::Caption, "DETUNE", -1, {130, 159, 48, 24}},
    {88, S::Caption, "P.WIDTH", -1, {54, 159, 48, 24}},
    {89, S::Caption, "PITCH", -1, {98, 159, 40, 24}},
    {90, S::Caption, "PHASE", -1, {215, 159, 48, 24}},
    {91, S::Section, "OSCILLATOR 1", -1, {7, 3, 76, 24}},
    {92, S::Section, "OSCILLATOR 2", -1, {8, 94, 76, 24}},
    {93, S::Section, "ENVELOPE 1", -1, {9, 187, 76, 24}},
    {94, S::Section, "ENVELOPE 2", -1, {9, 280, 76, 24}},
    {95, S::Section, "LFO 1", -1, {11, 373, 76, 24}},
    {96, S::Caption, "ATTACK", -1, {16, 349, 40, 24}},
    {97, S::Caption, "DECAY", -1, {55, 349, 48, 24}},
    {98, S::Caption, "SUSTAIN", -1, {92, 349, 45, 24}},
    {99, S::Caption, "RELEASE", -1, {133, 349, 45, 24}},
    {100, S::Section, "ENVELOPE 1 DESTINATIONS", -1, {189, 187, 133, 24}},
    {101, S::Caption, "PITCH", -1, {199, 350, 42, 22}},
    {102, S::Caption, "FILTER", -1, {239, 349, 40, 24}},
    {103, S::Caption, "VOL", -1, {284, 349, 28, 24}},
    {104, S::Section, "ENVELOPE 2 DESTINATIONS", -1, {188, 281, 133, 24}},
    {105, S::Section, "LFO 1 DESTINATIONS", -1, {191, 373, 133, 24}},
    {106, S::Section, "FILTER", -1, {332, 280, 54, 24}},
    {107, S::Section, "DELAY", -1, {333, 188, 54, 24}},
    {108, S::Section, "MASTER", -1, {333, 373, 54, 24}},
    {109, S::Caption, "PITCH", -1, {198, 442, 42, 24}},
    {110, S::Caption, "FILTER", -1, {242, 442, 40, 24}},
    {111, S::Caption, "VOL", -1, {287, 442, 28, 24}},
    {112, S::Knob, "Porta", 48, {379, 403, 40, 40}},
};

// Colour of both the window and the round knob plates, so a plate can be told from its
// surroundings only where it lies on a black panel.
constexpr juce::uint32 kBackground = 0xff1e1e1e;
constexpr juce::uint32 kBlack = 0xff000000;
// Compared exactly, so it matches only pixels of a bar or a glyph that are fully covered, not
// blended edges.
constexpr juce::uint32 kBlue = 0xff5f8bb6;

// The limit of 24 lies below the background's 30 per channel, so bare background never counts as
// ink. Over that grey about a fifth of black coverage is enough to pass (30 * 0.8 = 24), but over
// the bar, whose blue channel is 182, a pixel must be nearly 87 percent black.
bool isDark(juce::Colour c)
{
    return c.getRed() < 24 && c.getGreen() < 24 && c.getBlue() < 24;
}

}  // namespace

TEST(SynthGuiEditor, ChildrenInCreationOrderWithTheirTextsBoundsAndParameters)
{
    EditorFixture f;
    EditorWindow& w = *f.window;
    EXPECT_EQ(w.getWidth(), 515);
    EXPECT_EQ(w.getHeight(), 480);
    ASSERT_EQ(w.getNumChildComponents(), 112);
    ASSERT_EQ(std::size(kExpected), 112u);
    for (int i = 0; i < 112; ++i) {
        const Expected& e = kExpected[i];
        SCOPED_TRACE("child #" + std::to_string(e.number));
        juce::Component* child = w.getChildComponent(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getBounds(), e.bounds);
        EXPECT_TRUE(child->isVisible());
        switch (e.kind) {
        case S::Knob: {
            auto* knob = dynamic_cast<VantoreParamKnob*>(child);
            ASSERT_NE(knob, nullptr);
            EXPECT_EQ(knob->getParameterIndex(), e.parameter);
            EXPECT_EQ(f.plugin->getParameterName(knob->getParameterIndex()), e.text);
            break;
        }
        case S::Box: {
            auto* group = dynamic_cast<juce::GroupComponent*>(child);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->getText(), e.text);
            EXPECT_EQ(group->getName(), "new group");
            EXPECT_EQ(group->getTextLabelPosition().getFlags(), 33);
            EXPECT_EQ(group->findColour(juce::GroupComponent::outlineColourId).getARGB(), 0x66000000u);
            EXPECT_EQ(group->findColour(juce::GroupComponent::textColourId).getARGB(), kBlack);
            break;
        }
        default: {
            auto* label = dynamic_cast<juce::Label*>(child);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getText(), e.text);
            const bool title = e.kind == S::Title;
            EXPECT_EQ(label->getName(), title ? "" : "new label");
            const juce::Font font = label->getFont();
            const float height = title ? 20.0f : e.kind == S::Group ? 14.0f : 10.0f;
            EXPECT_EQ(font.getHeight(), height);
            EXPECT_EQ(font.isBold(), e.kind == S::Caption || e.kind == S::Section);
            EXPECT_EQ(font.getTypefaceName(),
                      title ? juce::Font::getDefaultSerifFontName() : juce::Font::getDefaultSansSerifFontName());
            EXPECT_EQ(label->getJustificationType().getFlags(), title ? 36 : 33);
            const bool blue = title || e.kind == S::Section;
            EXPECT_EQ(label->findColour(juce::Label::textColourId).getARGB(), blue ? kBlue : kBlack);
            EXPECT_EQ(label->findColour(juce::Label::backgroundColourId).getAlpha(), 0);
            EXPECT_FALSE(label->isEditableOnSingleClick());
            EXPECT_FALSE(label->isEditableOnDoubleClick());
            EXPECT_FALSE(label->doesLossOfFocusDiscardChanges());
            break;
        }
        }
    }
}

TEST(SynthGuiEditor, KnobsCoverEveryParameterButTheSecondFilter)
{
    EditorFixture f;
    // A multiset keeps duplicates, so two knobs bound to the same parameter make the comparison
    // fail, where a plain set would hide the second one. The expected content is 45 + 1 = 46
    // entries, one for each knob row of the table.
    std::multiset<int> bound;
    for (VantoreParamKnob* knob : knobsOf(*f.window))
        bound.insert(knob->getParameterIndex());
    std::multiset<int> expected;
    for (int i = 0; i <= 44; ++i)
        expected.insert(i);
    expected.insert(48);
    EXPECT_EQ(bound, expected);  // each once; none for 45, 46, 47
}

TEST(SynthGuiEditor, ModWheelLfoAndPitchCaptionsSitUnderTheirKnobs)
{
    EditorFixture f;
    // In the group "mod.wheel destinations": the knob above the caption "lfo" is the second
    // "Mod.ToPitch" (42), the one above "pitch" the first (41).
    const struct {
        const char* caption;
        int parameter;
    } cases[] = {{"lfo", 42}, {"pitch", 41}, {"filter", 39}, {"volume", 40}};
    // Same bounds as the box in row 71. The filter is needed because "volume", "filter" and
    // "pitch" also occur as captions in the velocity box below, at y 166.
    const juce::Rectangle<int> group(328, 38, 175, 81);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        juce::Label* caption = nullptr;
        for (auto* child : f.window->getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                if (label->getText() == c.caption && group.contains(label->getBounds()))
                    caption = label;
        ASSERT_NE(caption, nullptr);
        VantoreParamKnob* above = nullptr;
        // Larger than any horizontal distance inside the 515-pixel window, so the first knob that
        // qualifies always replaces it.
        int bestDistance = 1000;
        for (VantoreParamKnob* knob : knobsOf(*f.window)) {
            const int dx = std::abs(knob->getBounds().getCentreX() - caption->getBounds().getCentreX());
            // Picks the knob nearest in x among those in the box. Bottoms are compared because
            // knob and caption overlap: the knobs end at y 96, the captions span 91 to 115. For
            // "lfo" the centres are 474 and 475, a distance of 1, while the next knob, at 436, is
            // 38 away.
            if (group.contains(knob->getBounds()) && knob->getBottom() <= caption->getBottom() && dx < bestDistance) {
                bestDistance = dx;
                above = knob;
            }
        }
        ASSERT_NE(above, nullptr);
        EXPECT_EQ(above->getParameterIndex(), c.parameter);
    }
}

TEST(SynthGuiEditor, TitleIsRenamedAfterConstruction)
{
    EditorFixture f;
    // Index 62 is row 63 of the table, as children count from 0 and rows from 1.
    auto* title = dynamic_cast<juce::Label*>(f.window->getChildComponent(62));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getText(), "Felmar d388");
}

TEST(SynthGuiEditor, LayoutIgnoresTheWindowSize)
{
    EditorFixture f;
    const juce::Image before = snapshot(*f.window);
    // Larger, smaller and then the original size. The 100 x 50 step leaves most children outside
    // the window, yet their bounds must stay. The original size has to come last, since the second
    // snapshot is compared pixel by pixel with the first.
    for (const auto size : {juce::Point<int>(800, 600), juce::Point<int>(100, 50), juce::Point<int>(515, 480)}) {
        SCOPED_TRACE(size.toString());
        f.window->setSize(size.x, size.y);
        for (int i = 0; i < 112; ++i)
            EXPECT_EQ(f.window->getChildComponent(i)->getBounds(), kExpected[i].bounds) << "child " << i + 1;
    }
    // Back at its own size the window paints exactly as before: the bars were rebuilt unchanged.
    const juce::Image after = snapshot(*f.window);
    // Differences are summed over all 247200 pixels and checked once, so a changed layout gives
    // one failure with a count.
    int differing = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 515; ++x)
            differing += argbAt(before, x, y) != argbAt(after, x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

TEST(SynthGuiEditor, PaintsBackgroundPanelsPlatesAndBars)
{
    EditorFixture f;
    const juce::Image shot = snapshot(*f.window);
    // Kept in the build folder for a look at the painted window without an X server.
    juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile("synth_gui_editor_snapshot.png"));
    // A folder that can't be written only costs the picture; the pixel checks go on.
    if (out.openedOk()) {
        // JUCE opens an existing file with the position at its end. Without the rewind and the
        // truncation, a new run would append its PNG to the old one.
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(shot, out);
    }
    // Plates are probed where no knob covers them. For oscillator 1's PHASE plate, (236, 52) is
    // the middle of a 40 x 40 cell, and (218, 34) is 18 pixels left and up, about 25 from the
    // middle: inside the cell's square but outside its circle, hence black.
    const struct {
        const char* what;
        int x, y;
        juce::uint32 argb;
    } probes[] = {
        {"background, top right corner", 510, 2, kBackground},
        {"background between the tabs", 185, 200, kBackground},
        {"knobless PHASE plate of oscillator 1", 236, 52, kBackground},
        {"knobless PHASE plate of oscillator 2", 236, 143, kBackground},
        {"knobless CONTOUR plate", 157, 423, kBackground},
        {"knobless N/A plate of master", 440, 423, kBackground},
        {"knobless TYPE plate of filter", 360, 330, kBackground},
        {"knobless N/A plate of filter", 481, 330, kBackground},
        {"plates are circles: corner of the PHASE plate", 218, 34, kBlack},
        {"panel outside plates and bar", 259, 50, kBlack},
        {"oscillator 1 bar left of its first caption", 15, 84, kBlue},
        {"title tab", 335, 35, kBlack},
        {"title tab, right end", 497, 20, kBlack},
    };
    for (const auto& p : probes)
        EXPECT_EQ(argbAt(shot, p.x, p.y), p.argb) << p.what << " at " << p.x << ", " << p.y;

    // Every section: its panel's top edge black, its tab's lower edge black, the notched left
    // end of its bar blue (x, y of the notch's middle point, 3 pixels inside).
    const struct {
        const char* title;
        juce::Rectangle<int> panel, tab;
        juce::Point<int> notch;
    } sections[] = {
        {"OSCILLATOR 1", {7, 26, 256, 69}, {7, 7, 75, 16}, {13, 81}},
        {"OSCILLATOR 2", {7, 117, 256, 69}, {7, 98, 75, 16}, {13, 171}},
        {"ENVELOPE 1", {7, 210, 176, 70}, {7, 191, 75, 16}, {14, 268}},
        {"ENVELOPE 2", {7, 303, 176, 70}, {7, 284, 75, 16}, {14, 361}},
        {"ENVELOPE 1 DESTINATIONS", {188, 210, 138, 70}, {188, 191, 137, 16}, {196, 268}},
        {"ENVELOPE 2 DESTINATIONS", {188, 303, 138, 70}, {188, 284, 137, 16}, {196, 361}},
        {"LFO 1", {7, 396, 176, 70}, {7, 377, 75, 16}, {14, 454}},
        {"LFO 1 DESTINATIONS", {188, 396, 138, 70}, {188, 377, 114, 16}, {196, 454}},
        {"MASTER", {330, 396, 176, 70}, {330, 377, 75, 16}, {337, 454}},
        {"FILTER", {331, 303, 176, 70}, {331, 284, 75, 16}, {338, 361}},
        {"DELAY", {331, 211, 176, 70}, {331, 192, 75, 16}, {338, 269}},
    };
    // For OSCILLATOR 1 the probes fall at (135, 29), above the plates; (8, 92), in the lower left
    // corner; (44, 21), under the tab's text; (16, 81), in the bar; and (264, 96), just outside.
    // The rows are not shifted copies of each other: oscillator 2's panel lies 91 lower but its
    // notch 90, so a moved section needs all of its numbers checked.
    for (const auto& s : sections) {
        SCOPED_TRACE(s.title);
        EXPECT_EQ(argbAt(shot, s.panel.getCentreX(), s.panel.getY() + 3), kBlack);
        EXPECT_EQ(argbAt(shot, s.panel.getX() + 1, s.panel.getBottom() - 3), kBlack);
        EXPECT_EQ(argbAt(shot, s.tab.getCentreX(), s.tab.getBottom() - 2), kBlack);
        EXPECT_EQ(argbAt(shot, s.notch.x + 3, s.notch.y), kBlue);
        // Outside the panel's lower right corner: the background again.
        EXPECT_EQ(argbAt(shot, s.panel.getRight() + 1, s.panel.getBottom() + 1), kBackground);
    }
}

TEST(SynthGuiEditor, EveryTextIsDrawnInItsColour)
{
    EditorFixture f;
    const juce::Image shot = snapshot(*f.window);
    for (const Expected& e : kExpected) {
        if (e.kind == S::Knob || e.kind == S::Box)
            continue;
        SCOPED_TRACE(std::string(e.text) + " #" + std::to_string(e.number));
        int inked = 0, bar = 0;
        // Keeps the scan inside the image. JUCE answers transparent black for pixels beyond it,
        // which isDark would count as ink.
        const juce::Rectangle<int> area = e.bounds.getIntersection({0, 0, 515, 480});
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX() + 1; x < area.getRight() - 1; ++x) {
                const juce::Colour c = shot.getPixelAt(x, y);
                if (e.kind == S::Section || e.kind == S::Title) {
                    // The text colour has red 95 and blue 182, so solid glyph pixels pass easily.
                    // Grey and black fail because their red and blue are equal, and faint glyph
                    // edges on black fail the limit of 120.
                    inked += c.getBlue() > 120 && c.getBlue() > c.getRed() + 30 ? 1 : 0;
                } else if (e.kind == S::Caption) {
                    // Black text across the middle of the blue bar, which lies under every caption.
                    if (std::abs(y - area.getCentreY()) <= 4) {
                        // Only nine rows count, 77 to 85 for row 1, because the panel above and
                        // below the bar is black and would itself pass as ink.
                        inked += isDark(c) ? 1 : 0;
                        bar += c.getARGB() == kBlue ? 1 : 0;
                    }
                } else {
                    inked += isDark(c) ? 1 : 0;  // black on the dark grey background
                }
            }
        if (e.kind == S::Caption) {
            // Guards the ink count below: if the bar were missing, the black panel would fill
            // these rows and pass as text. Requiring plain blue as well shows that the dark pixels
            // stand on a bar.
            EXPECT_GT(bar, 20);
        }
        // A low threshold that proves something was drawn in the right colour without depending on
        // the exact glyph shapes, which vary with the installed fonts.
        EXPECT_GT(inked, 6);
    }
}

}  // namespace synth_gui_test
