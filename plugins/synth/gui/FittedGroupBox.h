// A group box whose text is drawn narrower when it does not fit the gap in the outline, instead of
// being cut with an ellipsis as the toolkit's own group drawing does ("mod.wheel destinations" is
// wider than its 175-pixel box at the toolkit's 15-pixel group font). Outline and text use the
// group's own colours; only the drawing differs from a plain juce::GroupComponent.
//
// Threads: message thread only, like any component.
#pragma once

#include "framework/juce/JuceHeader.h"

namespace felmar {

class FittedGroupBox : public juce::GroupComponent {
public:
    // The group font's height, as the toolkit draws group texts.
    static constexpr float kTextHeight = 15.0f;
    // Narrowest the text is drawn, as a fraction of its natural width.
    static constexpr float kMinimumTextScale = 0.5f;

    FittedGroupBox(const juce::String& componentName, const juce::String& text);

    // The text as paint lays it out for the current size, in the box's coordinates.
    juce::GlyphArrangement textLayout() const;

    void paint(juce::Graphics& g) override;
};

}  // namespace felmar
