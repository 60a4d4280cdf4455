#include "plugins/synth/dsp/Lowpass.h"

#include <limits>

namespace felmar {

void LowpassTarget::reset()
{
    targetCutoff = 22000.0f;
    targetQ = 1.0f;
    minCutoff = 550.0f;
    minQ = 0.1f;
    cutoffExponent = 4.331427097320557f;  // log10(22,000 - 550)
    qExponent = 1.6009728908538818f;      // log10(40 - 0.1)
    lastCut = 0.0f;
    lastResonance = 0.0f;
    targetsFollowLast = false;
    lastArgumentCut = std::numeric_limits<float>::quiet_NaN();
    lastArgumentResonance = std::numeric_limits<float>::quiet_NaN();
}

void LowpassTarget::accept(float cut, float resonance)
{
    // An envelope on the cutoff moves cut on every sample while resonance stays: once a change
    // has been accepted, the power of an unchanged value is the target already held.
    if (cut != lastCut || !targetsFollowLast)
        targetCutoff = static_cast<float>(
            std::pow(static_cast<double>(cut * 0.1f), static_cast<double>(cutoffExponent)) + minCutoff);
    if (resonance != lastResonance || !targetsFollowLast)
        targetQ =
            static_cast<float>(std::pow(static_cast<double>(resonance * 0.1f), static_cast<double>(qExponent)) + minQ);
    targetsFollowLast = true;
    lastCut = cut;
    lastResonance = resonance;
}

}  // namespace felmar

void Lowpass::computeCoefficients(float c, float k, float out[5])
{
    float b1, a1, a2;
    felmar::lowpassCoefficients(c, k, b1, a1, a2);
    out[0] = 0.5f * b1;
    out[1] = b1;
    out[2] = 0.5f * b1;
    out[3] = a1;
    out[4] = a2;
}
