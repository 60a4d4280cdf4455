// What only the in-memory port layer has (its bus, its records, failures on demand, F9 among the
// timing messages, dropping what is still queued at close), and the port lists through it. What
// both backends share, long messages, bursts and closing inside a callback among it, is the
// contract table in contract/, which runs against RtMidi too where there is a sequencer.
#include "tests/support/MemoryMidiBus.h"
#include "virus/MidiPort.h"
#include "virus/PortList.h"

#include <RtMidi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace virus_test {
namespace {

using Bytes = std::vector<unsigned char>;
using support_test::MemoryMidiBus;

// The gate and future waits below return as soon as their condition holds, so a passing run never
// spends this long. It only bounds how long a broken one can hang.
constexpr int kWaitMs = 5000;

// Collects what an input port delivers, with the thread it arrived on.
class Receiver {
public:
    // Static because the port takes a plain function pointer and a `void*`, so the receiver
    // travels as `userData`. The receiver must therefore outlive the port that calls it.
    static void callback(double timeStamp, std::vector<unsigned char>* message, void* userData)
    {
        Receiver* self = static_cast<Receiver*>(userData);
        // Deliveries arrive on the port's input thread while the test thread reads. One lock
        // covers the three appends, so the same index in each vector describes the same message.
        std::lock_guard<std::mutex> lock(self->mutex);
        self->messages.push_back(*message);
        self->timeStamps.push_back(timeStamp);
        self->threads.push_back(std::this_thread::get_id());
    }
    // Returns a copy made under the lock, so a comparison works on a snapshot that a later
    // delivery cannot change.
    std::vector<Bytes> received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

    std::mutex mutex;
    std::vector<Bytes> messages;
    std::vector<double> timeStamps;
    std::vector<std::thread::id> threads;
};

class VirusMemoryPort : public ::testing::Test {
protected:
    // The fixture only holds a reference to the bus and does not own it. Ports left from an
    // earlier test would shift the indices that the tests open by.
    void SetUp() override { bus.reset(); }
    void TearDown() override
    {
        bus.reset();
        // Ports are locals of the test body, which has ended by now. A client still listed belongs
        // to an object that outlived its test.
        EXPECT_TRUE(bus.clients().empty()) << "a test left a port object alive";
    }

    // An input port object open on the listed input port `index`, delivering to `receiver`.
    std::unique_ptr<virus::MidiInputPort> openInput(Receiver& receiver, unsigned index = 0)
    {
        // Callback and filter are set before the port opens, so no message can arrive while there
        // is nowhere to deliver it or under the default filter. Declare the receiver before the
        // returned port: locals are destroyed in reverse order, so the port then goes first.
        auto in = virus::midiBackend().createInput(virus::kInputClientName, virus::kInputQueueSizeLimit);
        in->setCallback(&Receiver::callback, &receiver);
        in->ignoreTypes(false, true, true);
        in->openPort(index, virus::kInputPortName);
        return in;
    }

