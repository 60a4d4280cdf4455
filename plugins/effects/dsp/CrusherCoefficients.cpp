#include "plugins/effects/dsp/CrusherCoefficients.h"

#include <cmath>

float poleForCutoff(float cutoffHz, float sampleRate)
{
    const float w = cutoffHz * 0.647f / sampleRate;
    const float u = static_cast<float>(2.0 - 1.9960020780563354 * std::cos(static_cast<double>(w)));
    const float radicand = u * u - 1.5983379853423685e-05f;
    const double pole = (std::sqrt(static_cast<double>(radicand)) - static_cast<double>(u)) * -250.12994602975817;
    return static_cast<float>(pole);
}

namespace effects {

CrusherCoefficients computeCrusherCoefficients(const float (&values)[kCrusherParameterCount], float sampleRate)
{
    CrusherCoefficients c;

    // Sample-rate reduction: 1 at Rate 0.5 up to 117 at Rate 0.235.
    const float holdExponent = (0.5f - values[kCrusherRate]) * 18.0f;
    c.holdLength = static_cast<int32_t>(std::exp(static_cast<double>(holdExponent)));

    c.clipLevel = static_cast<float>(std::pow(10.0, (static_cast<double>(values[kCrusherClip]) - 1.0) * 1.5));

    // Smoothing cutoff from 200 Hz (PostFilt 0) to 20 kHz (PostFilt 1).
    const float postFilt = values[kCrusherPostFilt];
    const float cutoffExponent = postFilt + postFilt + 2.301039934158325f;
    const float cutoffHz = static_cast<float>(std::pow(10.0, static_cast<double>(cutoffExponent)));
    c.pole = poleForCutoff(cutoffHz, sampleRate);
    const float oneMinusPole = 1.0f - c.pole;
    const float squared = oneMinusPole * oneMinusPole;
    c.gain = squared * squared;

    // Quantisation: 4 steps at Quant 0 up to 16,384 at Quant 1. The negative prescale inverts the
    // polarity of the output on purpose.
    const int k = static_cast<int>(static_cast<double>(values[kCrusherQuant]) * 12.0);
    const float steps = std::ldexp(1.0f, k + 2);
    c.stepSize = 0.5f / steps;
    c.prescale = -steps;

    // Power-law shaping: above 0.5 both polarities are compressed alike; below 0.5 only values at
    // or below zero are shaped and the others stay linear.
    const double nonLin = values[kCrusherNonLin];
    if (nonLin > 0.5) {
        c.negExponent = c.posExponent = static_cast<float>(std::pow(10.0, (0.5 - nonLin) * 0.3));
    } else {
        c.negExponent = static_cast<float>(std::pow(10.0, (nonLin - 0.5) * 0.3));
        c.posExponent = 1.0f;
    }
    return c;
}

}  // namespace effects
