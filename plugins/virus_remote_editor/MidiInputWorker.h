// Hands the MIDI input port's messages to a thread of the plug-in's own, which parses them and
// reports what they carry.
//
// Why: RtMidi 5 joins its input thread when an input port is closed, and the plug-in closes its
// input port while holding its lock (reopening the ports from a restored chunk or a port setter).
// Were the input callback to parse and report itself, it would wait for that same lock on the way
// to the host's automation and both threads would hang, the host with them. The callback therefore
// only appends the bytes to this queue, under a mutex that nothing holds while it waits for
// anything else; the worker takes the plug-in lock where the reports need it. Messages are handled
// one at a time, in the order they arrived, by this one thread, which is then the only one that
// touches the byte parser.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class MidiInputWorker {
public:
    using Handler = std::function<void(const std::vector<uint8_t>& message)>;

    // Starts the worker thread, which calls `handler` for each queued message.
    explicit MidiInputWorker(Handler handler);
    // Stops the worker (see stop).
    ~MidiInputWorker();

    MidiInputWorker(const MidiInputWorker&) = delete;
    MidiInputWorker& operator=(const MidiInputWorker&) = delete;

    // At most this many message bytes wait in the queue. A peer that sends faster than the
    // worker handles (a flood of long System Exclusive messages) would otherwise grow the queue,
    // and the host's memory, for as long as it keeps sending. One message is always taken when
    // the queue is empty, whatever its length.
    static constexpr size_t kMaxQueuedBytes = size_t(1) << 20;

    // [port input thread] Queues a copy of one whole message; never blocks for longer than another
    // push or pop takes. While kMaxQueuedBytes are waiting the message is dropped, as ALSA drops
    // events when a client's input pool is full; false then.
    bool push(const uint8_t* data, size_t length);

    // [owner's thread, not the worker] Drops what is still queued, lets a message being handled
    // finish and joins the thread. The caller must not hold a lock the handler takes. Idempotent.
    void stop();

private:
    void run();

    Handler handler;
    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<std::vector<uint8_t>> queue;  // guarded by queueMutex
    size_t queuedBytes = 0;                  // guarded by queueMutex: the bytes in `queue`
    bool stopping = false;                   // guarded by queueMutex
    std::thread thread;                      // last: starts once the rest exists
};
