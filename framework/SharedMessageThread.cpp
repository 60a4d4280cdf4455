#include "framework/SharedMessageThread.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

#include "framework/EditorWrapper.h"
#include "framework/FrameworkGlobals.h"

namespace juce {
// JUCE's Linux event-loop step (juce_linux_Messaging.cpp): with `false` it sleeps in the event
// loop until a message, a timer or an X event arrives, and dispatches it. We use it instead of
// MessageManager::runDispatchLoopUntil, which polls with a 1 ms sleep and so burns about 5 % of
// a core while nothing happens.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}  // namespace juce

namespace {

// Wakes the event loop at least every dispatch step, so an exit request is seen within
// kDispatchStepMs even without the destructor's wake-up message. A timerfd in JUCE's own poll
// set costs no thread (a juce::Timer would start JUCE's timer thread, which outlives us).
class DispatchStepTicker {
public:
    explicit DispatchStepTicker(int periodMs) : fd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (fd < 0)
            return;
        itimerspec period{};
        period.it_interval.tv_sec = periodMs / 1000;
        period.it_interval.tv_nsec = (periodMs % 1000) * 1000000L;
        period.it_value = period.it_interval;
        timerfd_settime(fd, 0, &period, nullptr);
        juce::LinuxEventLoop::registerFdCallback(fd, [](int tickFd) {
            uint64_t expirations = 0;
            [[maybe_unused]] const ssize_t n = ::read(tickFd, &expirations, sizeof(expirations));
        });
    }
    ~DispatchStepTicker()
    {
        if (fd < 0)
            return;
        juce::LinuxEventLoop::unregisterFdCallback(fd);
        ::close(fd);
    }
    DispatchStepTicker(const DispatchStepTicker&) = delete;
    DispatchStepTicker& operator=(const DispatchStepTicker&) = delete;

private:
    const int fd;
};

}  // namespace

SharedMessageThread::SharedMessageThread() : juce::Thread("VstMessageThread") {}

SharedMessageThread::~SharedMessageThread()
{
    signalThreadShouldExit();
    // We never call MessageManager::stopDispatchLoop: in JUCE 7 its quit flags never reset, so
    // every later message thread would end at once and a MessageManagerLock on a host thread
    // would spin for ever. A posted no-op message wakes the loop instead, which then sees the
    // exit request.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync([] {});
    if (!waitForThreadToExit(kStopTimeoutMs)) {
        // Killing a JUCE thread aborts the whole process: keep waiting instead.
        waitForThreadToExit(-1);
    }
    if (VANTORE::messageThreadInstance == this)
        VANTORE::messageThreadInstance = nullptr;
}

void SharedMessageThread::run()
{
    juce::initialiseJuce_GUI();
    VANTORE::releaseJuceAtExit();
    // This thread is JUCE's message thread before the creating thread is let go, so nothing it
    // does next can see the previous (ended) thread as the message thread.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    initialised.store(true, std::memory_order_release);

    const DispatchStepTicker ticker(kDispatchStepMs);
    while (!threadShouldExit()) {
        // An exception escaping a callback would end this thread silently and every later
        // MessageManagerLock would hang: contain it here and go on with the next message.
        try {
            juce::dispatchNextMessageOnSystemQueue(false);
            // A round trip on JUCE's display can pull X events into Xlib's queue without waking
            // the event loop; hand them to JUCE now rather than at the next unrelated event.
            VANTORE::dispatchQueuedXEvents();
        } catch (...) {
        }
    }
    // The last instance is gone: release JUCE's shared GUI objects (desktop, window system,
    // timer thread) as JUCE's own plug-in shutdown does, so no JUCE thread outlives the
    // instances. The message manager stays; the next message thread creates the rest anew.
    try {
        juce::DeletedAtShutdown::deleteAll();
    } catch (...) {
    }
}
