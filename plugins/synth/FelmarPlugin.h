// KivoFelmar's plug-in class: a 16-voice subtractive synthesizer with 49 host parameters.
//
// Global by design in this folder, dsp/ and gui/: the classes FelmarPlugin, SynthSettings,
// ParameterDescriptor, NoteDivision, Voice, Osc, IWaveForm, WaveForm, SineWaveForm, Envelope,
// Filter, Lowpass, Lfo, Delay, EditorWindow and VantoreParamKnob; noteDivisions, the display
// functions, clockDivisionIndex and knobFilmstrip. Everything else lives in namespace felmar.
//
// Threads:
// - audio thread: process, noteOn, noteOff, pitchBend and setTempo (the framework never runs
//   them at the same time); they own the voices, the note stack, the LFO and the delay line.
// - host threads and the shared message thread (the editor's knobs): the parameter operations,
//   which touch only `settings` (one relaxed atomic float per parameter, no lock).
// - setSampleRate arrives on a host thread while the plug-in is not processing (VST 2 changes
//   the rate only while suspended).
//
// The state chunk is the framework's generic parameter chunk (49 values, 196 bytes).
#pragma once

#include <string>

#include "framework/IHost.h"
#include "framework/IPlugin.h"
#include "plugins/synth/FelmarParameters.h"
#include "plugins/synth/NoteStack.h"
#include "plugins/synth/SynthSettings.h"
#include "plugins/synth/dsp/Delay.h"
#include "plugins/synth/dsp/Lfo.h"
#include "plugins/synth/dsp/Voice.h"
#include "plugins/synth/dsp/VoiceLanes.h"

class FelmarPlugin final : public VANTORE::IPlugin {
public:
    static constexpr int kNumVoices = 16;
    // Control updates fall on every 32nd sample of the rendered stream.
    static constexpr int kControlBlock = 32;

    // Holds a 441,000-sample delay line by value: always create it on the heap.
    explicit FelmarPlugin(VANTORE::IHost* host);

    // [host thread, suspended] Oscillators and portamento follow the rate; the delay is cleared.
    void setSampleRate(float rate) override;
    // [audio thread] Overwrites both outputs; the inputs are never read. Subnormals are flushed
    // to zero inside, and the host's floating-point mode is restored on return.
    void process(float** inputs, float** outputs, long sampleFrames) override;
    // [audio thread, or host thread through the private opcode] Heard from the next control
    // update.
    void setTempo(float bpm) override { tempo = bpm; }

    // [audio thread] Note events at their sample position, between slices of process.
    void noteOn(int channel, int note, int velocity) override;
    void noteOff(int channel, int note, int velocity) override;
    void pitchBend(int channel, int lsb, float value) override;

    std::string getProductName() override { return "KivoFelmar"; }
    std::string getVendorName() override { return "Kivo"; }
    void getEditorSize(int* width, int* height) override;
    // [host GUI thread, message-manager lock held] A new editor window from the registered
    // editor factory; the framework owns it. Null while no factory is registered (the plain
    // DSP/unit-test build, which carries no JUCE): the framework then opens no editor.
    juce::Component* createEditor() override { return editorFactory ? editorFactory(this, host) : nullptr; }

    // The editor's sources register their window factory from a static initialiser when the
    // library is loaded, so this class stays free of JUCE.
    using EditorFactory = juce::Component* (*)(FelmarPlugin* plugin, VANTORE::IHost* host);
    static void setEditorFactory(EditorFactory factory) { editorFactory = factory; }

    bool isSynth() override { return true; }
    bool hasEditor() override { return true; }
    void getUniqueId(char id[4]) override;

    // [host threads, message thread] Normalised values: real = x * (max - min) + min, x clamped
    // to 0..1 on write (a NaN leaves the value as it was), so what is answered is what the
    // chunk saves. An index outside 0..48 reads 0 and writes nothing.
    int getNumParameters() override { return felmar::kNumParameters; }
    std::string getParameterName(int index) override;
    float getParameter(int index) override;
    std::string getParameterText(int index) override;
    void setParameter(int index, float value) override;

    // For the editor: the host its knobs tell about user changes (IHost::automate).
    VANTORE::IHost* getHost() const { return host; }
    // The real-unit value of a parameter, for display and tests.
    float getRealValue(int index) const;

private:
    // Constant-initialised: safe to set from any static initialiser, whatever the order.
    static inline EditorFactory editorFactory = nullptr;

    void renderSlice(float* left, float* right, long count, bool controlFirst);
    void updateControls();

    VANTORE::IHost* host;
    felmar::NoteStack heldNotes;
    // Note number to the voice its latest note-on started; -1 for none. A fixed table rather
    // than a map, so a note-on never allocates on the audio thread.
    int noteToVoice[128];
    Voice voices[kNumVoices];
    // The voices' oscillator integrators and envelopes run side by side, their own steps around
    // the filters, the per-sample half of their filters, and the arrays a slice passes between
    // them (members, so rendering allocates nothing).
    felmar::OscillatorBank oscillators;
    felmar::EnvelopeBank envelopes;
    felmar::VoiceLanes voiceLanes;
    felmar::LowpassBank filters;
    felmar::VoiceSlice slice{};
    float sampleRate = 44100.0f;
    float tempo = 145.0f;
    int samplesToControl = 0;
    SynthSettings settings;
    float noteFrequencies[128];
    Delay delay;
    Lfo lfos[6];
    // Read from the settings at each control update, so a slice never reads a setting.
    float controlVolume = 0.0f;
    float controlDelaySend = 0.0f;
};
