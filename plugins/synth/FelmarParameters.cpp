/*
 * Defines the table that ties each host index to a name, a range, a display function and a
 * settings field, and the functions that turn a stored value into a choice or a text. The position
 * of a row is its host index, so rows must stay in step with ParameterIndex. Names cannot serve as
 * keys, because two rows are both called "Mod.ToPitch" and differ only in their field. The display
 * functions for shapes, mono and clock go through the same index functions the engine uses, so the
 * text a user reads matches what is heard.
 */
#include "plugins/synth/FelmarParameters.h"

#include <cmath>
#include <sstream>

#include "plugins/synth/dsp/FloatGuards.h"

namespace felmar {

using S = SynthSettings;

// clang-format off
const ParameterDescriptor kParameters[kNumParameters] = {
    {"Volume",         0.0f,    1.0f,  formatNumber,   &S::volume,        0.5f},
    {"Misc.Mono",      0.0f,    1.0f,  formatMono,     &S::miscMono,      0.0f},
    {"Eg1.Attack",     0.001f,  3.0f,  formatNumber,   &S::eg1Attack,     0.0f},
    {"Eg1.Decay",      0.001f,  1.0f,  formatNumber,   &S::eg1Decay,      0.099f},
    {"Eg1.Sustain",    0.0f,    1.0f,  formatNumber,   &S::eg1Sustain,    0.74f},
    {"Eg1.Release",    0.001f,  5.0f,  formatNumber,   &S::eg1Release,    0.0f},
    {"Eg1.ToFlt",     -100.0f,  100.0f, formatNumber,  &S::eg1ToFlt,      0.5f},
    {"Eg1.ToVol",     -1.0f,    1.0f,  formatNumber,   &S::eg1ToVol,      1.0f},
    {"Eg1.ToPitch",   -24.0f,   24.0f, formatNumber,   &S::eg1ToPitch,    0.5f},
    {"Eg2.Attack",     0.001f,  5.0f,  formatNumber,   &S::eg2Attack,     0.0f},
    {"Eg2.Decay",      0.001f,  1.0f,  formatNumber,   &S::eg2Decay,      0.099f},
    {"Eg2.Sustain",    0.0f,    1.0f,  formatNumber,   &S::eg2Sustain,    0.74f},
    {"Eg2.Release",    0.001f,  5.0f,  formatNumber,   &S::eg2Release,    0.0f},
    {"Eg2.ToFlt",     -100.0f,  100.0f, formatNumber,  &S::eg2ToFlt,      0.5f},
    {"Eg2.ToVol",     -1.0f,    1.0f,  formatNumber,   &S::eg2ToVol,      0.5f},
    {"Eg2.ToPitch",   -24.0f,   24.0f, formatNumber,   &S::eg2ToPitch,    0.5f},
    {"Osc1.Shape",     0.0f,    1.0f,  formatOscShape, &S::osc1Shape,     0.94f},
    {"Osc1.Vol",       0.0f,    1.0f,  formatNumber,   &S::osc1Vol,       0.5f},
    {"Osc1.PWidth",    0.0f,    1.0f,  formatNumber,   &S::osc1PWidth,    0.5f},
    {"Osc1.Detune",   -1.0f,    1.0f,  formatNumber,   &S::osc1Detune,    0.5f},
    {"Osc2.Shape",     0.0f,    1.0f,  formatOscShape, &S::osc2Shape,     0.94f},
    {"Osc2.Vol",       0.0f,    1.0f,  formatNumber,   &S::osc2Vol,       0.0f},
    {"Osc2.PWidth",    0.0f,    1.0f,  formatNumber,   &S::osc2PWidth,    0.5f},
    {"Osc2.Detune",   -1.0f,    1.0f,  formatNumber,   &S::osc2Detune,    0.55f},
    {"Flt1.Cut",       0.0f,    1.0f,  formatNumber,   &S::flt1Cut,       1.0f},
    {"Flt1.Res",       0.0f,    1.0f,  formatNumber,   &S::flt1Res,       0.0f},
    {"Delay.Send",     0.0f,    1.0f,  formatNumber,   &S::delaySend,     0.45f},
    {"Delay.Time",     0.0f,    100.0f, formatNumber,  &S::delayTime,     0.0f},
    {"Delay.Feedback", 0.0f,    100.0f, formatNumber,  &S::delayFeedback, 0.44f},
    {"Delay.Clock",    0.0f,    1.0f,  formatClock,    &S::delayClock,    0.67f},
    {"Lfo1.Shape",     0.0f,    1.0f,  formatLfoShape, &S::lfo1Shape,     0.0f},
    {"Lfo1.Rate",      0.1f,    10.0f, formatNumber,   &S::lfo1Rate,      0.0f},
    {"Lfo1.Clock",     0.0f,    1.0f,  formatClock,    &S::lfo1Clock,     0.0f},
    {"Lfo1.ToFilter",  0.0f,    100.0f, formatNumber,  &S::lfo1ToFilter,  0.0f},
    {"Lfo1.ToVol",     0.0f,    1.0f,  formatNumber,   &S::lfo1ToVol,     0.0f},
    {"Lfo1.ToPitch",  -6.0f,    6.0f,  formatNumber,   &S::lfo1ToPitch,   0.5f},
    {"Vel.ToFilter",   0.0f,    100.0f, formatNumber,  &S::velToFilter,   0.0f},
    {"Vel.ToVol",      0.0f,    1.0f,  formatNumber,   &S::velToVol,      0.0f},
    {"Vel.ToPitch",   -6.0f,    6.0f,  formatNumber,   &S::velToPitch,    0.0f},
    {"Mod.ToFilter",   0.0f,    100.0f, formatNumber,  &S::modToFilter,   0.0f},
    {"Mod.ToVol",      0.0f,    1.0f,  formatNumber,   &S::modToVol,      0.0f},
    {"Mod.ToPitch",   -6.0f,    6.0f,  formatNumber,   &S::modToPitchA,   0.0f},
    {"Mod.ToPitch",   -6.0f,    6.0f,  formatNumber,   &S::modToPitchB,   0.0f},
    {"Osc1.Pitch",    -24.0f,   24.0f, formatNumber,   &S::osc1Pitch,     0.5f},
    {"Osc2.Pitch",    -24.0f,   24.0f, formatNumber,   &S::osc2Pitch,     0.5f},
    {"Flt2.Cut",       0.0f,    1.0f,  formatNumber,   &S::flt2Cut,       0.0f},
    {"Flt2.Res",       0.0f,    1.0f,  formatNumber,   &S::flt2Res,       0.0f},
    {"Flt.Balance",   -1.0f,    1.0f,  formatNumber,   &S::fltBalance,    0.0f},
    {"Porta",          1.0f,    10.0f, formatNumber,   &S::porta,         1.0f},
};

}  // namespace felmar

