// Common base of the synthesizer's per-sample signal classes (oscillators, waveforms, low-pass
// filter, LFO). Signal objects live by value inside their owners and are never copied: a copy
// would duplicate ring buffers and integrator state that belong to one sounding voice.
#pragma once

class Filter {
public:
    Filter() = default;
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;
    virtual ~Filter() {}

    // [audio thread] One sample.
    virtual float process(float input) = 0;
};
