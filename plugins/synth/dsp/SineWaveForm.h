// Plain sine: a double-precision phase accumulator.
#pragma once

#include <cmath>

#include "plugins/synth/dsp/IWaveForm.h"
#include "plugins/synth/dsp/PhaseWrap.h"

class SineWaveForm final : public IWaveForm {
public:
    SineWaveForm() = default;

    // [audio thread] The phase advances first: the first sample after reset is
    // sin(2 pi f / rate).
    float process(float) override
    {
        float sample;
        render(&sample, 1);
        return sample;
    }
    // [audio thread] The next count samples, as count calls of process would give them.
    void render(float* out, int count);
    // [host thread of the sample-rate call]
    void setSampleRate(float rate) override { samplePeriod = 1.0 / static_cast<double>(rate); }
    // [audio thread]
    void setFrequency(double f) override { frequency = f; }
    // [audio thread]
    void reset() override { phase = 0.0; }

private:
    double frequency = 0.0;
    double phase = 0.0;  // radians, [0, 2 pi)
    double samplePeriod = 1.0 / 44100.0;
};

inline void SineWaveForm::render(float* out, int count)
{
    double p = phase;
    for (int i = 0; i < count; ++i) {
        p = frequency * samplePeriod * 6.283185307179586 + p;
        p = felmar::wrapPhase(p);
        out[i] = static_cast<float>(std::sin(p));
    }
    phase = p;
}
