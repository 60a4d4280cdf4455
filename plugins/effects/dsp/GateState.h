// One channel of the gate effect: while active, each cycle lets the input through after a
// 10-sample fade-in for its first half, fades it out over 10 samples and mutes the rest.
//
// Phase units: a cycle is `period` units long and the phase advances by `ramp` units per sample,
// so a cycle lasts period / ramp samples and each fade 10 x ramp units, 10 samples. The phase is
// kept as an accumulator that wraps at the period, so it stays exact however long a note is held
// (a count x ramp product would leave 32 bits after about ten seconds).
//
// Threads: everything runs on the audio thread (notes are replayed inside the processing call).
#pragma once

#include <cstdint>

namespace effects {

struct GateTiming {
    int32_t period = 0;
    int32_t ramp = 0;
    // False when the note, tempo or sample rate give no meaningful cycle (notes up to 36, a tempo
    // that is 0, negative or not finite, a period or ramp beyond 32 bits): the gate then passes
    // its input through unchanged.
    bool gates = false;
};

// Cycle for `note`: ramp = tempo x 32, period = sampleRate x 60 x thirty-seconds, both in double
// and truncated to 32-bit integers.
GateTiming gateTimingForNote(int note, float tempo, float sampleRate);

}  // namespace effects

class GateState {
public:
    // Starts gating with the given timing from phase 0; a timing that does not gate leaves the
    // input untouched until the next start.
    void start(const effects::GateTiming& timing);
    void stop() { active = false; }
    bool isActive() const { return active; }

    float tick(float in)
    {
        if (!active)
            return in;
        const int64_t d = phase;
        // (phase + ramp) mod period without a division: both terms lie below the period.
        phase += rampInPeriod;
        if (phase >= period)
            phase -= period;
        if (d < half) {
            if (d < fade)
                return static_cast<float>(d) / static_cast<float>(fade) * in;
            return in;
        }
        if (d < half + fade)
            return static_cast<float>(half + fade - d) * in / static_cast<float>(fade);
        return 0.0f;
    }

private:
    // 64-bit so that fade = 10 x ramp and half + fade cannot overflow for any 32-bit ramp.
    int64_t period = 0;
    int64_t ramp = 1;
    int64_t rampInPeriod = 0;  // ramp modulo period
    int64_t phase = 0;         // (samples since the note-on x ramp) modulo period
    int64_t half = 0;
    int64_t fade = 0;
    bool active = false;
};
