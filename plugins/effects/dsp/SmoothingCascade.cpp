#include "plugins/effects/dsp/SmoothingCascade.h"

#include <xmmintrin.h>

#include <algorithm>

namespace effects {

namespace {

constexpr int kLanes = 4;
constexpr int kSections = CascadeResponse::kSections;
// Below this many frames per stretch the transposes and corrections cost more than they save.
constexpr int kMinStretch = 8;

// Frame by frame, exactly as written in the header.
void runFrames(float (&s)[10], const float* gainHeld, float* out0, float* out1, int frames, float p, float g)
{
    float s1 = s[1], s2 = s[2], s3 = s[3], s4 = s[4], s6 = s[6], s7 = s[7], s8 = s[8], s9 = s[9];
    for (int i = 0; i < frames; ++i) {
        s1 = gainHeld[i] + p * s1;
        s2 = p * s2 + s1;
        s3 = p * s3 + s2;
        s4 = p * s4 + s3;
        s6 = g * s4 + p * s6;
        s7 = p * s7 + s6;
        s8 = p * s8 + s7;
        s9 = p * s9 + s8;
        out0[i] = s9;
        out1[i] = s9;
    }
    s[1] = s1;
    s[2] = s2;
    s[3] = s3;
    s[4] = s4;
    s[6] = s6;
    s[7] = s7;
    s[8] = s8;
    s[9] = s9;
}

// One frame in each of the four stretches; x[j] holds section j of every stretch.
inline __m128 step(__m128 (&x)[kSections], __m128 gainHeld, __m128 p, __m128 g)
{
    x[0] = _mm_add_ps(gainHeld, _mm_mul_ps(p, x[0]));
    x[1] = _mm_add_ps(_mm_mul_ps(p, x[1]), x[0]);
    x[2] = _mm_add_ps(_mm_mul_ps(p, x[2]), x[1]);
    x[3] = _mm_add_ps(_mm_mul_ps(p, x[3]), x[2]);
    x[4] = _mm_add_ps(_mm_mul_ps(g, x[3]), _mm_mul_ps(p, x[4]));
    x[5] = _mm_add_ps(_mm_mul_ps(p, x[5]), x[4]);
    x[6] = _mm_add_ps(_mm_mul_ps(p, x[6]), x[5]);
    x[7] = _mm_add_ps(_mm_mul_ps(p, x[7]), x[6]);
    return x[7];
}

// A stretch's sections as two vectors: lo = sections 0..3, hi = 4..7.
struct Sections {
    __m128 lo, hi;
};

// Adds to `length` frames of a stretch the response to `offset`, the difference between the state
// the stretch should have started from and the one it did start from, and answers the true state
// at its end (`end` being where it arrived).
Sections correctStretch(const Sections& offset, const Sections& end, float* out0, float* out1, int length,
                        const CascadeResponse& response)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 differs = _mm_or_ps(_mm_cmpneq_ps(offset.lo, zero), _mm_cmpneq_ps(offset.hi, zero));
    if (_mm_movemask_ps(differs) == 0)
        return end;
    alignas(16) float k[kSections];
    _mm_store_ps(k, offset.lo);
    _mm_store_ps(k + 4, offset.hi);

    const int reach = std::min(length, response.outputLength());
    for (int t = 0; t < reach; t += 4) {
        __m128 sum = _mm_mul_ps(_mm_load_ps(response.output(0) + t), _mm_set1_ps(k[0]));
        for (int j = 1; j < kSections; ++j)
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(response.output(j) + t), _mm_set1_ps(k[j])));
        const __m128 y = _mm_add_ps(_mm_loadu_ps(out0 + t), sum);
        _mm_storeu_ps(out0 + t, y);
        _mm_storeu_ps(out1 + t, y);
    }

    Sections next = end;
    for (int j = 0; j < kSections; ++j) {
        const __m128 kj = _mm_set1_ps(k[j]);
        const float* column = response.transition(length, j);
        next.lo = _mm_add_ps(next.lo, _mm_mul_ps(_mm_load_ps(column), kj));
        next.hi = _mm_add_ps(next.hi, _mm_mul_ps(_mm_load_ps(column + 4), kj));
    }
    return next;
}

// Four stretches of `length` frames (a multiple of 4, at most CascadeResponse::kMaxFrames).
void runStretches(float (&s)[10], const float* gainHeld, float* out0, float* out1, int length, float pole, float gain,
                  const CascadeResponse& response)
{
    const __m128 p = _mm_set1_ps(pole);
    const __m128 g = _mm_set1_ps(gain);
    // Every stretch starts from the block's first state: where the sound holds steady, the state
    // a later stretch should start from is that same state, no correction is needed and the
    // output is exactly that of the frame-by-frame form.
    const Sections first{_mm_loadu_ps(s + 1), _mm_loadu_ps(s + 6)};
    __m128 x[kSections];
    for (int j = 0; j < kSections; ++j)
        x[j] = _mm_set1_ps(s[j < 4 ? 1 + j : 2 + j]);

    for (int t = 0; t < length; t += 4) {
        // Lane m works on stretch m: four frames of each, turned so that each vector holds one
        // frame of every stretch, and back again for the outputs.
        __m128 in0 = _mm_loadu_ps(gainHeld + t);
        __m128 in1 = _mm_loadu_ps(gainHeld + length + t);
        __m128 in2 = _mm_loadu_ps(gainHeld + 2 * length + t);
        __m128 in3 = _mm_loadu_ps(gainHeld + 3 * length + t);
        _MM_TRANSPOSE4_PS(in0, in1, in2, in3);
        __m128 y0 = step(x, in0, p, g);
        __m128 y1 = step(x, in1, p, g);
        __m128 y2 = step(x, in2, p, g);
        __m128 y3 = step(x, in3, p, g);
        _MM_TRANSPOSE4_PS(y0, y1, y2, y3);
        const __m128 y[kLanes] = {y0, y1, y2, y3};
        for (int m = 0; m < kLanes; ++m) {
            _mm_storeu_ps(out0 + m * length + t, y[m]);
            _mm_storeu_ps(out1 + m * length + t, y[m]);
        }
    }

    // Each stretch's sections at its end, as it arrived there.
    _MM_TRANSPOSE4_PS(x[0], x[1], x[2], x[3]);
    _MM_TRANSPOSE4_PS(x[4], x[5], x[6], x[7]);
    // The first stretch started from the true state, so its end is the true start of the second.
    Sections state{x[0], x[4]};
    for (int m = 1; m < kLanes; ++m) {
        const Sections offset{_mm_sub_ps(state.lo, first.lo), _mm_sub_ps(state.hi, first.hi)};
        state = correctStretch(offset, {x[m], x[4 + m]}, out0 + m * length, out1 + m * length, length, response);
    }

    alignas(16) float lo[4], hi[4];
    _mm_store_ps(lo, state.lo);
    _mm_store_ps(hi, state.hi);
    std::copy(lo, lo + 4, s + 1);
    std::copy(hi, hi + 4, s + 6);
}

}  // namespace

void runSmoothingCascade(float (&state)[10], const float* gainHeld, float* out0, float* out1, int frames, float pole,
                         float gain, const CascadeResponse& response)
{
    if (frames <= 0)
        return;
    const int length = std::min(frames / (4 * kLanes) * 4, CascadeResponse::kMaxFrames);
    int done = 0;
    if (length >= kMinStretch) {
        runStretches(state, gainHeld, out0, out1, length, pole, gain, response);
        done = kLanes * length;
    }
    runFrames(state, gainHeld + done, out0 + done, out1 + done, frames - done, pole, gain);
}

}  // namespace effects
