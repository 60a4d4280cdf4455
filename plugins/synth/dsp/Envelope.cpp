/*
 * Sets the envelope's starting state and turns stage times into steps per tick, which next adds up
 * until a stage reaches 1.
 */
#include "plugins/synth/dsp/Envelope.h"

#include <cmath>

namespace {

// One sample at the envelope's fixed 44,100 Hz, in single precision (2.2675737e-05).
constexpr float kTick = 1.0f / 44100.0f;

void updateTime(float value, float& time, float& increment)
{
    if (std::isnan(value) || value == time)
        return;
    time = value;
    // 0.01 s gives a step of about 1/441, so the stage lasts some 441 ticks; a time of 0 gives
    // infinity and ends it on its first tick.
    increment = kTick / value;
}

}  // namespace

void Envelope::reset()
{
    attackTime = 0.01f;
    attackIncrement = kTick / 0.01f;
    decayTime = 0.01f;
    decayIncrement = kTick / 0.01f;
    sustainLevel = 0.3f;
    releaseTime = 0.1f;
    releaseIncrement = kTick / 0.1f;
    output = 0.0f;
    gate = false;
    stage = Idle;
    position = 0.0f;
}

void Envelope::gateOn()
{
    // The open gate keeps isFinished false although the stage is Idle.
    stage = Idle;
    gate = true;
}

void Envelope::setTimes(float attack, float decay, float sustain, float release)
{
    updateTime(attack, attackTime, attackIncrement);
    updateTime(decay, decayTime, decayIncrement);
    updateTime(release, releaseTime, releaseIncrement);
    sustainLevel = sustain;
}
