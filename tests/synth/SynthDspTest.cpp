// The synthesizer's signal classes on their own, against the worked figures they were designed
// to: waveform start-up samples, envelope stage lengths, filter targets and coefficients, the
// cutoff glide, LFO phase, delay line lengths and the guards against non-finite values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "plugins/synth/dsp/Delay.h"
#include "plugins/synth/dsp/DenormalGuard.h"
#include "plugins/synth/dsp/Envelope.h"
#include "plugins/synth/dsp/Lfo.h"
#include "plugins/synth/dsp/Lowpass.h"
#include "plugins/synth/dsp/Osc.h"
#include "plugins/synth/dsp/SineWaveForm.h"
#include "plugins/synth/dsp/Voice.h"
#include "plugins/synth/dsp/WaveForm.h"

namespace synth_test {
namespace {

// The step fractions are fixed-point numbers in units of 2^-64, and dividing by this turns one
// into a part of a sample. A power of two is exact in a double, so the constant itself adds no
// rounding error.
constexpr double kTwoPow64 = 18446744073709551616.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Feeds n zeros and collects the answers, so a generator's own signal comes back. It does not
// reset f: a second call on the same object carries on where the first one stopped.
std::vector<float> run(Filter& f, int n)
{
    std::vector<float> out(static_cast<size_t>(n));
    for (float& s : out)
        s = f.process(0.0f);
    return out;
}

// ---- WaveForm -------------------------------------------------------------------------------

TEST(SynthWaveForm, ConstructedAt550HzHasTheStepsOfItsPeriod)
{
    // Neither object is given a frequency or a rate, so the constructor's own settings are under
    // test.
    WaveForm saw(WaveForm::Saw);
    WaveForm pulse(WaveForm::Pulse);
    const double period = 44100.0 / 550.0;  // 80.18...
    EXPECT_DOUBLE_EQ(saw.getPeriod(), period);
    // A waveform works with two steps. Both steps of the saw span a whole period, 80.18 samples;
    // those of the pulse span half a period each, 40.09 samples, and together make up one period.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(saw.getStepWhole(i), 80);
        EXPECT_NEAR(saw.getStepFraction(i) / kTwoPow64, period - 80.0, 1e-12);
        EXPECT_EQ(saw.getStepSign(i), +1);
        EXPECT_EQ(pulse.getStepWhole(i), 40);
        EXPECT_NEAR(pulse.getStepFraction(i) / kTwoPow64, period / 2 - 40.0, 1e-12);
    }
    // The signs alternate, which gives the pulse one rising and one falling edge per period,
    // whereas both saw steps point the same way.
    EXPECT_EQ(pulse.getStepSign(0), +1);
    EXPECT_EQ(pulse.getStepSign(1), -1);
}

struct StartSample {
    int mode;
    int sample;  // 1-based
    double expected;
};

TEST(SynthWaveForm, FirstSamplesAt440HzAfterReset)
{
    const StartSample cases[] = {
        {WaveForm::Saw, 1, -0.50897},    {WaveForm::Saw, 2, -0.51791},   {WaveForm::Saw, 16, -0.64109},
        {WaveForm::Saw, 17, 0.36034},    {WaveForm::Saw, 18, 0.34946},   {WaveForm::Pulse, 1, -0.49889},
        {WaveForm::Pulse, 16, -0.48250}, {WaveForm::Pulse, 17, 0.51857},
    };
    for (const StartSample& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " sample " << c.sample);
        WaveForm w(c.mode);
        w.setFrequency(440.0);
        w.reset();
        const std::vector<float> out = run(w, c.sample);
        EXPECT_NEAR(out.back(), c.expected, 0.5e-5);
    }
}

