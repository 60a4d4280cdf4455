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
    // automation). Called from host threads, the shared message thread (knobs) and, in the remote
    // editor, RtMidi's input thread; passed straight to the host callback without a lock.
    virtual void automate(int index, float value) = 0;
};

}  // namespace VANTORE
