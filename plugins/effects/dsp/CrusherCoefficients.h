// The crusher's derived coefficients: computed from the five real parameter values and the sample
// rate whenever one of them changes, never per sample. The mixed single/double precision of each
// formula is deliberate: it reproduces the figures the crusher has always produced.
#pragma once

#include <cstdint>

#include "plugins/effects/dsp/CrusherParameters.h"

namespace effects {

struct CrusherCoefficients {
    float gain = 1.0f;         // input factor of the first section of each cascade, (1 - pole)^4
    float pole = 0.0f;         // feedback factor of every one-pole section
    float negExponent = 1.0f;  // power-law exponent for quantised values at or below 0
    float posExponent = 1.0f;  // power-law exponent for quantised values above 0
    float prescale = -1.0f;    // factor applied to the input sum before truncation
    float stepSize = 0.5f;     // value of one quantisation step
    float clipLevel = 1.0f;    // limit of the shaped value, both signs
    int32_t holdLength = 1;    // samples between taken samples
};

// All coefficients for the given real values (descriptor order, each within its range).
CrusherCoefficients computeCrusherCoefficients(const float (&values)[kCrusherParameterCount], float sampleRate);

}  // namespace effects

// Feedback factor of a one-pole section for a smoothing cutoff of `cutoffHz`. sampleRate must be
// finite and large enough that cutoffHz x 0.647 / sampleRate is finite.
float poleForCutoff(float cutoffHz, float sampleRate);