TEST(SynthWaveForm, BandLimitedEdgesStayWithinTheirOvershoot)
{
    struct Range {
        int mode;
        float lo, hi;
    } ranges[] = {{WaveForm::Saw, -0.7366f, 0.5507f}, {WaveForm::Pulse, -0.6738f, 0.6626f}};
    for (const Range& r : ranges) {
        WaveForm w(r.mode);
        w.setFrequency(440.0);
        w.reset();
        const std::vector<float> out = run(w, 400);
        // Skips the first 20 samples, which hold the start-up and the first edge. At 440 Hz a
        // period is 100.2 samples, so the remaining 380 still cover more than three periods with
        // their edges.
        const auto [mn, mx] = std::minmax_element(out.begin() + 20, out.end());
        EXPECT_GE(*mn, r.lo - 1e-4f) << r.mode;
        EXPECT_LE(*mx, r.hi + 1e-4f) << r.mode;
        EXPECT_LT(*mn, r.lo + 1e-3f) << r.mode;  // and reaches it: these are real edges
        EXPECT_GT(*mx, r.hi - 1e-3f) << r.mode;
    }
}

// The saw's DC scale period / (period - 1) divides by zero at exactly one sample per period;
// absurd frequencies and rates must neither produce NaN nor stall the impulse clock.
TEST(SynthWaveForm, StaysFiniteForDegenerateFrequenciesAndRates)
{
    struct Case {
        const char* what;
        float rate;
        double frequency;
    } cases[] = {
        {"frequency = rate", 44100.0f, 44100.0},
        {"frequency above rate", 44100.0f, 100000.0},
        {"zero frequency", 44100.0f, 0.0},
        {"NaN frequency", 44100.0f, std::nan("")},
        {"infinite frequency", 44100.0f, HUGE_VAL},
        {"tiny frequency", 44100.0f, 1e-300},
        {"zero rate", 0.0f, 440.0},
        {"negative rate", -44100.0f, 440.0},
        {"huge rate", 1e30f, 440.0},
    };
    for (int mode : {WaveForm::Saw, WaveForm::Pulse}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " mode " << mode);
            WaveForm w(mode);
            // The rate goes in before the frequency, so the frequency is set while the odd rate is
            // already in force.
            w.setSampleRate(c.rate);
            w.setFrequency(c.frequency);
            w.reset();
            // ASSERT leaves the whole test at the first bad sample, so later cases do not run
            // after a failure. A clock that stops advancing would show as a hang in run, not as a
            // failed check.
            for (float s : run(w, 2000))
                ASSERT_TRUE(std::isfinite(s));
        }
    }
}

// With a width of 0 or 1 one of the two steps has no whole samples, so the opposite edges fall
// almost together. Taking the minimum leaves open which of the two steps is the short one.
TEST(SynthWaveForm, PulseWidthAtTheEdgesAlmostCancels)
{
    for (double width : {0.0, 1.0}) {
        WaveForm w(WaveForm::Pulse);
        w.setPulseWidth(width);
        w.setFrequency(440.0);
        EXPECT_EQ(std::min(w.getStepWhole(0), w.getStepWhole(1)), 0) << width;
        for (float s : run(w, 1000))
            ASSERT_TRUE(std::isfinite(s));
    }
}

// ---- SineWaveForm and Osc -------------------------------------------------------------------

TEST(SynthSine, AdvancesBeforeTakingTheSine)
{
    SineWaveForm s;
    s.setSampleRate(48000.0f);
    s.setFrequency(1000.0);
    s.reset();
    // The first sample is already one step into the wave: sin(2 pi / 48), about 0.1305. Taking the
    // sine before advancing would give 0.
    EXPECT_FLOAT_EQ(s.process(0.0f), static_cast<float>(std::sin(2 * M_PI * 1000.0 / 48000.0)));
}

// Half of this check is that run returns at all. A wrap that subtracts 2 pi again and again would
// never end at 1e300, because a double of that size does not change when 2 pi is taken away.
TEST(SynthSine, WrapEndsForAbsurdFrequencies)
{
    for (double f : {1e300, HUGE_VAL, std::nan(""), -1e300}) {
        SineWaveForm s;
        s.setFrequency(f);
        for (float v : run(s, 100))
            ASSERT_TRUE(std::isfinite(v)) << f;
    }
}

