// Low-frequency oscillator with four shapes. Its phase step assumes a fixed 44,100 Hz, so at
// another host rate its real frequency is rate x hostRate / 44,100. The phase runs on across
// notes and blocks; a rate change never makes the output jump.
#pragma once

#include <cstdint>

#include "plugins/synth/dsp/Filter.h"

class Lfo final : public Filter {
public:
    enum Shape : int32_t { Sine = 0, Triangle = 1, Saw = 2, Square = 3 };

    // [audio thread] Advances one sample and answers the new value; the input is ignored.
    float process(float input) override;
    float getValue() const { return value; }

    // Written directly by the control update [audio thread]. A shape outside 0..3 keeps the
    // last value.
    int32_t shape = Sine;
    float phase = 0.0f;  // radians, [0, 2 pi)
    float rate = 0.1f;   // Hz
    float value = 0.0f;
};
