// The alert presenter of the test-only module: the same hand-over to the message thread as the
// deliverable's, with a recorder in place of the window.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "framework/juce/JuceHeader.h"
#include "plugins/virus_remote_editor/ErrorAlert.h"
#include "tests/virus_remote_editor/TestAlertLog.h"

namespace {

class Recorder final : public TestAlertLog {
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
        return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                [&] { return alerts.size() >= count; });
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

}  // namespace

void showErrorAlert(const std::string& text)
{
    juce::MessageManager::callAsync([text] {
        recorder().add(text, juce::MessageManager::getInstance()->isThisTheMessageThread());
    });
}

extern "C" __attribute__((visibility("default"))) TestAlertLog* kivoVirusTiTestAlerts()
{
    return &recorder();
}
