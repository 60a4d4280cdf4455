// The MIDI port chooser of both Virus tools' windows: a JUCE combo box that shows each port's
// name as displayText decodes it and keeps the name's original bytes beside each item, so that
// selecting and reporting a port always works on those bytes, never on re-encoded display text.
// (A port called 43 61 66 E9, "Caf\xE9 Out", shows as "Café Out"; turning that text back into
// UTF-8 would give 43 61 66 C3 A9, the name of no port.)
//
// Threads: a JUCE component: the message thread, or a host thread holding JUCE's message-manager
// lock (a window's constructor and destructor).
#pragma once

#include <string>
#include <vector>

#include "framework/juce/JuceHeader.h"

namespace virus {

class PortComboBox : public juce::ComboBox {
public:
    explicit PortComboBox(const juce::String& componentName = juce::String()) : juce::ComboBox(componentName) {}

    // Replaces the items by `names`, in order, with item ids 1, 2, 3 ... by position. A name that
    // displays as nothing (empty, or beginning with NUL) gets no item, since JUCE's combo box
    // drops empty texts; the ids of the others stay their positions in the list. No selection.
    void setPortNames(const std::vector<std::string>& names);

    // Selects the first port whose name has exactly the bytes of `name` (no case folding, no
    // trimming), with an asynchronous change notification: listeners get comboBoxChanged later on
    // the message thread, and only when the selection or the shown text actually changed. A name
    // that matches no listed port (the empty name included) leaves the box as it was.
    void selectPortName(const std::string& name);

    // The original bytes of the selected port's name; "" when nothing is selected.
    std::string selectedPortName() const;

private:
    std::vector<std::string> portNames;  // index = item id - 1
};

}  // namespace virus
