// The librarian's error alerts: a non-modal JUCE alert window titled "Error" with a warning icon
// and JUCE's single default button, showing the text.
#pragma once

#include <string>

namespace librarian {

// [any thread; may hold the plug-in's locks] Hands the text to the message thread and returns at
// once. JUCE 7's AlertWindow::showMessageBoxAsync called off the message thread waits until the
// message thread has run it, which would deadlock against a window handler waiting for our lock;
// so the window is made by a message posted with MessageManager::callAsync that carries only the
// text, and never touches the plug-in. Without a message manager the text is dropped.
void postErrorAlert(const std::string& text);

// Who shows the text on the message thread. Null (the default) opens the alert window; the
// test-only plug-in module installs a recorder instead, since its tests have no display.
using AlertPresenter = void (*)(const char* text, void* user);
void setAlertPresenter(AlertPresenter presenter, void* user);

}  // namespace librarian