TEST(SynthOsc, SelectionAndPerWaveformState)
{
    Osc osc;
    EXPECT_EQ(osc.getSelected(), Osc::SawTooth);
    // Index 3 and index -1 name no waveform, and the earlier selection has to survive both.
    osc.selectWaveform(3);
    EXPECT_EQ(osc.getSelected(), Osc::SawTooth);
    osc.selectWaveform(-1);
    EXPECT_EQ(osc.getSelected(), Osc::SawTooth);

    // A frequency set while the sine is selected does not reach the saw.
    Osc reference;
    reference.setFrequency(440.0f);
    reference.reset();
    osc.setFrequency(440.0f);
    osc.reset();
    osc.selectWaveform(Osc::Sine);
    // Goes to the selected sine alone. Were it passed to the saw as well, the comparison with the
    // reference below would differ in pitch.
    osc.setFrequency(1000.0f);
    osc.selectWaveform(Osc::SawTooth);
    // An exact comparison over about three periods. It also shows that selecting another waveform
    // and coming back does not restart the saw or alter its state.
    EXPECT_EQ(run(osc, 300), run(reference, 300));
}

// ---- Envelope -------------------------------------------------------------------------------

// Ticks spent in each of attack, decay and release, counting the tick that leaves the stage.
struct StageTicks {
    int attack = 0, decay = 0, release = 0;
};

// Takes a voice's envelope through one full note and counts ticks by watching getStage. The caps
// of 1,000,000 make a stage that never ends fail the comparison instead of hanging. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value.
StageTicks measureStages(Envelope& env, int sustainTicks)
{
    StageTicks t;
    env.gateOn();
    EXPECT_EQ(env.next(), 0.0f);  // the restart tick answers 0 at once
    while (env.getStage() == Envelope::Attack && t.attack < 1000000) {
        env.next();
        ++t.attack;
    }
    while (env.getStage() == Envelope::Decay && t.decay < 1000000) {
        env.next();
        ++t.decay;
    }
    for (int i = 0; i < sustainTicks; ++i)
        env.next();
    env.gateOff();
    // This tick is left out of the release count, since the envelope is still in the sustain when
    // it is called.
    env.next();  // the sustain tick that notices the closed gate
    while (env.getStage() == Envelope::Release && t.release < 1000000) {
        env.next();
        ++t.release;
    }
    EXPECT_TRUE(env.isFinished());
    return t;
}

TEST(SynthEnvelope, StageLengthsInTicks)
{
    struct Case {
        const char* what;
        bool setTimes;
        float a, d, s, r;
        int attack, decay, release;  // exact tick counts; -1: about 44,100 x time
    } cases[] = {
        {"times of construction", false, 0, 0, 0, 0, 441, 441, 4411},
        {"same times set again", true, 0.01f, 0.01f, 0.3f, 0.1f, 441, 441, 4411},
        {"default patch", true, 0.001f, 0.099901f, 0.74f, 0.001f, 45, -1, 45},
        {"NaN times keep theirs", true, kNaN, kNaN, 0.3f, kNaN, 441, 441, 4411},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case never calls setTimes, so the zeros in its row are not used. The NaN case
        // has to end at the same counts, as each NaN leaves the constructed time in place.
        Envelope env;
        if (c.setTimes)
            env.setTimes(c.a, c.d, c.s, c.r);
        const StageTicks t = measureStages(env, 10);
        EXPECT_EQ(t.attack, c.attack);
        if (c.decay >= 0) {
            EXPECT_EQ(t.decay, c.decay);
        } else {
            // The default decay of 0.099901 s comes to about 4405.6 ticks; the tolerance allows
            // for rounding in the stage's steps.
            EXPECT_NEAR(t.decay, 44100.0 * c.d, 1.5);
        }
        EXPECT_EQ(t.release, c.release);
    }
}

