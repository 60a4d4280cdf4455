// The remote editor for one part of a Virus TI: 240 synthesizer parameters mirrored between the
// host, the editor's knobs and the synthesizer, which the plug-in reaches over MIDI ports of its
// own. It renders no audio.
//
// Global by design in this folder and gui/: the classes KivoVirusTi, VirusParameter,
// KivoVirusTiEditor and KnobParamMapper; virusParameters, virusParameterMap and
// buildVirusParameterMap; the chunk's namespaces RemoteEditorChunk and bytestream, and
// throwEndOfStream. Everything else lives in namespace remote_editor.
//
// Threads that enter an instance:
// - the host's threads: parameter access, the state chunk;
// - the host's audio thread: noteOn, noteOff, pitchBend (and the empty process and setTempo);
// - the MIDI input port's own thread (RtMidi's ALSA thread): handleMidiInput (through the port
//   pair's midiInputCallback) and, through the parser, parameterReceived and patchReceived;
// - the shared message thread: the editor's knobs, timer, buttons and part selector.
//
// `lock` is one recursive lock (juce::CriticalSection) around parameter writes, the current patch,
// the port names and the part, port reopening, the state chunk and every MIDI output, so the audio
// thread takes it too when it forwards notes. The host's automation is called while it is held,
// so a parameter's store, message and automation never interleave with another change of the
// same parameter. The MIDI input client has a lock of its own (the port pair's reopen lock,
// virus/tools/MidiPortPair.h), always taken before `lock`: closing the input waits for the input
// thread, whose reports wait for `lock`, so no thread closes the input, or waits for the message
// thread, while holding `lock`. The parameter values and the part are atomics, read without the
// lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/IPlugin.h"
#include "framework/juce/JuceHeader.h"
#include "plugins/virus_remote_editor/VirusParameterTable.h"
#include "virus/CSorvane.h"
#include "virus/IMidiSink.h"
#include "virus/IMidiSource.h"
#include "virus/VirusPatch.h"
#include "virus/tools/MidiPortPair.h"

namespace VANTORE {
class IHost;
}

class KivoVirusTi : public VANTORE::IPlugin, public IMidiSink, public IMidiSource {
public:
    // Makes the editor window for createEditor. The plug-in does not know its window's class: the
    // module's entry file (gui/KivoVirusTiEntry.cpp) hands this in with the factory.
    using EditorMaker = juce::Component* (*)(KivoVirusTi& plugin);

    // [thread of the entry point] Makes both MIDI clients; opens no port and sends nothing. Throws
    // the port layer's RtMidiError when no sequencer client can be made (then no instance exists).
    // Without `makeEditor` (a test of the class alone) createEditor answers null.
    explicit KivoVirusTi(VANTORE::IHost* host, EditorMaker makeEditor = nullptr);
    // [host thread, effClose] Stops MIDI input first, without holding `lock`, so no report runs
    // while the members go; releasing the clients closes the ports.
    ~KivoVirusTi() override;

    KivoVirusTi(const KivoVirusTi&) = delete;
    KivoVirusTi& operator=(const KivoVirusTi&) = delete;

    // ---- VANTORE::IPlugin
    // [host thread] Nothing depends on the rate.
    void setSampleRate(float sampleRate) override;
    // [audio thread] Writes nothing to the outputs.
    void process(float** inputs, float** outputs, long sampleFrames) override;
    // [audio thread] Nothing depends on the tempo.
    void setTempo(float bpm) override;
    // [audio thread] Forwarded on the selected part, whatever the host's channel.
    void noteOn(int channel, int note, int velocity) override;
    void noteOff(int channel, int note, int velocity) override;
    void pitchBend(int channel, int lsb, float value) override;
    bool usesOwnChunk() override { return true; }
    // [host thread] RemoteEditorChunk (see RemoteEditorChunk.h), under `lock`.
    std::vector<uint8_t> getChunk() override;
    // [host thread] Applies the chunk as far as it reaches, then reopens the ports and resends the
    // patch, all under `lock`. Throws nothing.
    void setChunk(const std::vector<uint8_t>& chunk) override;
    std::string getProductName() override { return "KivoVirusTi"; }
    std::string getVendorName() override { return "Kivo"; }
    // [host GUI thread] 430 x 590.
    void getEditorSize(int* width, int* height) override;
    // [host GUI thread, message-manager lock held] A new editor window bound to this object, made
    // by the EditorMaker. Throws when the MIDI ports cannot be listed (the framework catches it;
    // no editor then).
    juce::Component* createEditor() override;
    bool isSynth() override { return true; }
    bool hasEditor() override { return true; }
    void getUniqueId(char id[4]) override;
    int getNumParameters() override { return remote_editor::kVirusParameterCount; }
    // [host thread] The table's name, e.g. "osc1_shape".
    std::string getParameterName(int index) override;
    // [any thread] Without the lock.
    float getParameter(int index) override;
    // [host thread] The value in the stream's default format: "0", "0.5", "0.503937".
    std::string getParameterText(int index) override;
    // [host thread] Sent to the synthesizer, not echoed to the host.
    void setParameter(int index, float value) override;

