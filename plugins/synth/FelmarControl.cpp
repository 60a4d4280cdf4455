/*
 * Turns settings, tempo and sample rate into the delay lengths, rates, coefficients and levels the
 * engine runs on, with no state kept between calls.
 */
#include "plugins/synth/FelmarControl.h"

#include <cmath>

#include "plugins/synth/dsp/Delay.h"
#include "plugins/synth/dsp/FloatGuards.h"

namespace felmar {

namespace {

// n / d, divided in single precision as the clock always has.
double divisionFraction(const NoteDivision& division)
{
    // The table's 0/0 entry gives NaN here, which both callers turn into 0.
    return static_cast<double>(static_cast<float>(division.numerator) / static_cast<float>(division.denominator));
}

}  // namespace

int32_t clockedDelayLength(float sampleRate, float tempo, const NoteDivision& division)
{
    // At 48000 Hz, tempo 120 and 1/8 this is 48000 x 4 x 0.5 x 0.125 = 12000 samples.
    const double length =
        static_cast<double>(sampleRate) * 4.0 * (60.0 / static_cast<double>(tempo)) * divisionFraction(division);
    return static_cast<int32_t>(truncateClamped(length, 0, Delay::kCapacity, 0));
}

float clockedLfoRate(float tempo, const NoteDivision& division)
{
    // Tempo 120 and 1/4 give 1 / (0.5 x 4 x 0.25) = 2 Hz.
    const float r = static_cast<float>(1.0 / ((60.0 / static_cast<double>(tempo)) * 4.0 * divisionFraction(division)));
    return r > 0.0f ? r : 0.0f;
}

float lfoRate(float tempo, float lfoClock, float lfoRateSetting)
{
    const NoteDivision& d = noteDivisions[clockDivisionIndex(lfoClock)];
    // A zero numerator marks the "off" entry, the one case where the free rate setting counts.
    const float r = d.numerator > 0 ? clockedLfoRate(tempo, d) : lfoRateSetting;
    return r > 0.0f ? r : 0.0f;
}

float portamentoCoefficient(float porta, float sampleRate)
{
    return static_cast<float>(std::exp(static_cast<double>(porta)) * 32.0 / static_cast<double>(sampleRate));
}

float softClip(float x)
{
    const float y = static_cast<float>(std::atan(static_cast<double>(x)) * 0.6366197723675814);
    return std::isnan(y) ? 0.0f : y;
}

float noteFrequency(int note)
{
    return static_cast<float>(440.0 * std::pow(2.0, (note - 69) / 12.0));
}

}  // namespace felmar
