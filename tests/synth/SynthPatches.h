// Patches shared by the synthesizer's tests and its benchmark, as normalised host values by
// parameter name.
#pragma once

#include <utility>
#include <vector>

namespace synth_test {

using NamedPatch = std::vector<std::pair<const char*, float>>;

// Both oscillators (pulse and saw, the second 6 semitones up), both filters resonant and
// crossfaded, both envelopes and a clocked triangle LFO on the cutoffs, the LFO on the pitch:
// the filters' cutoffs never rest.
inline const NamedPatch kHeavyPatch = {
    {"Osc1.Shape", 0.5f},  {"Osc2.Shape", 1.0f},    {"Osc2.Vol", 0.5f},      {"Osc2.Pitch", 0.625f},
    {"Flt1.Cut", 0.3f},    {"Flt1.Res", 0.6f},      {"Flt2.Cut", 0.6f},      {"Flt2.Res", 0.3f},
    {"Flt.Balance", 0.5f}, {"Eg1.ToFlt", 0.7f},     {"Eg2.ToFlt", 0.6f},     {"Eg2.ToVol", 0.75f},
    {"Eg1.Attack", 0.1f},  {"Eg1.Decay", 0.5f},     {"Eg1.Sustain", 0.5f},   {"Lfo1.Shape", 0.3f},
    {"Lfo1.Clock", 0.66f}, {"Lfo1.ToFilter", 0.3f}, {"Lfo1.ToPitch", 0.55f},
};

}  // namespace synth_test
