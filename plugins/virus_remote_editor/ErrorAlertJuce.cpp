// The alert as the deliverable shows it, through JUCE.
#include "plugins/virus_remote_editor/ErrorAlert.h"

#include "framework/juce/JuceHeader.h"

void showErrorAlert(const std::string& text)
{
    // JUCE 7's showMessageBoxAsync, called off the message thread, blocks until the message thread
    // has run it; posting the call instead really does not wait.
    const juce::String message = juce::String::fromUTF8(text.c_str());
    juce::MessageManager::callAsync([message] {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Error", message);
    });
}
