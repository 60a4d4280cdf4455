// The crusher object: when coefficients are recomputed, which sample rates it accepts, that its
// block-wise path matches the plain per-frame form (the held samples exactly, the smoothed output
// within float rounding). Parameter writes racing the audio thread: CrusherConcurrencyTest.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "plugins/effects/dsp/Crusher.h"
#include "tests/effects/CrusherCases.h"

namespace effects_test {
namespace {

void run(effects::Crusher& crusher, long frames, float input = 0.25f)
{
    std::vector<float> in(static_cast<size_t>(frames), input), out0(in.size()), out1(in.size());
    crusher.process(in.data(), in.data(), out0.data(), out1.data(), frames);
}

TEST(Crusher, ParameterChangeTakesEffectAtNextBlockAndRestartsHold)
{
    auto owned = std::make_unique<effects::Crusher>();  // 256 KB: not on the stack
    effects::Crusher& crusher = *owned;
    run(crusher, 64);
    EXPECT_EQ(crusher.coefficients().holdLength, 1);
    crusher.setValue(effects::kCrusherRate, 0.235f);
    EXPECT_EQ(crusher.coefficients().holdLength, 1);  // nothing happens off the audio thread
    run(crusher, 10);
    EXPECT_EQ(crusher.coefficients().holdLength, 117);
    EXPECT_EQ(crusher.holdCounter(), 10);  // restarted at 0 by the update
}

TEST(Crusher, UnusableSampleRatesKeepTheLastValidOne)
{
    auto owned = std::make_unique<effects::Crusher>();  // 256 KB: not on the stack
    effects::Crusher& crusher = *owned;
    ASSERT_TRUE(crusher.setSampleRate(48000.0f));
    run(crusher, 16);
    const float pole = crusher.coefficients().pole;
    for (float rate : effects_test::kUnusableSampleRates) {
        SCOPED_TRACE(rate);
        EXPECT_FALSE(crusher.setSampleRate(rate));
        EXPECT_EQ(crusher.sampleRate(), 48000.0f);
        run(crusher, 16);
        EXPECT_EQ(crusher.coefficients().pole, pole);
        EXPECT_TRUE(std::isfinite(crusher.stateAt(9)));
    }
}

// Every rate change, to the rate of each case and back, gives that rate's pole at the next block.
TEST(Crusher, SampleRateChangeRecomputesPole)
{
    for (const effects_test::PoleCase& c : effects_test::kPoleCases) {
        SCOPED_TRACE(c.label);
        auto owned = std::make_unique<effects::Crusher>();
        effects::Crusher& crusher = *owned;
        crusher.setValue(effects::kCrusherPostFilt, c.postFilt);
        const float otherRate = c.sampleRate == 44100.0f ? 96000.0f : 44100.0f;
        ASSERT_TRUE(crusher.setSampleRate(otherRate));
        run(crusher, 4);
        EXPECT_NE(crusher.coefficients().pole, c.pole);
        ASSERT_TRUE(crusher.setSampleRate(c.sampleRate));
        EXPECT_NE(crusher.coefficients().pole, c.pole);  // not before the next block
        run(crusher, 4);
        EXPECT_EQ(crusher.coefficients().pole, c.pole);
        EXPECT_EQ(crusher.coefficients().gain, c.gain);
    }
}

// The per-frame path written out plainly, recomputing the power for every taken sample, with the
// smoothing twice: frame by frame in float, as the crusher has always rounded it, and in double,
// the value both float forms approximate.
struct PlainCrusher {
    effects::CrusherCoefficients c;
    int32_t count = 0;
    float s[10] = {};
    double d[10] = {};

