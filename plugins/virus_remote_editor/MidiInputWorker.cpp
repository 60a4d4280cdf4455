#include "plugins/virus_remote_editor/MidiInputWorker.h"

#include <utility>

MidiInputWorker::MidiInputWorker(Handler handler) : handler(std::move(handler)), thread([this] { run(); })
{
}

MidiInputWorker::~MidiInputWorker()
{
    stop();
}

bool MidiInputWorker::push(const uint8_t* data, size_t length)
{
    std::vector<uint8_t> message(data, data + length);
    {
        const std::lock_guard<std::mutex> guard(queueMutex);
        if (stopping)
            return false;
        if (!queue.empty() && queuedBytes + length > kMaxQueuedBytes)
            return false;
        queuedBytes += length;
        queue.push_back(std::move(message));
    }
    queueChanged.notify_one();
    return true;
}

void MidiInputWorker::stop()
{
    {
        const std::lock_guard<std::mutex> guard(queueMutex);
        stopping = true;
        queue.clear();
        queuedBytes = 0;
    }
    queueChanged.notify_one();
    if (thread.joinable())
        thread.join();
}

void MidiInputWorker::run()
{
    for (;;) {
        std::vector<uint8_t> message;
        {
            std::unique_lock<std::mutex> guard(queueMutex);
            queueChanged.wait(guard, [this] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            message = std::move(queue.front());
            queue.pop_front();
            queuedBytes -= message.size();
        }
        // Outside the queue mutex: the handler may wait for the plug-in lock, and the input
        // thread must still be able to queue (and so to be joined) meanwhile.
        try {
            handler(message);
        } catch (...) {
            // A report that throws (the host's automation, an allocation) must not end the
            // thread: later messages would then never be parsed.
        }
    }
}
