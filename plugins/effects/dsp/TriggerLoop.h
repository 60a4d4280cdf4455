// One channel of the trigger effect: on start it records `length` input samples while passing
// them through, then plays the recorded piece over and over until stopped.
//
// Threads: everything runs on the audio thread (notes are replayed inside the processing call).
#pragma once

#include <cstdint>

class TriggerLoop {
public:
    // The buffer is held inline so that starting a loop never allocates.
    static constexpr int32_t kCapacity = 163840;
    static constexpr int32_t kMinLength = 2;

    // Restarts recording with `length` held to kMinLength..kCapacity.
    void start(int32_t length);
    void stop() { active = false; }
    bool isActive() const { return active; }
    int32_t loopLength() const { return length; }

    // One sample: pass-through when idle; otherwise record (during the first pass) and play.
    float tick(float in)
    {
        if (!active)
            return in;
        if (recordPos < length)
            buffer[recordPos++] = in;
        const float out = buffer[playPos];
        // playPos stays below length, so this is (playPos + 1) mod length without a division,
        // which would cost more than the rest of the tick.
        playPos = (playPos + 1 == length) ? 0 : playPos + 1;
        return out;
    }

private:
    int32_t length = 6;  // overwritten by every start
    float buffer[kCapacity] = {};
    int32_t recordPos = 0;
    int32_t playPos = 0;
    bool active = false;
};

namespace effects {

// Loop length in samples for `note`: a thirty-second of a beat per semitone above note 36 plus two
// samples, computed in double and held to 2..163,840 *before* it becomes an integer, so that an
// infinite or NaN length (tempo 0, negative or not finite) never reaches an int conversion.
int32_t triggerLoopLength(int note, float tempo, float sampleRate);

}  // namespace effects
