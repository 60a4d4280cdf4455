// Band-limited pulse and saw (and the raw impulse train they are built from).
//
// Model: an impulse clock with a 64-bit fixed-point fraction drops windowed-sinc impulses into a
// 64-cell ring at their sub-sample position (quantised to 1/16 sample); the ring is read one cell
// per sample and the impulse train is integrated by a leaky integrator. A saw gets one positive
// impulse per period plus a DC step per sample; a pulse alternates a positive and a negative
// impulse, pulseWidth x period apart. Every impulse is heard 16 samples late (half the 32 taps).
#pragma once

#include <cstdint>

#include "plugins/synth/dsp/IWaveForm.h"

class WaveForm final : public IWaveForm {
public:
    enum Mode : int32_t { ImpulseTrain = 0, Saw = 1, Pulse = 2, IntegratedPulse = 3 };

    explicit WaveForm(int32_t mode);

    // [audio thread] Next sample; the input is ignored.
    float process(float input) override;
    // [host thread of the sample-rate call] Stored only; period, steps and leak follow at the
    // next setFrequency.
    void setSampleRate(float rate) override;
    // [audio thread] New period and steps; the impulse already scheduled keeps its time.
    void setFrequency(double f) override;
    // [audio thread] Restarts the impulse clock; ring and integrator carry on.
    void reset() override;
    // [audio thread] Share of the cycle spent high; heard from the next setFrequency.
    void setPulseWidth(double width) { pulseWidth = width; }

    // Read-only views for tests and diagnostics.
    double getPeriod() const { return period; }
    int64_t getStepWhole(int i) const { return steps[i].whole; }
    uint64_t getStepFraction(int i) const { return steps[i].fraction; }
    int32_t getStepSign(int i) const { return steps[i].sign; }

private:
    struct Step {
        int64_t whole;
        uint64_t fraction;  // units of 2^-64 sample
        int32_t sign;
    };

    void scheduleImpulse();
    void setStep(int i, double length, int32_t sign);

    uint64_t readIndex;
    int32_t stepSelect;
    double pulseIntegral;
    double output;
    double table[512];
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

// Per sample for every oscillator: defined here so the voice's render loop can inline it.
inline float WaveForm::process(float)
{
    if (samplesToImpulse <= 0)
        scheduleImpulse();
    const double v = ring[readIndex];
    ring[readIndex] = 0.0;
    switch (mode) {
    case Saw:
        output = (v - dcStep) * sawScale + leak * output;
        break;
    case Pulse:
        output = leak * output + v;
        break;
    case ImpulseTrain:
        output = v - dcStep;
        break;
    case IntegratedPulse:
        pulseIntegral = pulseIntegral * leak + v;
        output = pulseIntegral / (period * pulseWidth * (1.0 - pulseWidth)) + leak * output;
        break;
    default:
        break;
    }
    samplesToImpulse -= 1;
    readIndex = (readIndex + 1) & 63;
    return static_cast<float>(output);
}
