/*
 * Steps the phase by one sample, wraps it and maps it to -1..1 by the chosen shape. The phase
 * moves on even while an unknown shape holds the last value, so a valid shape set later starts
 * mid-cycle.
 */
#include "plugins/synth/dsp/Lfo.h"

#include <cmath>

#include "plugins/synth/dsp/PhaseWrap.h"

float Lfo::process(float)
{
    phase = static_cast<float>(static_cast<double>(phase) + static_cast<double>(rate) * 0.00014247585730565955);
    phase = felmar::wrapPhase(phase);
    const double phi = phase;
    switch (shape) {
    case Sine: value = std::sin(phase); break;
    case Triangle: {
        const double t =
            phi < 3.141592653589793 ? phi * 0.3183098861837907 : (felmar::kTwoPi - phi) * 0.3183098861837907;
        value = 2.0f * static_cast<float>(t) - 1.0f;
        break;
    }
    // Falls from 1 towards -1 over the cycle: a quarter of the way through, t is 0.75 and the
    // value 0.5.
    case Saw: {
        const double t = (felmar::kTwoPi - phi) * 0.15915494309189535;
        value = 2.0f * static_cast<float>(t) - 1.0f;
        break;
    }
    case Square: value = phi < 3.141592653589793 ? -1.0f : 1.0f; break;
    default: break;
    }
    return value;
}
