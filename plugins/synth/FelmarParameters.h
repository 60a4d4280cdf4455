// The synthesizer's host parameters: descriptors (name, range, display text, field), the
// display functions and the note-division table from which the two clock parameters choose.
#pragma once

#include <string>

#include "plugins/synth/SynthSettings.h"

namespace felmar {

constexpr int kNumParameters = 49;
constexpr int kNumNoteDivisions = 17;

}  // namespace felmar

struct ParameterDescriptor {
    const char* name;
    float min;
    float max;
    std::string (*display)(float value);
    SynthSettings::Value SynthSettings::*field;
    // The constructor's default as a normalised k; 0 and 1 store min and max directly.
    float defaultNormalised;
};

// n/d of a whole note: 4 n / d beats. Entry 0 (0/0) means free running.
struct NoteDivision {
    int numerator;
    int denominator;
};
extern const NoteDivision noteDivisions[felmar::kNumNoteDivisions];

// Display functions.
std::string formatNumber(float value);    // like printf %.4g
std::string formatMono(float value);      // "yes" from 0.5 on, else "no" (also for NaN)
std::string formatOscShape(float value);  // "sine", "pulse", "saw" or "?"
std::string formatLfoShape(float value);  // "sine", "triangle", "saw", "square" or "?"
std::string formatClock(float value);     // "off" or n/d
std::string formatDivision(const NoteDivision& division);

// Which note division a clock value selects: value / (1.01 / 17), truncated and limited to
// 0..16; NaN selects entry 0 ("off").
int clockDivisionIndex(float value);

namespace felmar {

// Host index order.
extern const ParameterDescriptor kParameters[kNumParameters];

// Host index of each parameter, for the engine and the editor.
enum ParameterIndex : int {
    kVolume = 0,
    kMiscMono = 1,
    kEg1Attack = 2,
    kEg1Decay,
    kEg1Sustain,
    kEg1Release,
    kEg1ToFlt,
    kEg1ToVol,
    kEg1ToPitch,
    kEg2Attack = 9,
    kEg2Decay,
    kEg2Sustain,
    kEg2Release,
    kEg2ToFlt,
    kEg2ToVol,
    kEg2ToPitch,
    kOsc1Shape = 16,
    kOsc1Vol,
    kOsc1PWidth,
    kOsc1Detune,
    kOsc2Shape = 20,
    kOsc2Vol,
    kOsc2PWidth,
    kOsc2Detune,
    kFlt1Cut = 24,
    kFlt1Res,
    kDelaySend = 26,
    kDelayTime,
    kDelayFeedback,
    kDelayClock,
    kLfo1Shape = 30,
    kLfo1Rate,
    kLfo1Clock,
    kLfo1ToFilter,
    kLfo1ToVol,
    kLfo1ToPitch,
    kVelToFilter = 36,
    kVelToVol,
    kVelToPitch,
    kModToFilter = 39,
    kModToVol,
    kModToPitchA,
    kModToPitchB,
    kOsc1Pitch = 43,
    kOsc2Pitch,
    kFlt2Cut = 45,
    kFlt2Res,
    kFltBalance,
    kPorta = 48,
};

// Oscillator waveform from "OscN.Shape": 0 sine, 1 pulse, 2 saw, -1 for any other value.
int oscShapeIndex(float value);
// LFO shape from "Lfo1.Shape": 0..3, -1 for any other value.
int lfoShapeIndex(float value);
// Mono mode from "Misc.Mono" (NaN is polyphonic).
inline bool isMono(float value)
{
    return value >= 0.5f;
}

}  // namespace felmar
