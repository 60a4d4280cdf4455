// One tab of the remote editor's knob area: up to 64 knobs with their name labels.
#pragma once

#include "framework/juce/JuceHeader.h"

namespace remote_editor {

// A juce::Component does not delete its children; a page does, so the tabbed component that
// owns the pages takes the knobs and labels with it.
class KnobPage final : public juce::Component {
public:
    KnobPage() = default;
    ~KnobPage() override { deleteAllChildren(); }

    KnobPage(const KnobPage&) = delete;
    KnobPage& operator=(const KnobPage&) = delete;
};

// Layout of the pages (page coordinates in pixels).
inline constexpr int kKnobsPerPage = 64;
inline constexpr int kKnobsPerRow = 4;
inline constexpr int kKnobFirstX = 10;
inline constexpr int kKnobFirstY = 10;
inline constexpr int kKnobColumnStep = 96;
inline constexpr int kKnobRowStep = 26;
// The name label stands right of its knob: from x + 18 to x + 84, y to y + 10.
inline constexpr int kLabelLeft = 18;
inline constexpr int kLabelRight = 84;
inline constexpr int kLabelHeight = 10;
inline constexpr juce::uint32 kTabColour = 0xff404040;
inline constexpr int kTabBarDepth = 30;
inline constexpr int kPageIndent = 5;

}  // namespace remote_editor
