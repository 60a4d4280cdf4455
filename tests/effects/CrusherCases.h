// Cases shared by the crusher's signal-class tests and its tests through the built .so, so that
// each level checks the same figures.
#pragma once

#include <cmath>
#include <limits>

namespace effects_test {

// The smoothing pole and the cascade gain for a PostFilt value and a sample rate, worked out by
// hand from the crusher's formulas (python3, float roundings emulated with struct.pack('f')):
//   cutoff f = float(10^(float(PostFilt + PostFilt) + 2.301039934158325f)), the power in double
//   w = float(float(f x 0.647f) / rate)
//   u = float(2 - 1.9960020780563354 x cos(w)), cosine and product in double
//   pole = float((sqrt(float(u x u - 1.5983379853423685e-05f)) - u) x -250.12994602975817)
//   gain = ((1 - pole)^2)^2, every step in float
// PostFilt 0 gives f = 200.00457763671875 Hz, 0.9 gives 12619.4345703125, 1 gives 20000.447265625.
struct PoleCase {
    const char* label;
    float postFilt;
    float sampleRate;
    float pole;
    float gain;
};

inline constexpr PoleCase kPoleCases[] = {
    // w = 0.0029343077912926674, u = 0.0040065147913992405
    {"PostFilt 0 at 44.1 kHz", 0.0f, 44100.0f, 0.936549723148346f, 1.62081724e-05f},
    // w = 0.18514227867126465, u = 0.03810945898294449
    {"PostFilt 0.9 at 44.1 kHz", 0.9f, 44100.0f, 0.05259823799133301f, 0.805632055f},
    // w = 0.2934306263923645, u = 0.08931255340576172
    {"PostFilt 1 at 44.1 kHz", 1.0f, 44100.0f, 0.022392798215150833f, 0.913392782f},
    // w = 0.00134794763289392, u = 0.003999735228717327
    {"PostFilt 0 at 96 kHz", 0.0f, 96000.0f, 0.9703310132026672f, 7.74837929e-07f},
    // w = 0.08504973351955414, u = 0.011212569661438465
    {"PostFilt 0.9 at 96 kHz", 0.9f, 96000.0f, 0.18433642387390137f, 0.44263345f},
    // w = 0.134794682264328, u = 0.022103767842054367
    {"PostFilt 1 at 96 kHz", 1.0f, 96000.0f, 0.09118741750717163f, 0.682177424f},
};

// Rates that are no finite positive divisor, or so small that cutoff x 0.647 / rate overflows:
// each would make the pole NaN and the output NaN for good, so the crusher keeps the last rate.
inline const float kUnusableSampleRates[] = {
    0.0f,
    -0.0f,
    -44100.0f,
    std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::denorm_min(),
    1e-40f,
};

}  // namespace effects_test
