#include "plugins/effects/dsp/Crusher.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "plugins/effects/dsp/SaturatingCast.h"
#include "plugins/effects/dsp/SmoothingCascade.h"

namespace effects {

namespace {

// Largest cutoff the PostFilt range reaches (20 kHz, with headroom); a rate must keep
// cutoff x 0.647 / rate finite in single precision.
constexpr float kMaxCutoffHz = 20500.0f;

// Below this the filter state is cleared, so that silence never decays into denormals.
constexpr float kSilenceThreshold = 1e-10f;

}  // namespace

Crusher::Crusher()
{
    for (int i = 0; i < kCrusherParameterCount; ++i)
        values[i].store(crusherDefaultValues[i], std::memory_order_relaxed);
}

void Crusher::setValue(int index, float realValue)
{
    if (index < 0 || index >= kCrusherParameterCount)
        return;
    values[index].store(realValue, std::memory_order_relaxed);
    dirty.store(true, std::memory_order_release);
}

float Crusher::value(int index) const
{
    if (index < 0 || index >= kCrusherParameterCount)
        return 0.0f;
    return values[index].load(std::memory_order_relaxed);
}

bool Crusher::setSampleRate(float sampleRate)
{
    const bool usable =
        std::isfinite(sampleRate) && sampleRate > 0.0f && std::isfinite(kMaxCutoffHz * 0.647f / sampleRate);
    if (!usable)
        return false;
    rate.store(sampleRate, std::memory_order_relaxed);
    dirty.store(true, std::memory_order_release);
    return true;
}

void Crusher::updateCoefficients()
{
    float current[kCrusherParameterCount];
    for (int i = 0; i < kCrusherParameterCount; ++i)
        current[i] = values[i].load(std::memory_order_relaxed);
    coeffs = computeCrusherCoefficients(current, rate.load(std::memory_order_relaxed));
    // After an update the count restarts: the first holdLength frames repeat the held sample.
    counter = 0;

    const int32_t steps = static_cast<int32_t>(-coeffs.prescale);
    shapeCacheReach = std::min(2 * steps, kShapeCacheHalf);
    std::fill(shapeCache + kShapeCacheHalf - shapeCacheReach, shapeCache + kShapeCacheHalf + shapeCacheReach + 1,
              std::numeric_limits<float>::quiet_NaN());
    smoothingResponse.prepare(coeffs.pole, coeffs.gain);
}

float Crusher::shapeAndClip(int32_t m) const
{
    const CrusherCoefficients& c = coeffs;
    const float v = static_cast<float>(m) * c.stepSize;
    float y;
    if (v > 0.0f)
        y = static_cast<float>(std::pow(static_cast<double>(v), c.posExponent));
    else
        y = -static_cast<float>(std::pow(static_cast<double>(-v), c.negExponent));
    return (y < -c.clipLevel) ? -c.clipLevel : std::min(y, c.clipLevel);
}

float Crusher::heldFor(float inputSum)
{
    // Quantise: truncation toward zero. NaN, infinities and huge sums saturate instead of being
    // undefined, so the clipper bounds them like any loud input.
    const float scaled = inputSum * coeffs.prescale;
    const int32_t m = (scaled > -2147483648.0f && scaled < 2147483648.0f)
                          ? static_cast<int32_t>(scaled)
                          : saturatingTruncateToInt32(static_cast<double>(scaled));
    if (m < -shapeCacheReach || m > shapeCacheReach)
        return shapeAndClip(m);
    float& slot = shapeCache[m + kShapeCacheHalf];
    if (std::isnan(slot))
        slot = shapeAndClip(m);
    return slot;
}

void Crusher::takeSamples(const float* in0, const float* in1, float* gainHeld, int frames)
{
    const int32_t holdLength = coeffs.holdLength;
    const float gain = coeffs.gain;
    float held = state[kHeldSample];
    int32_t count = counter;
    int i = 0;
    while (i < frames) {
        if (count < holdLength) {
            // Frames that repeat the held sample until the count reaches the hold length.
            const int run = static_cast<int>(std::min<int64_t>(int64_t{holdLength} - count, frames - i));
            std::fill(gainHeld + i, gainHeld + i + run, gain * held);
            count += run;
            i += run;
        } else if (holdLength == 1) {
            // No sample-rate reduction (the default): every remaining frame takes a sample and
            // the count stays at 1.
            held = takeEveryFrame(in0 + i, in1 + i, gainHeld + i, frames - i, held);
            i = frames;
        } else {
            count = count + 1 - holdLength;
            held = heldFor(in0[i] + in1[i]);
            gainHeld[i] = gain * held;
            ++i;
        }
    }
    state[kHeldSample] = held;
    counter = count;
}

float Crusher::takeEveryFrame(const float* in0, const float* in1, float* gainHeld, int frames, float held)
{
    const __m128 prescale = _mm_set1_ps(coeffs.prescale);
    const __m128 gain = _mm_set1_ps(coeffs.gain);
    const __m128 lowest = _mm_set1_ps(-2147483648.0f);
    const __m128 beyond = _mm_set1_ps(2147483648.0f);
    const __m128i reachBelow = _mm_set1_epi32(-shapeCacheReach - 1);
    const __m128i reachAbove = _mm_set1_epi32(shapeCacheReach + 1);
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        // Four frames at once with the same roundings as heldFor; any lane that needs more than
        // a cache hit (a sum outside the int range, a value beyond the cache, an empty slot)
        // sends the four frames down the one-by-one path.
        const __m128 scaled = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(in0 + i), _mm_loadu_ps(in1 + i)), prescale);
        const __m128 inRange = _mm_and_ps(_mm_cmpgt_ps(scaled, lowest), _mm_cmplt_ps(scaled, beyond));
        const __m128i m = _mm_cvttps_epi32(scaled);
        const __m128i cached = _mm_and_si128(_mm_cmpgt_epi32(m, reachBelow), _mm_cmplt_epi32(m, reachAbove));
        const bool fast = (_mm_movemask_ps(_mm_and_ps(inRange, _mm_castsi128_ps(cached))) == 0xF);
        if (fast) {
            // The indexes leave through general registers: storing the vector and loading its
            // lanes back would stall on store forwarding.
            const int64_t low = _mm_cvtsi128_si64(m);
            const int64_t high = _mm_cvtsi128_si64(_mm_unpackhi_epi64(m, m));
            const float* cache = shapeCache + kShapeCacheHalf;
            const __m128 values =
                _mm_setr_ps(cache[static_cast<int32_t>(low)], cache[static_cast<int32_t>(low >> 32)],
                            cache[static_cast<int32_t>(high)], cache[static_cast<int32_t>(high >> 32)]);
            if (_mm_movemask_ps(_mm_cmpunord_ps(values, values)) == 0) {
                _mm_storeu_ps(gainHeld + i, _mm_mul_ps(gain, values));
                held = _mm_cvtss_f32(_mm_shuffle_ps(values, values, _MM_SHUFFLE(3, 3, 3, 3)));
                continue;
            }
        }
        for (int k = i; k < i + 4; ++k) {
            held = heldFor(in0[k] + in1[k]);
            gainHeld[k] = coeffs.gain * held;
        }
    }
    for (; i < frames; ++i) {
        held = heldFor(in0[i] + in1[i]);
        gainHeld[i] = coeffs.gain * held;
    }
    return held;
}

void Crusher::process(const float* in0, const float* in1, float* out0, float* out1, long n)
{
    if (dirty.exchange(false, std::memory_order_acquire))
        updateCoefficients();

    float gainHeld[kChunk];
    for (long done = 0; done < n; done += kChunk) {
        const int frames = static_cast<int>(std::min<long>(kChunk, n - done));
        // All inputs of the chunk are read before any output is written: hosts may process in
        // place.
        takeSamples(in0 + done, in1 + done, gainHeld, frames);
        runSmoothingCascade(state, gainHeld, out0 + done, out1 + done, frames, coeffs.pole, coeffs.gain,
                            smoothingResponse);
    }

    if (std::fabs(state[1]) < kSilenceThreshold)
        std::fill(state, state + kStateSize, 0.0f);
}

}  // namespace effects
