// Helpers for driving KivoFelmar.so through the test host: a score of MIDI events at absolute
// frames rendered in blocks of any size, and pitch and level measurements on the result.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/host/TestHost.h"

namespace synth_test {

// One MIDI event at an absolute frame of the rendered stream.
struct Timed {
    int frame;
    vst2::VstMidiEvent event;
};

using Score = std::vector<Timed>;

Timed on(int frame, int note, int channel = 0, int velocity = 100);
Timed off(int frame, int note, int channel = 0);
Timed bend(int frame, int lsb, int msb);

// Renders `total` frames in blocks of `block`, handing each event to the block that contains
// its frame (deltaFrames relative to the block). Answers the left channel and checks, sample
// for sample, that the right channel equals it.
std::vector<float> render(host_test::PluginInstance& fx, const Score& score, int total, int block = 512);

// Frequency from the upward zero crossings (linearly interpolated) in [from, to).
double zeroCrossingFrequency(const std::vector<float>& x, int from, int to, double sampleRate);
// Hann-windowed magnitude of the DFT bin at `frequency` over [from, to) (Goertzel), normalised to amplitude.
double toneAmplitude(const std::vector<float>& x, int from, int to, double frequency, double sampleRate);
// Index of the last sample that is not exactly 0 in [from, to), or from - 1.
int lastNonZero(const std::vector<float>& x, int from, int to);
// Index of the first sample that is not exactly 0 in [from, to), or to.
int firstNonZero(const std::vector<float>& x, int from, int to);

double midiFrequency(double note);

// KivoFelmar.so loaded once per test binary.
host_test::PluginLibrary& felmarLibrary();
// A fresh instance, started like a host does (44.1 kHz unless given) and told 145 bpm.
std::unique_ptr<host_test::PluginInstance> newFelmar(float sampleRate = 44100.0f, int blockSize = 512);

}  // namespace synth_test
