// The crusher's sound through the built KivoCrusher.so, against its known figures.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/effects/CrusherCases.h"
#include "tests/effects/EffectHost.h"

namespace effects_test {
namespace {

enum { kClip = 0, kQuant = 1, kRate = 2, kPostFilt = 3, kNonLin = 4 };

// The default shaping of a held value of -0.25 (input 0.25 on both channels, polarity inverted).
constexpr float kShapedQuarter = -0.26934f;

float settledOutput(EffectHost& host, float left, float right)
{
    const Signal out = host.render(constantSignal(4096, left, right));
    EXPECT_EQ(out[0], out[1]);
    return out[0].back();
}

TEST(CrusherSound, ConstantInputSettlesOnShapedValueAfterOneHeldZero)
{
    EffectHost host("KivoCrusher");
    const Signal out = host.render(constantSignal(8192, 0.25f, 0.25f));
    EXPECT_EQ(out[0][0], 0.0f);  // frame 0 repeats the initial held sample
    EXPECT_NE(out[0][1], 0.0f);
    EXPECT_NEAR(out[0].back(), kShapedQuarter, 1e-5f);
    EXPECT_EQ(out[0], out[1]);
}

// One new held value h arrives at frame 1; the eight sections then give out[1] = (1 - p)^8 h,
// and h itself is where the output settles. Each case's rate reaches the plug-in as a host's
// rate change after a first block at another rate, so the pole must follow the change.
TEST(CrusherSound, SmoothingPoleFollowsPostFiltAndSampleRate)
{
    for (const effects_test::PoleCase& c : effects_test::kPoleCases) {
        SCOPED_TRACE(c.label);
        EffectHost host("KivoCrusher", c.sampleRate == 44100.0f ? 96000.0f : 44100.0f);
        host.fx().setParameter(kPostFilt, c.postFilt);
        host.render(constantSignal(512, 0.0f, 0.0f));  // silence: the state stays cleared
        host.fx().dispatch(vst2::effSetSampleRate, 0, 0, nullptr, c.sampleRate);
        const Signal out = host.render(constantSignal(16384, 0.25f, 0.25f));
        const double held = out[0].back();  // the cascades pass zero frequency unchanged
        EXPECT_NEAR(held, kShapedQuarter, 1e-5);
        const double ratio = static_cast<double>(out[0][1]) / held;
        const double pole = 1.0 - std::pow(ratio, 1.0 / 8.0);
        EXPECT_NEAR(pole, c.pole, c.pole * 2e-5);
    }
}

TEST(CrusherSound, HoldLengthFollowsRate)
{
    // Alternating input: every newly taken sample has the opposite sign of the one before.
    Signal input = constantSignal(1024, 0.0f, 0.0f);
    for (size_t i = 0; i < input[0].size(); ++i)
        input[0][i] = input[1][i] = (i % 2 ? -0.25f : 0.25f);

    EffectHost fast("KivoCrusher");
    const Signal everyFrame = fast.render(input);
    EXPECT_EQ(everyFrame[0][0], 0.0f);
    EXPECT_GT(everyFrame[0][1], 0.0f);  // input -0.25 at frame 1, inverted
    EXPECT_LT(everyFrame[0][2], 0.0f);  // and +0.25 taken at once on the next frame

    EffectHost slow("KivoCrusher");
    slow.fx().setParameter(kPostFilt, 1.0f);  // least smoothing
    slow.fx().setParameter(kRate, 0.0f);      // Rate 0.235: a new sample every 117 frames
    const Signal held = slow.render(input);
    for (int i = 0; i < 117; ++i)
        ASSERT_EQ(held[0][i], 0.0f) << i;
    // Frame 117 takes -0.25 (odd frame) -> shaped +0.26934; frame 234 takes +0.25 -> negative.
    EXPECT_GT(held[0][117], 0.0f);
    EXPECT_NEAR(held[0][233], -kShapedQuarter, 1e-5f);
    EXPECT_LT(held[0][234], held[0][233]);
    EXPECT_NEAR(held[0][350], kShapedQuarter, 1e-5f);
    EXPECT_NEAR(held[0][467], -kShapedQuarter, 1e-5f);
    // Between two taken samples the smoothed output only moves toward the held value.
    for (int i = 235; i < 351; ++i)
        EXPECT_LE(held[0][i], held[0][i - 1]) << i;
}

TEST(CrusherSound, ClipLevels)
{
    struct Case {
        float clip;
        float input;
        float settled;
    };
    const Case cases[] = {
        {0.0f, 0.5f, -0.031623f}, {0.0f, -0.5f, 0.031623f},  // -30 dB
        {1.0f, 1.0f, -1.0f},      {1.0f, -1.0f, 1.0f},       // quantised +-1: shaping keeps 1
        {1.0f, 4.0f, -1.0f},                                 // beyond the clip level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clip " << c.clip << " input " << c.input);
        EffectHost host("KivoCrusher");
        host.fx().setParameter(kClip, c.clip);
        EXPECT_NEAR(settledOutput(host, c.input, c.input), c.settled, 2e-6f);
    }
}

// With Non-Lin 0.5 the shaper is linear, so the output settles on the quantised value itself.
TEST(CrusherSound, QuantisationSteps)
{
    struct Case {
        float quant;
        float left;
        float right;
        float settled;
    };
    const Case cases[] = {
        {0.0f, 0.1f, 0.1f, 0.0f},     // 4 steps: sum 0.2 x -4 = -0.8, truncated to 0
        {0.0f, 0.2f, 0.2f, -0.125f},  // sum 0.4 x -4 = -1.6 -> -1 step of 0.125
        {0.0f, 0.3f, 0.3f, -0.25f},   // -2.4 -> -2
        {0.0f, -0.2f, -0.2f, 0.125f},
        {1.0f, 0.15006f, 0.15006f, -4917.0f / 32768.0f},  // 16,384 steps: -4917.2 -> -4917
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quant " << c.quant << " input " << c.left);
        EffectHost host("KivoCrusher");
        host.fx().setParameter(kQuant, c.quant);
        host.fx().setParameter(kNonLin, 0.5f);
        EXPECT_NEAR(settledOutput(host, c.left, c.right), c.settled, 1e-6f);
    }
}

TEST(CrusherSound, NonLinBelowHalfShapesOnlyPositiveInput)
{
    EffectHost host("KivoCrusher");
    host.fx().setParameter(kNonLin, 0.0f);
    // A negative sum gives a positive quantised value, which stays linear.
    EXPECT_NEAR(settledOutput(host, -0.125f, -0.125f), 0.125f, 1e-6f);
    EffectHost other("KivoCrusher");
    other.fx().setParameter(kNonLin, 0.0f);
    // -(0.125^0.70794576): the exponent is float(10^((0 - 0.5) x 0.3)), the power in double.
    EXPECT_NEAR(settledOutput(other, 0.125f, 0.125f), -0.229435846f, 2e-6f);
}

TEST(CrusherSound, SilenceClearsStateToExactZero)
{
    // Pole 0.93655: in the first silent block of 512 frames the first section falls below 1e-10
    // while the last one still holds about 1e-8. The block's end clears all state, so every later
    // sample is an exact zero rather than a tail decaying into denormals.
    EffectHost host("KivoCrusher");
    host.fx().setParameter(kPostFilt, 0.0f);
    host.render(constantSignal(4096, 0.25f, 0.25f));
    const Signal first = host.render(constantSignal(512, 0.0f, 0.0f));
    EXPECT_NE(first[0].back(), 0.0f);
    const Signal after = host.render(constantSignal(512, 0.0f, 0.0f));
    for (float x : after[0])
        ASSERT_EQ(std::fpclassify(x), FP_ZERO);
    for (float x : after[1])
        ASSERT_EQ(std::fpclassify(x), FP_ZERO);
}

TEST(CrusherSound, SlowDecayKeepsStateUntilFirstSectionIsSilent)
{
    // Pole 0.93655: the first section needs about 330 frames to fall below 1e-10, so a block of
    // 64 silent frames must not clear the tail.
    EffectHost host("KivoCrusher");
    host.fx().setParameter(kPostFilt, 0.0f);
    host.render(constantSignal(4096, 0.25f, 0.25f));
    const Signal tail = host.render(constantSignal(64, 0.0f, 0.0f), {}, 64);
    const Signal next = host.render(constantSignal(64, 0.0f, 0.0f), {}, 64);
    EXPECT_NE(next[0][0], 0.0f);
    EXPECT_LT(std::fabs(next[0][0]), std::fabs(tail[0][63]) + 1e-12f);
}

// After a rate change the crusher sounds exactly like one started at the new rate.
TEST(CrusherSound, SampleRateChangeSoundsLikeAFreshStart)
{
    const Signal input = noiseSignal(4096, 7);
    EffectHost switched("KivoCrusher", 44100.0f);
    switched.render(constantSignal(512, 0.0f, 0.0f));  // silence: state cleared, 44.1 kHz pole
    switched.fx().dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 96000.0f);
    EffectHost fresh96("KivoCrusher", 96000.0f);
    EffectHost fresh44("KivoCrusher", 44100.0f);
    const Signal a = switched.render(input);
    const Signal b = fresh96.render(input);
    const Signal c = fresh44.render(input);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_NE(a[0], c[0]);
}

}  // namespace
}  // namespace effects_test
