// The in-memory MIDI bus: what tests see of the in-memory backend (MidiBackendMemory.cpp,
// target kivo_virus_backend_memory). A test plays the ALSA sequencer and the synthesizer: it
// adds named ports, injects the synthesizer's bytes into the plug-in's input, reads what the
// plug-in sent, and makes port operations throw on demand.
//
// Two ways to reach it:
// - in a test binary linked with kivo_virus_backend_memory: support_test::memoryMidiBus();
// - in a test that dlopens a test-only plug-in module (e.g. KivoVirusTiMem.so, built from the
//   deliverable's sources, LIBS ... kivo_virus_backend_memory and
//   EXPORTS_MAP ${KIVO_MEMORY_BUS_EXPORTS_MAP}): dlsym(handle, support_test::kTestMidiBusSymbol) gives a
//   support_test::TestMidiBusFunction that returns the module's bus. The module and the test are
//   separate binaries built by the same compiler: the interface is virtual functions and std
//   types only, and nothing here throws across it.
//
// Model, close to RtMidi on ALSA:
// - A port is added as an input port (listed by every input client's getPortCount/getPortName:
//   a source the plug-in reads from) or as an output port (listed by output clients: a
//   destination the plug-in writes to). Names need not be unique; ids are.
// - An input client open on input port P gets every message injected into P, on a delivery
//   thread of its own that the open starts and closePort joins. Messages are delivered whole, in
//   injection order, filtered by ignoreTypes (by their first byte: F0 sysex; F1, F8, F9 timing;
//   FE active sensing) when delivered. Messages still
//   queued when the port closes are dropped, like events ALSA had not yet handed to RtMidi.
// - An output client open on output port Q records every message it sends on Q; a loop-back
//   connection also injects it into an input port.
// - Removing a port leaves clients on it "open" (as ALSA does when a device vanishes): nothing
//   reaches them any more, and they no longer find it by name.
// - One bus per binary: two test-only modules loaded in one process have a bus each.
// - Without a callback an input drops what it receives (RtMidi would queue it for getMessage,
//   which the tools never call).
// - Failures: setFailure makes the next `count` operations of one kind throw RtMidiError of type
//   DRIVER_ERROR with the text RtMidi would print (count < 0: every one until cleared; 0 clears).
//   Opening also throws, as RtMidi does, NO_DEVICES_FOUND with no ports listed and
//   INVALID_PARAMETER for an index beyond the list; an empty message throws std::out_of_range.
// All operations are thread-safe.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace support_test {

class MemoryMidiBus {
public:
    enum class Operation { CreateInput, CreateOutput, OpenInput, OpenOutput, Send };

    // What a test can observe of one live client (port object).
    struct ClientInfo {
        int clientId = 0;
        bool input = false;
        std::string clientName;
        unsigned int queueSizeLimit = 0;  // inputs only
        bool open = false;
        int port = -1;                                                   // bus port id while open
        std::string portName;                                            // our own port's name given to openPort
        bool ignoreSysex = true, ignoreTime = true, ignoreSense = true;  // inputs only
        bool hasCallback = false;                                        // inputs only
    };

    // Adds a port; answers its id. Ports are listed in the order they were added.
    virtual int addInputPort(const std::string& name) = 0;
    virtual int addOutputPort(const std::string& name) = 0;
    virtual void removePort(int port) = 0;
    // From now on whatever an output client sends on `outputPort` is also injected into `inputPort`.
    virtual void connectLoopback(int outputPort, int inputPort) = 0;
    // Removes every port, loop-back, record, failure setting and the delivery hook (clients stay
    // alive, as if their ports had vanished). Port ids are never reused.
    virtual void reset() = 0;

    // Queues one message for every input client open on `inputPort`; answers how many it reached.
    virtual int inject(int inputPort, const std::vector<unsigned char>& message) = 0;
    // Waits until every queued message has been handed to its callback and the callback returned.
    virtual bool waitUntilDelivered(int timeoutMs) = 0;

    // Messages sent to `outputPort`, in order, since it was added or last cleared.
    virtual std::vector<std::vector<unsigned char>> sentMessages(int outputPort) = 0;
    virtual void clearSentMessages(int outputPort) = 0;
    // Waits until at least `count` messages have been sent to `outputPort`.
    virtual bool waitForSentMessages(int outputPort, size_t count, int timeoutMs) = 0;
    // How many messages reached `outputPort` since it was added or last cleared, kept or not.
    virtual size_t sentCount(int outputPort) = 0;
    // false: messages sent to `outputPort` are only counted, not kept, so sending allocates
    // nothing on the sender's thread (for tests that count the plug-in's allocations there).
    virtual void setKeepSentMessages(int outputPort, bool keep) = 0;

    virtual void setFailure(Operation operation, int count) = 0;

    // Every live client, in creation order.
    virtual std::vector<ClientInfo> clients() = 0;

    // Runs on a delivery thread just before each callback (empty: none). A test may block in it to
    // hold a callback at a known point, e.g. to check that closing a port never waits for it
    // while holding a lock the callback needs.
    virtual void setDeliveryHook(std::function<void()> hook) = 0;

protected:
    ~MemoryMidiBus() {}
};

// The bus of this binary (kivo_virus_backend_memory only). Never destroyed.
MemoryMidiBus& memoryMidiBus();

using TestMidiBusFunction = MemoryMidiBus* (*)();
inline constexpr const char* kTestMidiBusSymbol = "kivoTestMidiBus";

}  // namespace support_test

// Exported by the test-only plug-in modules (see above).
extern "C" support_test::MemoryMidiBus* kivoTestMidiBus();
