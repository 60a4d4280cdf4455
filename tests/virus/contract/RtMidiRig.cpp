// The contract's rig for the RtMidi backend: a peer on the ALSA sequencer made with RtMidi itself,
// a virtual output port as the synthesizer's source and a virtual input port as its destination.
// Without a sequencer (no /dev/snd/seq, as in containers) there is nothing to check against.
#include <RtMidi.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "tests/virus/contract/PortRig.h"

namespace virus_test::contract {

namespace {

class RtMidiRig final : public PortRig {
public:
    std::string unavailableReason() override
    {
        struct stat info;
        if (stat("/dev/snd/seq", &info) != 0)
            return "no ALSA sequencer on this machine (/dev/snd/seq is missing), so RtMidi can make no client";
        return {};
    }

    void addSource(const std::string& name) override
    {
        source = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "Kivo Contract Peer");
        source->openVirtualPort(name);
    }

    void sourceSends(const Bytes& message) override { source->sendMessage(&message); }

    void addDestination(const std::string& name) override
    {
        destination = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "Kivo Contract Peer", 1000);
        destination->ignoreTypes(false, false, false);
        destination->setCallback(&RtMidiRig::collect, this);
        destination->openVirtualPort(name);
    }

    std::vector<Bytes> arrived(size_t count, int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return messages.size() >= count; });
        return messages;
    }

    // The sending client opens the sequencer without blocking and has a pool of 500 cells of
    // 28 bytes: eight messages of up to 1.3 KB stay well inside it (RtMidi drops, with a warning,
    // what does not fit).
    size_t sendWindow() override { return 8; }
    // One variable-length event must fit the sending client's pool.
    size_t longestSysex() override { return 4000; }

private:
    static void collect(double, std::vector<unsigned char>* message, void* user)
    {
        auto* self = static_cast<RtMidiRig*>(user);
        {
            const std::lock_guard<std::mutex> lock(self->mutex);
            self->messages.push_back(*message);
        }
        self->changed.notify_all();
    }

    std::unique_ptr<RtMidiOut> source;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> messages;
    std::unique_ptr<RtMidiIn> destination;  // last: its thread goes first
};

}  // namespace

std::unique_ptr<PortRig> makeRig()
{
    return std::make_unique<RtMidiRig>();
}

}  // namespace virus_test::contract
