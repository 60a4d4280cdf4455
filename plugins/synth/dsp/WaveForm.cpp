#include "plugins/synth/dsp/WaveForm.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPow64 = 18446744073709551616.0;
// Longest interval between two impulses we represent: far beyond any audible period, and small
// enough that adding two of them to the impulse clock can never overflow it.
constexpr double kMaxStep = 4611686018427387904.0;  // 2^62
// ln(0.8): the integrator keeps 80 % of its value over one cycle.
constexpr double kLeakPerCycle = -0.2231435513142097;

// Blackman-windowed sinc, 16 sub-sample phases of 32 taps each: entry j = k + 256 of the whole
// impulse is w(k) sin(x) / x with x = k pi / 16, and taps j, j + 16, ..., j + 496 form the impulse
// of one phase. Held once for all waveforms, phase by phase: 32 voices' oscillators reading their
// own copies, 16 entries apart, kept the CPU's first-level cache full of tables.
const WaveForm::ImpulseTaps* makeImpulseTaps()
{
    static WaveForm::ImpulseTaps taps;
    for (int j = 0; j < 512; ++j) {
        const int k = j - 256;
        double value = 1.0;
        if (k != 0) {
            const double x = k * kPi / 16.0;
            const double w = 0.5 * std::cos(k * kPi / 1024.0) + 0.08 * std::cos(k * kPi / 512.0) + 0.42;
            value = w * std::sin(x) / x;
        }
        taps.phase[j % 16][j / 16] = value;
    }
    return &taps;
}

}  // namespace

const WaveForm::ImpulseTaps* WaveForm::impulseTaps()
{
    // Made with the first waveform, on the thread that makes the plug-in; the same for every one.
    static const ImpulseTaps* const taps = makeImpulseTaps();
    return taps;
}

WaveForm::WaveForm(int32_t modeIn)
    : readIndex(0), stepSelect(0), pulseIntegral(0.0), output(0.0), taps(nullptr), ring(), sampleRate(44100.0),
      frequency(0.0), period(0.0), sawScale(0.0), dcStep(0.0), leak(0.0), pulseWidth(0.5), stepsRate(std::nan("")),
      stepsWidth(std::nan("")), samplesToImpulse(0), impulseFraction(0), impulseSign(+1), steps{{0, 0, +1}, {0, 0, +1}},
      mode(modeIn)
{
    taps = impulseTaps();
    setFrequency(550.0);
    for (double& cell : ring)
        cell = 0.0;
    readIndex = 0;
    stepSelect = 0;
    pulseIntegral = -pulseWidth;
    if (mode == ImpulseTrain)
        output = -dcStep;
    else
        output = -pulseWidth;  // -0.5 for every mode, as pulseWidth is 0.5 here
}

void WaveForm::setSampleRate(float rate)
{
    sampleRate = rate;
}

void WaveForm::setStep(int i, double length, int32_t sign)
{
    // A non-finite length (a NaN pulse width) keeps the step it had.
    if (!std::isfinite(length))
        return;
    if (length > kMaxStep)
        length = kMaxStep;
    if (length < -kMaxStep)
        length = -kMaxStep;
    const double whole = std::floor(length);
    double fraction = (length - whole) * kTwoPow64;
    // (length - whole) can round up to exactly 1.0 for tiny negative lengths.
    if (fraction >= kTwoPow64)
        fraction = kTwoPow64 - 2048.0;
    steps[i].whole = static_cast<int64_t>(whole);
    steps[i].fraction = static_cast<uint64_t>(fraction);
    steps[i].sign = sign;
}

void WaveForm::setFrequency(double f)
{
    // The voice sets the frequency at every control update, mostly to the one it had: the
    // period, steps and leak of the same frequency, rate and width are the ones already held.
    if (f == frequency && sampleRate == stepsRate && pulseWidth == stepsWidth)
        return;
    const double newPeriod = sampleRate / f;
    // A frequency or rate that is zero, negative, infinite or NaN has no period: the waveform
    // keeps sounding what it sounded, rather than scheduling impulses from a garbage clock.
    if (!(newPeriod > 0.0) || !std::isfinite(newPeriod))
        return;
    frequency = f;
    dcStep = f / sampleRate;
    period = newPeriod;
    sawScale = period / (period - 1.0);
    // At exactly one sample per period the scale divides by zero. A saw at the sample rate
    // samples to a constant, so it has no AC content to scale: 0 keeps it finite and silent,
    // instead of a NaN that would live on in the filters and the delay line.
    if (!std::isfinite(sawScale))
        sawScale = 0.0;
    leak = std::exp(kLeakPerCycle / period);
    stepsRate = sampleRate;
    stepsWidth = pulseWidth;
    if (mode == Pulse || mode == IntegratedPulse) {
        const double high = pulseWidth * period;
        setStep(0, high, +1);
        setStep(1, period - high, -1);
    } else {
        setStep(0, period, +1);
        steps[1] = steps[0];
    }
}

void WaveForm::reset()
{
    samplesToImpulse = 0;
    impulseFraction = 0;
}

void WaveForm::scheduleImpulse()
{
    const unsigned p = static_cast<unsigned>(impulseFraction >> 60);
    uint64_t start;
    unsigned offset;
    if (p == 0) {
        start = readIndex - 1;  // wraps for readIndex 0; the mask below makes it a ring index
        offset = 0;
    } else {
        start = readIndex;
        offset = 16 - p;
    }
    const double sign = static_cast<double>(impulseSign);
    const double* tap = taps->phase[offset];
    // The 32 cells from start + 1 on, in two runs where they wrap round the ring.
    const unsigned first = static_cast<unsigned>((start + 1) & 63);
    const unsigned beforeWrap = first + 32 <= 64 ? 32 : 64 - first;
    for (unsigned t = 0; t < beforeWrap; ++t)
        ring[first + t] += sign * tap[t];
    for (unsigned t = beforeWrap; t < 32; ++t)
        ring[first + t - 64] += sign * tap[t];

    const Step& step = steps[stepSelect];
    samplesToImpulse += step.whole;
    const uint64_t before = impulseFraction;
    impulseFraction += step.fraction;
    if (impulseFraction < before)
        samplesToImpulse += 1;
    stepSelect = 1 - stepSelect;
    impulseSign = steps[stepSelect].sign;
}
