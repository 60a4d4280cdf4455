// Attack-decay-sustain-release generator. The stages move linearly with increments computed for
// a fixed 44,100 Hz whatever the host's rate (so at 96 kHz every stage runs 2.18 times faster),
// and the output follows the linear stage value through a one-pole smoother (x 0.9 per tick).
//
// A closed gate is noticed only in the sustain stage: attack and decay always run to their end
// and the release always starts from the sustain level.
//
// The per-tick state and arithmetic are a template (EnvelopeState) over one envelope (float) or
// several side by side (Float4, Float8): the synthesizer ticks the envelopes of all its voices
// together, in an EnvelopeBank, and Envelope ticks one.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "plugins/synth/dsp/FloatLanes.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // see FloatLanes.h

namespace felmar {

// The state one tick reads and writes, for one envelope (V = float) or several.
template <class V>
struct EnvelopeState {
    using M = typename LaneTraits<V>::Mask;
    // The stage of one envelope is an integer. Lanes hold it as a float (0.0 to 4.0, exact): AVX
    // without AVX2 compares eight floats in one instruction, but eight integers one by one.
    using I = std::conditional_t<LaneTraits<V>::kWidth == 1, int32_t, V>;
    enum Stage : int32_t { Attack = 0, Decay = 1, Sustain = 2, Release = 3, Idle = 4 };
    static_assert(Attack == 0, "a restart clears the stage to the attack");
    static KIVO_LANES_INLINE I stageLanes(int32_t s)
    {
        if constexpr (std::is_same_v<I, int32_t>)
            return s;
        else
            return splat<V>(static_cast<float>(s));
    }

    V attackIncrement;  // stage progress per tick
    V decayIncrement;
    V releaseIncrement;
    V sustainLevel;
    V output;    // smoothed, the value the voice uses
    V position;  // progress through the current stage, 0 to 1
    M gate;      // note held
    I stage;     // any value but 0..3 acts as idle

    // One tick of the stage machine and the smoother; answers the new output. Every stage's
    // arithmetic runs and the lane's own stage picks its result, so lanes in different stages
    // tick together.
    KIVO_LANES_INLINE V step()
    {
        const V one = splat<V>(1.0f);
        const M inAttack = stage == stageLanes(Attack);
        const M inDecay = stage == stageLanes(Decay);
        const M inSustain = stage == stageLanes(Sustain);
        const M inRelease = stage == stageLanes(Release);
        const M moving = either(either(inAttack, inDecay), inRelease);
        const M inIdle = notLane(either(moving, inSustain));

        // The masks of the stages exclude each other: merging what each keeps picks the value of
        // the lane's own stage.
        const V advanced = position + merge(merge(keepIf(inAttack, attackIncrement), keepIf(inDecay, decayIncrement)),
                                            keepIf(inRelease, releaseIncrement));
        const M reached = both(moving, advanced >= one);
        // Attack: the position itself, 1 at its end. Decay: down to the sustain level. Release:
        // down from the sustain level to 0. Sustain: its level. Idle: 0.
        const V slope = merge(
            merge(keepIf(inAttack, advanced), keepIf(inDecay, sustainLevel + (one - advanced) * (one - sustainLevel))),
            keepIf(inRelease, (one - advanced) * sustainLevel));
        const V ending = merge(keepIf(inAttack, one), keepIf(inDecay, sustainLevel));
        const V target = merge(keepIf(moving, select(reached, ending, slope)), keepIf(inSustain, sustainLevel));

        const M releases = butNot(inSustain, gate);
        // A new gate restarts the attack (stage 0) from 0, the output jumping to 0 on this tick.
        const M restarts = both(inIdle, gate);
        const M nextStage = either(reached, releases);
        position = keepIf(notLane(either(nextStage, restarts)), advanced);
        stage = keepIf(notLane(restarts), stage + keepIf(nextStage, stageLanes(1)));

        V out = keepIf(notLane(restarts), (output - target) * splat<V>(0.9f) + target);
        // A NaN or infinite sustain level or time (from out-of-range host values) would otherwise
        // stick in the smoother for ever; only non-finite outputs change here.
        const M finite = absolute(out) <= splat<V>(FLT_MAX);
        out = keepIf(finite, out);
        position = keepIf(either(finite, absolute(position) <= splat<V>(FLT_MAX)), position);
        output = out;
        return out;
    }
};

}  // namespace felmar

class Envelope {
public:
    using Stage = felmar::EnvelopeState<float>::Stage;
    static constexpr Stage Attack = felmar::EnvelopeState<float>::Attack;
    static constexpr Stage Decay = felmar::EnvelopeState<float>::Decay;
    static constexpr Stage Sustain = felmar::EnvelopeState<float>::Sustain;
    static constexpr Stage Release = felmar::EnvelopeState<float>::Release;
    static constexpr Stage Idle = felmar::EnvelopeState<float>::Idle;

    Envelope() { reset(); }
    Envelope(const Envelope&) = delete;
    Envelope& operator=(const Envelope&) = delete;

    // [audio thread] Forces idle with the gate open: the next tick restarts the attack from 0.
    virtual void gateOn();
    // [audio thread] Closes the gate; nothing else.
    virtual void gateOff() { state.gate = false; }

    // [audio thread, every control update] Times in seconds, sustain 0..1. A time equal to the
    // stored one (or NaN) keeps its increment; the sustain level is stored every time.
    void setTimes(float attack, float decay, float sustain, float release);
    // The plug-in ticks its envelopes in its EnvelopeBank; this is the bank's one-lane statement,
    // which only the tests run (they compare every lane with it). [audio thread, per sample] One
    // tick; answers the new output.
    float next() { return state.step(); }
    float getValue() const { return state.output; }
    bool isFinished() const { return state.stage == Idle && !state.gate; }
    void reset();

    Stage getStage() const { return static_cast<Stage>(state.stage); }

    // [audio thread] The tick state, for an EnvelopeBank that ticks many envelopes at once.
    felmar::EnvelopeState<float>& tickState() { return state; }

private:
    float attackTime;
    float decayTime;
    float releaseTime;
    felmar::EnvelopeState<float> state;
};

#pragma GCC diagnostic pop
