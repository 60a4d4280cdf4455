// The error alert of both Virus tools: a non-modal JUCE alert window titled "Error" with a
// warning icon and JUCE's single default button, showing a text (a port error the plug-in
// collected, "Failed saving file." and the like).
#pragma once

#include <string>

namespace virus {

// [any thread; may hold the plug-in's locks] Hands the text to the message thread and returns at
// once. JUCE 7's AlertWindow::showMessageBoxAsync called off the message thread waits until the
// message thread has run it, which would deadlock against a window handler waiting for the
// plug-in's lock; so the window is made by a message posted with MessageManager::callAsync that
// carries only the text and never touches the plug-in. Without a message manager the text is
// dropped.
void postErrorAlert(const std::string& text);

// The one test seam: who shows the text on the message thread. Null (the default) opens the alert
// window; a test-only module or a component test installs a recorder instead, since those tests
// have no display. [any thread]
using AlertPresenter = void (*)(const char* text, void* user);
void setAlertPresenter(AlertPresenter presenter, void* user);

// [any thread] How many posted alerts the message thread has taken in so far (shown, handed to the
// presenter, or dropped for want of a display): what a test of a host without a display can see
// of the alert path.
unsigned presentedErrorAlerts();

}  // namespace virus
