#include "plugins/synth/gui/FittedGroupBox.h"

namespace felmar {

namespace {

// The outline's inset from the component's edges, its corner radius and the space kept clear on
// each side of the text where the text interrupts the top edge.
constexpr float kIndent = 3.0f;
constexpr float kCorner = 5.0f;
constexpr float kTextGap = 4.0f;

juce::Font groupFont()
{
    return juce::Font(FittedGroupBox::kTextHeight);
}

// The outline: its top edge runs through the middle of the text's capitals.
juce::Rectangle<float> outlineBounds(const juce::Component& box)
{
    const float top = groupFont().getAscent() - 3.0f;
    return {kIndent, top, juce::jmax(0.0f, static_cast<float>(box.getWidth()) - 2.0f * kIndent),
            juce::jmax(0.0f, static_cast<float>(box.getHeight()) - top - kIndent)};
}

}  // namespace

FittedGroupBox::FittedGroupBox(const juce::String& componentName, const juce::String& text)
    : juce::GroupComponent(componentName, text)
{
}

juce::GlyphArrangement FittedGroupBox::textLayout() const
{
    juce::GlyphArrangement glyphs;
    const juce::String text = getText();
    if (text.isEmpty())
        return glyphs;
    // The text starts where the toolkit starts it: past the corner and the gap on either side of
    // the text, so the outline keeps a gap's length of straight edge before the gap opens.
    const juce::Rectangle<float> outline = outlineBounds(*this);
    const float left = outline.getX() + kCorner + 2.0f * kTextGap;
    const float room = juce::jmax(0.0f, outline.getWidth() - 2.0f * (kCorner + 2.0f * kTextGap));
    // Only the horizontal part of the position applies: the text always sits on the top edge.
    const juce::Justification position(getTextLabelPosition().getOnlyHorizontalFlags() |
                                       juce::Justification::verticallyCentred);
    glyphs.addFittedText(groupFont(), text, left, 0.0f, room, kTextHeight, position, 1, kMinimumTextScale);
    return glyphs;
}

void FittedGroupBox::paint(juce::Graphics& g)
{
    const float alpha = isEnabled() ? 1.0f : 0.5f;
    const juce::GlyphArrangement glyphs = textLayout();
    const juce::Rectangle<float> outline = outlineBounds(*this);
    {
        juce::Graphics::ScopedSaveState state(g);
        if (glyphs.getNumGlyphs() > 0) {
            const juce::Rectangle<float> ink = glyphs.getBoundingBox(0, -1, true);
            g.excludeClipRegion(
                juce::Rectangle<float>(ink.getX() - kTextGap, 0.0f, ink.getWidth() + 2.0f * kTextGap, kTextHeight)
                    .getSmallestIntegerContainer());
        }
        g.setColour(findColour(juce::GroupComponent::outlineColourId).withMultipliedAlpha(alpha));
        g.drawRoundedRectangle(outline, kCorner, 2.0f);
    }
    g.setColour(findColour(juce::GroupComponent::textColourId).withMultipliedAlpha(alpha));
    glyphs.draw(g);
}

}  // namespace felmar