    // ---- IMidiSink (called by `midi`)
    // [any thread] Traces the bytes and writes them to the output port when it is open; a failure
    // is traced only.
    void send(const void* data, int length) override;
    // [MIDI input thread] A dump for the selected part replaces the current patch and the values
    // it holds; one for another part is ignored.
    void patchReceived(int part, const VirusPatch& patch) override;
    // [MIDI input thread] Stored and told to the host, whatever part it names; never sent back.
    void parameterReceived(int part, int number, int value) override;

    // ---- IMidiSource: a source that never delivers
    void prepare() override {}
    bool read(std::vector<uint8_t>& message) override;

    // ---- For the editor (message thread) and the framework
    // The central setter, index 0..239. Under `lock`: stores `value` clamped to 0..1 (a NaN
    // changes, sends and tells nothing); when sendToSynth and the 7-bit value changed, sends a
    // control change (page A) or a parameter change (pages B, C) on the selected part; when
    // automateHost, tells the host, still holding `lock`.
    void setParameterInternal(int index, bool sendToSynth, bool automateHost, float value);
    // Sends a single-dump request for the selected part; answers true. The dump arrives later.
    bool requestPatch();
    // Sends the current patch to the selected part; false (nothing sent) below 9 bytes.
    bool sendPatch();

    // [any thread, holding no lock of the plug-in's] Whether a port is open now; the input under
    // the port pair's reopen lock, the output under `lock` (the port objects are not thread-safe).
    bool isInputPortOpen() const;
    bool isOutputPortOpen() const;
    // [message thread, holding no lock] Store the name and reopen both ports, only when it differs
    // from the stored one (compared and stored under `lock`).
    void setInputPortName(const std::string& name);
    void setOutputPortName(const std::string& name);

    // [message thread or host thread] Copies and stores the editor needs, each under `lock`.
    // Both port names and the part, copied in one hold of `lock` (as the editor shows them
    // together).
    struct PortSelection {
        std::string inputPortName;
        std::string outputPortName;
        int part = 0;
    };
    PortSelection getPortSelection() const;
    std::string getInputPortName() const;
    std::string getOutputPortName() const;
    VirusPatch getCurrentPatch() const;
    // Replaces the current patch (name, number and bytes); sends nothing, changes no parameter.
    void setCurrentPatch(const VirusPatch& patch);
    // The selected part, 0..15; read without the lock.
    int getPart() const { return part.load(std::memory_order_relaxed); }
    // Stores a part 0..15 under `lock` (others are ignored); it takes effect with the next message.
    void setPart(int newPart);

    // Index of the first port whose name equals the stored input (or output) name, else -1.
    int findPort(bool input);
    // [any thread but the input thread, holding no lock of the plug-in's or only the reopen lock]
    // Closes both ports, opens them by the stored names (input first), puts the synthesizer into
    // sequencer mode when the output is open, and shows what failed in one alert. The input is
    // closed without `lock` (it joins the input thread), the rest under it.
    void reopenPorts();

    // [MIDI input thread, through the port pair's input callback, MidiPortPair::midiInputCallback,
    // which drops a message whose handling throws] Traces one received message (when tracing is
    // on) and feeds it to the parser. Takes no lock; the reports take `lock` where they need it.
    void handleMidiInput(const std::vector<uint8_t>& message);

    // The synthesizer's 7-bit value of a normalised value: v x 127 + 0.5 rounded down, clamped to
    // 0..127; NaN gives 0.
    static int toSevenBit(float value);

private:
    class ChunkApplier;

    void traceReceived(const std::vector<uint8_t>& message);

    // The port names and the current patch only while holding `lock`; `part` (0..15) is written
    // under `lock` and read anywhere.
    mutable juce::CriticalSection lock;
    std::string inputPortName;
    std::string outputPortName;
    VirusPatch currentPatch;
    std::atomic<int> part{0};

    std::atomic<float> params[remote_editor::kVirusParameterCount];
    VANTORE::IHost* host;
    EditorMaker makeEditor;
    CSorvane midi;
    // The message being written, kept so that sending a note allocates nothing. Under `lock`.
    std::vector<unsigned char> outgoing;
    // How reopenPorts reopens: this tool's names, texts and sequencer-mode message.
    virus::ReopenPlan reopenPlan;
    // Last: its input callback may run as soon as a port opens, and reaches everything above.
    virus::MidiPortPair ports;
};
