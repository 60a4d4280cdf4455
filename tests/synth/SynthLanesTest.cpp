// The voices' work runs side by side in banks of lanes, eight (AVX) or four (SSE2) at a time, with
// a polynomial sine and cosine for the filter coefficients: its error over the cutoffs the
// filters reach; every filter kernel against the single Lowpass, bit for bit, with voices
// starting and stopping; and the whole synthesizer rendering the same bits on either instruction
// set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "plugins/synth/FelmarPlugin.h"
#include "plugins/synth/dsp/CpuFeatures.h"
#include "plugins/synth/dsp/EnvelopeBank.h"
#include "plugins/synth/dsp/Lowpass.h"
#include "plugins/synth/dsp/LowpassBank.h"
#include "plugins/synth/dsp/LowpassCoefficients.h"
#include "plugins/synth/dsp/OscillatorBank.h"
#include "tests/synth/SynthPatches.h"

namespace synth_test {
namespace {

using felmar::EnvelopeBank;
using felmar::forceBaselineKernels;
using felmar::LowpassBank;
using felmar::LowpassTarget;
using felmar::OscillatorBank;

// Distance from the exact value in units of the float spacing at the exact value.
double ulpError(float got, double exact)
{
    // Rounding the exact value to float picks the binade whose spacing is the unit. Just above
    // 0.5, neighbouring floats are about 1.2e-7 apart, so an error of 2.4e-7 counts as 2. Where
    // the cosine nears zero the unit shrinks with it, which makes this a relative measure.
    const float rounded = static_cast<float>(exact);
    const double spacing = std::nextafter(std::fabs(rounded), INFINITY) - std::fabs(rounded);
    return std::fabs(got - exact) / spacing;
}

// Collects the angles first, then compares both results of sinCosHalfTurn with the
// double-precision library functions and keeps only the worst error of each.
TEST(SynthLanes, SineAndCosineWithinTwoUlpsOverTheCutoffRange)
{
    // Smoothed cutoffs stay between the targets' 550 and 22,000 Hz (and the 22,000 Hz start).
    const float from = 0.00014247585f * 550.0f;
    // The sweep runs from about 0.078 to about 3.134, just short of pi, so the half turn is never
    // exceeded.
    const float to = 0.00014247585f * 22000.0f;
    // Every 97th float, and every float around pi/4, pi/2 and 3 pi/4, where the reduction
    // switches between its three polynomials.
    std::vector<float> angles;
    // The header has no step because the inner loop moves w on. Stepping by floats instead of a
    // fixed amount samples small angles as densely, relative to their size, as large ones.
    for (float w = from; w <= to;) {
        angles.push_back(w);
        for (int i = 0; i < 97; ++i)
            w = std::nextafter(w, 4.0f);
    }
    for (double centre : {M_PI / 4, M_PI / 2, 3 * M_PI / 4}) {
        float w = static_cast<float>(centre);
        // Moving back 20,000 floats first makes the 40,000 pushed below straddle the centre:
        // 20,000 below it, the centre itself and 19,999 above.
        for (int i = 0; i < 20000; ++i)
            w = std::nextafter(w, 0.0f);
        for (int i = 0; i < 40000; ++i, w = std::nextafter(w, 4.0f))
            angles.push_back(w);
    }
    double worstSine = 0.0, worstCosine = 0.0;
    for (float w : angles) {
        float s, c;
        felmar::sinCosHalfTurn(w, s, c);
        // Widening w to double is exact, so the reference is the sine of the very float the
        // polynomial received and no input rounding enters the error.
        worstSine = std::max(worstSine, ulpError(s, std::sin(static_cast<double>(w))));
        worstCosine = std::max(worstCosine, ulpError(c, std::cos(static_cast<double>(w))));
    }
    // The measured errors go into the test report even when the limits hold, so a slow drift
    // towards 2 can be seen.
    RecordProperty("worst_sine_ulps", std::to_string(worstSine));
    RecordProperty("worst_cosine_ulps", std::to_string(worstCosine));
    EXPECT_LE(worstSine, 2.0);
    EXPECT_LE(worstCosine, 2.0);
}

// A small deterministic generator, so a failure reproduces.
struct Random {
    // Each instance starts from the same state, so a Random declared inside a loop over kernels
    // gives every kernel the same draws.
    uint32_t state = 12345;
    float uniform(float lo, float hi)
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed state
        // would overflow with undefined behaviour.
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the fraction lies in
        // [0, 1). With lo at 0 and hi at 32 the result stays below 32.
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
    // Uses up one draw whatever the answer, so adding, removing or reordering a call changes all
    // values that follow.
    bool chance(float p) { return uniform(0.0f, 1.0f) < p; }
};

bool sameBits(float a, float b)
{
    // Comparing bytes tells 0.0 from -0.0 and accepts a NaN with identical bits, where == would do
    // the opposite in both cases.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct KernelCase {
    const char* name;
    LowpassBank::Kernel kernel;
};

// Drives a bank and one Lowpass per lane with the same input and settings. The bank takes a whole
// slice at once; the single filters then replay it sample by sample.
TEST(SynthLanes, EveryKernelComputesWhatTheSingleFilterComputes)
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
        // The settings of every sample are kept because the single filters run only after the
        // whole slice is built, when cut and res already hold the last sample's values.
        float cutAt[LowpassBank::kMaxSlice][kLanes], resAt[LowpassBank::kMaxSlice][kLanes];
        // Declared per kernel, so SSE2 and AVX face the same sequence.
        Random random;
        for (int lane = 0; lane < kLanes; ++lane) {
            cut[lane] = random.uniform(0.0f, 100.0f);
            res[lane] = random.uniform(0.0f, 100.0f);
        }
        for (int round = 0; round < 400; ++round) {
            // The count is 1 to 32, so partly filled vectors and slices of odd length occur too;
            // kMaxSlice must be at least 32 for the arrays to hold them.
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
                    // Several lanes can belong to one voice: lane and lane + kVoices share its
                    // input and its active flag. Skipped lanes keep the previous rounds' entries
                    // in the slice, and their targets do not move.
                    if (!active[lane % kVoices])
                        continue;
                    // Sweeps, jumps and long stretches without change, as envelopes and the LFO make.
                    if (random.chance(0.3f))
                        cut[lane] += random.uniform(-0.5f, 0.5f);
                    // The range goes 10 beyond both ends of the 0 to 100 used at the start, so
                    // out-of-range cutoffs are tried as well.
                    if (random.chance(0.01f))
                        cut[lane] = random.uniform(-10.0f, 110.0f);
                    if (random.chance(0.02f))
                        res[lane] = random.uniform(0.0f, 100.0f);
                    // The target is stateful and reports whether it took the new pair. The bank
                    // receives that decision with the resulting cutoff and Q, while the single
                    // filter gets the raw pair and must arrive at the same result.
                    const bool accepted = targets[lane].set(cut[lane], res[lane]);
                    cutAt[i][lane] = cut[lane];
                    resAt[i][lane] = res[lane];
                    // As an int, -1 has all bits set and 0 has none, so the flag can serve
                    // directly as a lane mask.
                    slice->accepted[i][lane] = accepted ? -1 : 0;
                    slice->targetCutoff[i][lane] = targets[lane].getTargetCutoff();
                    slice->targetQ[i][lane] = targets[lane].getTargetQ();
                }
            }
            bank->process(*slice, count, active);
            for (int lane = 0; lane < kLanes; ++lane) {
                if (active[lane % kVoices]) {
                    for (int i = 0; i < count; ++i) {
                        // Set before every sample, changed or not, to match the bank, which has a
                        // target row for each sample.
                        single[lane].setCutoffResonance(cutAt[i][lane], resAt[i][lane]);
                        const float expected = single[lane].process(slice->input[i][lane % kVoices]);
                        ASSERT_TRUE(sameBits(slice->output[i][lane], expected))
                            << "round " << round << " lane " << lane << " sample " << i << ": "
                            << slice->output[i][lane] << " vs " << expected;
                    }
                }
                // Lanes of voices that did not run kept their state.
                ASSERT_TRUE(sameBits(bank->getCutoff(lane), single[lane].getCutoff())) << "lane " << lane;
                // For lanes that ran, these two checks compare the state after the last sample,
                // catching a difference that has not yet reached the output.
                ASSERT_TRUE(sameBits(bank->getLastOutput(lane), single[lane].getLastOutput())) << "lane " << lane;
            }
        }
    }
}