TEST(SynthEnvelope, GateChangesOutsideSustain)
{
    // Closed during the attack: attack and decay still run to their end, then the release.
    Envelope env;
    env.gateOn();
    // The first call is the restart tick that answers 0; the second is already the first tick of
    // the attack.
    env.next();
    env.next();
    env.gateOff();
    int ticks = 0;
    while (env.getStage() != Envelope::Sustain && ticks < 10000) {
        env.next();
        ++ticks;
    }
    // Two stages of 441 ticks, less the one attack tick taken before the gate closed.
    EXPECT_EQ(ticks, 441 + 441 - 1);
    env.next();
    EXPECT_EQ(env.getStage(), Envelope::Release);

    // Opened during the release: the next tick answers 0 and the attack starts again.
    for (int i = 0; i < 100; ++i)
        env.next();
    EXPECT_GT(env.getValue(), 0.0f);
    EXPECT_FALSE(env.isFinished());
    env.gateOn();
    EXPECT_EQ(env.next(), 0.0f);
    EXPECT_EQ(env.getStage(), Envelope::Attack);
}

TEST(SynthEnvelope, NonFiniteSustainDoesNotStickInTheSmoother)
{
    Envelope env;
    env.setTimes(0.001f, 0.001f, kNaN, 0.001f);
    env.gateOn();
    // Attack and decay take about 45 ticks each, so 200 ticks reach well into the sustain, where
    // the NaN level would be used.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(std::isfinite(env.next()));
    env.setTimes(0.001f, 0.001f, 0.5f, 0.001f);
    for (int i = 0; i < 200; ++i)
        env.next();
    // A smoother feeds its last value into the next one, so a NaN accepted once would remain
    // through any later sustain setting. Arriving at 0.5 shows that it never got in.
    EXPECT_NEAR(env.getValue(), 0.5f, 1e-4f);
}

// ---- Lowpass --------------------------------------------------------------------------------