// Apart from entry 0, the fractions rise steadily from 1/64 to 3/4, so turning a clock parameter
// up never shortens the division. Inserting or reordering entries changes which division an
// existing clock value selects, and the entry count also sets the step width in
// clockDivisionIndex.
const NoteDivision noteDivisions[felmar::kNumNoteDivisions] = {
    {0, 0},  {1, 64}, {1, 32}, {1, 24}, {3, 64}, {1, 16}, {1, 12}, {3, 32}, {1, 8},
    {1, 6},  {3, 16}, {1, 4},  {1, 3},  {3, 8},  {1, 2},  {2, 3},  {3, 4},
};
// clang-format on

std::string formatNumber(float value)
{
    // Without a fixed or scientific flag the precision counts significant digits, not decimals:
    // 12.3456 becomes "12.35" and 0.5 stays "0.5".
    std::ostringstream out;
    out.precision(4);
    out << static_cast<double>(value);
    return out.str();
}

std::string formatMono(float value)
{
    return felmar::isMono(value) ? "yes" : "no";
}

namespace felmar {

int oscShapeIndex(float value)
{
    // The factor stays below 3 so that the top of the range still falls in the last shape: 1.0
    // gives 2.73 and truncates to 2, while 0.5 gives 1.36 and selects 1.
    return truncateOr(static_cast<double>(value) * 2.727272727272727, 0, 2, -1);
}

int lfoShapeIndex(float value)
{
    // Same scheme with four shapes: 1.0 gives 3.64 and selects 3, 0.5 gives 1.82 and selects 1.
    return truncateOr(static_cast<double>(value) * 3.6363636363636362, 0, 3, -1);
}

}  // namespace felmar

std::string formatOscShape(float value)
{
    switch (felmar::oscShapeIndex(value)) {
    case 0: return "sine";
    case 1: return "pulse";
    case 2: return "saw";
    // Reached for index -1, which the engine passes on to the voices as "keep the present
    // waveform".
    default: return "?";
    }
}

std::string formatLfoShape(float value)
{
    switch (felmar::lfoShapeIndex(value)) {
    case 0: return "sine";
    case 1: return "triangle";
    case 2: return "saw";
    case 3: return "square";
    default: return "?";
    }
}

int clockDivisionIndex(float value)
{
    // The 1.01 makes the steps slightly wider than 1/17, so that 1.0 lands at 16.83, inside the
    // last entry, rather than at 17. The Delay.Clock default 0.67 gives 11.28 and selects entry
    // 11, 1/4.
    const float step = 1.01f / static_cast<float>(felmar::kNumNoteDivisions);
    const float index = value / step;
    // Callers index noteDivisions with the result unchecked, so the limits here are what keeps
    // them inside the table.
    return static_cast<int>(felmar::truncateClamped(index, 0, felmar::kNumNoteDivisions - 1, 0));
}

std::string formatDivision(const NoteDivision& division)
{
    std::ostringstream out;
    out << division.numerator << "/" << division.denominator;
    return out.str();
}

std::string formatClock(float value)
{
    const NoteDivision& d = noteDivisions[clockDivisionIndex(value)];
    // Entry 0 has to be caught before formatting, or it would show as "0/0".
    return d.numerator == 0 ? "off" : formatDivision(d);
}
