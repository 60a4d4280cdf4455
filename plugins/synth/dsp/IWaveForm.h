// A waveform generator behind an oscillator: ignores its input and answers its next sample.
#pragma once

#include "plugins/synth/dsp/Filter.h"

class IWaveForm : public Filter {
public:
    ~IWaveForm() override {}

    // [audio thread] The next sample; the input is ignored.
    float process(float input) override = 0;
    // [host thread of the sample-rate call] Hz.
    virtual void setSampleRate(float sampleRate) = 0;
    // [audio thread] Hz.
    virtual void setFrequency(double frequency) = 0;
    // [audio thread] Restarts the cycle at note start.
    virtual void reset() = 0;
};
