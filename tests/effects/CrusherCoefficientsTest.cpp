// The crusher's coefficients against the figures it is known to produce.
#include <gtest/gtest.h>

#include "plugins/effects/dsp/CrusherCoefficients.h"
#include "plugins/effects/dsp/CrusherParameters.h"
#include "tests/effects/CrusherCases.h"

namespace effects_test {
namespace {

// Starts from the defaults and replaces one parameter, so a test sees the effect of that one
// alone. The value is the parameter's real one, not the host's 0 to 1 position: Rate 0.235 here is
// what the plug-in tests reach with host value 0. The index goes unchecked into the array, so it
// must be one of the kCrusher parameter indices.
effects::CrusherCoefficients coefficientsWith(int index, float realValue, float sampleRate = 44100.0f)
{
    float values[effects::kCrusherParameterCount];
    for (int i = 0; i < effects::kCrusherParameterCount; ++i)
        values[i] = effects::crusherDefaultValues[i];
    values[index] = realValue;
    return effects::computeCrusherCoefficients(values, sampleRate);
}

TEST(CrusherCoefficients, DefaultsGiveFullResolutionAndNoHold)
{
    float values[effects::kCrusherParameterCount];
    for (int i = 0; i < effects::kCrusherParameterCount; ++i)
        values[i] = effects::crusherDefaultValues[i];
    const effects::CrusherCoefficients c = effects::computeCrusherCoefficients(values, 44100.0f);
    EXPECT_EQ(c.holdLength, 1);
    EXPECT_EQ(c.stepSize, 3.0517578125e-05f);
    // The minus sign inverts the polarity, and prescale times step is -0.5, which averages the two
    // channels: 0.25 on both sums to 0.5, gives -8192 steps, and those times 1/32768 are -0.25.
    EXPECT_EQ(c.prescale, -16384.0f);
    EXPECT_EQ(c.clipLevel, 1.0f);
    // Non-Lin 0.58 lies 0.08 above the middle, and 10^(-0.08 x 0.3) = 0.94624; here both
    // polarities get the same exponent.
    EXPECT_NEAR(c.negExponent, 0.94624f, 5e-6f);
    EXPECT_EQ(c.posExponent, c.negExponent);
    EXPECT_NEAR(c.pole, 0.052598f, 5e-7f);
}

TEST(CrusherCoefficients, HoldLengthFollowsRate)
{
    EXPECT_EQ(coefficientsWith(effects::kCrusherRate, 0.5f).holdLength, 1);
    EXPECT_EQ(coefficientsWith(effects::kCrusherRate, 0.235f).holdLength, 117);
}

TEST(CrusherCoefficients, ClipLevelInDecibelSteps)
{
    EXPECT_EQ(coefficientsWith(effects::kCrusherClip, 1.0f).clipLevel, 1.0f);
    // -30 dB as a factor: 10^(-30/20) = 0.031623.
    EXPECT_NEAR(coefficientsWith(effects::kCrusherClip, 0.0f).clipLevel, 0.031623f, 5e-7f);
}

// Exact figures: the formulas fix every rounding, and a step taken in the wrong precision moves
// the pole by an ulp or more.
TEST(CrusherCoefficients, PoleAndGainFollowPostFiltAndSampleRate)
{
    for (const effects_test::PoleCase& c : effects_test::kPoleCases) {
        SCOPED_TRACE(c.label);
        const effects::CrusherCoefficients k = coefficientsWith(effects::kCrusherPostFilt, c.postFilt, c.sampleRate);
        EXPECT_EQ(k.pole, c.pole);
        EXPECT_EQ(k.gain, c.gain);
    }
}

TEST(CrusherCoefficients, QuantisationSteps)
{
    const effects::CrusherCoefficients coarse = coefficientsWith(effects::kCrusherQuant, 0.0f);
    // Coarser steps leave the level alone: -4 x 0.125 is again -0.5, so 1 on both channels gives
    // -8 steps and -1.
    EXPECT_EQ(coarse.prescale, -4.0f);
    EXPECT_EQ(coarse.stepSize, 0.125f);
    const effects::CrusherCoefficients fine = coefficientsWith(effects::kCrusherQuant, 1.0f);
    EXPECT_EQ(fine.prescale, -16384.0f);
}

TEST(CrusherCoefficients, NonLinBelowHalfShapesOnlyOnePolarity)
{
    const effects::CrusherCoefficients c = coefficientsWith(effects::kCrusherNonLin, 0.0f);
    EXPECT_NEAR(c.negExponent, 0.70795f, 5e-6f);
    EXPECT_EQ(c.posExponent, 1.0f);
}

TEST(CrusherParameterTexts, FourDigitsAndALineFeed)
{
    struct Case {
        float value;
        const char* text;
    };
    // Four significant digits, not four decimals, with trailing zeros dropped: 123456 has more
    // integer digits than that and turns to exponent form, rounded to 1.235e+05.
    const Case cases[] = {
        {0.58f, "0.58\n"},          {0.5f, "0.5\n"},    {0.9f, "0.9\n"}, {0.235f, "0.235\n"}, {1.0f / 3.0f, "0.3333\n"},
        {123456.0f, "1.235e+05\n"}, {1e-7f, "1e-07\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatParameterValue(c.value), c.text) << c.value;
    EXPECT_EQ(formatClipLevel(1.0f), "-0\n");
    EXPECT_EQ(formatClipLevel(0.0f), "-30\n");
    EXPECT_EQ(formatClipLevel(0.5f), "-15\n");
}

}  // namespace
}  // namespace effects_test
