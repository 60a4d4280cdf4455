// Keeps an oscillator phase in [0, 2 pi) by repeated subtraction, the way the sine and the LFO
// have always wrapped (so normal rates produce the same bits as a plain while loop), but ends
// for every input: a phase that is not finite restarts at 0, and one so far beyond 2 pi that the
// loop would spin (an absurd rate from out-of-range host values) is reduced with fmod first.
#pragma once

#include <cmath>

namespace felmar {

constexpr double kTwoPi = 6.283185307179586;

inline double wrapPhase(double phase)
{
    if (!std::isfinite(phase))
        return 0.0;
    if (phase >= 64.0 * kTwoPi)
        phase = std::fmod(phase, kTwoPi);
    while (phase >= kTwoPi)
        phase -= kTwoPi;
    return phase;
}

// The LFO keeps its phase in single precision and rounds after every subtraction.
inline float wrapPhase(float phase)
{
    if (!std::isfinite(phase))
        return 0.0f;
    double p = phase;
    if (p >= 64.0 * kTwoPi) {
        phase = static_cast<float>(std::fmod(p, kTwoPi));
        // Rounding to float can land exactly on 2 pi's float neighbour above 2 pi.
        if (static_cast<double>(phase) >= kTwoPi)
            phase = 0.0f;
        return phase;
    }
    while (static_cast<double>(phase) >= kTwoPi)
        phase = static_cast<float>(static_cast<double>(phase) - kTwoPi);
    return phase;
}

}  // namespace felmar
