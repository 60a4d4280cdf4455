#include "tests/support/MessageThreadFence.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "framework/juce/JuceHeader.h"
#include "virus/tools/ErrorAlert.h"

namespace support_test {
namespace {

struct Fence {
    std::mutex mutex;
    std::condition_variable passed;
    bool done = false;
};

}  // namespace

// C linkage: exported under these names whatever namespace holds them.
extern "C" __attribute__((visibility("default"))) bool kivoTestMessageFence(int timeoutMs)
{
    // Shared with the posted message, which may run after a wait that timed out.
    auto fence = std::make_shared<Fence>();
    juce::MessageManager::callAsync([fence] {
        {
            const std::lock_guard<std::mutex> lock(fence->mutex);
            fence->done = true;
        }
        fence->passed.notify_all();
    });
    std::unique_lock<std::mutex> lock(fence->mutex);
    return fence->passed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return fence->done; });
}

extern "C" __attribute__((visibility("default"))) unsigned kivoTestPresentedAlerts()
{
    return virus::presentedErrorAlerts();
}

}  // namespace support_test
