// One contract for the port layer (virus/MidiPort.h), run against each backend: the in-memory bus
// always, RtMidi on the ALSA sequencer wherever one exists (elsewhere every case skips and says
// why). The in-memory backend's "as RtMidi does" behaviours are the rows of this table, so where a
// sequencer exists they are checked against the real thing.
#include <RtMidi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "tests/virus/contract/PortRig.h"
#include "virus/MidiPort.h"

namespace virus_test::contract {
namespace {

// Runs a table of named cases against the backend that makeRig and virus::midiBackend stand for,
// each with its own rig. A case adds the rig's ports first, then opens a client on them by name,
// lets one side send and compares what the other side got. Incoming messages reach a Receiver on
// the backend's input thread, and its mutex and condition variable guard what that thread shares
// with the test. In the cases each Receiver is declared before its port, so the port is destroyed
// first and cannot call into a dead object.
constexpr int kWaitMs = 5000;
const std::string kSynthName = "Kivo Contract Synth";
const std::string kSinkName = "Kivo Contract Sink";

// Collects what an input port delivers; while `held`, each callback waits at the gate.
class Receiver {
public:
    static void callback(double timeStamp, std::vector<unsigned char>* message, void* userData)
    {
        auto* self = static_cast<Receiver*>(userData);
        std::unique_lock<std::mutex> lock(self->mutex);
        // Set before waiting at the gate, so waitInCallback can return while the message is still
        // unrecorded. The wait gives up the mutex, which lets hold and received run in the
        // meantime.
        self->inCallback = true;
        self->changed.notify_all();
        self->changed.wait(lock, [self] { return !self->held; });
        self->messages.push_back(*message);
        self->timeStamps.push_back(timeStamp);
        self->threads.push_back(std::this_thread::get_id());
        self->inCallback = false;
        self->changed.notify_all();
    }

    // Waits until `count` messages have arrived; answers them all.
    std::vector<Bytes> received(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // A timeout is not reported. The list is returned as it stands, so a lost message shows as
        // a mismatch in the caller's comparison and not as a hang. It can also hold more than
        // `count` messages.
        changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return messages.size() >= count; });
        return messages;
    }
    // Dependable only while hold(true) keeps the callback at the gate; otherwise the callback may
    // come and go before this thread wakes.
    bool waitInCallback()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return inCallback; });
    }
    // Must be switched on before the message is sent, or the callback may already have passed the
    // gate.
    void hold(bool on)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            held = on;
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool inCallback = false;
    std::vector<Bytes> messages;
    std::vector<double> timeStamps;
    std::vector<std::thread::id> threads;
};

// The size must be at least 2 to hold both F0 and F7. The mask keeps the inner bytes below 80, so
// none looks like a status byte, and the seed shifts the pattern: sysexOf(11, 3) has 04 to 0C
// between its ends.
Bytes sysexOf(size_t size, unsigned char seed)
{
    Bytes m(size);
    m[0] = 0xF0;
    for (size_t i = 1; i + 1 < size; ++i)
        m[i] = static_cast<unsigned char>((i + seed) & 0x7F);
    m[size - 1] = 0xF7;
    return m;
}

