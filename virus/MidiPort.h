// The MIDI port layer of the two Virus tools: the few RtMidi facilities the plug-ins use, behind
// abstract classes, so that the same plug-in code runs on the ALSA sequencer or on an in-memory
// bus in tests.
//
// Usage. Each Virus tool's MidiPortPair (virus/tools/MidiPortPair.h) holds one input and one
// output port, made by the backend when the plug-in is constructed:
//     midiIn  = virus::midiBackend().createInput(virus::kInputClientName, virus::kInputQueueSizeLimit);
//     midiOut = virus::midiBackend().createOutput(virus::kOutputClientName);
//     midiIn->setCallback(&MidiPortPair::midiInputCallback<KivoVirus>, plugin);
// then, whenever the plug-in reopens its ports, the pair walks getPortCount()/getPortName(i) to
// find the stored name, calls closePort(), ignoreTypes(false, true, true) and openPort(i,
// virus::kInputPortName) (resp. kOutputPortName), and sends with sendMessage(&bytes). Every
// operation may throw RtMidiError (derived from std::exception), exactly where RtMidi would:
// creating a port object (no ALSA sequencer: DRIVER_ERROR), opening, sending. The backend is chosen
// at link time, never at run time: `virus::midiBackend()` is defined once per binary, by
// MidiBackendRtMidi.cpp (target kivo_virus_backend_rtmidi, the deliverables: RtMidi 5 on
// RtMidi::LINUX_ALSA) or by the tests' in-memory backend (tests/support/MidiBackendMemory.cpp,
// target kivo_virus_backend_memory, test binaries and the test-only plug-in modules: see
// tests/support/MemoryMidiBus.h), which only the test build defines. Nothing reads an environment
// variable or a file to choose it.
//
// Threads: the callback runs on the port's own input thread (RtMidi's ALSA thread, or the
// in-memory port's delivery thread), one message at a time, each message whole (a System
// Exclusive message from F0 to F7 in one call). closePort() on an input port, and destroying it,
// JOIN that thread (as RtMidi 5's MidiInAlsa::closePort does): never close or destroy an input
// port while holding a lock that the callback may be waiting for. All other operations run on the
// caller's thread; a port object is not thread-safe, its owner serialises calls to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace virus {

// Client and port names under which the Virus tools appear on the ALSA sequencer.
inline constexpr const char* kInputClientName = "RtMidi Input Client";
inline constexpr const char* kOutputClientName = "RtMidi Output Client";
inline constexpr const char* kInputPortName = "RtMidi Input";
inline constexpr const char* kOutputPortName = "RtMidi Output";
// Messages RtMidi holds for an input without a callback; both tools pass 100.
inline constexpr unsigned int kInputQueueSizeLimit = 100;

// RtMidi's input callback shape: time stamp in seconds since the previous message on this port
// (0 for the first), the message (valid during the call only) and the user data given to
// setCallback.
using MidiInputCallback = void (*)(double timeStamp, std::vector<unsigned char>* message, void* userData);

class MidiInputPort {
public:
    // Closes the port first (joins the input thread).
    virtual ~MidiInputPort() {}

    // Number of input ports (sources) the system offers now, and the name of port `index`
    // ("" with a warning on stderr when there is no such port, as RtMidi does).
    virtual unsigned int getPortCount() = 0;
    virtual std::string getPortName(unsigned int index) = 0;

    // Connects to source `index`, naming our own port `portName`, and starts the input thread.
    // Throws RtMidiError when there is no such port or the connection fails; warns and does
    // nothing when a port is already open.
    virtual void openPort(unsigned int index, const std::string& portName) = 0;
    // Disconnects and joins the input thread; does nothing when no port is open.
    virtual void closePort() = 0;
    virtual bool isPortOpen() const = 0;

    // true drops that kind of message: System Exclusive (F0 ... F7), timing (F1 quarter frame,
    // F8 clock, F9 tick), active sensing (FE). RtMidi's default is (true, true, true).
    virtual void ignoreTypes(bool midiSysex, bool midiTime, bool midiSense) = 0;

    // Installs the callback (RtMidi warns and keeps the old one when one is already set);
    // cancelCallback removes it. Without a callback received messages are not delivered.
    virtual void setCallback(MidiInputCallback callback, void* userData) = 0;
    virtual void cancelCallback() = 0;
};

class MidiOutputPort {
public:
    // Closes the port first.
    virtual ~MidiOutputPort() {}

    virtual unsigned int getPortCount() = 0;
    virtual std::string getPortName(unsigned int index) = 0;

    virtual void openPort(unsigned int index, const std::string& portName) = 0;
    virtual void closePort() = 0;
    virtual bool isPortOpen() const = 0;

    // Sends one whole message. Throws std::out_of_range for an empty message (RtMidi 5 reads
    // element 0) and RtMidiError on failure. Without an open port the message reaches no one.
    virtual void sendMessage(const std::vector<unsigned char>* message) = 0;
};

class MidiBackend {
public:
    virtual ~MidiBackend() {}
    // A new sequencer client. Throws RtMidiError when no client can be made (on a machine without
    // an ALSA sequencer, the RtMidi backend always throws DRIVER_ERROR here).
    virtual std::unique_ptr<MidiInputPort> createInput(const std::string& clientName, unsigned int queueSizeLimit) = 0;
    virtual std::unique_ptr<MidiOutputPort> createOutput(const std::string& clientName) = 0;
};

// The backend this binary was linked with (see above). Lives as long as the process; any thread.
MidiBackend& midiBackend();

}  // namespace virus
