/*
 * Maps cut and resonance to a target frequency and q, and turns such a pair into the coefficients
 * of a two-pole low-pass.
 */
#include "plugins/synth/dsp/Lowpass.h"

#include <limits>

void Lowpass::reset()
{
    dirty = false;
    x1 = x2 = 0.0f;
    y1 = y2 = 0.0f;
    cutoff = 22000.0f;
    q = 1.0f;
    targetCutoff = 22000.0f;
    targetQ = 1.0f;
    minCutoff = 550.0f;
    minQ = 0.1f;
    cutoffExponent = 4.331427097320557f;  // log10(22,000 - 550)
    qExponent = 1.6009728908538818f;      // log10(40 - 0.1)
    smoothing = 0.2f;
    lastCut = 0.0f;
    lastResonance = 0.0f;
    b0 = b1 = b2 = a1 = a2 = 0.0f;
    // NaN equals nothing, so no first argument can compare as unchanged.
    lastArgumentCut = std::numeric_limits<float>::quiet_NaN();
    lastArgumentResonance = std::numeric_limits<float>::quiet_NaN();
}

void Lowpass::acceptTargets(float cut, float resonance)
{
    // The exponents make the ends meet: cut 0 gives 550 and cut 100 gives 10^4.3314 + 550 =
    // 22,000; resonance runs from 0.1 to 40 likewise.
    targetCutoff = static_cast<float>(
        std::pow(static_cast<double>(cut * 0.1f), static_cast<double>(cutoffExponent)) + minCutoff);
    targetQ = static_cast<float>(
        std::pow(static_cast<double>(resonance * 0.1f), static_cast<double>(qExponent)) + minQ);
    dirty = true;
    lastCut = cut;
    lastResonance = resonance;
}

void Lowpass::computeCoefficients(float c, float k, float out[5])
{
    const float w = 0.00014247585f * c;  // 2 pi / 44,100
    const float s = std::sin(w);
    const float co = std::cos(w);
    const float alpha = s / k;
    // Dividing by 1 + alpha here scales the coefficient of the current output to 1.
    const float v = 1.0f / (alpha + 1.0f);
    const float b0 = 0.5f * (1.0f - co) * v;
    out[0] = b0;
    out[1] = (1.0f - co) * v;
    out[2] = b0;
    // Both feedback terms already carry their sign, so the recursion has to add them; gain at 0 Hz
    // is then 1.
    out[3] = 2.0f * co * v;
    out[4] = (alpha - 1.0f) * v;
}

void Lowpass::updateCoefficients(float c, float k)
{
    float coefficients[5];
    computeCoefficients(c, k, coefficients);
    b0 = coefficients[0];
    b1 = coefficients[1];
    b2 = coefficients[2];
    a1 = coefficients[3];
    a2 = coefficients[4];
}