    MemoryMidiBus& bus = support_test::memoryMidiBus();
};

// Builds a System Exclusive message of `size` bytes, which must be at least 2 to hold both frame
// bytes. `sysexOf(4, 7)` gives F0 08 09 F7. The mask keeps the payload to 7 bits, so no byte
// inside looks like a status byte: with seed 7, index 121 gives 128, which becomes 0.
Bytes sysexOf(size_t size, unsigned char seed)
{
    Bytes m(size);
    m[0] = 0xF0;
    for (size_t i = 1; i + 1 < size; ++i)
        m[i] = static_cast<unsigned char>((i + seed) & 0x7F);
    m[size - 1] = 0xF7;
    return m;
}

TEST_F(VirusMemoryPort, IgnoreTypesDropsTimingAndActiveSensing)
{
    const int synth = bus.addInputPort("Virus TI Synth");
    // Seven messages, one per filter question. The timing flag drops F8, F1 and F9, the sensing
    // flag drops FE, and FA (Start) passes although it is also a real-time message.
    const std::vector<Bytes> stream{{0xF8}, {0xFE}, {0xF1, 0x05}, {0xF9}, sysexOf(20, 0), {0xB1, 0x11, 0x7F}, {0xFA}};

    Receiver passesSysex;
    auto in = openInput(passesSysex);  // ignoreTypes(false, true, true)
    for (const Bytes& m : stream)
        bus.inject(synth, m);
    ASSERT_TRUE(bus.waitUntilDelivered(kWaitMs));
    EXPECT_EQ(passesSysex.received(), (std::vector<Bytes>{sysexOf(20, 0), {0xB1, 0x11, 0x7F}, {0xFA}}));
    // The first port has to go before the second opens, or the next injections would reach both
    // receivers.
    in.reset();

    // RtMidi's defaults drop System Exclusive too: the tools must ask for it.
    Receiver defaults;
    // `ignoreTypes` is deliberately not called on this port, so the second expectation shows the
    // default filter.
    auto plain = virus::midiBackend().createInput(virus::kInputClientName, virus::kInputQueueSizeLimit);
    plain->setCallback(&Receiver::callback, &defaults);
    plain->openPort(0, virus::kInputPortName);
    for (const Bytes& m : stream)
        bus.inject(synth, m);
    ASSERT_TRUE(bus.waitUntilDelivered(kWaitMs));
    EXPECT_EQ(defaults.received(), (std::vector<Bytes>{{0xB1, 0x11, 0x7F}, {0xFA}}));

    // Everything passes when nothing is ignored.
    plain->ignoreTypes(false, false, false);
    // Same receiver under a second name. It is cleared without the lock because the wait above has
    // returned and nothing has been injected since. The port stays open, so the new filter has to
    // take effect without reopening.
    Receiver& all = defaults;
    all.messages.clear();
    for (const Bytes& m : stream)
        bus.inject(synth, m);
    ASSERT_TRUE(bus.waitUntilDelivered(kWaitMs));
    EXPECT_EQ(all.received(), stream);
}

TEST_F(VirusMemoryPort, LoopbackPairCarriesWhatTheOutputSends)
{
    const int loopOut = bus.addOutputPort("Loop");
    const int loopIn = bus.addInputPort("Loop");
    // The two ports share a name but live in separate lists, so each is index 0 for its own
    // direction. The link between them comes from this call, not from the name.
    bus.connectLoopback(loopOut, loopIn);
    Receiver receiver;
    auto in = openInput(receiver);
    auto out = virus::midiBackend().createOutput(virus::kOutputClientName);
    out->openPort(0, virus::kOutputPortName);
    const std::vector<Bytes> sent{sysexOf(524, 7), {0x94, 0x3C, 0x64}};
    for (const Bytes& m : sent)
        out->sendMessage(&m);
    // Two stages are checked in order: first that the output recorded both messages, then that the
    // input thread has handed them on. Comparing at both ends tells a sending fault from a
    // delivery fault.
    ASSERT_TRUE(bus.waitForSentMessages(loopOut, 2, kWaitMs));
    EXPECT_EQ(bus.sentMessages(loopOut), sent);
    ASSERT_TRUE(bus.waitUntilDelivered(kWaitMs));
    EXPECT_EQ(receiver.received(), sent);
}

TEST_F(VirusMemoryPort, PortsAreListedAndOpenedByIndexLikeRtMidi)
{
    auto in = virus::midiBackend().createInput(virus::kInputClientName, virus::kInputQueueSizeLimit);
    auto out = virus::midiBackend().createOutput(virus::kOutputClientName);
    // With an empty list the open fails as NO_DEVICES_FOUND. Further down, a bad index into a list
    // that has entries fails as INVALID_PARAMETER instead.
    EXPECT_EQ(in->getPortCount(), 0u);
    try {
        in->openPort(0, virus::kInputPortName);
        ADD_FAILURE() << "opening with no ports must throw";
    } catch (const RtMidiError& e) {
        EXPECT_EQ(e.getType(), RtMidiError::NO_DEVICES_FOUND);
    }

    bus.addInputPort("Virus TI Synth");
    bus.addOutputPort("Through");
    const int second = bus.addInputPort("Virus TI Synth");  // same name: index tells them apart
    const int outPort = bus.addOutputPort("Virus TI Synth");
    // Both port objects were created before these ports were added, so the count must be taken at
    // the time of the call and not kept from construction.
    ASSERT_EQ(in->getPortCount(), 2u);
    EXPECT_EQ(in->getPortName(0), "Virus TI Synth");
    EXPECT_EQ(in->getPortName(1), "Virus TI Synth");
    EXPECT_EQ(in->getPortName(2), "") << "no such port: empty name and a warning";
    ASSERT_EQ(out->getPortCount(), 2u);
    EXPECT_EQ(out->getPortName(0), "Through");
    EXPECT_EQ(out->getPortName(1), "Virus TI Synth");

    try {
        out->openPort(2, virus::kOutputPortName);
        ADD_FAILURE() << "an index beyond the list must throw";
    } catch (const RtMidiError& e) {
        EXPECT_EQ(e.getType(), RtMidiError::INVALID_PARAMETER);
    }
    // A failed open leaves the object closed but usable: the same `out` opens index 1 next.
    EXPECT_FALSE(out->isPortOpen());

    in->ignoreTypes(false, true, true);
    in->openPort(1, virus::kInputPortName);
    out->openPort(1, virus::kOutputPortName);
    EXPECT_TRUE(in->isPortOpen());
    EXPECT_TRUE(out->isPortOpen());
    in->openPort(0, "other");  // already open: RtMidi warns and keeps the connection
    // The records show which port was really taken. Had the second `openPort` had any effect, the
    // input would no longer show port `second` and the name "RtMidi Input".
    const auto clients = bus.clients();
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_TRUE(clients[0].input);
    // Names and queue size are written out instead of using the `k` constants, so a changed
    // constant fails here.
    EXPECT_EQ(clients[0].clientName, "RtMidi Input Client");
    EXPECT_EQ(clients[0].queueSizeLimit, 100u);
    EXPECT_EQ(clients[0].port, second);
    EXPECT_EQ(clients[0].portName, "RtMidi Input");
    EXPECT_FALSE(clients[0].ignoreSysex);
    EXPECT_TRUE(clients[0].ignoreTime);
    EXPECT_TRUE(clients[0].ignoreSense);
    EXPECT_FALSE(clients[1].input);
    EXPECT_EQ(clients[1].clientName, "RtMidi Output Client");
    EXPECT_EQ(clients[1].port, outPort);
    EXPECT_EQ(clients[1].portName, "RtMidi Output");

    in->closePort();
    out->closePort();
    EXPECT_FALSE(in->isPortOpen());
    EXPECT_FALSE(out->isPortOpen());
    in->closePort();  // closing a closed port does nothing
}

TEST_F(VirusMemoryPort, FailuresThrowRealRtMidiErrorsOnDemand)
{
    bus.addInputPort("In");
    const int outPort = bus.addOutputPort("Out");

    // The count arms that many failures of one operation: 1 fails the next call only, -1 keeps
    // failing until it is set to 0.
    bus.setFailure(MemoryMidiBus::Operation::CreateInput, 1);
    EXPECT_THROW(virus::midiBackend().createInput(virus::kInputClientName, 100), RtMidiError);
    EXPECT_NO_THROW(virus::midiBackend().createInput(virus::kInputClientName, 100)) << "count 1: once only";

    bus.setFailure(MemoryMidiBus::Operation::CreateOutput, -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(virus::midiBackend().createOutput(virus::kOutputClientName), std::exception);
    // Without this, creating `out` below would still throw.
    bus.setFailure(MemoryMidiBus::Operation::CreateOutput, 0);

    auto in = virus::midiBackend().createInput(virus::kInputClientName, 100);
    auto out = virus::midiBackend().createOutput(virus::kOutputClientName);
    // Both failures are armed at once and each open uses up its own, so the operations are counted
    // separately.
    bus.setFailure(MemoryMidiBus::Operation::OpenInput, 1);
    bus.setFailure(MemoryMidiBus::Operation::OpenOutput, 1);
    try {
        in->openPort(0, virus::kInputPortName);
        ADD_FAILURE() << "open input must fail";
    } catch (const RtMidiError& e) {
        EXPECT_EQ(e.getType(), RtMidiError::DRIVER_ERROR);
        EXPECT_STREQ(e.what(), "MidiInAlsa::openPort: ALSA error making port connection.");
    }
    EXPECT_THROW(out->openPort(0, virus::kOutputPortName), RtMidiError);
    EXPECT_FALSE(in->isPortOpen());
    EXPECT_FALSE(out->isPortOpen());
    // Succeeds without any reset, because the single armed failure was spent on the call above.
    // `in` stays closed for the rest of the test.
    out->openPort(0, virus::kOutputPortName);

    const Bytes note{0x90, 0x3C, 0x64};
    bus.setFailure(MemoryMidiBus::Operation::Send, 1);
    EXPECT_THROW(out->sendMessage(&note), RtMidiError);
    out->sendMessage(&note);
    EXPECT_EQ(bus.sentMessages(outPort), std::vector<Bytes>{note}) << "the failed send reached no one";

    // An empty message raises `std::out_of_range`, which is not an `RtMidiError`, so a handler for
    // RtMidi errors alone would miss it.
    const Bytes empty;
    EXPECT_THROW(out->sendMessage(&empty), std::out_of_range) << "RtMidi 5 reads element 0";
}

TEST_F(VirusMemoryPort, ClosingAnInputJoinsItsThreadAndDropsWhatIsQueued)
{
    const int synth = bus.addInputPort("Virus TI Synth");
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool inCallback = false, release = false;
    // Holds the input thread inside a delivery until the test releases it. `wait` gives up
    // `gateMutex` while it blocks, which is what lets the test thread read `inCallback` and set
    // `release`.
    bus.setDeliveryHook([&] {
        std::unique_lock<std::mutex> lock(gateMutex);
        inCallback = true;
        gateChanged.notify_all();
        gateChanged.wait(lock, [&] { return release; });
    });
    Receiver receiver;
    auto in = openInput(receiver);
    bus.inject(synth, {0xB0, 0x01, 0x02});
    bus.inject(synth, {0xB0, 0x03, 0x04});  // still queued when the port closes
    {
        std::unique_lock<std::mutex> lock(gateMutex);
        // The close may start only once the first delivery is held. Started earlier, it could drop
        // that message too. The predicate also covers a notification sent before this wait began.
        ASSERT_TRUE(gateChanged.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return inCallback; }));
    }
    std::atomic<bool> entered{false};
    // `std::launch::async` forces a real thread. A deferred task would not start until its result
    // was asked for, and the loop below would spin for ever waiting for `entered`.
    auto closing = std::async(std::launch::async, [&] {
        entered = true;
        in->closePort();
    });
    while (!entered)
        std::this_thread::yield();
    // The closing thread is inside closePort while the callback is held: it must not return in
    // this window.
    EXPECT_EQ(closing.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "closePort must wait for the running callback";
    {
        // The flag changes under the mutex, so the hook cannot test it, find it false and then
        // miss the notification before it sleeps.
        std::lock_guard<std::mutex> lock(gateMutex);
        release = true;
    }
    gateChanged.notify_all();
    ASSERT_EQ(closing.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    // The held message is completed, while the one queued behind it is discarded and not flushed
    // by the close.
    EXPECT_EQ(receiver.received(), std::vector<Bytes>{Bytes({0xB0, 0x01, 0x02})});
    EXPECT_EQ(bus.inject(synth, {0xB0, 0x05, 0x06}), 0) << "a closed port receives nothing";
    // The discarded message must not count as outstanding, or this wait would run into its limit.
    EXPECT_TRUE(bus.waitUntilDelivered(kWaitMs));

    bus.setDeliveryHook(nullptr);
    // Neither callback nor filter is set again, so both must survive a close.
    in->openPort(0, virus::kInputPortName);
    bus.inject(synth, {0xB0, 0x07, 0x08});
    ASSERT_TRUE(bus.waitUntilDelivered(kWaitMs));
    EXPECT_EQ(receiver.received().back(), Bytes({0xB0, 0x07, 0x08})) << "reopened with a new thread";
}

TEST_F(VirusMemoryPort, VanishedPortLeavesTheClientOpenAndDeaf)
{
    const int synth = bus.addInputPort("Virus TI Synth");
    const int synthIn = bus.addOutputPort("Virus TI Synth");
    Receiver receiver;
    auto in = openInput(receiver);
    auto out = virus::midiBackend().createOutput(virus::kOutputClientName);
    out->openPort(0, virus::kOutputPortName);
    bus.removePort(synth);
    bus.removePort(synthIn);
    // `isPortOpen` tells whether this object opened a port, not whether the device is still there.
    // The port count is what shows the loss.
    EXPECT_TRUE(in->isPortOpen());
    EXPECT_EQ(in->getPortCount(), 0u);
    EXPECT_EQ(bus.inject(synth, {0xB0, 0x01, 0x02}), 0);
    const Bytes note{0x90, 0x3C, 0x64};
    // Sending to a vanished port neither throws nor records anything, so a caller cannot learn of
    // the loss from `sendMessage`.
    EXPECT_NO_THROW(out->sendMessage(&note));
    EXPECT_TRUE(bus.sentMessages(synthIn).empty());

    // Without an open port a send reaches no one either.
    const int other = bus.addOutputPort("Other");
    auto closed = virus::midiBackend().createOutput(virus::kOutputClientName);
    closed->sendMessage(&note);
    EXPECT_TRUE(bus.sentMessages(other).empty());
}

TEST_F(VirusMemoryPort, PortListsUseATemporaryClientAndPassErrorsOn)
{
    // Listing with no ports gives an empty list, unlike `openPort`, which throws.
    EXPECT_TRUE(listMidiOutputPorts().empty());
    EXPECT_TRUE(listMidiInputPorts().empty());

    // Outputs and inputs are added alternately, so a function that mixed the two directions or
    // changed the order would fail.
    bus.addOutputPort("Virus TI Synth");
    bus.addInputPort("Virus TI Synth In");
    bus.addOutputPort("Midi Through Port-0");
    bus.addInputPort("Keyboard");
    EXPECT_EQ(listMidiOutputPorts(), (std::vector<std::string>{"Virus TI Synth", "Midi Through Port-0"}));
    EXPECT_EQ(listMidiInputPorts(), (std::vector<std::string>{"Virus TI Synth In", "Keyboard"}));
    EXPECT_TRUE(bus.clients().empty()) << "the temporary clients are gone";

    // Each list function creates its own client, so a failed creation must reach the caller as an
    // exception and not as an empty list.
    bus.setFailure(MemoryMidiBus::Operation::CreateOutput, 1);
    bus.setFailure(MemoryMidiBus::Operation::CreateInput, 1);
    EXPECT_THROW(listMidiOutputPorts(), RtMidiError);
    EXPECT_THROW(listMidiInputPorts(), RtMidiError);
}

}  // namespace
}  // namespace virus_test
