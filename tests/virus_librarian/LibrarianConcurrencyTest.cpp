// KivoVirus's threads: window refreshes posted from the MIDI input thread, and the regression of
// the RtMidi join (closing the input port while the input callback waits for the plug-in).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "tests/virus_librarian/LibrarianTestSupport.h"

namespace virus_librarian_test {
namespace {

// A stand-in window: counts its refreshes and reads the plug-in from inside them, as the real
// window's refresh does (slot names, port states).
struct WindowProbe {
    LibrarianTestApi* api = nullptr;
    vst2::AEffect* effect = nullptr;
    std::atomic<int> refreshes{0};
    std::atomic<bool> readPlugin{true};
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    std::string lastNameOfSlot5;

    static void onRefresh(void* self)
    {
        auto* probe = static_cast<WindowProbe*>(self);
        std::string name;
        if (probe->readPlugin) {
            name = probe->api->getPatch(probe->effect, 5).name;
            probe->api->isInputPortOpen(probe->effect);
            probe->api->isOutputPortOpen(probe->effect);
        }
        const std::lock_guard<std::mutex> guard(probe->mutex);
        probe->threads.push_back(std::this_thread::get_id());
        probe->lastNameOfSlot5 = name;
        ++probe->refreshes;
    }
};

class LibrarianThreads : public LibrarianModule {};

TEST_F(LibrarianThreads, AReceivedDumpRefreshesRegisteredWindowsOnTheMessageThread)
{
    auto fx = makeInstance();
    vst2::AEffect* e = fx->effect();
    openPorts(e);
    WindowProbe probe;
    probe.api = api;
    probe.effect = e;
    void* window = api->openWindow(e, &WindowProbe::onRefresh, &probe);
    StdoutCapture capture;

    bus->inject(inPort, toMessage(makeDump(5, 524, "Arrived")));
    ASSERT_TRUE(bus->waitUntilDelivered(kWaitMs));
    fenceMessageThread(e, 0);
    ASSERT_GE(probe.refreshes.load(), 1);
    {
        const std::lock_guard<std::mutex> guard(probe.mutex);
        EXPECT_EQ(probe.lastNameOfSlot5, "Arrived") << "the refresh shows the filed dump";
        EXPECT_EQ(probe.threads.back(), alerts.all().back().thread) << "on the message thread";
        EXPECT_NE(probe.threads.back(), std::this_thread::get_id());
    }

    // An ignored dump (part 16) refreshes nothing; after unregistering nothing reaches the window.
    const int before = probe.refreshes;
    bus->inject(inPort, toMessage(makeDump(16)));
    ASSERT_TRUE(bus->waitUntilDelivered(kWaitMs));
    fenceMessageThread(e, 1);
    EXPECT_EQ(probe.refreshes.load(), before);
    api->closeWindow(e, window);
    bus->inject(inPort, toMessage(makeDump(5)));
    ASSERT_TRUE(bus->waitUntilDelivered(kWaitMs));
    fenceMessageThread(e, 2);
    EXPECT_EQ(probe.refreshes.load(), before);
    EXPECT_EQ(countLines(capture.finish(), "RefreshAllEditors"), 2) << "one line per filed dump";
}

// A refresh still waiting on the message thread when its window, and then its plug-in, are gone
// reaches neither (the message thread is held back behind an alert until both are closed; a
// second instance keeps the message thread alive).
TEST_F(LibrarianThreads, APendingRefreshNeverReachesAClosedWindowOrPlugin)
{
    auto keeper = makeInstance();
    auto fx = makeInstance();
    vst2::AEffect* e = fx->effect();
    openPorts(e);
    WindowProbe probe;
    probe.api = api;
    probe.effect = e;
    void* window = api->openWindow(e, &WindowProbe::onRefresh, &probe);

    alerts.hold();
    bus->setFailure(support_test::MemoryMidiBus::Operation::Send, 1);
    api->download(e, 0);  // an alert that now blocks the message thread
    ASSERT_TRUE(alerts.waitFor(1));
    StdoutCapture capture;
    bus->inject(inPort, toMessage(makeDump(5, 524, "Late")));
    ASSERT_TRUE(bus->waitUntilDelivered(kWaitMs));
    EXPECT_EQ(countLines(capture.finish(), "RefreshAllEditors"), 1) << "printed at once, refresh posted";
    api->closeWindow(e, window);  // what the framework does before deleting the plug-in
    fx->close();
    alerts.release();
    fenceMessageThread(keeper->effect(), 1);
    EXPECT_EQ(probe.refreshes.load(), 0);
}

// The deadlock regression. Dumps stream in (each one takes the plug-in's lock on the input
// thread and posts a refresh) while one host thread restores chunks in a loop, another changes
// the port names in a loop (both close and reopen the input port, joining the input thread) and
// a window refreshes and reads the plug-in on the message thread. Every thread must finish.
TEST_F(LibrarianThreads, StreamingDumpsWhileRestoringAndRenamingPortsNeverDeadlocks)
{
    auto fx = makeInstance();
    vst2::AEffect* e = fx->effect();
    openPorts(e);
    WindowProbe probe;
    probe.api = api;
    probe.effect = e;
    void* window = api->openWindow(e, &WindowProbe::onRefresh, &probe);
    // Widen the window in which a callback is under way while a port is being closed.
    bus->setDeliveryHook([] { std::this_thread::sleep_for(std::chrono::microseconds(200)); });

    std::vector<Bytes> dumps;
    for (int i = 0; i < 16; ++i)
        dumps.push_back(makeDump(static_cast<uint8_t>(i), 524, "C" + std::to_string(i)));
    const Bytes chunk = buildChunk(2, dumps, kInName, kOutName);

    std::atomic<bool> stop{false};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    StdoutCapture quiet;  // thousands of RefreshAllEditors lines
    auto feeder = std::async(std::launch::async, [&] {
        int n = 0;
        while (!stop) {
            bus->inject(inPort, toMessage(makeDump(static_cast<uint8_t>(n++ % 20), 524, "F")));
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    auto restorer = std::async(std::launch::async, [&] {
        int rounds = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            fx->setChunk(chunk);
            ++rounds;
        }
        return rounds;
    });
    auto renamer = std::async(std::launch::async, [&] {
        int rounds = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            api->setInputPortName(e, rounds % 2 ? kInName : "gone");
            api->setOutputPortName(e, kOutName);
            api->download(e, rounds % 16);
            api->upload(e, rounds % 16);
            ++rounds;
        }
        return rounds;
    });

    // The watchdog: a deadlock cannot be unwound, so it ends the test binary with a message.
    const auto limit = std::chrono::seconds(60);
    const bool restorerDone = restorer.wait_for(limit) == std::future_status::ready;
    const bool renamerDone = renamer.wait_for(limit) == std::future_status::ready;
    stop = true;
    const bool feederDone = feeder.wait_for(limit) == std::future_status::ready;
    if (!restorerDone || !renamerDone || !feederDone) {
        quiet.finish();
        std::fprintf(stderr, "deadlock: restorer %d renamer %d feeder %d finished\n", restorerDone, renamerDone,
                     feederDone);
        std::abort();
    }
    bus->waitUntilDelivered(kWaitMs);
    const std::string printed = quiet.finish();
    EXPECT_GT(restorer.get(), 0);
    EXPECT_GT(renamer.get(), 0);
    EXPECT_GT(countLines(printed, "RefreshAllEditors"), 0);
    bus->setDeliveryHook(nullptr);
    fenceMessageThread(e, 0);
    EXPECT_GT(probe.refreshes.load(), 0);
    api->closeWindow(e, window);
}

}  // namespace
}  // namespace virus_librarian_test
