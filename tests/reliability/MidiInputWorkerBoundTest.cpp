// The remote editor's MIDI input queue is bounded: while its worker is busy (here: held inside
// the handler), a peer's flood of long messages stops being queued at MidiInputWorker's byte
// budget instead of growing the host's memory; what was queued is handled whole and in order,
// and the queue takes messages again once the worker has caught up.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "plugins/virus_remote_editor/MidiInputWorker.h"

namespace {

TEST(ConcurrencyMidiInputWorker, AFloodWhileTheWorkerIsBusyStopsAtTheByteBudget)
{
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    bool entered = false;
    std::vector<size_t> handled;  // first byte of each handled message, as its sequence number
    MidiInputWorker worker([&](const std::vector<uint8_t>& message) {
        std::unique_lock<std::mutex> lock(m);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        handled.push_back(message.size() > 1 ? (size_t(message[0]) << 8 | message[1]) : 0);
    });

    // The first message occupies the worker.
    const std::vector<uint8_t> first = {0, 0};
    ASSERT_TRUE(worker.push(first.data(), first.size()));
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return entered; });
    }
    // 8 MiB in 4 KiB messages while it is busy.
    constexpr size_t kPiece = 4096;
    size_t accepted = 0;
    for (size_t i = 1; i <= 2048; ++i) {
        std::vector<uint8_t> piece(kPiece, 0x11);
        piece[0] = static_cast<uint8_t>(i >> 8);
        piece[1] = static_cast<uint8_t>(i);
        if (worker.push(piece.data(), piece.size()))
            ++accepted;
    }
    EXPECT_EQ(accepted, MidiInputWorker::kMaxQueuedBytes / kPiece);

    {
        const std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    // Caught up: a message longer than the whole budget is still taken by an empty queue.
    for (int tries = 0; tries < 5000; ++tries) {
        {
            const std::lock_guard<std::mutex> lock(m);
            if (handled.size() == accepted + 1)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<uint8_t> huge(MidiInputWorker::kMaxQueuedBytes * 2, 0x22);
    huge[0] = 0xFF;
    huge[1] = 0xFF;
    EXPECT_TRUE(worker.push(huge.data(), huge.size()));
    worker.stop();

    const std::lock_guard<std::mutex> lock(m);
    ASSERT_GE(handled.size(), accepted + 1);
    for (size_t i = 0; i <= accepted; ++i)
        ASSERT_EQ(handled[i], i) << "handled out of order or a queued message lost";
}

}  // namespace
