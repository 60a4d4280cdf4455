// Band-limited pulse and saw (and the raw impulse train they are built from).
//
// Model: an impulse clock with a 64-bit fixed-point fraction drops windowed-sinc impulses into a
// 64-cell ring at their sub-sample position (quantised to 1/16 sample); the ring is read one cell
// per sample and the impulse train is integrated by a leaky integrator. A saw gets one positive
// impulse per period plus a DC step per sample; a pulse alternates a positive and a negative
// impulse, pulseWidth x period apart. Every impulse is heard 16 samples late (half the 32 taps).
#pragma once

#include <algorithm>
#include <cstdint>

#include "plugins/synth/dsp/IWaveForm.h"

class WaveForm final : public IWaveForm {
public:
    enum Mode : int32_t { ImpulseTrain = 0, Saw = 1, Pulse = 2, IntegratedPulse = 3 };

    explicit WaveForm(int32_t mode);

    // [audio thread] Next sample; the input is ignored.
    float process(float) override
    {
        float sample;
        render(&sample, 1);
        return sample;
    }
    // [audio thread] The next count samples, as count calls of process would give them.
    void render(float* out, int count);
    // [host thread of the sample-rate call] Stored only; period, steps and leak follow at the
    // next setFrequency.
    void setSampleRate(float rate) override;
    // [audio thread] New period and steps; the impulse already scheduled keeps its time.
    void setFrequency(double f) override;
    // [audio thread] Restarts the impulse clock; ring and integrator carry on.
    void reset() override;
    // [audio thread] Share of the cycle spent high; heard from the next setFrequency.
    void setPulseWidth(double width) { pulseWidth = width; }

    // The saw and the pulse integrate their impulse train as
    //     output := (impulse - dc) x scale + leak x output
    // (for the pulse dc is 0 and scale 1, which gives exactly its leak x output + impulse), so an
    // OscillatorBank can run many of them side by side: it takes the impulses from
    // readImpulses and the constants and state from integrator, and hands the state back.
    struct Integrator {
        double output;
        double leak;
        double dc;
        double scale;
    };
    Integrator integrator() const
    {
        return mode == Saw ? Integrator{output, leak, dcStep, sawScale} : Integrator{output, leak, 0.0, 1.0};
    }
    void setIntegratorOutput(double y) { output = y; }
    // [audio thread] The next count impulse-train values, one every `stride` doubles of out:
    // the clock and the ring advance as count samples of render would advance them.
    void readImpulses(double* out, int stride, int count)
    {
        Clock clock = startClock();
        for (int i = 0; i < count;) {
            if (clock.samplesToImpulse <= 0) {
                out[stride * i++] = nextImpulse(clock);
                continue;
            }
            // Up to the next impulse the ring is only read and cleared, in runs that end where
            // it wraps.
            const int run = static_cast<int>(
                std::min<int64_t>({count - i, clock.samplesToImpulse, static_cast<int64_t>(64 - clock.readIndex)}));
            double* cells = ring + clock.readIndex;
            for (int k = 0; k < run; ++k)
                out[stride * (i + k)] = cells[k];
            std::fill(cells, cells + run, 0.0);
            i += run;
            clock.readIndex = (clock.readIndex + run) & 63;
            clock.samplesToImpulse -= run;
        }
        stopClock(clock);
    }

    // Read-only views for tests and diagnostics.
    double getPeriod() const { return period; }
    int64_t getStepWhole(int i) const { return steps[i].whole; }
    uint64_t getStepFraction(int i) const { return steps[i].fraction; }
    int32_t getStepSign(int i) const { return steps[i].sign; }

    // The windowed-sinc impulse: phase[o][t] is tap t of the impulse that starts o 16ths of a
    // sample late (entry o + 16 t of the interleaved table).
    struct ImpulseTaps {
        double phase[16][32];
    };

private:
    static const ImpulseTaps* impulseTaps();

    struct Step {
        int64_t whole;
        uint64_t fraction;  // units of 2^-64 sample
        int32_t sign;
    };

    template <int32_t Mode>
    void renderMode(float* out, int count);
    // The read position and the samples to the next impulse, held in locals through a loop over
    // samples: kept in the members they would go through memory on every sample (the call that
    // schedules an impulse may change them), a chain of a store and a load from one sample to
    // the next.
    struct Clock {
        uint64_t readIndex;
        int64_t samplesToImpulse;
    };
    Clock startClock() const { return {readIndex, samplesToImpulse}; }
    void stopClock(const Clock& c)
    {
        readIndex = c.readIndex;
        samplesToImpulse = c.samplesToImpulse;
    }
    // One sample's cell of the ring, cleared as it is read, after scheduling an impulse when one
    // is due.
    double nextImpulse(Clock& c)
    {
        if (c.samplesToImpulse <= 0) {
            stopClock(c);
            scheduleImpulse();
            c = startClock();
        }
        const double v = ring[c.readIndex];
        ring[c.readIndex] = 0.0;
        c.samplesToImpulse -= 1;
        c.readIndex = (c.readIndex + 1) & 63;
        return v;
    }
    void scheduleImpulse();
    void setStep(int i, double length, int32_t sign);

    uint64_t readIndex;
    int32_t stepSelect;
    double pulseIntegral;
    double output;
    const ImpulseTaps* taps;  // the windowed-sinc impulse, shared by all waveforms
    double ring[64];
    double sampleRate;
    double frequency;
    double period;
    double sawScale;
    double dcStep;
    double leak;
    double pulseWidth;
    // The rate and width that period, steps and leak were last computed from (NaN: never).
    double stepsRate;
    double stepsWidth;
    int64_t samplesToImpulse;
    uint64_t impulseFraction;
    int32_t impulseSign;
    Step steps[2];
    int32_t mode;
};

// The integrator's state lives in a local through the loop too: kept in the member, it would be
// stored and loaded again on every sample, since the compiler must assume the ring's cells may
// alias it.
template <int32_t Mode>
inline void WaveForm::renderMode(float* out, int count)
{
    double y = output;
    double integral = pulseIntegral;
    Clock clock = startClock();
    for (int i = 0; i < count; ++i) {
        const double v = nextImpulse(clock);
        if constexpr (Mode == Saw) {
            y = (v - dcStep) * sawScale + leak * y;
        } else if constexpr (Mode == Pulse) {
            y = leak * y + v;
        } else if constexpr (Mode == ImpulseTrain) {
            y = v - dcStep;
        } else if constexpr (Mode == IntegratedPulse) {
            integral = integral * leak + v;
            y = integral / (period * pulseWidth * (1.0 - pulseWidth)) + leak * y;
        }
        out[i] = static_cast<float>(y);
    }
    stopClock(clock);
    output = y;
    pulseIntegral = integral;
}

inline void WaveForm::render(float* out, int count)
{
    switch (mode) {
    case Saw: renderMode<Saw>(out, count); break;
    case Pulse: renderMode<Pulse>(out, count); break;
    case ImpulseTrain: renderMode<ImpulseTrain>(out, count); break;
    case IntegratedPulse: renderMode<IntegratedPulse>(out, count); break;
    default:  // the output stays as it is; the impulse clock runs on
        renderMode<-1>(out, count);
        break;
    }
}
