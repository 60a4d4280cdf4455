// The alert as the deliverable shows it, through JUCE.
#include "plugins/virus_remote_editor/ErrorAlert.h"

#include "framework/juce/JuceHeader.h"

void showErrorAlert(const std::string& text)
{
    // JUCE 7's showMessageBoxAsync, called off the message thread, blocks until the message thread
    // has run it; posting the call instead really does not wait.
    const juce::String message = juce::String::fromUTF8(text.c_str());
    juce::MessageManager::callAsync([message] {
        // A host without an X display (a headless scanner or renderer): JUCE has no screen to
        // lay the window out on and dereferences a null display in AlertWindow's layout.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return;
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Error", message);
    });
}
