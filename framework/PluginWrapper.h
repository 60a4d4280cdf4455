// The one adapter between the VST 2 ABI and a plug-in: owns the AEffect handed to the host,
// the plug-in object, the open editor, the chunk buffer and the queue of pending MIDI events.
// Plug-in classes never see this class; they see it as their IHost.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/IHost.h"
#include "framework/IPlugin.h"
#include "framework/vst2.h"

namespace VANTORE {

class EditorWrapper;

class PluginWrapper : public IHost {
public:
    // How many events a block may bring before queueing has to grow the storage: reserved up
    // front so ordinary event traffic never allocates on the audio thread.
    static constexpr size_t kReservedEvents = 1024;
    // How many events the queue holds at most. Events wait across blocks of no frames, so a host
    // that hands over events and never renders would otherwise grow the queue on the audio
    // thread without end; past this, further events are dropped until a block with frames
    // empties the queue. No host comes near it: a block brings a few hundred events at most.
    static constexpr size_t kMaxPendingEvents = 8 * kReservedEvents;

    explicit PluginWrapper(vst2::audioMasterCallback hostCallback);
    // [host thread, effClose] Closes a still-open editor, deletes the plug-in, leaves the set of
    // live instances and, for the last one, stops the shared message thread.
    ~PluginWrapper() override;

    PluginWrapper(const PluginWrapper&) = delete;
    PluginWrapper& operator=(const PluginWrapper&) = delete;

    // Takes ownership of `plugin` and fills the record from its answers.
    void initEffect(IPlugin* plugin);
    vst2::AEffect* getEffect() { return &effect; }
    IPlugin* getPlugin() { return plugin; }

    // Finds the wrapper that holds `effect` (the record's `object` field, never one the host owns).
    static PluginWrapper* fromEffect(vst2::AEffect* effect);

    // IHost
    void sendMidi(const uint8_t* data, size_t length) override;
    void automate(int index, float value) override;

    // [host threads] Answers the dispatcher opcodes; 0 for every opcode it does not know.
    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    // [host threads, in parallel with processing] Bounds-checked parameter access.
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);

    // [audio thread] Renders one block in stretches between the queued MIDI events. Events
    // kept from blocks of no frames come first, at the first sample; events at or beyond the
    // block's end follow its last sample, in the order queued. A block of no frames renders and
    // delivers nothing and keeps the queue; a block with frames but without buffers delivers
    // the queue in order with no audio. Any other way out, an exception too, empties it.
    void processBlock(float** inputs, float** outputs, int sampleFrames);
    // [audio thread] Decodes one event and calls the plug-in.
    void dispatchMidiEvent(const vst2::VstMidiEvent& event);
    // [audio thread, opcode 25] Queues the MIDI events of a list for the next block (at most
    // kMaxPendingEvents in all).
    void queueEvents(const vst2::VstEvents* events);

    // [host thread] State chunk: opcode 23 builds, opcode 24 restores.
    void buildChunk();
    void restoreChunk();

    // Editor (opcodes 13 to 15; PluginWrapperEditor.cpp).
    // [host GUI thread] Stores the editor rectangle's address (or null) in *rectOut, when
    // rectOut is not null; answers 1 when the plug-in has an editor, else 0.
    intptr_t getEditorRect(vst2::ERect** rectOut);
    // [host GUI thread] Opens the editor inside the host's X window; takes JUCE's
    // message-manager lock.
    void openEditor(void* hostWindow);
    // [host GUI thread] Closes the editor; takes JUCE's message-manager lock.
    void closeEditor();
    // [message-manager lock held] Makes the editor wrapper unless one exists or the plug-in
    // makes no editor.
    void createEditorWrapper();

private:
    void updateTempo();
    intptr_t callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    EditorWrapper* editor = nullptr;
    vst2::ERect editorRect{};
    IPlugin* plugin = nullptr;
    vst2::audioMasterCallback host = nullptr;
    vst2::AEffect effect{};
    std::vector<uint8_t> chunk;
    std::vector<vst2::VstMidiEvent> pendingEvents;
    // The first keptEvents entries of pendingEvents were queued before a block of no frames.
    size_t keptEvents = 0;
    double lastTempo = 0.0;
};

// Copies a text to a host buffer: at most 15 characters, stopping after the NUL or 16 bytes,
// then byte 15 set to 0 whatever the length. The host's buffer must hold 16 bytes.
void copyTextToHost(const std::string& text, void* buffer);

// [host thread] The entry point's work: makes sure the message thread runs, creates the wrapper
// and the plug-in, fills the record. Answers null (and leaves no instance) on any failure.
vst2::AEffect* createEffectInstance(vst2::audioMasterCallback host);

}  // namespace VANTORE
