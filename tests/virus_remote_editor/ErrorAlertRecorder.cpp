// The alert presenter of the test-only module: installed when the module loads, it records each
// alert where the deliverable would open its window (after the same hand-over to the message
// thread, virus/tools/ErrorAlert.h).
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "framework/juce/JuceHeader.h"
#include "tests/virus_remote_editor/TestAlertLog.h"
#include "virus/tools/ErrorAlert.h"

namespace virus_remote_editor_test {
namespace {

class Recorder final : public virus_remote_editor_test::TestAlertLog {
public:
    void add(const std::string& text, bool onMessageThread)
    {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            alerts.push_back({text, onMessageThread});
        }
        changed.notify_all();
    }

    std::vector<Alert> delivered() override
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return alerts;
    }

    void clear() override
    {
        const std::lock_guard<std::mutex> guard(mutex);
        alerts.clear();
    }

    bool waitForDelivered(size_t count, int timeoutMs) override
    {
        std::unique_lock<std::mutex> guard(mutex);
        return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return alerts.size() >= count; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Alert> alerts;
};

Recorder& recorder()
{
    static Recorder* instance = new Recorder();  // never destroyed: posted calls may outlive statics
    return *instance;
}

void recordAlert(const char* text, void*)
{
    recorder().add(text, juce::MessageManager::getInstance()->isThisTheMessageThread());
}

const bool installed = (virus::setAlertPresenter(&recordAlert, nullptr), true);

}  // namespace

// C linkage: exported under this name whatever namespace holds it.
extern "C" __attribute__((visibility("default"))) virus_remote_editor_test::TestAlertLog* kivoVirusTiTestAlerts()
{
    return &recorder();
}

}  // namespace virus_remote_editor_test
