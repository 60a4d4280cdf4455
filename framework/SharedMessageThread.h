// The process-wide thread that runs JUCE's message loop for every instance of this deliverable:
// editor painting and input, juce::Timer callbacks and asynchronous updates all run here. The
// host owns its GUI thread, so JUCE cannot use it.
#pragma once

#include <atomic>

#include "framework/juce/JuceHeader.h"

class SharedMessageThread : public juce::Thread {
public:
    // How long the creating thread waits for the new thread to come up before it goes on
    // without it (the instance still works for audio and state).
    static constexpr int kStartTimeoutMs = 5000;
    // How long the destructor waits before it reports a slow stop; it never kills the thread
    // (JUCE 7 aborts the process when a thread is killed), so it then keeps waiting.
    static constexpr int kStopTimeoutMs = 5000;
    // The longest the loop sleeps before it looks at the exit request again.
    static constexpr int kDispatchStepMs = 250;

    SharedMessageThread();
    // [host thread, messageThreadLock held] Asks the loop to end, wakes it and waits for it.
    ~SharedMessageThread() override;

    // [any thread] True once JUCE's GUI support is initialised on the new thread.
    bool isInitialised() const { return initialised.load(std::memory_order_acquire); }

    void run() override;

private:
    std::atomic<bool> initialised{false};
};
