// Mono feedback delay line of 441,000 samples (10 s at 44,100 Hz) held inline. Its output
// already contains its input, and what it stores is the delayed sample times the feedback plus
// the input. Lengths are counted in samples of whatever rate the host runs and are always held
// to 0..441,000, so the position never leaves the buffer. It has virtual operations but no
// virtual destructor and nothing derives from it: final says so, and lets a unique_ptr<Delay>
// delete it without a warning.
#pragma once

#include <cstdint>

class Delay final {
public:
    static constexpr int32_t kCapacity = 441000;

    Delay() { reset(); }
    Delay(const Delay&) = delete;
    Delay& operator=(const Delay&) = delete;

    // [host thread of the sample-rate call] Clears the line; length 441,000, feedback 60.0 (a
    // multiplier) until the next control update sets both.
    virtual void reset();
    // [audio thread] One sample: answers input + delayed, clamped to -1..1.
    virtual float process(float input);

    // [audio thread] Length as a percentage of the whole line; feedback in percent.
    void setTimeAndFeedback(float timePercent, float feedbackPercent);
    // [audio thread] Samples, held to 0..441,000.
    void setLength(int samples);
    // [audio thread] Percent.
    void setFeedback(float feedbackPercent) { feedback = feedbackPercent * 0.01f; }

    int32_t getLength() const { return length; }
    float getFeedback() const { return feedback; }
    int32_t getPosition() const { return position; }

private:
    float buffer[kCapacity];
    int32_t position;
    float feedback;
    int32_t length;
};