// Pairs each kernel with the name shown in a failure trace. A null avx leaves SSE2 alone in the
// list, so callers loop without testing the CPU themselves.
template <class Kernel>
std::vector<std::pair<const char*, Kernel>> kernelsOf(Kernel baseline, Kernel avx)
{
    std::vector<std::pair<const char*, Kernel>> kernels = {{"SSE2", baseline}};
    if (avx)
        kernels.push_back({"AVX", avx});
    return kernels;
}

// Each round loads the state of every laned envelope into the bank, ticks it, and stores it back
// for active lanes only. The single envelopes get the same calls and advance through next().
TEST(SynthLanes, EnvelopeLanesTickAsSingleEnvelopes)
{
    constexpr int kLanes = EnvelopeBank::kLanes;
    for (const auto& [name, kernel] : kernelsOf(EnvelopeBank::baselineKernel(), EnvelopeBank::avxKernel())) {
        SCOPED_TRACE(name);
        auto bank = std::make_unique<EnvelopeBank>();
        bank->useKernel(kernel);
        std::vector<Envelope> single(kLanes), laned(kLanes);
        Random random;
        float out[EnvelopeBank::kMaxSlice][kLanes];
        for (int round = 0; round < 600; ++round) {
            const int count = 1 + static_cast<int>(random.uniform(0.0f, 32.0f)) % 32;
            // Aligned AVX loads need 32-byte alignment, which a plain int32_t array does not
            // guarantee.
            alignas(32) int32_t active[kLanes];
            for (int lane = 0; lane < kLanes; ++lane) {
                // Short stages, so every stage and its end turn up; gates opening and closing in
                // any stage; now and then a sustain level the smoother must not keep.
                if (random.chance(0.1f)) {
                    // Sustain and times are drawn once into locals, since drawing them separately
                    // in the two calls below would give the envelopes different settings.
                    const float sustain =
                        random.chance(0.02f) ? std::numeric_limits<float>::quiet_NaN() : random.uniform(0.0f, 1.0f);
                    const float times[3] = {random.uniform(0.0005f, 0.005f), random.uniform(0.0005f, 0.005f),
                                            random.uniform(0.0005f, 0.005f)};
                    single[lane].setTimes(times[0], times[1], sustain, times[2]);
                    laned[lane].setTimes(times[0], times[1], sustain, times[2]);
                }
                // At most one gate change happens per round: opening in 5% of cases, closing in 5%
                // of the remaining 95%, about 4.75%.
                if (random.chance(0.05f)) {
                    single[lane].gateOn();
                    laned[lane].gateOn();
                } else if (random.chance(0.05f)) {
                    single[lane].gateOff();
                    laned[lane].gateOff();
                }
                active[lane] = random.chance(0.8f) ? -1 : 0;
                bank->load(lane, laned[lane].tickState());
            }
            bank->tick(out, count, active);
            for (int lane = 0; lane < kLanes; ++lane) {
                // An inactive lane is neither stored nor ticked in the single envelope, so both
                // stay where they were and still match when the lane runs again.
                if (!active[lane])
                    continue;
                // The store has to precede the stage and value checks, which read the laned
                // envelope and not the bank.
                bank->store(lane, laned[lane].tickState());
                for (int i = 0; i < count; ++i)
                    ASSERT_TRUE(sameBits(out[i][lane], single[lane].next()))
                        << "round " << round << " lane " << lane << " tick " << i;
                ASSERT_EQ(laned[lane].getStage(), single[lane].getStage());
                ASSERT_TRUE(sameBits(laned[lane].getValue(), single[lane].getValue()));
            }
        }
    }
}

