// The crusher object: when coefficients are recomputed, which sample rates it accepts, that its
// block-wise path equals the plain per-frame form, and parameter writes racing the audio thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "plugins/effects/dsp/Crusher.h"

using namespace kivo::effects;

namespace {

void run(Crusher& crusher, long frames, float input = 0.25f) {
    std::vector<float> in(static_cast<size_t>(frames), input), out0(in.size()), out1(in.size());
    crusher.process(in.data(), in.data(), out0.data(), out1.data(), frames);
}

}  // namespace

TEST(Crusher, ParameterChangeTakesEffectAtNextBlockAndRestartsHold) {
    auto owned = std::make_unique<Crusher>();  // 256 KB: not on the stack
    Crusher& crusher = *owned;
    run(crusher, 64);
    EXPECT_EQ(crusher.coefficients().holdLength, 1);
    crusher.setValue(kCrusherRate, 0.235f);
    EXPECT_EQ(crusher.coefficients().holdLength, 1);  // nothing happens off the audio thread
    run(crusher, 10);
    EXPECT_EQ(crusher.coefficients().holdLength, 117);
    EXPECT_EQ(crusher.holdCounter(), 10);  // restarted at 0 by the update
}

TEST(Crusher, UnusableSampleRatesKeepTheLastValidOne) {
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] = {0.0f, -0.0f, -44100.0f, std::nanf(""), inf, -inf,
                         std::numeric_limits<float>::denorm_min()};
    auto owned = std::make_unique<Crusher>();  // 256 KB: not on the stack
    Crusher& crusher = *owned;
    ASSERT_TRUE(crusher.setSampleRate(48000.0f));
    run(crusher, 16);
    const float pole = crusher.coefficients().pole;
    for (float rate : bad) {
        SCOPED_TRACE(rate);
        EXPECT_FALSE(crusher.setSampleRate(rate));
        EXPECT_EQ(crusher.sampleRate(), 48000.0f);
        run(crusher, 16);
        EXPECT_EQ(crusher.coefficients().pole, pole);
        EXPECT_TRUE(std::isfinite(crusher.stateAt(9)));
    }
}

TEST(Crusher, SampleRateChangeRecomputesPole) {
    auto owned = std::make_unique<Crusher>();  // 256 KB: not on the stack
    Crusher& crusher = *owned;
    run(crusher, 4);
    const float pole44 = crusher.coefficients().pole;
    ASSERT_TRUE(crusher.setSampleRate(96000.0f));
    run(crusher, 4);
    EXPECT_NE(crusher.coefficients().pole, pole44);
    const float cutoff = static_cast<float>(std::pow(10.0, double(0.9f + 0.9f + 2.301039934158325f)));
    EXPECT_EQ(crusher.coefficients().pole, poleForCutoff(cutoff, 96000.0f));
}

namespace {

// The per-frame path written out plainly, recomputing the power for every taken sample.
struct PlainCrusher {
    CrusherCoefficients c;
    int32_t count = 0;
    float s[10] = {};

    void process(const float* in0, const float* in1, float* out, long n) {
        for (long i = 0; i < n; ++i) {
            if (count >= c.holdLength) {
                count = count + 1 - c.holdLength;
                const double scaled = static_cast<double>((in0[i] + in1[i]) * c.prescale);
                const int32_t m = std::isnan(scaled) ? 0
                                  : scaled >= 2147483647.0 ? INT32_MAX
                                  : scaled <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(scaled);
                const float v = static_cast<float>(m) * c.stepSize;
                const float y = v > 0.0f ? static_cast<float>(std::pow(double(v), double(c.posExponent)))
                                         : -static_cast<float>(std::pow(double(-v), double(c.negExponent)));
                s[5] = y < -c.clipLevel ? -c.clipLevel : std::min(y, c.clipLevel);
            } else {
                count = count + 1;
            }
            s[1] = c.gain * s[5] + c.pole * s[1];
            for (int k = 2; k <= 4; ++k) s[k] = c.pole * s[k] + s[k - 1];
            s[6] = c.gain * s[4] + c.pole * s[6];
            for (int k = 7; k <= 9; ++k) s[k] = c.pole * s[k] + s[k - 1];
            out[i] = s[9];
        }
        if (std::fabs(s[1]) < 1e-10f) std::fill(s, s + 10, 0.0f);
    }
};

}  // namespace

// The block-wise path (cached power law, wavefront smoothing) must give exactly what the plain
// per-frame form gives: across coefficient changes (a stale cache would keep the old curve), for
// sums beyond the cache and for blocks of any length.
TEST(Crusher, MatchesPlainPerSampleModel) {
    struct Setting { float values[kCrusherParameterCount]; };
    const Setting settings[] = {
        {{1.0f, 1.0f, 0.5f, 0.9f, 0.58f}},    // defaults
        {{1.0f, 1.0f, 0.5f, 0.9f, 0.0f}},     // other exponents, same steps
        {{0.3f, 0.5f, 0.4f, 0.2f, 0.9f}},
        {{0.0f, 0.0f, 0.235f, 1.0f, 0.5f}},   // 4 steps, longest hold
        {{1.0f, 1.0f, 0.5f, 0.9f, 0.58f}},    // back to defaults
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-3.0f, 3.0f);  // partly beyond 0 dBFS
    std::vector<float> in0(4096), in1(4096), out0(4096), out1(4096), expected(4096);
    auto owned = std::make_unique<Crusher>();
    Crusher& crusher = *owned;
    PlainCrusher plain;
    for (const Setting& setting : settings) {
        for (int i = 0; i < kCrusherParameterCount; ++i) crusher.setValue(i, setting.values[i]);
        plain.c = computeCrusherCoefficients(setting.values, 44100.0f);
        plain.count = 0;
        for (int block = 0; block < 3; ++block) {
            for (size_t i = 0; i < in0.size(); ++i) {
                in0[i] = dist(rng);
                in1[i] = dist(rng);
            }
            // Blocks of every awkward size, as hosts split them around MIDI events.
            const long sizes[] = {1, 3, 7, 8, 9, 255, 256, 257, 1000, 2300};
            long pos = 0;
            for (long size : sizes) {
                crusher.process(&in0[pos], &in1[pos], &out0[pos], &out1[pos], size);
                plain.process(&in0[pos], &in1[pos], &expected[pos], size);
                pos += size;
            }
            ASSERT_EQ(pos, 4096);
            ASSERT_EQ(out0, expected);
            ASSERT_EQ(out1, expected);
        }
    }
}

// A host thread writing parameters while the audio thread renders: the last write wins even when
// it lands while coefficients are being computed (run under ThreadSanitizer this also shows the
// sharing is free of data races).
TEST(Crusher, ParameterWrittenDuringProcessingIsNotLost) {
    auto owned = std::make_unique<Crusher>();
    Crusher& crusher = *owned;
    std::atomic<bool> writing{true};
    std::thread host([&] {
        for (int i = 0; i < 20000; ++i) crusher.setValue(kCrusherRate, (i % 2) ? 0.235f : 0.5f);
        crusher.setValue(kCrusherRate, 0.235f);
        writing.store(false);
    });
    std::vector<float> in(16, 0.1f), out0(16), out1(16);
    while (writing.load()) crusher.process(in.data(), in.data(), out0.data(), out1.data(), 16);
    host.join();
    crusher.process(in.data(), in.data(), out0.data(), out1.data(), 16);
    EXPECT_EQ(crusher.coefficients().holdLength, 117);
}
