// KivoVirus: the patch librarian for a Virus synthesizer. Sixteen patch slots, slot i belonging
// to part i; downloads a part's single dump into its slot, uploads a slot to its part, keeps the
// slots and the chosen MIDI ports in the host's project (LibrarianChunk). Renders no audio and
// ignores the host's notes. Talks to the synthesizer over an input and an output port of its own
// (virus/MidiPort.h: RtMidi on ALSA in the deliverable) through its CSorvane, whose sink it is.
//
// Global by design in this folder and gui/: the classes KivoVirus and VirusEditor, and the
// chunk's appendChunkString and readChunkString. Everything else lives in namespace librarian.
//
// Threads that enter the object:
//   host threads      construction, the chunk operations, editor open/close (under JUCE's
//                     message-manager lock: registerEditor/unregisterEditor), destruction;
//   audio thread      process, setTempo, noteOn, noteOff, pitchBend (all empty);
//   message thread    the window: download, upload, getPatch, setPatch, the port queries and
//                     setters; posted alerts and window refreshes;
//   MIDI input thread handleMidiInput (through the port pair's midiInputCallback) and, through
//                     CSorvane::parseMidi, patchReceived.
//
// Locks, always taken in this order and never the reverse (virus/tools/MidiPortPair.h):
//   the port pair's reopen lock  serialises reopening (and every use of the input client): the
//             port setters, setChunk, reopenPorts, isInputPortOpen, destruction. The input thread
//             never takes it.
//   lock      (recursive) slots, the two port names, the output client, every message sent, and
//             the link's parser while it reports a received message (connect rewrites its sink).
// closePort() on the input port joins the input thread, which may be waiting for `lock` in
// patchReceived: so no thread ever closes the input port, or waits for the message thread,
// while holding `lock`. Received dumps refresh the windows asynchronously and alerts are posted,
// so nothing that holds either lock waits for the message thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/IPlugin.h"
#include "framework/juce/JuceHeader.h"
#include "plugins/virus_librarian/LibrarianChunk.h"
#include "plugins/virus_librarian/LibrarianEditorSet.h"
#include "virus/CSorvane.h"
#include "virus/IMidiSink.h"
#include "virus/IMidiSource.h"
#include "virus/VirusPatch.h"
#include "virus/tools/MidiPortPair.h"

namespace librarian {
class LibrarianWindow;
}

class KivoVirus : public VANTORE::IPlugin, public IMidiSink, public IMidiSource {
public:
    static constexpr int kNumSlots = librarian::kNumSlots;
    static constexpr int kEditorWidth = 400;
    static constexpr int kEditorHeight = 500;

    // Makes the window for createEditor. The plug-in does not know its window's class: the
    // module's entry file (gui/KivoVirusEntry.cpp) hands this in with the factory.
    using EditorMaker = juce::Component* (*)(KivoVirus& plugin);

    // [host thread] Makes both MIDI clients (no port is opened, nothing is sent). Throws what the
    // port layer throws when no sequencer client can be made; the entry point then answers null.
    // Without `makeEditor` (a test of the class alone) createEditor answers null.
    explicit KivoVirus(EditorMaker makeEditor = nullptr);
    // [host thread, after the window is gone] Stops MIDI input first (without holding `lock`),
    // so no callback runs while the members are released.
    ~KivoVirus() override;

    KivoVirus(const KivoVirus&) = delete;
    KivoVirus& operator=(const KivoVirus&) = delete;

    // VANTORE::IPlugin
    void setSampleRate(float) override {}
    void process(float**, float**, long) override {}  // [audio thread] writes nothing
    void setTempo(float) override {}
    void noteOn(int, int, int) override {}
    void noteOff(int, int, int) override {}
    bool usesOwnChunk() override { return true; }
    // [host thread] The LibrarianChunk of the slots and port names, taken under `lock`.
    std::vector<uint8_t> getChunk() override;
    // [host thread] Restores a LibrarianChunk as far as it reaches; a complete one then reopens
    // the ports, sends the sequencer-mode message and all sixteen slots. An error while sending
    // ends the restore and leaves setChunk (the framework catches it); every lock is released.
    void setChunk(const std::vector<uint8_t>& chunk) override;
    std::string getProductName() override { return "KivoVirus"; }
    std::string getVendorName() override { return "Kivo"; }
    void getEditorSize(int* width, int* height) override;
    // [host GUI thread, message-manager lock held] A new window bound to this plug-in, made by the
    // EditorMaker (the framework's editor wrapper owns it). Throws what the port listing throws;
    // nothing is left registered then.
    juce::Component* createEditor() override;
    bool isSynth() override { return true; }
    bool hasEditor() override { return true; }
    void getUniqueId(char id[4]) override;

    // IMidiSink. [caller's thread] Sends System Exclusive messages only (first byte F0) to the
    // output under `lock`; anything else is dropped. RtMidi's errors reach the caller.
    void send(const void* data, int length) override;
    // IMidiSource: a source that never delivers.
    void prepare() override {}
    bool read(std::vector<uint8_t>& message) override;
    // IMidiSink. [MIDI input thread] Files a dump for part 0..15 into that slot, prints
    // "RefreshAllEditors" and refreshes the open windows; other parts are ignored.
    void patchReceived(int part, const VirusPatch& patch) override;

    // For the window; every slot is 0..15. [message thread]
    // Sends the dump request for part `slot`: true when sent (also with no output port open);
    // false, with an alert, when sending threw.
    bool download(int slot);
    // Sends the slot to its part: false for a slot of fewer than 9 bytes (nothing sent, no alert)
    // and, with an alert, when sending threw.
    bool upload(int slot);
    VirusPatch getPatch(int slot);
    void setPatch(int slot, const VirusPatch& patch);
    bool isInputPortOpen();
    bool isOutputPortOpen();
    std::string getInputPortName();
    std::string getOutputPortName();
    // Store the name and reopen both ports, every time (also for the name already stored).
    void setInputPortName(const std::string& name);
    void setOutputPortName(const std::string& name);
    // [message thread, or message-manager lock held] The window's constructor and destructor.
    void registerEditor(librarian::LibrarianWindow* editor);
    void unregisterEditor(librarian::LibrarianWindow* editor);

    // The index of the port whose name equals the stored input (true) or output (false) name,
    // -1 when none does; traces every listed name.
    int findPort(bool input);
    // Closes both ports and opens them again by the stored names, input first; with an open
    // output port the synthesizer is put into sequencer mode. Errors are collected and shown in
    // alerts (a failing input raises its own alert at once). [any thread but the input thread;
    // must not be called with `lock` held]
    void reopenPorts();

    // [MIDI input thread] Each whole message the input receives, through the port pair's input
    // callback (MidiPortPair::midiInputCallback), which drops a message whose filing throws.
    void handleMidiInput(const std::vector<unsigned char>& message);

private:
    void refreshAllEditors();
    void setPortName(std::string& field, const std::string& name);
    static bool validSlot(int slot) { return slot >= 0 && slot < kNumSlots; }

    juce::CriticalSection lock;
    VirusPatch slots[kNumSlots];
    CSorvane midi;
    std::string inputPortName;
    std::string outputPortName;
    virus::MidiPortPair ports;
    std::shared_ptr<librarian::LibrarianEditorSet> editors;
    EditorMaker makeEditor;
    // How reopenPorts reopens: this tool's names, texts, traces and alerts.
    virus::ReopenPlan reopenPlan;
    // [MIDI input thread, under `lock`] Dumps filed by the message being parsed.
    bool parsingInput = false;
    int dumpsFiledWhileParsing = 0;
};
