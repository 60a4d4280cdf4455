// One oscillator of a voice: a band-limited pulse, a band-limited saw and a sine, of which one
// is selected. Frequency, reset and samples go to the selected waveform only; a waveform
// selected again resumes with the state it had when it last ran.
#pragma once

#include "plugins/synth/dsp/Filter.h"
#include "plugins/synth/dsp/SineWaveForm.h"
#include "plugins/synth/dsp/WaveForm.h"

class Osc final : public Filter {
public:
    enum Waveform { Sine = 0, Pulse = 1, SawTooth = 2 };

    Osc() : pulse(WaveForm::Pulse), saw(WaveForm::Saw), current(&saw) {}

    // [audio thread] 0 sine, 1 pulse, 2 saw; any other value keeps the selection.
    void selectWaveform(int type);
    // [audio thread] Hz, to the selected waveform only.
    void setFrequency(float frequency) { current->setFrequency(static_cast<double>(frequency)); }
    // [audio thread] Resets the selected waveform only.
    void reset() { current->reset(); }
    // [audio thread] Stored in the pulse waveform; heard from its next setFrequency.
    void setPulseWidth(float width) { pulse.setPulseWidth(static_cast<double>(width)); }
    // [host thread of the sample-rate call] To all three waveforms.
    void setSampleRate(float rate);
    // The plug-in renders its oscillators through its OscillatorBank (saw, pulse) and render
    // (sine); this is their one-lane statement, which only the tests run.
    // [audio thread] The selected waveform's next sample. Compared against the three members
    // so the call is direct (and inlined) rather than through the virtual table, per sample.
    float process(float input) override
    {
        if (current == &saw)
            return saw.process(input);
        if (current == &pulse)
            return pulse.process(input);
        return sine.process(input);
    }

    // [audio thread] The selected waveform's next count samples.
    void render(float* out, int count)
    {
        if (current == &saw)
            saw.render(out, count);
        else if (current == &pulse)
            pulse.render(out, count);
        else
            sine.render(out, count);
    }

    // [audio thread] The selected waveform when it is a saw or a pulse, which an OscillatorBank
    // integrates; null for the sine.
    WaveForm* integratingWaveform() { return current == &saw ? &saw : current == &pulse ? &pulse : nullptr; }

    int getSelected() const { return current == &sine ? Sine : current == &pulse ? Pulse : SawTooth; }

private:
    WaveForm pulse;
    WaveForm saw;
    SineWaveForm sine;
    IWaveForm* current;  // not owning
};