// The index of the first listed port whose name contains `name` (RtMidi lists ALSA ports as
// "client:port id:id"), or -1.
template <typename Port>
int findPort(Port& port, const std::string& name)
{
    const unsigned count = port.getPortCount();
    for (unsigned i = 0; i < count; ++i)
        if (port.getPortName(i).find(name) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

struct World {
    PortRig& rig;
    // An input client of the backend open on the rig's source, with the tools' filter.
    std::unique_ptr<virus::MidiInputPort> openInput(Receiver& receiver, bool toolsFilter = true)
    {
        auto in = virus::midiBackend().createInput(virus::kInputClientName, virus::kInputQueueSizeLimit);
        // Set before the port opens, so no message can arrive without a receiver. The port keeps
        // the receiver's address, so the receiver must outlive it.
        in->setCallback(&Receiver::callback, &receiver);
        if (toolsFilter)
            in->ignoreTypes(false, true, true);
        const int index = findPort(*in, kSynthName);
        EXPECT_GE(index, 0) << "the source is listed by name";
        // A missing source does not end the function above: -1 becomes a huge unsigned index,
        // which openPort refuses with an exception.
        in->openPort(static_cast<unsigned>(index), virus::kInputPortName);
        return in;
    }
    // Sends `messages` from the source, letting the input catch up every rig.sendWindow().
    void sendAll(const std::vector<Bytes>& messages, Receiver& receiver, size_t alreadyReceived = 0)
    {
        for (size_t i = 0; i < messages.size(); ++i) {
            rig.sourceSends(messages[i]);
            // With a window of 4, ten messages pause after the 4th and the 8th. `alreadyReceived`
            // adds what the receiver held before this call. Where the filter drops messages the
            // count may not be reached, and the pause then ends by its timeout.
            if ((i + 1) % rig.sendWindow() == 0)
                receiver.received(alreadyReceived + i + 1);
        }
    }
};

struct Case {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* name;
    std::function<void(World&)> run;
};

const Case kCases[] = {
    {"OpensPortsByNameInBothDirections",
     [](World& s) {
         s.rig.addSource(kSynthName);
         s.rig.addDestination(kSinkName);
         Receiver receiver;
         auto in = s.openInput(receiver);
         EXPECT_TRUE(in->isPortOpen());
         auto out = virus::midiBackend().createOutput(virus::kOutputClientName);
         const int index = findPort(*out, kSinkName);
         ASSERT_GE(index, 0);
         EXPECT_EQ(out->getPortName(out->getPortCount()), "") << "no such port: an empty name";
         out->openPort(static_cast<unsigned>(index), virus::kOutputPortName);
         EXPECT_TRUE(out->isPortOpen());
         const Bytes note{0x90, 0x3C, 0x64};
         out->sendMessage(&note);
         EXPECT_EQ(s.rig.arrived(1, kWaitMs), std::vector<Bytes>{note});

         // Opening an open port keeps the connection (a warning, no error).
         in->openPort(0, "other");
         EXPECT_TRUE(in->isPortOpen());
         // Shows that the first connection survived: the same source still reaches the same
         // receiver.
         s.rig.sourceSends({0xB0, 0x28, 0x7F});
         EXPECT_EQ(receiver.received(1), std::vector<Bytes>{Bytes({0xB0, 0x28, 0x7F})});
         in->closePort();
         out->closePort();
         EXPECT_FALSE(in->isPortOpen());
         EXPECT_FALSE(out->isPortOpen());
         in->closePort();  // closing a closed port does nothing
     }},
    {"IgnoreTypesFalseTrueTrueKeepsSysexAndDropsTimingAndSensing",
     [](World& s) {
         s.rig.addSource(kSynthName);
         // F8 and F1 fall under timing and FE under sensing, while FA is neither and passes. With
         // the tools' filter three of the six messages are left.
         const std::vector<Bytes> stream{{0xF8}, {0xFE}, {0xF1, 0x05}, sysexOf(20, 0), {0xB1, 0x11, 0x7F}, {0xFA}};
         Receiver tools;
         auto in = s.openInput(tools);
         s.sendAll(stream, tools);
         EXPECT_EQ(tools.received(3), (std::vector<Bytes>{sysexOf(20, 0), {0xB1, 0x11, 0x7F}, {0xFA}}));
         // Ends the first client, so that only the second one hears the stream when it is sent
         // again.
         in.reset();

         // The defaults drop System Exclusive too: the tools must ask for it.
         Receiver defaults;
         auto plain = s.openInput(defaults, false);
         s.sendAll(stream, defaults);
         s.rig.sourceSends({0x90, 0x01, 0x01});  // a fence: everything before it was handled
         EXPECT_EQ(defaults.received(3), (std::vector<Bytes>{{0xB1, 0x11, 0x7F}, {0xFA}, {0x90, 0x01, 0x01}}));

         // Everything passes when nothing is ignored.
         plain->ignoreTypes(false, false, false);
         // The receiver already holds three messages from before, so 3 + 6 = 9 are expected in the
         // end.
         s.sendAll(stream, defaults, 3);
         std::vector<Bytes> all{{0xB1, 0x11, 0x7F}, {0xFA}, {0x90, 0x01, 0x01}};
         all.insert(all.end(), stream.begin(), stream.end());
         EXPECT_EQ(defaults.received(all.size()), all);
     }},
    {"LongSystemExclusiveArrivesWholeAndInOrderOnOneInputThread",
     [](World& s) {
         s.rig.addSource(kSynthName);
         Receiver receiver;
         auto in = s.openInput(receiver);
         // The longest message the rig allows stands between short ones, so splitting it or
         // letting a short one overtake it would change the list.
         const std::vector<Bytes> sent{
             sysexOf(524, 1), {0xB0, 0x28, 0x7F}, sysexOf(s.rig.longestSysex(), 2), sysexOf(11, 3), {0x90, 0x3C, 0x64}};
         s.sendAll(sent, receiver);
         EXPECT_EQ(receiver.received(sent.size()), sent);
         // received copies only the messages; the thread ids and time stamps are read directly and
         // need the lock.
         const std::lock_guard<std::mutex> lock(receiver.mutex);
         for (std::thread::id t : receiver.threads) {
             EXPECT_NE(t, std::this_thread::get_id());
             EXPECT_EQ(t, receiver.threads[0]) << "one input thread per open port";
         }
         ASSERT_FALSE(receiver.timeStamps.empty());
         EXPECT_EQ(receiver.timeStamps[0], 0.0) << "the first message has time stamp 0";
         for (double t : receiver.timeStamps)
             EXPECT_GE(t, 0.0);
     }},
    {"ABurstOfAThousandMessagesLosesNothing",
     [](World& s) {
         s.rig.addSource(kSynthName);
         Receiver receiver;
         auto in = s.openInput(receiver);
         std::vector<Bytes> sent;
         // Every tenth message is System Exclusive of a different length, from 300 to 1290 bytes.
         // The others carry i in their data bytes: 999 gives B7 67 07, as 999 = 7 * 128 + 103. No
         // two messages are equal, so a lost, doubled or swapped one shows.
         for (int i = 0; i < 1000; ++i)
             sent.push_back(i % 10 == 0 ? sysexOf(300 + i, static_cast<unsigned char>(i))
                                        : Bytes{static_cast<unsigned char>(0xB0 | (i & 0x0F)),
                                                static_cast<unsigned char>(i & 0x7F),
                                                static_cast<unsigned char>((i >> 7) & 0x7F)});
         // From another thread, while the input thread is already delivering.
         std::thread player([&] { s.sendAll(sent, receiver); });
         player.join();
         EXPECT_EQ(receiver.received(sent.size()), sent);
     }},
    {"ClosePortWaitsForARunningCallback",
     [](World& s) {
         s.rig.addSource(kSynthName);
         Receiver receiver;
         auto in = s.openInput(receiver);
         receiver.hold(true);
         s.rig.sourceSends({0xB0, 0x01, 0x02});
         ASSERT_TRUE(receiver.waitInCallback());
         std::atomic<bool> closing{false};
         auto closed = std::async(std::launch::async, [&] {
             closing = true;
             in->closePort();
         });
         // Waits until the other thread is about to call closePort. Without this the 200 ms below
         // could pass before the thread had even started, and the check would prove nothing.
         while (!closing)
             std::this_thread::yield();
         // Inside closePort while the callback is held: it must not return in this window.
         EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
             << "closePort must wait for the running callback";
         // Only now can the callback finish, and closePort with it. The message it was holding
         // must still be recorded.
         receiver.hold(false);
         ASSERT_EQ(closed.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
         EXPECT_EQ(receiver.received(1), std::vector<Bytes>{Bytes({0xB0, 0x01, 0x02})});
         EXPECT_FALSE(in->isPortOpen());
     }},
    {"ClosingFromInsideTheCallbackDoesNotHang",
     [](World& s) {
         s.rig.addSource(kSynthName);
         struct SelfCloser {
             virus::MidiInputPort* port = nullptr;
             // Atomic because the input thread counts while the test thread polls.
             std::atomic<int> calls{0};
             static void callback(double, std::vector<unsigned char>*, void* user)
             {
                 auto* self = static_cast<SelfCloser*>(user);
                 // The count before the increment is tested, so only the first call closes the
                 // port.
                 if (self->calls++ == 0)
                     self->port->closePort();
             }
         } closer;
         auto in = virus::midiBackend().createInput(virus::kInputClientName, virus::kInputQueueSizeLimit);
         // Set before the port opens, since the first callback already uses it.
         closer.port = in.get();
         in->setCallback(&SelfCloser::callback, &closer);
         in->openPort(static_cast<unsigned>(findPort(*in, kSynthName)), virus::kInputPortName);
         s.rig.sourceSends({0xB0, 0x01, 0x02});
         // Up to 5000 sleeps of 1 ms each, so a message that never arrives ends in a failed check
         // and not in an endless loop.
         for (int i = 0; i < kWaitMs && closer.calls == 0; ++i)
             std::this_thread::sleep_for(std::chrono::milliseconds(1));
         EXPECT_GE(closer.calls.load(), 1);
         EXPECT_FALSE(in->isPortOpen());
         in.reset();  // joins the finished thread
     }},
    {"ErrorsAreRtMidiErrors",
     [](World& s) {
         // Both lists need an entry, because RtMidi answers an empty list with another error type,
         // NO_DEVICES_FOUND.
         s.rig.addSource(kSynthName);
         s.rig.addDestination(kSinkName);
         auto in = virus::midiBackend().createInput(virus::kInputClientName, virus::kInputQueueSizeLimit);
         auto out = virus::midiBackend().createOutput(virus::kOutputClientName);
         try {
             // Five past the count stays out of range even if a few ports appear between counting
             // and opening.
             in->openPort(in->getPortCount() + 5, virus::kInputPortName);
             ADD_FAILURE() << "an index beyond the list must throw";
         } catch (const RtMidiError& e) {
             EXPECT_EQ(e.getType(), RtMidiError::INVALID_PARAMETER);
             EXPECT_NE(std::string(e.what()).find("is invalid"), std::string::npos) << e.what();
         }
         EXPECT_FALSE(in->isPortOpen());
         try {
             out->openPort(out->getPortCount() + 5, virus::kOutputPortName);
             ADD_FAILURE() << "an index beyond the list must throw";
         } catch (const RtMidiError& e) {
             EXPECT_EQ(e.getType(), RtMidiError::INVALID_PARAMETER);
         } catch (...) {
             ADD_FAILURE() << "not an RtMidiError";
         }
         const Bytes empty;
         // The exception among these errors: it comes from the vector's bounds check and not from
         // RtMidi's own error type.
         EXPECT_THROW(out->sendMessage(&empty), std::out_of_range) << "RtMidi 5 reads element 0";
     }},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class PortContract : public ::testing::TestWithParam<Case> {
protected:
    // A skip here also keeps the test body from running, so no case ever meets a rig that is
    // unavailable.
    void SetUp() override
    {
        rig = makeRig();
        const std::string reason = rig->unavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }
    std::unique_ptr<PortRig> rig;
};

TEST_P(PortContract, Holds)
{
    // World only refers to the rig; the fixture owns it and keeps it alive until the case has
    // returned.
    World world{*rig};
    GetParam().run(world);
}

INSTANTIATE_TEST_SUITE_P(Backend, PortContract, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace virus_test::contract
