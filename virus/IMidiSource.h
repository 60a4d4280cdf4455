// A polled source of received MIDI messages, used only by CSorvane::requestSingleDumpAndWait.
// Both Virus tools implement it as a source that never delivers.
#pragma once

#include <cstdint>
#include <vector>

class IMidiSource {
public:
    // Get ready to deliver received messages.
    virtual void prepare() = 0;
    // Delivers the next received message into `message`; false when none can be delivered.
    virtual bool read(std::vector<uint8_t>& message) = 0;

protected:
    // Only ever a base of the plug-in classes; never deleted through this interface.
    ~IMidiSource() {}
};