// Splits the oscillator's work: each laned WaveForm supplies its impulses, the bank integrates all
// lanes together, and render() on the single WaveForm does both for the expected samples.
TEST(SynthLanes, OscillatorLanesIntegrateAsSingleWaveforms)
{
    constexpr int kLanes = OscillatorBank::kLanes;
    for (const auto& [name, kernel] : kernelsOf(OscillatorBank::baselineKernel(), OscillatorBank::avxKernel())) {
        SCOPED_TRACE(name);
        auto bank = std::make_unique<OscillatorBank>();
        bank->useKernel(kernel);
        std::vector<std::unique_ptr<WaveForm>> single, laned;
        Random random;
        for (int lane = 0; lane < kLanes; ++lane) {
            // Saws on even lanes and pulses on odd ones put both shapes into the same vector.
            const int mode = lane % 2 ? WaveForm::Pulse : WaveForm::Saw;
            single.push_back(std::make_unique<WaveForm>(mode));
            laned.push_back(std::make_unique<WaveForm>(mode));
        }
        float out[OscillatorBank::kMaxSlice][kLanes];
        float expected[OscillatorBank::kMaxSlice];
        for (int round = 0; round < 300; ++round) {
            const int count = 1 + static_cast<int>(random.uniform(0.0f, 32.0f)) % 32;
            for (int lane = 0; lane < kLanes; ++lane) {
                if (random.chance(0.2f)) {
                    const double f = random.uniform(20.0f, 12000.0f);
                    const double width = random.uniform(0.0f, 1.0f);
                    for (auto* w : {single[lane].get(), laned[lane].get()}) {
                        w->setPulseWidth(width);
                        w->setFrequency(f);
                        // Resets happen only in rounds 0, 7, 14 and so on, and only for lanes
                        // whose settings changed in that round. Both waveforms get them, so their
                        // phases stay together.
                        if (round % 7 == 0)
                            w->reset();
                    }
                }
                // Impulses and integrator state must be in place for every lane before
                // integrate(), which runs all lanes in one call.
                laned[lane]->readImpulses(bank->impulsesOf(lane), kLanes, count);
                bank->load(lane, laned[lane]->integrator());
            }
            bank->integrate(out, count);
            for (int lane = 0; lane < kLanes; ++lane) {
                // Hands the bank's final output back to the waveform; without it the next round's
                // load would resume from an old integrator value.
                laned[lane]->setIntegratorOutput(bank->outputOf(lane));
                single[lane]->render(expected, count);
                for (int i = 0; i < count; ++i)
                    ASSERT_TRUE(sameBits(out[i][lane], expected[i]))
                        << "round " << round << " lane " << lane << " sample " << i;
            }
        }
    }
}

