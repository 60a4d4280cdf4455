/*
 * Prepares the state that EnvelopeState::step advances: control updates turn times into per-tick
 * increments, and note events set the gate.
 */
#include "plugins/synth/dsp/Envelope.h"

#include <cmath>

namespace {

// One sample at the envelope's fixed 44,100 Hz, in single precision (2.2675737e-05).
constexpr float kTick = 1.0f / 44100.0f;

void updateTime(float value, float& time, float& increment)
{
    // The NaN test is needed because NaN never compares equal and would reach the increment.
    if (std::isnan(value) || value == time)
        return;
    time = value;
    // 0.01 s gives about 0.00227, so roughly 441 ticks; 0 s gives infinity, which ends the stage
    // in one tick.
    increment = kTick / value;
}

}  // namespace

void Envelope::reset()
{
    attackTime = 0.01f;
    decayTime = 0.01f;
    releaseTime = 0.1f;
    // Must match the times above: updateTime skips an equal time, so a mismatched increment would
    // persist.
    state.attackIncrement = kTick / 0.01f;
    state.decayIncrement = kTick / 0.01f;
    state.releaseIncrement = kTick / 0.1f;
    state.sustainLevel = 0.3f;
    state.output = 0.0f;
    state.gate = false;
    state.stage = Idle;
    state.position = 0.0f;
}

void Envelope::gateOn()
{
    // step restarts only from idle; with the gate alone, a retriggered envelope would carry on in
    // its current stage.
    state.stage = Idle;
    state.gate = true;
}

void Envelope::setTimes(float attack, float decay, float sustain, float release)
{
    updateTime(attack, attackTime, state.attackIncrement);
    updateTime(decay, decayTime, state.decayIncrement);
    updateTime(release, releaseTime, state.releaseIncrement);
    state.sustainLevel = sustain;
}
