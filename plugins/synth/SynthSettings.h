// The synthesizer's 49 parameter values in real units (the min..max units of the parameter
// table), grouped by module. This order differs from the host index order; each descriptor of
// the parameter table names its field.
//
// Threads: written by the host's threads and the editor's knobs on the message thread, read by
// the audio thread once per control update. Each value is one 32-bit float read and written
// whole (relaxed order): a change of several values is not seen as one step.
#pragma once

#include <atomic>

struct SynthSettings {
    using Value = std::atomic<float>;

    Value volume{0.0f};
    Value miscMono{0.0f};
    Value porta{0.0f};

    Value osc1Vol{0.0f}, osc1Shape{0.0f}, osc1Detune{0.0f}, osc1Pitch{0.0f}, osc1PWidth{0.0f};
    Value osc2Vol{0.0f}, osc2Shape{0.0f}, osc2Detune{0.0f}, osc2Pitch{0.0f}, osc2PWidth{0.0f};

    Value eg1Attack{0.0f}, eg1Decay{0.0f}, eg1Sustain{0.0f}, eg1Release{0.0f};
    Value eg1ToVol{0.0f}, eg1ToFlt{0.0f}, eg1ToPitch{0.0f};
    Value eg2Attack{0.0f}, eg2Decay{0.0f}, eg2Sustain{0.0f}, eg2Release{0.0f};
    Value eg2ToVol{0.0f}, eg2ToFlt{0.0f}, eg2ToPitch{0.0f};

    Value flt1Cut{0.0f}, flt1Res{0.0f}, flt2Cut{0.0f}, flt2Res{0.0f}, fltBalance{0.0f};

    Value lfo1Shape{0.0f}, lfo1Rate{0.0f}, lfo1Clock{0.0f};
    Value lfo1ToFilter{0.0f}, lfo1ToVol{0.0f}, lfo1ToPitch{0.0f};

    Value velToFilter{0.0f}, velToVol{0.0f}, velToPitch{0.0f};

    // Two parameters share the name "Mod.ToPitch" (host indices 41 and 42).
    Value modToFilter{0.0f}, modToVol{0.0f}, modToPitchA{0.0f}, modToPitchB{0.0f};

    Value delaySend{0.0f}, delayTime{0.0f}, delayFeedback{0.0f}, delayClock{0.0f};

    // Relaxed: each value stands alone, nothing else is published with it.
    static float read(const Value& v) { return v.load(std::memory_order_relaxed); }
    static void write(Value& v, float x) { v.store(x, std::memory_order_relaxed); }
};

static_assert(std::atomic<float>::is_always_lock_free, "parameter values must be lock-free");