    void process(const float* in0, const float* in1, float* out, double* exact, long n)
    {
        const double p = c.pole, g = c.gain;
        for (long i = 0; i < n; ++i) {
            if (count >= c.holdLength) {
                count = count + 1 - c.holdLength;
                const double scaled = static_cast<double>((in0[i] + in1[i]) * c.prescale);
                const int32_t m = std::isnan(scaled)        ? 0
                                  : scaled >= 2147483647.0  ? INT32_MAX
                                  : scaled <= -2147483648.0 ? INT32_MIN
                                                            : static_cast<int32_t>(scaled);
                const float v = static_cast<float>(m) * c.stepSize;
                const float y = v > 0.0f ? static_cast<float>(std::pow(double(v), double(c.posExponent)))
                                         : -static_cast<float>(std::pow(double(-v), double(c.negExponent)));
                s[5] = y < -c.clipLevel ? -c.clipLevel : std::min(y, c.clipLevel);
            } else {
                count = count + 1;
            }
            s[1] = c.gain * s[5] + c.pole * s[1];
            for (int k = 2; k <= 4; ++k)
                s[k] = c.pole * s[k] + s[k - 1];
            s[6] = c.gain * s[4] + c.pole * s[6];
            for (int k = 7; k <= 9; ++k)
                s[k] = c.pole * s[k] + s[k - 1];
            out[i] = s[9];

            d[1] = g * s[5] + p * d[1];
            for (int k = 2; k <= 4; ++k)
                d[k] = p * d[k] + d[k - 1];
            d[6] = g * d[4] + p * d[6];
            for (int k = 7; k <= 9; ++k)
                d[k] = p * d[k] + d[k - 1];
            exact[i] = d[9];
        }
        if (std::fabs(s[1]) < 1e-10f) {
            std::fill(s, s + 10, 0.0f);
            std::fill(d, d + 10, 0.0);
        }
    }
};

struct Setting {
    const char* label;
    float values[effects::kCrusherParameterCount];
    float sampleRate;
};

const Setting kSettings[] = {
    {"defaults", {1.0f, 1.0f, 0.5f, 0.9f, 0.58f}, 44100.0f},
    {"other exponents, same steps", {1.0f, 1.0f, 0.5f, 0.9f, 0.0f}, 44100.0f},
    {"slowest smoothing", {1.0f, 1.0f, 0.5f, 0.0f, 0.58f}, 44100.0f},
    {"slowest smoothing at 96 kHz: pole 0.97", {1.0f, 1.0f, 0.5f, 0.0f, 0.58f}, 96000.0f},
    {"mixed", {0.3f, 0.5f, 0.4f, 0.2f, 0.9f}, 44100.0f},
    {"4 steps, longest hold", {0.0f, 0.0f, 0.235f, 1.0f, 0.5f}, 44100.0f},
    {"defaults again", {1.0f, 1.0f, 0.5f, 0.9f, 0.58f}, 44100.0f},
};

// Inputs and the blocks they come in, 4096 frames in all:
// - random sums, partly beyond 0 dBFS and beyond the shaper's cache, in blocks of every awkward
//   size, as hosts split them around MIDI events;
// - a few distinct in-range values, all cached after their first use, so that the four-frame
//   path takes nearly every frame, in 64-frame blocks that end on it (the held sample it leaves
//   is lane 3's).
struct InputKind {
    const char* label;
    std::vector<float> values;  // picked at random per channel and frame; empty: uniform in -3..3
    std::vector<long> blocks;
};

const InputKind kInputKinds[] = {
    {"random sums", {}, {1, 3, 7, 8, 9, 255, 256, 257, 1000, 2300}},
    {"a few distinct in-range values", {-0.8f, -0.3f, 0.1f, 0.45f, 0.7f}, std::vector<long>(64, 64)},
};

// The block-wise path (cached power law, four frames at once where the cache holds them,
// smoothing in stretches side by side) against the plain per-frame form, across coefficient
// changes (a stale cache would keep the old curve), for sums beyond the cache and for blocks of
// any length: the held samples and the hold count exactly, and the output within float rounding:
// no further from the double-precision value of the smoothing than the frame-by-frame float form
// is.
TEST(Crusher, MatchesPlainPerSampleModel)
{
    for (const InputKind& kind : kInputKinds) {
        SCOPED_TRACE(kind.label);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> dist(-3.0f, 3.0f);
        std::uniform_int_distribution<size_t> pick(0, kind.values.empty() ? 0 : kind.values.size() - 1);
        const auto next = [&] { return kind.values.empty() ? dist(rng) : kind.values[pick(rng)]; };
        std::vector<float> in0(4096), in1(4096), out0(4096), out1(4096), expected(4096);
        std::vector<double> exact(4096);
        auto owned = std::make_unique<effects::Crusher>();
        effects::Crusher& crusher = *owned;
        PlainCrusher plain;
        for (const Setting& setting : kSettings) {
            SCOPED_TRACE(setting.label);
            for (int i = 0; i < effects::kCrusherParameterCount; ++i)
                crusher.setValue(i, setting.values[i]);
            ASSERT_TRUE(crusher.setSampleRate(setting.sampleRate));
            plain.c = effects::computeCrusherCoefficients(setting.values, setting.sampleRate);
            plain.count = 0;
            double fromPlain = 0.0, plainFromExact = 0.0, fromExact = 0.0;  // largest differences
            for (int block = 0; block < 3; ++block) {
                for (size_t i = 0; i < in0.size(); ++i) {
                    in0[i] = next();
                    in1[i] = next();
                }
                long pos = 0;
                for (long size : kind.blocks) {
                    crusher.process(&in0[pos], &in1[pos], &out0[pos], &out1[pos], size);
                    plain.process(&in0[pos], &in1[pos], &expected[pos], &exact[pos], size);
                    ASSERT_EQ(crusher.stateAt(effects::Crusher::kHeldSample), plain.s[5])
                        << "block of " << size << " ending at " << pos + size;
                    ASSERT_EQ(crusher.holdCounter(), plain.count) << "block of " << size;
                    pos += size;
                }
                ASSERT_EQ(pos, 4096);
                ASSERT_EQ(out0, out1);
                for (size_t i = 0; i < out0.size(); ++i) {
                    fromPlain = std::max(fromPlain, std::fabs(double(out0[i]) - double(expected[i])));
                    plainFromExact = std::max(plainFromExact, std::fabs(double(expected[i]) - exact[i]));
                    fromExact = std::max(fromExact, std::fabs(double(out0[i]) - exact[i]));
                }
            }
            // The frame-by-frame float form itself lies up to 7e-5 from the double value
            // (slowest smoothing, clipped input); the stretches may round differently, but not
            // worse.
            EXPECT_LE(fromExact, 1.25 * plainFromExact) << "from the frame-by-frame form: " << fromPlain;
        }
    }
}

// Where the smoothing runs exactly as frame by frame: blocks too short to cut into stretches, and
// a steady input, for which every stretch starts from the state the one before it ends in.
TEST(Crusher, ShortBlocksAndSteadyInputMatchFrameByFrameExactly)
{
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (const Setting& setting : kSettings) {
        SCOPED_TRACE(setting.label);
        auto owned = std::make_unique<effects::Crusher>();
        effects::Crusher& crusher = *owned;
        PlainCrusher plain;
        for (int i = 0; i < effects::kCrusherParameterCount; ++i)
            crusher.setValue(i, setting.values[i]);
        ASSERT_TRUE(crusher.setSampleRate(setting.sampleRate));
        plain.c = effects::computeCrusherCoefficients(setting.values, setting.sampleRate);
        std::vector<float> in0(31), in1(31), out0(31), out1(31), expected(31);
        std::vector<double> exact(31);
        for (int block = 0; block < 40; ++block) {
            for (size_t i = 0; i < in0.size(); ++i) {
                in0[i] = dist(rng);
                in1[i] = dist(rng);
            }
            const long size = 1 + block % 31;
            crusher.process(in0.data(), in1.data(), out0.data(), out1.data(), size);
            plain.process(in0.data(), in1.data(), expected.data(), exact.data(), size);
            ASSERT_EQ(out0, expected) << "block " << block;
            ASSERT_EQ(out1, expected) << "block " << block;
        }
        // A steady input: once the sections have settled (in short blocks, so both forms settle
        // on the same float values), whole blocks come out exactly as frame by frame.
        std::vector<float> steady(4096, 0.2f), steadyOut0(4096), steadyOut1(4096), steadyExpected(4096);
        std::vector<double> steadyExact(4096);
        for (long pos = 0; pos < 4096; pos += 16) {
            crusher.process(&steady[pos], &steady[pos], &steadyOut0[pos], &steadyOut1[pos], 16);
            plain.process(&steady[pos], &steady[pos], &steadyExpected[pos], &steadyExact[pos], 16);
        }
        for (int block = 0; block < 3; ++block) {
            crusher.process(steady.data(), steady.data(), steadyOut0.data(), steadyOut1.data(), 4096);
            plain.process(steady.data(), steady.data(), steadyExpected.data(), steadyExact.data(), 4096);
            ASSERT_EQ(steadyOut0, steadyExpected) << "block " << block;
        }
    }
}

}  // namespace
}  // namespace effects_test
