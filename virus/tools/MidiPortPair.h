// The pair of MIDI clients each Virus tool talks to the synthesizer through: one input, one
// output (virus/MidiPort.h), found by the stored port names and reopened in the tools' order,
// with the locking that keeps every wait for the input thread outside the plug-in's lock.
//
// Why two locks. closePort() on the input joins the port's input thread (RtMidi 5's
// MidiInAlsa::closePort does), and that thread's callback reports what it parsed to the plug-in,
// which takes the plug-in's lock on the way (slots, parameters, the host's automation). Closing
// the input while holding that lock would wait for a callback that waits for the lock: both
// threads, and the host with them, hang. So the input belongs to a lock of its own, the reopen
// lock, and the output (and every message sent) to the plug-in's lock:
//   - reopen lock: reopening, every use of the input client, the open-input query, destruction.
//     The input thread never takes it.
//   - plug-in lock: the output client, every message sent, the open-output query.
// Whoever needs both takes the reopen lock first and the plug-in lock second, never the reverse,
// and nobody closes the input, or waits for the message thread, while holding the plug-in lock.
// So each tool parses and reports right on the port's own input thread, with no queue or thread of
// its own in between.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/juce/JuceHeader.h"
#include "virus/MidiPort.h"

namespace virus {

// What differs between the two tools when the ports are reopened; the steps and their order are
// the pair's: input, output, sequencer mode, then the collected errors.
struct ReopenPlan {
    // The plug-in's stored port names, read under the plug-in lock once the reopen lock is held
    // (whoever changes them holds the reopen lock too, so they stay put for the whole reopening).
    const std::string* inputName = nullptr;
    const std::string* outputName = nullptr;
    // The plug-in's own line for each failed step; the pair appends it, then "Error: " and the
    // exception's text, each line ending with a newline.
    const char* inputFailed = "";
    const char* outputFailed = "";
    const char* sequencerModeFailed = "";
    // [plug-in lock held, output open] Puts the synthesizer into sequencer mode.
    std::function<void()> enterSequencerMode;
    // [reopen lock held, plug-in lock not held] Called at once when the input step failed, with
    // the text so far (the librarian alerts at once); may be empty.
    std::function<void(const std::string& errorsSoFar)> inputStepFailed;
    // [plug-in lock held] Called once at the end with the whole text when any step failed.
    std::function<void(const std::string& errors)> stepsFailed;
    // Trace "Opening input port %d" / "Opening output port %d" before each open.
    bool traceOpening = false;
    // Trace every listed port name while looking ("[Qx-in][%02d] %s" / "[Qx-out][%02d] %s").
    bool traceListedPorts = false;
};

class MidiPortPair {
public:
    // [thread of the entry point] Makes both clients through virus::midiBackend() (client names,
    // queue limit 100) and installs midiInputCallback<Owner> with `owner` as the input's user
    // data, so each message the input receives reaches owner.handleMidiInput. Opens no port.
    // Throws the port layer's RtMidiError when no client can be made. Not owning: the owner
    // outlives the pair (it holds it, and stops the input before its other members go).
    template <class Owner>
    MidiPortPair(juce::CriticalSection& pluginLock, Owner& owner)
        : MidiPortPair(pluginLock, &midiInputCallback<Owner>, &owner)
    {
    }
    // Stops the input (stopInput) if the owner did not.
    ~MidiPortPair();

    // [MIDI input thread] The port layer's input callback: userData is the Owner, whose
    // handleMidiInput (const std::vector<unsigned char>&) gets each whole message (the time stamp
    // is not used). This runs on the port's own thread, where an exception leaving it (the host's
    // automation, an allocation) would end the host process: a message the owner cannot handle
    // is dropped.
    template <class Owner>
    static void midiInputCallback(double timeStamp, std::vector<unsigned char>* message, void* userData);

    MidiPortPair(const MidiPortPair&) = delete;
    MidiPortPair& operator=(const MidiPortPair&) = delete;

    // The lock that guards reopening and the input client; taken before the plug-in's lock.
    juce::CriticalSection& reopenLock() const { return portLock; }

    // [any thread, holding neither lock or only the reopen lock] Whether the input has an open
    // port; under the reopen lock.
    bool isInputPortOpen() const;
    // [any thread] Whether the output has an open port; under the plug-in lock.
    bool isOutputPortOpen() const;

    // Index of the first listed port whose name equals `name` in length and every byte, -1 when
    // none does (an empty name matches only a port whose name is empty). Input: under the reopen
    // lock; output: under the plug-in lock. Throws what the port layer throws.
    int findInputPort(const std::string& name, bool traceListedPorts = false);
    int findOutputPort(const std::string& name, bool traceListedPorts = false);

    // Closes both ports and opens them again by the plan's names, input first (ignoring timing
    // and active-sensing messages, keeping System Exclusive), then output; with the output open,
    // plan.enterSequencerMode. Each step is guarded on its own: a std::exception adds the plan's
    // line and the exception's text to the answer. A port whose name is not found stays closed,
    // without a message. [any thread but the input thread; the caller holds the reopen lock or
    // nothing, never the plug-in lock] Answers the collected error text ("" when all went well).
    std::string reopen(const ReopenPlan& plan);

    // [plug-in lock held] Hands one whole message to the output client; without an open port it
    // reaches no one. Throws what the port layer throws.
    void sendMessage(const std::vector<unsigned char>& message);

    // [owner's destructor, holding neither lock] Removes the callback and closes the input, so no
    // callback runs once this returns (one running is waited for). Idempotent; throws nothing.
    void stopInput();

private:
    MidiPortPair(juce::CriticalSection& pluginLock, virus::MidiInputCallback callback, void* userData);

    juce::CriticalSection& pluginLock;
    mutable juce::CriticalSection portLock;
    std::unique_ptr<virus::MidiInputPort> midiIn;    // under portLock
    std::unique_ptr<virus::MidiOutputPort> midiOut;  // under pluginLock
    bool inputStopped = false;                       // under portLock
};

template <class Owner>
void MidiPortPair::midiInputCallback(double, std::vector<unsigned char>* message, void* userData)
{
    if (message == nullptr || userData == nullptr)
        return;
    try {
        static_cast<Owner*>(userData)->handleMidiInput(*message);
    } catch (...) {
    }
}

}  // namespace virus
