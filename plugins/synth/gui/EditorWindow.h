// KivoFelmar's editor: a fixed 515 x 480 window of 46 parameter knobs in eleven titled sections,
// two group boxes and a title. It never calls the plug-in or the host itself: it hands both
// pointers to its knobs, which do all parameter traffic. No timer, listener or mouse handling
// of its own.
//
// Threads: constructed inside FelmarPlugin::createEditor on the host's thread, under JUCE's
// message-manager lock; painted, laid out and deleted on the shared message thread (deletion
// again under the lock). The framework deletes the window before the plug-in.
#pragma once

#include <array>
#include <memory>

#include "framework/IHost.h"
#include "framework/juce/JuceHeader.h"
#include "plugins/synth/gui/EditorLayout.h"

class FelmarPlugin;

class EditorWindow : public juce::Component {
public:
    // Neither pointer is owned.
    EditorWindow(FelmarPlugin* plugin, VANTORE::IHost* host);
    // Deletes the children in creation order (each knob stops its timer first).
    ~EditorWindow() override;

    // Background, then per section its panel, tab, plates and bar; then the title's tab.
    void paint(juce::Graphics& g) override;
    // Places every child at its fixed bounds and rebuilds the bars, whatever the window's size.
    void resized() override;

private:
    std::unique_ptr<juce::Component> makeChild(const felmar::layout::Child& child);

    FelmarPlugin* plugin;
    VANTORE::IHost* host;
    // One owning pointer per child, in creation order (felmar::layout::kChildren).
    std::array<std::unique_ptr<juce::Component>, felmar::layout::kNumChildren> children;
    std::array<juce::Path, felmar::layout::kNumSections> sectionBars;

    JUCE_DECLARE_NON_COPYABLE(EditorWindow)
};