// Notes that start and stop at different times (voices sounding, releasing and free side by
// side), sines beside saws and pulses, and the heavy patch's moving cutoffs.
std::vector<float> renderWithKernels(bool baseline, const synth_test::NamedPatch& patch)
{
    // The switch is on only around the constructor, so this relies on the plug-in choosing its
    // kernels there. Clearing it afterwards keeps it from affecting objects built later.
    forceBaselineKernels(baseline);
    auto synth = std::make_unique<FelmarPlugin>(nullptr);
    forceBaselineKernels(false);
    // Every parameter with a matching name is set, and later entries of the patch override earlier
    // ones. A name that matches nothing is ignored silently.
    for (const auto& [name, value] : patch)
        for (int i = 0; i < synth->getNumParameters(); ++i)
            if (synth->getParameterName(i) == name)
                synth->setParameter(i, value);
    const int kBlock = 100;
    std::vector<float> left(kBlock), right(kBlock), out;
    float* outputs[2] = {left.data(), right.data()};
    for (int block = 0; block < 500; ++block) {
        // Starts 16 notes, one every third block from 0 to 45, with pitches 40, 43 and so on up to
        // 85.
        if (block < 16 * 3 && block % 3 == 0)
            synth->noteOn(0, 40 + block, 100);
        // Releases the same 16 notes in order, one every 20 blocks from 150 to 450. Block 170
        // gives 40 + 20 / 20 * 3 = 43, the second note started.
        if (block >= 150 && block < 150 + 16 * 20 && block % 20 == 0)
            synth->noteOff(0, 40 + (block - 150) / 20 * 3, 0);
        // By now all 16 notes have been released, so this one starts after voices have gone
        // through their release.
        if (block == 480)
            synth->noteOn(0, 90, 100);
        synth->process(nullptr, outputs, kBlock);
        out.insert(out.end(), left.begin(), left.end());
    }
    return out;
}

TEST(SynthLanes, TheSynthesizerRendersTheSameBitsWithAvxAndWithSse2)
{
    if (!LowpassBank::avxKernel()) {
        std::printf("  this CPU has no AVX: nothing to compare\n");
        return;
    }
    // A copy, so the shared patch stays as it is; the entries appended next win over any of the
    // same name already in it.
    synth_test::NamedPatch mixed = synth_test::kHeavyPatch;
    mixed.push_back({"Osc1.Shape", 0.0f});  // a sine beside the saw
    mixed.push_back({"Eg1.Release", 0.1f});
    for (const synth_test::NamedPatch& patch : {synth_test::kHeavyPatch, mixed}) {
        const std::vector<float> avx = renderWithKernels(false, patch);
        const std::vector<float> sse2 = renderWithKernels(true, patch);
        ASSERT_EQ(avx.size(), sse2.size());
        float peak = 0.0f;
        for (float x : avx)
            peak = std::max(peak, std::fabs(x));
        // Two silent renders would also compare equal, so the signal has to be audible for the
        // comparison to mean anything.
        EXPECT_GT(peak, 0.1f);
        EXPECT_EQ(std::memcmp(avx.data(), sse2.data(), sizeof(float) * avx.size()), 0);
    }
}

}  // namespace
}  // namespace synth_test
