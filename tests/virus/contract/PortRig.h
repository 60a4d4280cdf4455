// What the port-layer contract (PortContractTest.cpp) needs of the world around a backend: ports
// that a peer plays, so the backend's own clients can list, open, hear and write to them. Each
// backend's test binary links one rig: the in-memory bus (MemoryRig.cpp) or the ALSA sequencer
// through RtMidi itself (RtMidiRig.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace virus_test::contract {

using Bytes = std::vector<unsigned char>;

class PortRig {
public:
    virtual ~PortRig() = default;

    // Why this backend cannot be checked on this machine; "" when it can.
    virtual std::string unavailableReason() = 0;

    // A port the backend's input clients list, whose name contains `name`: the peer (a
    // synthesizer) sends from it with sourceSends, in the order of the calls.
    virtual void addSource(const std::string& name) = 0;
    virtual void sourceSends(const Bytes& message) = 0;

    // A port the backend's output clients list, whose name contains `name`; what arrives there
    // is collected. Waits until at least `count` messages have arrived (or `timeoutMs` passed)
    // and answers all of them, in order.
    virtual void addDestination(const std::string& name) = 0;
    virtual std::vector<Bytes> arrived(size_t count, int timeoutMs) = 0;

    // How many messages the peer may send before the backend's input has to catch up: a real
    // sequencer client has a bounded pool, the in-memory bus none.
    virtual size_t sendWindow() = 0;
    // The longest System Exclusive message the peer can send in one piece.
    virtual size_t longestSysex() = 0;
};

// The rig of the backend this binary is linked with.
std::unique_ptr<PortRig> makeRig();

}  // namespace virus_test::contract
