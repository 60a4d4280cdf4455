// Selects a JUCE combo-box item by its text. Target kivo_virus_tools. Kept as the tools' general
// text selection, but the windows no longer call it: they select a stored port name by its bytes
// (PortComboBox::selectPortName), since an item's text is the port name as displayed, which for
// a name that is not UTF-8 differs from the stored bytes.
#pragma once

#include <string>

namespace juce {
class ComboBox;
}

// [message thread, or JUCE's message-manager lock held] Selects the first item whose text has
// exactly the bytes of `text` (UTF-8; no case folding, no trimming) with an asynchronous change
// notification: listeners get comboBoxChanged later on the message thread, and only when the
// selection or the shown text actually changed. No match leaves the box unchanged.
void selectComboItemByText(juce::ComboBox& box, const std::string& text);
