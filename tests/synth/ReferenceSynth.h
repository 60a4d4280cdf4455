// An independent model of KivoFelmar playing one voice: control update, LFO, both envelopes,
// both oscillators (sine, band-limited pulse and saw), both filters with their cutoff targets and
// glide, the routings between them, portamento, the delay line and the output stage. Tests
// compare notes rendered through the built KivoFelmar.so against it.
//
// Written from the synthesizer's behaviour, not from its code, and evaluated in double precision:
// the filters, their targets and coefficients, the envelopes' outputs, the oscillators' signal,
// the mix, the delay line and the soft clip. Single precision is kept only where it is part of
// the behaviour itself, in the state that accumulates sample after sample or control update
// after control update:
// - the LFO's phase and the envelopes' stage positions are float accumulators (their rounding
//   sets the LFO's real rate and the stages' lengths in ticks);
// - the pitch that reaches an oscillator is a float sum rounded to a float frequency: it sets the
//   integer impulse clock, whose impulses land at 1/16-sample phases, so one float step of
//   difference in the frequency would move every later impulse;
// - the parameter values are floats in real units, mapped in single precision.
//
// One voice only: notes that would need a second voice in polyphonic mode are refused.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace synth_test {
namespace refsynth {

struct NoteEvent {
    int frame;
    int note;
    bool on;
};

// Normalised host values by parameter name, as a host sets them.
using Patch = std::vector<std::pair<const char*, float>>;

struct Rendering {
    std::vector<double> left;  // the right channel is a copy
    std::string error;         // empty unless the score needed more than one voice
};

// Renders `frames` samples at 44,100 Hz and 145 beats per minute from a freshly made synthesizer
// with `patch` applied on top of its defaults. Events are sorted by frame; an unknown parameter
// name is reported in `error`.
Rendering render(const Patch& patch, const std::vector<NoteEvent>& score, int frames);

}  // namespace refsynth
}  // namespace synth_test
