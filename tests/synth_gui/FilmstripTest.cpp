// The embedded knob filmstrip, checked from its decoded pixels, and the value-to-frame rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "plugins/synth/gui/KnobFilmstrip.h"

namespace synth_gui_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The pointer's angle in a frame, clockwise from straight up, from the light pixels between
// the hub and the rim: the brightness-weighted mean of their directions from the disc centre.
double pointerAngleDegrees(const juce::Image& strip, int frame)
{
    double sx = 0.0, sy = 0.0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const juce::Colour c = strip.getPixelAt(x, 32 * frame + y);
            const double dx = x + 0.5 - 16.0, dy = y + 0.5 - 16.0;
            const double r = std::hypot(dx, dy);
            if (r < 4.0 || r > 13.0 || c.getAlpha() < 250 || c.getRed() < 180)
                continue;
            const double w = c.getRed() - 180.0;
            sx += w * dx / r;
            sy += w * dy / r;
        }
    return std::atan2(sx, -sy) * 180.0 / kPi;
}

}  // namespace

TEST(SynthGuiFilmstrip, IsOneRgbaStripOf64Frames)
{
    const juce::Image strip = felmar::knobFilmstripImage();
    ASSERT_TRUE(strip.isValid());
    EXPECT_EQ(strip.getWidth(), 32);
    EXPECT_EQ(strip.getHeight(), 2048);
    EXPECT_TRUE(strip.hasAlphaChannel());
    // The embedded bytes are a PNG: signature, then an IHDR of 32 x 2048, 8-bit RGBA, no interlace.
    ASSERT_GT(felmar::knobFilmstripSize, 33);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    EXPECT_EQ(0, memcmp(knobFilmstrip, signature, 8));
    const unsigned char ihdr[] = {0, 0, 0, 32, 0, 0, 8, 0, 8, 6, 0, 0, 0};
    EXPECT_EQ(0, memcmp(knobFilmstrip + 16, ihdr, sizeof(ihdr)));
}

TEST(SynthGuiFilmstrip, EveryFramePointsAtItsAngle)
{
    const juce::Image strip = felmar::knobFilmstripImage();
    for (int k = 0; k < felmar::kKnobFrames; ++k) {
        SCOPED_TRACE(k);
        const double expected = -150.0 + k * 300.0 / 63.0;
        // A frame step is 4.76 degrees: half a step apart from the neighbours at most.
        EXPECT_NEAR(pointerAngleDegrees(strip, k), expected, 1.5);
    }
}

TEST(SynthGuiFilmstrip, DiscIsOpaqueAndCornersTransparent)
{
    const juce::Image strip = felmar::knobFilmstripImage();
    for (int k = 0; k < felmar::kKnobFrames; ++k) {
        SCOPED_TRACE(k);
        const int top = 32 * k;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const double r = std::hypot(x + 0.5 - 16.0, y + 0.5 - 16.0);
                const juce::uint8 alpha = strip.getPixelAt(x, top + y).getAlpha();
                if (r > 16.8) {  // wholly outside the 32-pixel disc
                    ASSERT_EQ(alpha, 0) << "x " << x << " y " << y;
                } else if (r < 15.0) {
                    ASSERT_EQ(alpha, 255) << "x " << x << " y " << y;
                }
            }
        // The body is dark grey and lighter to the upper left than to the lower right.
        const juce::Colour upperLeft = strip.getPixelAt(9, top + 9);
        const juce::Colour lowerRight = strip.getPixelAt(22, top + 22);
        const double angle = -150.0 + k * 300.0 / 63.0;
        if (std::abs(angle + 45.0) > 15.0 && std::abs(angle - 135.0) > 15.0) {  // pointer clear
            EXPECT_GT(upperLeft.getRed(), lowerRight.getRed());
            EXPECT_LT(upperLeft.getRed(), 100);
            EXPECT_GT(lowerRight.getRed(), 25);
        }
    }
}

TEST(SynthGuiFilmstrip, DecodedOnceAndShared)
{
    const juce::Image first = felmar::knobFilmstripImage();
    const juce::Image second = felmar::knobFilmstripImage();
    // The same pixel data, not a second decode.
    EXPECT_TRUE(first == second);
    EXPECT_EQ(first.getPixelData(), second.getPixelData());
}

TEST(SynthGuiFilmstrip, FrameForValue)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int frame;
    } cases[] = {
        {0.0, 0},    {0.5, 32},     {1.0, 63},  {0.984375, 63}, {0.96875, 62},
        {0.015, 0},  {0.015625, 1}, {0.99, 63}, {-0.5, 0},      {1.5, 63},
        {1e300, 63}, {-1e300, 0},   {inf, 63},  {-inf, 0},      {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(felmar::knobFrameForValue(c.value), c.frame) << "value " << c.value;
}

}  // namespace synth_gui_test
