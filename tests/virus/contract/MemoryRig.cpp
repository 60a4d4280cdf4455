// The contract's rig for the in-memory backend: the bus plays the sequencer and the peer.
#include "tests/support/MemoryMidiBus.h"
#include "tests/virus/contract/PortRig.h"

namespace virus_test::contract {

namespace {

// Maps each rig call onto the one in-memory bus, which is shared by all rigs and therefore reset
// both before and after each use. The port numbers the bus hands out are kept here, so a port must
// be added before messages are sent from it or awaited at it.
class MemoryRig final : public PortRig {
public:
    MemoryRig() { bus.reset(); }
    ~MemoryRig() override { bus.reset(); }

    std::string unavailableReason() override { return {}; }
    void addSource(const std::string& name) override { source = bus.addInputPort(name); }
    void sourceSends(const Bytes& message) override { bus.inject(source, message); }
    void addDestination(const std::string& name) override { destination = bus.addOutputPort(name); }
    std::vector<Bytes> arrived(size_t count, int timeoutMs) override
    {
        bus.waitForSentMessages(destination, count, timeoutMs);
        return bus.sentMessages(destination);
    }
    // The largest size_t: no message count reaches it, so World::sendAll never pauses.
    size_t sendWindow() override { return static_cast<size_t>(-1); }
    size_t longestSysex() override { return 70000; }

private:
    support_test::MemoryMidiBus& bus = support_test::memoryMidiBus();
    int source = -1;
    int destination = -1;
};

}  // namespace

std::unique_ptr<PortRig> makeRig()
{
    return std::make_unique<MemoryRig>();
}

}  // namespace virus_test::contract
