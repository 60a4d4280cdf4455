#include "virus/tools/ErrorAlert.h"

#include <atomic>
#include <mutex>

#include "framework/juce/JuceHeader.h"
#include "virus/tools/DisplayText.h"

namespace virus {

namespace {

std::mutex presenterMutex;
AlertPresenter presenterFunction = nullptr;
void* presenterUser = nullptr;
std::atomic<unsigned> presented{0};

// [message thread]
void presentErrorAlert(const std::string& text)
{
    presented.fetch_add(1, std::memory_order_relaxed);
    AlertPresenter presenter;
    void* user;
    {
        const std::lock_guard<std::mutex> guard(presenterMutex);
        presenter = presenterFunction;
        user = presenterUser;
    }
    if (presenter != nullptr) {
        presenter(text.c_str(), user);
        return;
    }
    // A host without an X display (a headless scanner or renderer): JUCE has no screen to lay
    // the window out on and dereferences a null display in AlertWindow's layout. Nobody could
    // see the window anyway.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;
    // Exception texts may hold any bytes: shown by the same rule as every outside text.
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Error", displayText(text));
}

}  // namespace

void postErrorAlert(const std::string& text)
{
    juce::MessageManager::callAsync([text] { presentErrorAlert(text); });
}

unsigned presentedErrorAlerts()
{
    return presented.load(std::memory_order_relaxed);
}

void setAlertPresenter(AlertPresenter presenter, void* user)
{
    const std::lock_guard<std::mutex> guard(presenterMutex);
    presenterFunction = presenter;
    presenterUser = user;
}

}  // namespace virus
