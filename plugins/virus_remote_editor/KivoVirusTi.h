// The remote editor for one part of a Virus TI: 240 synthesizer parameters mirrored between the
// host, the editor's knobs and the synthesizer, which the plug-in reaches over MIDI ports of its
// own. It renders no audio.
//
// Threads that enter an instance:
// - the host's threads: parameter access, the state chunk;
// - the host's audio thread: noteOn, noteOff, pitchBend (and the empty process and setTempo);
// - the plug-in's MIDI input worker (MidiInputWorker): handleMidiInput and, through the parser,
//   parameterReceived and patchReceived; RtMidi's own input thread only queues the bytes;
// - the shared message thread: the editor's knobs, timer, buttons and part selector.
//
// `lock` is one recursive lock (juce::CriticalSection) around parameter writes, the current patch,
// the port names, port reopening, the state chunk and every MIDI output, so the audio thread takes
// it too when it forwards notes. The host's automation is called while it is held, so a
// parameter's store, message and automation never interleave with another change of the same
// parameter. No thread ever waits for the MIDI input threads or the message thread while holding
// it. The parameter values and the part are atomics, read without the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/IPlugin.h"
#include "framework/juce/JuceHeader.h"
#include "plugins/virus_remote_editor/MidiInputWorker.h"
#include "plugins/virus_remote_editor/VirusParameterTable.h"
#include "virus/CSorvane.h"
#include "virus/IMidiSink.h"
#include "virus/IMidiSource.h"
#include "virus/MidiPort.h"
#include "virus/VirusPatch.h"

namespace VANTORE {
class IHost;
}

class KivoVirusTi : public VANTORE::IPlugin, public IMidiSink, public IMidiSource {
public:
    // [thread of the entry point] Makes both MIDI clients; opens no port and sends nothing. Throws
    // the port layer's RtMidiError when no sequencer client can be made (then no instance exists).
    explicit KivoVirusTi(VANTORE::IHost* host);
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
    // [host GUI thread, message-manager lock held] A new KivoVirusTiEditor bound to this object.
    // Throws when the MIDI ports cannot be listed (the framework catches it; no editor then).
    juce::Component* createEditor() override;
    bool isSynth() override { return true; }
    bool hasEditor() override { return true; }
    void getUniqueId(char id[4]) override;
    int getNumParameters() override { return kVirusParameterCount; }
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
    // [MIDI input worker] A dump for the selected part replaces the current patch and the values it
    // holds; one for another part is ignored.
    void patchReceived(int part, const VirusPatch& patch) override;
    // [MIDI input worker] Stored and told to the host, whatever part it names; never sent back.
    void parameterReceived(int part, int number, int value) override;

    // ---- IMidiSource: a source that never delivers
    void prepare() override {}
    bool read(std::vector<uint8_t>& message) override;

    // ---- For the editor (message thread) and the framework
    // The central setter, index 0..239. Under `lock`: stores `value` as it is; when sendToSynth and
    // the 7-bit value changed, sends a control change (page A) or a parameter change (pages B, C)
    // on the selected part; when automateHost, tells the host, still holding `lock`.
    void setParameterInternal(int index, bool sendToSynth, bool automateHost, float value);
    // Sends a single-dump request for the selected part; answers true. The dump arrives later.
    bool requestPatch();
    // Sends the current patch to the selected part; false (nothing sent) below 9 bytes.
    bool sendPatch();

    // [any thread] Whether a port is open now; briefly takes `lock`, which serialises the query
    // with reopening (the port objects are not thread-safe).
    bool isInputPortOpen() const;
    bool isOutputPortOpen() const;
    // Under `lock`: store the name and reopen both ports, only when it differs from the stored one.
    void setInputPortName(const std::string& name);
    void setOutputPortName(const std::string& name);

    // Index of the first port whose name equals the stored input (or output) name, else -1.
    // Called with `lock` held.
    int findPort(bool input);
    // Under `lock`: closes both ports, opens them by the stored names (input first), puts the
    // synthesizer into sequencer mode when the output is open, and shows what failed in one alert.
    void reopenPorts();

    // [RtMidi's input thread] The port layer's callback; `userData` is the plug-in.
    static void midiInputCallback(double timeStamp, std::vector<unsigned char>* message, void* userData);
    // [MIDI input worker] Traces one received message and feeds it to the parser.
    void handleMidiInput(const std::vector<uint8_t>& message);

    // The synthesizer's 7-bit value of a normalised value: v x 127 + 0.5 rounded down, clamped to
    // 0..127; NaN gives 0.
    static int toSevenBit(float value);

    // ---- State the editor reads and writes. The port names and the current patch only while
    // holding `lock`; `part` (0..15) is written under `lock` and read anywhere.
    juce::CriticalSection lock;
    std::string inputPortName;
    std::string outputPortName;
    VirusPatch currentPatch;
    std::atomic<int> part{0};

private:
    class ChunkApplier;

    std::atomic<float> params[kVirusParameterCount];
    VANTORE::IHost* host;
    std::unique_ptr<virus::MidiInputPort> midiIn;
    std::unique_ptr<virus::MidiOutputPort> midiOut;
    CSorvane midi;
    // The message being written, kept so that sending a note allocates nothing. Under `lock`.
    std::vector<unsigned char> outgoing;
    // Last: its thread starts once everything it may reach exists.
    MidiInputWorker inputWorker;
};