TEST(SynthLowpass, TargetsFromCutAndResonance)
{
    struct Case {
        const char* what;
        float cut, res;
        double cutoffHz, q;
    } cases[] = {
        {"beyond the range", 150.0f, -3.0f, std::pow(10.0, 4.331427097320557) + 550.0, 0.1},
        {"closed, full resonance", 0.0f, 100.0f, 550.0, std::pow(10.0, 1.6009728908538818) + 0.1},
        {"priming setting", 50.0f, 0.0f, 1615.46, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lowpass f;
        f.setCutoffResonance(c.cut, c.res);
        // The tolerance grows with the target: 0.22 Hz at 22,000 Hz, but only 0.016 Hz at 1615 Hz.
        EXPECT_NEAR(f.getTargetCutoff(), c.cutoffHz, c.cutoffHz * 1e-5);
        EXPECT_NEAR(f.getTargetQ(), c.q, 1e-5);
    }
    Lowpass f;
    // A new filter already aims at the top of the range, and cut 150 must bring it to the same
    // place.
    EXPECT_NEAR(f.getTargetCutoff(), 22000.0, 0.01);
    f.setCutoffResonance(150.0f, -3.0f);
    EXPECT_NEAR(f.getTargetCutoff(), 22000.0, 1.0);
}

TEST(SynthLowpass, ChangesBelowTheThresholdAddUp)
{
    Lowpass f;
    f.setCutoffResonance(50.0f, 0.0f);
    const float t50 = f.getTargetCutoff();
    // 50.009 is too close to the accepted 50 and leaves the target exactly as it was; 50.02 is
    // 0.02 away from 50 and moves it.
    f.setCutoffResonance(50.009f, 0.0f);
    EXPECT_EQ(f.getTargetCutoff(), t50);
    f.setCutoffResonance(50.02f, 0.0f);
    EXPECT_GT(f.getTargetCutoff(), t50);
    // NaN keeps the last accepted value rather than poisoning the glide.
    const float t5002 = f.getTargetCutoff();
    f.setCutoffResonance(kNaN, kNaN);
    EXPECT_EQ(f.getTargetCutoff(), t5002);
}

TEST(SynthLowpass, CutoffGlideReachesItsTargetOnThe66thSample)
{
    Lowpass f;
    f.setCutoffResonance(50.0f, 0.0f);
    int samples = 0;
    // Counts process calls until the running cutoff is within 0.01 Hz of its target. The limit of
    // 1000 turns a glide that never arrives into a failed comparison.
    while (std::fabs(static_cast<double>(f.getCutoff()) - f.getTargetCutoff()) > 0.01 && samples < 1000) {
        f.process(0.0f);
        ++samples;
    }
    EXPECT_EQ(samples, 66);
}

TEST(SynthLowpass, CoefficientsAt1000HzAndQ1)
{
    // The first three weigh the input and its two predecessors, the last two the earlier outputs.
    // The feedback pair carries the sign with which it is added, hence 1 - c[3] - c[4] in the gain
    // check: 0.017745 / 0.017745.
    float c[5];
    Lowpass::computeCoefficients(1000.0f, 1.0f, c);
    EXPECT_NEAR(c[0], 0.0044363, 1e-7);
    EXPECT_NEAR(c[1], 0.0088727, 1e-7);
    EXPECT_NEAR(c[2], 0.0044363, 1e-7);
    EXPECT_NEAR(c[3], 1.7335768, 1e-6);
    EXPECT_NEAR(c[4], -0.7513222, 1e-6);
    // Zero frequency passes with gain 1.
    EXPECT_NEAR((c[0] + c[1] + c[2]) / (1.0 - c[3] - c[4]), 1.0, 1e-4);
}

TEST(SynthLowpass, UnprimedFilterIsSilentAndOutputIsClamped)
{
    // Setting (0, 0) on a new filter does not count as a change, so the filter is never primed and
    // answers 0 whatever comes in.
    Lowpass silent;
    silent.setCutoffResonance(0.0f, 0.0f);  // no change from the last accepted (0, 0)
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(silent.process(1.0f), 0.0f);

    // The gain at zero frequency is 1, so a steady input of 10 pulls the state towards 10 while
    // the answer stops at 1. Feeding the clamped value back would hold getLastOutput at 1 and
    // distort the filter.
    Lowpass open;
    open.setCutoffResonance(100.0f, 0.0f);
    float y = 0.0f;
    for (int i = 0; i < 200; ++i)
        y = open.process(10.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_GT(open.getLastOutput(), 5.0f);  // the state keeps the unclamped value
}

TEST(SynthLowpass, NonFiniteInputDoesNotRingForEver)
{
    Lowpass f;
    f.setCutoffResonance(50.0f, 0.0f);
    // A recursive filter reuses its own outputs, so one NaN in its state would spoil each later
    // sample. After 100 samples of 0.5 the output must be near 0.5 again, which a filter that
    // merely fell silent would not manage.
    f.process(kNaN);
    f.process(kInf);
    float y = 0.0f;
    for (int i = 0; i < 100; ++i)
        y = f.process(0.5f);
    EXPECT_TRUE(std::isfinite(y));
    EXPECT_GT(y, 0.4f);
}

// ---- Lfo ------------------------------------------------------------------------------------

TEST(SynthLfo, PhaseAfterOneSecondAtTheDefaultRate)
{
    Lfo lfo;
    for (int i = 0; i < 44100; ++i)
        lfo.process(1.0f);
    // A tenth of a turn is 0.62832. The tolerance is tighter than the gap of 0.00008 to it, so the
    // check pins the phase as it accumulates over 44,100 steps, not the ideal value.
    EXPECT_NEAR(lfo.phase, 0.62824f, 1e-5f);
}

TEST(SynthLfo, ShapesAtPhaseZeroAndPi)
{
    struct Case {
        int shape;
        float phase;
        float expected;
    } cases[] = {
        {Lfo::Square, static_cast<float>(M_PI), 1.0f},
        {Lfo::Square, 0.0f, -1.0f},
        {Lfo::Triangle, 0.0f, -1.0f},
        {Lfo::Triangle, static_cast<float>(M_PI), 1.0f},
        {Lfo::Saw, 0.0f, 1.0f},
        {Lfo::Sine, static_cast<float>(M_PI / 2), 1.0f},
    };
    for (const Case& c : cases) {
        Lfo lfo;
        // Rate 0 holds the phase still, so process evaluates the shape at exactly the phase set
        // here.
        lfo.rate = 0.0f;
        lfo.shape = c.shape;
        lfo.phase = c.phase;
        EXPECT_NEAR(lfo.process(0.0f), c.expected, 1e-6f) << c.shape << " at " << c.phase;
    }
    // An unknown shape repeats the last value. The high rate moves the phase far between the two
    // calls, so a value computed afresh would differ.
    Lfo keep;
    keep.rate = 1000.0f;
    keep.process(0.0f);
    const float last = keep.getValue();
    keep.shape = 7;
    EXPECT_EQ(keep.process(0.0f), last);
}

TEST(SynthLfo, WrapEndsForInfiniteAndHugeRates)
{
    // At 1e12 Hz one step is about 1.4e8 radians. Floats of that size lie 16 apart, so subtracting
    // 2 pi changes nothing and a wrap by repeated subtraction would not end.
    for (float rate : {kInf, 1e30f, 1e12f, kNaN}) {
        Lfo lfo;
        lfo.rate = rate;
        for (int i = 0; i < 100; ++i) {
            const float v = lfo.process(0.0f);
            ASSERT_TRUE(std::isfinite(v)) << rate;
            ASSERT_GE(lfo.phase, 0.0f);
            ASSERT_LT(lfo.phase, 6.2831855f);
        }
    }
}

// ---- Delay ----------------------------------------------------------------------------------

TEST(SynthDelay, LengthsAndFeedback)
{
    struct Case {
        const char* what;
        bool percent;
        float time;
        int samples;
        int32_t length;
    } cases[] = {
        {"100 %", true, 100.0f, 0, 441000}, {"50 %", true, 50.0f, 0, 220500},      {"0 %", true, 0.0f, 0, 0},
        {"NaN %", true, kNaN, 0, 0},        {"600,000", false, 0, 600000, 441000}, {"-5", false, 0, -5, 0},
        {"18,248", false, 0, 18248, 18248},
    };
    for (const Case& c : cases) {
        auto delay = std::make_unique<Delay>();
        if (c.percent)
            delay->setTimeAndFeedback(c.time, 44.0f);
        else
            delay->setLength(c.samples);
        EXPECT_EQ(delay->getLength(), c.length) << c.what;
    }
    auto delay = std::make_unique<Delay>();
    EXPECT_EQ(delay->getLength(), 441000);
    EXPECT_EQ(delay->getFeedback(), 60.0f);
    delay->setTimeAndFeedback(100.0f, 44.0f);
    EXPECT_FLOAT_EQ(delay->getFeedback(), 0.44f);
}

TEST(SynthDelay, OutputHoldsTheInputAndIsClampedStoredValueIsNot)
{
    auto delay = std::make_unique<Delay>();
    delay->setTimeAndFeedback(0.0f, 0.0f);  // length 0: one cell feeding back on itself
    delay->process(10.0f);                  // clamped out, stores 10 unclamped
    EXPECT_EQ(delay->getPosition(), 0);
    delay->setFeedback(5.0f);
    EXPECT_FLOAT_EQ(delay->process(-10.0f), 0.0f);  // -10 + 10
    // The cell now holds 10 * 0.05 - 10 = -9.5.
    delay->setFeedback(0.0f);
    EXPECT_FLOAT_EQ(delay->process(9.0f), -0.5f);
    delay->setFeedback(50.0f);
    delay->process(0.8f);  // reads 9 (stored last time), stores 9 * 0.5 + 0.8 = 5.3
    delay->setFeedback(0.0f);
    EXPECT_NEAR(delay->process(-5.0f), 0.3f, 1e-6f);

    auto fresh = std::make_unique<Delay>();
    for (float x : {0.3f, 2.0f, -3.0f, 0.0f})
        EXPECT_EQ(fresh->process(x), std::max(-1.0f, std::min(x, 1.0f)));
}

TEST(SynthDelay, EchoAfterItsLengthAndNoNaNInTheLine)
{
    auto delay = std::make_unique<Delay>();
    delay->setLength(100);
    delay->setFeedback(44.0f);
    delay->process(0.5f);
    // 99 silent calls after the impulse; the echo comes on the 100th, exactly one length after it
    // went in.
    for (int i = 1; i < 100; ++i)
        ASSERT_EQ(delay->process(0.0f), 0.0f) << i;
    EXPECT_FLOAT_EQ(delay->process(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(delay->process(0.0f), 0.0f);

    // A NaN or an overflowing cell is stored as 0 instead of circulating for ever.
    delay->setLength(1);
    // The factor becomes 1e28. A cell of 1e30 fed back through it would be 1e58, far beyond the
    // largest float of about 3.4e38.
    delay->setFeedback(1e30f);
    delay->process(kNaN);
    delay->process(1e30f);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(std::isfinite(delay->process(1.0f)));
}

// ---- Voice ----------------------------------------------------------------------------------

TEST(SynthVoice, PitchBendSnapsToFullBendFrom095)
{
    struct Case {
        float value;
        float bend;
    } cases[] = {
        {0.96f, 1.0f},
        {0.5f, 0.5f},
        {-0.97f, -1.0f},
        {-0.96f, -1.0f},
        {0.95f, 0.95f},
        {7783.0f / 8192.0f, 1.0f},
        {7782.0f / 8192.0f, 7782.0f / 8192.0f},
        {-7783.0f / 8192.0f, -1.0f},
    };
    for (const Case& c : cases) {
        Voice v;
        v.setPitchBend(c.value);
        EXPECT_EQ(v.getBend(), c.bend) << c.value;
    }
}

TEST(SynthVoice, GlideStartsFromTheOffsetAndContinuesOnRestart)
{
    const float e4 = 329.6275569f;
    Voice v;
    v.setEnvelope(0, 0.001f, 0.1f, 0.7f, 0.001f);
    v.setEnvelope(1, 0.001f, 0.1f, 0.7f, 0.001f);
    // The glide is a distance in semitones from the note being played, and the second argument is
    // where it starts.
    v.start(e4, -4);
    EXPECT_EQ(v.getGlide(), -4.0f);
    // Restarting an active voice glides on from where it is: from 4 below E, now measured
    // from G (3 semitones above E): 7 below.
    const float g4 = 391.995436f;
    v.start(g4, 0);
    EXPECT_NEAR(v.getGlide(), -7.0f, 1e-4f);

    // Porta 10 at 44,100 Hz: the glide shrinks by exp(-15.98) per control update.
    v.setPortamento(static_cast<float>(std::exp(10.0) * 32.0 / 44100.0));
    v.updateControl(0.0f);
    // Compared as a ratio with 1 % tolerance, because an absolute tolerance would accept 0 for a
    // number this small.
    EXPECT_NEAR(v.getGlide() / -7.0, std::exp(-15.98), 0.01 * std::exp(-15.98));
    // Porta 1: 0.0019724 per update.
    Voice slow;
    slow.start(e4, -4);
    slow.setPortamento(static_cast<float>(std::exp(1.0) * 32.0 / 44100.0));
    slow.updateControl(0.0f);
    // One update only moves the glide from -4 to about -3.9921.
    EXPECT_NEAR(slow.getGlide(), -4.0 * std::exp(-0.0019724), 1e-6);
}

TEST(SynthVoice, NaNPortamentoDoesNotKeepTheGlideNaN)
{
    Voice v;
    v.start(440.0f, -4);
    v.setPortamento(kNaN);
    v.updateControl(0.0f);
    // A NaN coefficient ends the glide on the note itself. A NaN glide would otherwise be
    // multiplied on into every later update.
    EXPECT_EQ(v.getGlide(), 0.0f);
}

// ---- DenormalGuard --------------------------------------------------------------------------

TEST(SynthDenormalGuard, FlushesInsideAndRestoresTheCallersMode)
{
    volatile float tiny = 1e-30f;
    volatile float scale = 1e-10f;
    EXPECT_NE(tiny * scale, 0.0f);  // subnormal without the guard
    const unsigned before = _mm_getcsr();
    {
        felmar::DenormalGuard guard;
        EXPECT_EQ(tiny * scale, 0.0f);
        volatile float normal = 1e-20f;
        EXPECT_EQ(normal * scale, 1e-30f);  // values above the subnormal range are untouched
    }
    EXPECT_EQ(_mm_getcsr(), before);
    EXPECT_NE(tiny * scale, 0.0f);
}

}  // namespace
}  // namespace synth_test
