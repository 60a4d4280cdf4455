// What a plug-in may ask of its host. The framework's PluginWrapper is the only implementation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VANTORE {

class IHost {
public:
    virtual ~IHost() {}

    // Passes one short MIDI message (its first four bytes at most) to the host as an event at the
    // start of the current block. Any thread; no plug-in of ours calls it.
    virtual void sendMidi(const uint8_t* data, size_t length) = 0;

    // Tells the host that parameter `index` changed to the normalised `value` (recorded as
    // automation). Called from the shared message thread (the knobs of the remote editor and the
    // synthesizer) and, in the remote editor, from RtMidi's input thread (values the synthesizer
    // sends back); never from the audio thread. Passed straight to the host callback without a
    // lock, so the host is called back on threads it did not make.
    virtual void automate(int index, float value) = 0;
};

}  // namespace VANTORE
