// The crusher's signal path: sum of both inputs -> sample hold -> quantiser (polarity inverted) ->
// power-law shaper -> clipper -> two cascades of four one-pole low-pass sections.
//
// Threads: setValue, value and setSampleRate may be called on any host thread while process runs
// on the audio thread. The values and the rate are relaxed atomics published by the `dirty` flag
// (release store, acquire exchange). process clears the flag with an exchange *before* it reads
// the values, so a change that arrives while the coefficients are being computed sets the flag
// again and is picked up by the next block instead of being lost.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugins/effects/dsp/CascadeResponse.h"
#include "plugins/effects/dsp/CrusherCoefficients.h"
#include "plugins/effects/dsp/CrusherParameters.h"

namespace effects {

class Crusher {
public:
    static constexpr int kStateSize = 10;
    // Index of the held sample in the state; 1..4 are the first cascade, 6..9 the second.
    static constexpr int kHeldSample = 5;

    Crusher();

    // [any thread] Stores a parameter in real units (the caller keeps it within its range) and
    // asks for new coefficients before the next block. An index outside 0..4 is ignored.
    void setValue(int index, float realValue);
    // [any thread] The real value last stored; 0 for an index outside 0..4.
    float value(int index) const;

    // [host dispatcher thread] A rate that is not a finite positive number usable as a divisor
    // would turn the pole into NaN and the output into NaN for good: such a rate is ignored and
    // the last valid one kept. Answers whether the rate was taken.
    bool setSampleRate(float sampleRate);
    float sampleRate() const { return rate.load(std::memory_order_relaxed); }

    // [audio thread] Renders n frames (n >= 0); the same signal goes to both outputs. The outputs
    // may be the input buffers. Allocates nothing and takes no lock.
    void process(const float* in0, const float* in1, float* out0, float* out1, long n);

    // [audio thread, tests] What the last coefficient update produced and the running state.
    const CrusherCoefficients& coefficients() const { return coeffs; }
    float stateAt(int i) const { return state[i]; }
    int32_t holdCounter() const { return counter; }

    // Quantised values up to this many steps either side of zero (|v| <= 1, every input within
    // 0 dBFS per channel at the finest resolution) have their shaped and clipped value cached.
    static constexpr int32_t kShapeCacheHalf = 2 * 16384;

private:
    // Frames handled per pass: first the held samples of a whole chunk, then its smoothing (four
    // stretches of the longest the smoothing tables cover).
    static constexpr int kChunk = 4 * CascadeResponse::kMaxFrames;

    void updateCoefficients();
    float shapeAndClip(int32_t quantised) const;
    float heldFor(float inputSum);
    // Hold, quantise, shape and clip `frames` frames; writes gain x held sample per frame.
    void takeSamples(const float* in0, const float* in1, float* gainHeld, int frames);
    // The same when every frame takes a sample; answers the last held sample.
    float takeEveryFrame(const float* in0, const float* in1, float* gainHeld, int frames, float held);

    std::atomic<float> values[kCrusherParameterCount];
    std::atomic<float> rate{44100.0f};
    std::atomic<bool> dirty{true};

    CrusherCoefficients coeffs;
    CascadeResponse smoothingResponse;  // follows coeffs.pole and coeffs.gain
    int32_t counter = 0;
    float state[kStateSize] = {};

    // The power law costs far more than the rest of a frame, yet its input is one of at most
    // 65,537 quantised values for ordinary levels: each value's result is computed on first use
    // after a coefficient update and reused until the next one (NaN marks an empty slot; a shaped
    // value never is). The results are exactly those of computing the power every time.
    int32_t shapeCacheReach = 0;  // cached |m| range for the current coefficients
    float shapeCache[2 * kShapeCacheHalf + 1];
};

}  // namespace effects
