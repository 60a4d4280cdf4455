#include "virus/tools/PortComboBox.h"

#include "virus/tools/DisplayText.h"

namespace virus {

void PortComboBox::setPortNames(const std::vector<std::string>& names)
{
    clear(juce::dontSendNotification);
    portNames = names;
    int id = 1;
    for (const std::string& name : portNames) {
        const juce::String text = displayText(name);
        if (text.isNotEmpty())
            addItem(text, id);
        ++id;
    }
}

void PortComboBox::selectPortName(const std::string& name)
{
    for (size_t i = 0; i < portNames.size(); ++i) {
        if (portNames[i] != name)
            continue;
        const int id = static_cast<int>(i) + 1;
        if (indexOfItemId(id) < 0)
            return;  // the first port of that name has no item (it displays as nothing)
        // Asynchronous: JUCE skips the notification when the item is already selected and shown.
        setSelectedId(id, juce::sendNotificationAsync);
        return;
    }
}

std::string PortComboBox::selectedPortName() const
{
    const int id = getSelectedId();
    if (id < 1 || id > static_cast<int>(portNames.size()))
        return {};
    return portNames[static_cast<size_t>(id - 1)];
}

}  // namespace virus
