// The plug-in lock against the MIDI input thread: closing the input port (which joins the port's
// input thread) must never happen while holding the lock an input callback needs for its reports.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "tests/virus_remote_editor/RemoteEditorModuleFixture.h"

namespace virus_remote_editor_test {
namespace {

using ConcurrencyTest = RemoteEditorModule;

// A hang cannot be unwound: the threads that hang hold the plug-in. Report and end the process so
// the run fails instead of stalling.
void waitOrAbort(std::future<void>& done, int seconds, const char* what)
{
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        std::fprintf(stderr, "WATCHDOG: %s did not finish within %d s (deadlock)\n", what, seconds);
        std::fflush(stderr);
        std::abort();
    }
    done.get();
}

// Holds the bus's delivery thread just before it calls the plug-in's input callback.
class DeliveryGate {
public:
    void install(support_test::MemoryMidiBus& bus)
    {
        bus.setDeliveryHook([this] {
            std::unique_lock<std::mutex> guard(mutex);
            if (used)
                return;
            used = true;
            entered = true;
            changed.notify_all();
            changed.wait(guard, [this] { return released; });
        });
    }
    bool waitEntered()
    {
        std::unique_lock<std::mutex> guard(mutex);
        return changed.wait_for(guard, std::chrono::milliseconds(kWaitMs), [this] { return entered; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        released = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool used = false, entered = false, released = false;
};

// Waits until the newest input client's port is closed: the bus marks it closed as closePort
// begins, before closePort joins the delivery thread.
bool waitForInputClosing(support_test::MemoryMidiBus& bus)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto clients = bus.clients();
        for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
            if (it->input) {
                if (!it->open)
                    return true;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(ConcurrencyTest, RestoringWhileAnInputCallbackIsPendingDoesNotHang)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    connect(*fx);
    DeliveryGate gate;
    gate.install(*bus);

    // The synthesizer's change waits at the callback's door...
    synthSends({0xB0, 0x28, 0x7F});
    ASSERT_TRUE(gate.waitEntered());
    // ...while a restore closes the input port, which joins the delivery thread. The callback,
    // let in only once the restore is inside closePort, goes on to take the plug-in lock for its
    // report: the restore must not be holding it then.
    auto restore = std::async(std::launch::async, [&] { fx->setChunk(stateChunk(kInName, kOutName, 0, {})); });
    ASSERT_TRUE(waitForInputClosing(*bus)) << "the restore reached closePort";
    EXPECT_EQ(restore.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "closing the input port waits for the pending callback";
    gate.release();
    waitOrAbort(restore, 20, "setChunk with a pending input callback");

    // The held change still arrives, after the restore.
    bus->setDeliveryHook({});
    const auto calls = settle(*fx);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 24);
    EXPECT_EQ(calls[0].value, 1.0f);
}

TEST_F(ConcurrencyTest, StreamingInputWhileRestoringAndChangingPortsFinishes)
{
    const int otherOut = bus->addOutputPort("Other Out");
    (void)otherOut;
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    connect(*fx);
    const Bytes dump = makeDump(524, 0);
    const Bytes withOut = stateChunk(kInName, kOutName, 0, dump);
    const Bytes withOther = stateChunk(kInName, "Other Out", 0, dump);
    const Bytes inputOnly = stateChunk(kInName, "", 1, {});

    std::atomic<bool> stop{false};
    auto synth = std::async(std::launch::async, [&] {
        unsigned n = 0;
        while (!stop.load()) {
            const auto v = static_cast<unsigned char>(n & 0x7F);
            bus->inject(inPort, {0xB0, static_cast<unsigned char>(5 + n % 100), v});
            bus->inject(inPort, parameterChange(0x71, 0, static_cast<unsigned char>(1 + n % 120), v));
            if (n % 64 == 0)
                bus->inject(inPort, Message(dump.begin(), dump.end()));
            ++n;
            // A synthesizer's pace, roughly: fast enough to keep the input busy during every
            // reopening, slow enough for the plug-in to keep up.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    auto restorer = std::async(std::launch::async, [&] {
        for (int i = 0; i < 300; ++i) {
            const Bytes& chunk = i % 3 == 0 ? withOut : i % 3 == 1 ? withOther : inputOnly;
            fx->setChunk(chunk);
            (void)fx->getChunk();
        }
    });
    auto hostParameters = std::async(std::launch::async, [&] {
        for (int i = 0; i < 20000 && !stop.load(); ++i) {
            fx->setParameter(i % 240, static_cast<float>(i % 128) / 127.0f);
            (void)fx->getParameter((i * 7) % 240);
        }
    });
    auto audio = std::async(std::launch::async, [&] {
        for (int i = 0; i < 2000 && !stop.load(); ++i) {
            fx->sendEvents({host_test::noteOn(0, 0, 60, 100), host_test::pitchBend(1, 0, i & 0x7F, 0x40),
                            host_test::noteOff(2, 0, 60, 0)});
            fx->process(32);
        }
    });

    waitOrAbort(restorer, 120, "restoring chunks while MIDI input streams");
    waitOrAbort(hostParameters, 120, "host parameter writes while MIDI input streams");
    waitOrAbort(audio, 120, "note forwarding while MIDI input streams");
    stop.store(true);
    waitOrAbort(synth, 30, "the synthesizer thread");

    // Still alive and in order: the ports follow the last restore and input is still handled.
    fx->setChunk(withOut);
    clearSent();
    settle(*fx, 60000);
    EXPECT_TRUE(client(true).open);
    EXPECT_TRUE(client(false).open);
    auto closing = std::async(std::launch::async, [&] { fx->close(); });
    waitOrAbort(closing, 20, "closing the plug-in");
}

TEST_F(ConcurrencyTest, ClosingWhileInputStreamsFinishes)
{
    for (int round = 0; round < 10; ++round) {
        auto fx = newInstance();
        ASSERT_TRUE(fx);
        connect(*fx);
        std::atomic<bool> stop{false};
        auto synth = std::async(std::launch::async, [&] {
            const Bytes dump = makeDump(524, 0);
            while (!stop.load())
                bus->inject(inPort, Message(dump.begin(), dump.end()));
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto closing = std::async(std::launch::async, [&] { fx->close(); });
        waitOrAbort(closing, 20, "closing while MIDI input streams");
        stop.store(true);
        waitOrAbort(synth, 20, "the synthesizer thread");
    }
}

}  // namespace
}  // namespace virus_remote_editor_test
