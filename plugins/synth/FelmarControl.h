// The arithmetic of the synthesizer's control update that turns settings, tempo and sample rate
// into engine values, kept apart from the plug-in class so it can be checked on its own.
#pragma once

#include <cstdint>

#include "plugins/synth/FelmarParameters.h"

namespace felmar {

// Delay line length in samples for a clocked division: rate x 4 x (60 / tempo) x (n / d),
// limited to 0..441,000 before truncation (an infinite length from tempo 0 gives 441,000; a
// negative or NaN one gives 0).
int32_t clockedDelayLength(float sampleRate, float tempo, const NoteDivision& division);

// LFO rate in Hz for a clocked division: one cycle per division. NaN, negative and zero results
// give 0.
float clockedLfoRate(float tempo, const NoteDivision& division);

// The free or clocked LFO rate after the sign rule: r when r > 0, else 0.
float lfoRate(float tempo, float lfoClock, float lfoRateSetting);

// Glide decay coefficient per control update: exp(Porta) x 32 / sampleRate.
float portamentoCoefficient(float porta, float sampleRate);

// The output stage: atan(x) x 2 / pi, never above 1 in magnitude. NaN (from NaN parameter
// values) leaves as 0, so the host always receives finite samples.
float softClip(float x);

// 440 x 2^((note - 69) / 12) Hz.
float noteFrequency(int note);

}  // namespace felmar
