// Shows a MIDI port error to the user without waiting for it to be shown.
#pragma once

#include <string>

// [any thread, also with the plug-in lock held] Hands `text` to the message thread, which shows it
// in a non-modal alert window titled "Error" with a warning icon and one button. Returns at once:
// the editor takes the plug-in lock on the message thread, so waiting here could hang both. Only
// the text travels: the alert outlives, and never touches, the plug-in that raised it.
void showErrorAlert(const std::string& text);
