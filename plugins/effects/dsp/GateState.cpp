#include "plugins/effects/dsp/GateState.h"

#include <cmath>

#include "plugins/effects/dsp/NoteSpan.h"

namespace effects {

namespace {

// Whether x truncates to a positive 32-bit integer; false for NaN and infinities.
bool fitsPositiveInt32(double x)
{
    return x >= 1.0 && x < 2147483648.0;
}

}  // namespace

GateTiming gateTimingForNote(int note, float tempo, float sampleRate)
{
    GateTiming t;
    const int span = noteSpanInThirtySeconds(note);
    const double ramp = static_cast<double>(tempo) * 32.0;
    const double period = static_cast<double>(sampleRate) * 60.0 * static_cast<double>(span);
    if (!fitsPositiveInt32(ramp) || !fitsPositiveInt32(period))
        return t;
    t.ramp = static_cast<int32_t>(ramp);
    t.period = static_cast<int32_t>(period);
    t.gates = true;
    return t;
}

}  // namespace effects

void GateState::start(const effects::GateTiming& timing)
{
    active = timing.gates;
    if (!active)
        return;
    period = timing.period;
    ramp = timing.ramp;
    rampInPeriod = ramp % period;
    phase = 0;
    half = period / 2;
    fade = 10 * ramp;
}
