// Drives one effect deliverable through the test host the way a sequencer does: loaded with
// dlopen, started at a sample rate and tempo, fed whole signals in blocks with MIDI events placed
// at absolute frame positions.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/host/TestHost.h"

namespace effects_test {

using Signal = std::array<std::vector<float>, 2>;

struct TimedEvent {
    long frame;  // absolute frame of the signal
    vst2::VstMidiEvent event;
};

class EffectHost {
public:
    // Loads <KIVO_PLUGIN_DIR>/<name>.so and starts one instance; the host reports `tempo`.
    explicit EffectHost(const std::string& name, float sampleRate = 44100.0f, double tempo = 120.0);

    host_test::PluginInstance& fx() { return *instance; }

    // Renders `input` in blocks of `block` frames; each event goes into the block that holds its
    // frame. beforeBlock (if given) runs before each block with the block's first frame.
    Signal render(const Signal& input, const std::vector<TimedEvent>& events = {}, int block = 512,
                  const std::function<void(long)>& beforeBlock = nullptr);

private:
    std::unique_ptr<host_test::PluginLibrary> library;
    std::unique_ptr<host_test::PluginInstance> instance;
};

// Signals for both channels.
Signal constantSignal(long frames, float left, float right);
// left[i] = i, right[i] = -i: every sample tells where it came from (exact in float to 2^24).
Signal rampSignal(long frames);
// Uniform noise in -1..1, the same for a given seed.
Signal noiseSignal(long frames, unsigned seed = 1);

}  // namespace effects_test
