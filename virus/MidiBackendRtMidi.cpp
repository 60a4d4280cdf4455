// The deliverables' MIDI backend: RtMidi 5 on the ALSA sequencer. The API is passed explicitly:
// Debian's RtMidi also has JACK, whose client crashes in openPort when no JACK server runs.
#include "virus/MidiPort.h"

#include <RtMidi.h>

namespace {

// Has no destructor of its own: destroying the port destroys the RtMidiIn member, whose destructor
// does the closing that the interface promises.
class RtMidiInputPort : public virus::MidiInputPort {
public:
    // The queue limit matters only while no callback is set, since RtMidi then queues incoming
    // messages. If the RtMidiIn constructor throws, no port object comes into being.
    RtMidiInputPort(const std::string& clientName, unsigned int queueSizeLimit)
        : midi(RtMidi::LINUX_ALSA, clientName, queueSizeLimit)
    {
    }

    unsigned int getPortCount() override { return midi.getPortCount(); }
    std::string getPortName(unsigned int index) override { return midi.getPortName(index); }
    void openPort(unsigned int index, const std::string& portName) override { midi.openPort(index, portName); }
    void closePort() override { midi.closePort(); }
    bool isPortOpen() const override { return midi.isPortOpen(); }
    void ignoreTypes(bool midiSysex, bool midiTime, bool midiSense) override
    {
        midi.ignoreTypes(midiSysex, midiTime, midiSense);
    }
    void setCallback(virus::MidiInputCallback callback, void* userData) override
    {
        // Passed on without an adapter because both callback types have the same signature; a
        // change to virus::MidiInputCallback would need a wrapper here. userData is a raw pointer,
        // so its target must outlive the installed callback.
        midi.setCallback(callback, userData);
    }
    void cancelCallback() override { midi.cancelCallback(); }

private:
    RtMidiIn midi;
};

class RtMidiOutputPort : public virus::MidiOutputPort {
public:
    explicit RtMidiOutputPort(const std::string& clientName) : midi(RtMidi::LINUX_ALSA, clientName) {}

    unsigned int getPortCount() override { return midi.getPortCount(); }
    std::string getPortName(unsigned int index) override { return midi.getPortName(index); }
    void openPort(unsigned int index, const std::string& portName) override { midi.openPort(index, portName); }
    void closePort() override { midi.closePort(); }
    bool isPortOpen() const override { return midi.isPortOpen(); }
    void sendMessage(const std::vector<unsigned char>* message) override { midi.sendMessage(message); }

private:
    RtMidiOut midi;
};

// Holds no state and keeps no record of the ports it makes; each belongs to the caller through the
// returned unique_ptr.
class RtMidiBackend : public virus::MidiBackend {
public:
    std::unique_ptr<virus::MidiInputPort> createInput(const std::string& clientName,
                                                      unsigned int queueSizeLimit) override
    {
        return std::make_unique<RtMidiInputPort>(clientName, queueSizeLimit);
    }
    std::unique_ptr<virus::MidiOutputPort> createOutput(const std::string& clientName) override
    {
        return std::make_unique<RtMidiOutputPort>(clientName);
    }
};

}  // namespace

virus::MidiBackend& virus::midiBackend()
{
    // Built on the first call, which C++ makes thread-safe, so code running during static
    // initialisation can already use it.
    static RtMidiBackend backend;
    return backend;
}
