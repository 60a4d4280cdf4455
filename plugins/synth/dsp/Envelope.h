// Attack-decay-sustain-release generator. The stages move linearly with increments computed for
// a fixed 44,100 Hz whatever the host's rate (so at 96 kHz every stage runs 2.18 times faster),
// and the output follows the linear stage value through a one-pole smoother (x 0.9 per tick).
//
// A closed gate is noticed only in the sustain stage: attack and decay always run to their end
// and the release always starts from the sustain level.
#pragma once

#include <cmath>
#include <cstdint>

class Envelope {
public:
    enum Stage : int32_t { Attack = 0, Decay = 1, Sustain = 2, Release = 3, Idle = 4 };

    Envelope() { reset(); }
    Envelope(const Envelope&) = delete;
    Envelope& operator=(const Envelope&) = delete;

    // [audio thread] Forces idle with the gate open: the next tick restarts the attack from 0.
    virtual void gateOn();
    // [audio thread] Closes the gate; nothing else.
    virtual void gateOff() { gate = false; }

    // [audio thread, every control update] Times in seconds, sustain 0..1. A time equal to the
    // stored one (or NaN) keeps its increment; the sustain level is stored every time.
    void setTimes(float attack, float decay, float sustain, float release);
    // [audio thread, per sample] One tick; answers the new output.
    float next();
    float getValue() const { return output; }
    bool isFinished() const { return stage == Idle && !gate; }
    void reset();

    Stage getStage() const { return static_cast<Stage>(stage); }

private:
    float attackTime;
    float attackIncrement;
    float decayTime;
    float decayIncrement;
    float sustainLevel;
    float releaseTime;
    float releaseIncrement;
    float output;
    bool gate;
    int32_t stage;
    float position;
};

// Per sample for every voice: defined here so the voice's render loop can inline it.
inline float Envelope::next()
{
    float target = 0.0f;
    switch (stage) {
    case Attack:
        position += attackIncrement;
        target = position;
        if (position >= 1.0f) {
            stage = Decay;
            position = 0.0f;
            target = 1.0f;
        }
        break;
    case Decay:
        position += decayIncrement;
        if (position >= 1.0f) {
            stage = Sustain;
            position = 0.0f;
            target = sustainLevel;
        } else {
            target = sustainLevel + (1.0f - position) * (1.0f - sustainLevel);
        }
        break;
    case Sustain:
        target = sustainLevel;
        if (!gate) {
            stage = Release;
            position = 0.0f;
        }
        break;
    case Release:
        position += releaseIncrement;
        if (position >= 1.0f) {
            stage = Idle;
            position = 0.0f;
            target = 0.0f;
        } else {
            target = (1.0f - position) * sustainLevel;
        }
        break;
    default:  // Idle
        if (gate) {
            stage = Attack;
            position = 0.0f;
            output = 0.0f;
            return 0.0f;
        }
        target = 0.0f;
        break;
    }
    output = (output - target) * 0.9f + target;
    // A NaN or infinite sustain level or time (from out-of-range host values) would otherwise
    // stick in the smoother for ever; only non-finite outputs change here.
    if (!std::isfinite(output)) {
        output = 0.0f;
        if (!std::isfinite(position))
            position = 0.0f;
    }
    return output;
}
