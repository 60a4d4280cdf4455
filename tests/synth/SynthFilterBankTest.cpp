// The voices' filters run side by side in a LowpassBank, eight (AVX) or four (SSE2) lanes at a
// time, with a polynomial sine and cosine: its error over the cutoffs the filters reach, and
// every kernel against the single Lowpass, bit for bit, with voices starting and stopping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "plugins/synth/dsp/Lowpass.h"
#include "plugins/synth/dsp/LowpassBank.h"
#include "plugins/synth/dsp/LowpassCoefficients.h"

namespace {

// Distance from the exact value in units of the float spacing at the exact value.
double ulpError(float got, double exact)
{
    const float rounded = static_cast<float>(exact);
    const double spacing = std::nextafter(std::fabs(rounded), INFINITY) - std::fabs(rounded);
    return std::fabs(got - exact) / spacing;
}

TEST(SynthFilterBank, SineAndCosineWithinTwoUlpsOverTheCutoffRange)
{
    // Smoothed cutoffs stay between the targets' 550 and 22,000 Hz (and the 22,000 Hz start).
    const float from = 0.00014247585f * 550.0f;
    const float to = 0.00014247585f * 22000.0f;
    // Every 97th float, and every float around pi/4, pi/2 and 3 pi/4, where the reduction
    // switches between its three polynomials.
    std::vector<float> angles;
    for (float w = from; w <= to;) {
        angles.push_back(w);
        for (int i = 0; i < 97; ++i)
            w = std::nextafter(w, 4.0f);
    }
    for (double centre : {M_PI / 4, M_PI / 2, 3 * M_PI / 4}) {
        float w = static_cast<float>(centre);
        for (int i = 0; i < 20000; ++i)
            w = std::nextafter(w, 0.0f);
        for (int i = 0; i < 40000; ++i, w = std::nextafter(w, 4.0f))
            angles.push_back(w);
    }
    double worstSine = 0.0, worstCosine = 0.0;
    for (float w : angles) {
        float s, c;
        lowpass::sinCosHalfTurn(w, s, c);
        worstSine = std::max(worstSine, ulpError(s, std::sin(static_cast<double>(w))));
        worstCosine = std::max(worstCosine, ulpError(c, std::cos(static_cast<double>(w))));
    }
    RecordProperty("worst_sine_ulps", std::to_string(worstSine));
    RecordProperty("worst_cosine_ulps", std::to_string(worstCosine));
    EXPECT_LE(worstSine, 2.0);
    EXPECT_LE(worstCosine, 2.0);
}

// A small deterministic generator, so a failure reproduces.
struct Random {
    uint32_t state = 12345;
    float uniform(float lo, float hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
    bool chance(float p) { return uniform(0.0f, 1.0f) < p; }
};

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct KernelCase {
    const char* name;
    LowpassBank::Kernel kernel;
};

TEST(SynthFilterBank, EveryKernelComputesWhatTheSingleFilterComputes)
{
    std::vector<KernelCase> kernels = {{"SSE2", LowpassBank::baselineKernel()}};
    if (LowpassBank::avxKernel())
        kernels.push_back({"AVX", LowpassBank::avxKernel()});
    else
        std::printf("  this CPU has no AVX: only the SSE2 kernel runs\n");
    constexpr int kLanes = LowpassBank::kLanes;
    constexpr int kVoices = LowpassBank::kVoices;
    for (const KernelCase& k : kernels) {
        SCOPED_TRACE(k.name);
        auto bank = std::make_unique<LowpassBank>();
        bank->useKernel(k.kernel);
        auto slice = std::make_unique<LowpassBank::Slice>();
        std::vector<Lowpass> single(kLanes);
        std::vector<LowpassTarget> targets(kLanes);
        std::vector<float> cut(kLanes), res(kLanes);
        float cutAt[LowpassBank::kMaxSlice][kLanes], resAt[LowpassBank::kMaxSlice][kLanes];
        Random random;
        for (int lane = 0; lane < kLanes; ++lane) {
            cut[lane] = random.uniform(0.0f, 100.0f);
            res[lane] = random.uniform(0.0f, 100.0f);
        }
        for (int round = 0; round < 400; ++round) {
            const int count = 1 + static_cast<int>(random.uniform(0.0f, 32.0f)) % 32;
            bool active[kVoices];
            for (bool& a : active)
                a = random.chance(0.7f);
            for (int i = 0; i < count; ++i) {
                for (int v = 0; v < kVoices; ++v) {
                    // Mostly audio, sometimes a value the filter must not keep ringing on.
                    float x = random.uniform(-1.5f, 1.5f);
                    if (random.chance(0.002f))
                        x = random.chance(0.5f) ? std::numeric_limits<float>::quiet_NaN() : 1e30f;
                    slice->input[i][v] = x;
                }
                for (int lane = 0; lane < kLanes; ++lane) {
                    if (!active[lane % kVoices])
                        continue;
                    // Sweeps, jumps and long stretches without change, as envelopes and the LFO make.
                    if (random.chance(0.3f))
                        cut[lane] += random.uniform(-0.5f, 0.5f);
                    if (random.chance(0.01f))
                        cut[lane] = random.uniform(-10.0f, 110.0f);
                    if (random.chance(0.02f))
                        res[lane] = random.uniform(0.0f, 100.0f);
                    const bool accepted = targets[lane].set(cut[lane], res[lane]);
                    cutAt[i][lane] = cut[lane];
                    resAt[i][lane] = res[lane];
                    slice->accepted[i][lane] = accepted ? -1 : 0;
                    slice->targetCutoff[i][lane] = targets[lane].getTargetCutoff();
                    slice->targetQ[i][lane] = targets[lane].getTargetQ();
                }
            }
            bank->process(*slice, count, active);
            for (int lane = 0; lane < kLanes; ++lane) {
                if (active[lane % kVoices]) {
                    for (int i = 0; i < count; ++i) {
                        single[lane].setCutoffResonance(cutAt[i][lane], resAt[i][lane]);
                        const float expected = single[lane].process(slice->input[i][lane % kVoices]);
                        ASSERT_TRUE(sameBits(slice->output[i][lane], expected))
                            << "round " << round << " lane " << lane << " sample " << i << ": "
                            << slice->output[i][lane] << " vs " << expected;
                    }
                }
                // Lanes of voices that did not run kept their state.
                ASSERT_TRUE(sameBits(bank->getCutoff(lane), single[lane].getCutoff())) << "lane " << lane;
                ASSERT_TRUE(sameBits(bank->getLastOutput(lane), single[lane].getLastOutput())) << "lane " << lane;
            }
        }
    }
}

}  // namespace
