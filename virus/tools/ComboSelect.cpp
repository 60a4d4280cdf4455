#include "virus/tools/ComboSelect.h"

#include "framework/juce/JuceHeader.h"

void selectComboItemByText(juce::ComboBox& box, const std::string& text)
{
    for (int i = 0; i < box.getNumItems(); ++i) {
        // Byte comparison of the UTF-8 forms: port names may hold any bytes, and JUCE's own
        // comparison would treat differently-normalised text as different anyway.
        const juce::String itemText = box.getItemText(i);
        const std::string bytes = itemText.toStdString();
        if (bytes == text) {
            // Asynchronous notification: listeners hear of it on the message thread, and only
            // when the selection or the shown text really changes (JUCE skips the rest).
            box.setSelectedItemIndex(i, juce::sendNotificationAsync);
            return;
        }
    }
}
