// The crusher's smoothing: two cascades of four one-pole low-pass sections, run over a block.
//
// Per frame, with p the pole, g the gain and each line using the new value of the line before:
//   s1 = g*held + p*s1;  s2 = p*s2 + s1;  s3 = p*s3 + s2;  s4 = p*s4 + s3;
//   s6 = g*s4 + p*s6;    s7 = p*s7 + s6;  s8 = p*s8 + s7;  s9 = p*s9 + s8;   out = s9
// in single precision. Written frame by frame, every section waits for the one before it and
// the chain of eight dependent additions sets the pace. Here the eight sections run as a
// wavefront in two SSE registers: at step t section k works on frame t - k, so all eight
// update at once from the previous step's values. Every section still performs exactly the same
// roundings in the same order as the frame-by-frame form, so the output is bit-identical.
#pragma once

#include <emmintrin.h>

namespace kivo::effects {

namespace cascade_detail {

// Section k lags the first one by k frames; the last of the eight by 7.
inline constexpr int kLag = 7;

// Moves every lane up by one (lane i receives lane i - 1; lane 0 becomes 0).
inline __m128 shiftUp(__m128 v) { return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)); }

inline float lastLane(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }

inline __m128 select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

struct Wavefront {
    __m128 lo;  // s1 s2 s3 s4: frames t, t-1, t-2, t-3
    __m128 hi;  // s6 s7 s8 s9: frames t-4 .. t-7
    __m128 pole;
    __m128 gain;

    // One step; gainHeldNow feeds s1. Lanes whose frame lies outside the block keep their values
    // when `masked` (the steps that fill and drain the wavefront at the ends of a block).
    template <bool masked>
    inline void step(float gainHeldNow, int t, int frames) {
        const __m128 inLo = _mm_move_ss(shiftUp(lo), _mm_set_ss(gainHeldNow));
        const __m128 s4 = _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 inHi = _mm_move_ss(shiftUp(hi), _mm_mul_ss(gain, s4));
        const __m128 newLo = _mm_add_ps(_mm_mul_ps(pole, lo), inLo);
        const __m128 newHi = _mm_add_ps(_mm_mul_ps(pole, hi), inHi);
        if (masked) {
            const __m128i tv = _mm_set1_epi32(t);
            const __m128i frameLo = _mm_sub_epi32(tv, _mm_setr_epi32(0, 1, 2, 3));
            const __m128i frameHi = _mm_sub_epi32(tv, _mm_setr_epi32(4, 5, 6, 7));
            const __m128i minusOne = _mm_set1_epi32(-1);
            const __m128i count = _mm_set1_epi32(frames);
            const __m128 activeLo = _mm_castsi128_ps(
                _mm_and_si128(_mm_cmpgt_epi32(frameLo, minusOne), _mm_cmplt_epi32(frameLo, count)));
            const __m128 activeHi = _mm_castsi128_ps(
                _mm_and_si128(_mm_cmpgt_epi32(frameHi, minusOne), _mm_cmplt_epi32(frameHi, count)));
            lo = select(activeLo, newLo, lo);
            hi = select(activeHi, newHi, hi);
        } else {
            lo = newLo;
            hi = newHi;
        }
    }
};

}  // namespace cascade_detail

// state[1..4] and state[6..9] are the two cascades (state[0] and state[5] are not touched).
// gainHeld(i) answers g x held sample for frame i (the crusher reads it from the array its hold
// pass filled); it is called once per frame, in frame order. out0[i] and out1[i] both receive s9
// of frame i, seven steps after gainHeld(i) was asked for.
template <class GainHeld>
inline void runSmoothingCascade(float (&state)[10], GainHeld&& gainHeld, float* out0, float* out1, int frames,
                                float pole, float gain) {
    using namespace cascade_detail;
    if (frames <= 0) return;
    Wavefront w{_mm_loadu_ps(state + 1), _mm_loadu_ps(state + 6), _mm_set1_ps(pole), _mm_set_ss(gain)};
    const int steps = frames + kLag;
    int t = 0;
    // Fill: until the last section reaches frame 0.
    for (; t < kLag && t < steps; ++t) {
        w.step<true>(t < frames ? gainHeld(t) : 0.0f, t, frames);
    }
    // Every section inside the block.
    for (; t < frames; ++t) {
        w.step<false>(gainHeld(t), t, frames);
        const float out = lastLane(w.hi);
        out0[t - kLag] = out;
        out1[t - kLag] = out;
    }
    // Drain: the later sections catch up with the last frame.
    for (; t < steps; ++t) {
        w.step<true>(t < frames ? gainHeld(t) : 0.0f, t, frames);
        const float out = lastLane(w.hi);
        out0[t - kLag] = out;
        out1[t - kLag] = out;
    }
    _mm_storeu_ps(state + 1, w.lo);
    _mm_storeu_ps(state + 6, w.hi);
}

}  // namespace kivo::effects
