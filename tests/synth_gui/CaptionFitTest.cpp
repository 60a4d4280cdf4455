// Every text of the synthesizer's window is drawn whole at its font height: laid out exactly as the
// toolkit lays out a label (or as the group box lays out its text), each comes out with all of its
// characters and no ellipsis, inside the space it is drawn in.
#include <gtest/gtest.h>

#include "plugins/synth/gui/FittedGroupBox.h"
#include "tests/synth_gui/GuiTestSupport.h"

namespace synth_gui_test {

namespace {

using felmar::FittedGroupBox;

juce::String spelled(const juce::GlyphArrangement& glyphs)
{
    juce::String text;
    for (const juce::PositionedGlyph& glyph : glyphs)
        text << juce::String::charToString(glyph.getCharacter());
    return text;
}

// What LookAndFeel::drawLabel hands to Graphics::drawFittedText, laid out the same way.
juce::GlyphArrangement labelLayout(juce::Label& label, juce::Rectangle<int>& area)
{
    juce::LookAndFeel& look = label.getLookAndFeel();
    const juce::Font font = look.getLabelFont(label);
    area = look.getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText(font, label.getText(), static_cast<float>(area.getX()), static_cast<float>(area.getY()),
                         static_cast<float>(area.getWidth()), static_cast<float>(area.getHeight()),
                         label.getJustificationType(),
                         juce::jmax(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight())),
                         label.getMinimumHorizontalScale());
    return glyphs;
}

}  // namespace

TEST(SynthGuiCaptions, EveryLabelIsDrawnWholeInsideItsBounds)
{
    EditorFixture f;
    int labels = 0;
    for (auto* child : f.window->getChildren()) {
        auto* label = dynamic_cast<juce::Label*>(child);
        if (label == nullptr)
            continue;
        ++labels;
        SCOPED_TRACE(label->getText() + " at " + label->getBounds().toString());
        juce::Rectangle<int> area;
        const juce::GlyphArrangement glyphs = labelLayout(*label, area);
        EXPECT_EQ(spelled(glyphs), label->getText());
        const juce::Rectangle<float> ink = glyphs.getBoundingBox(0, -1, true);
        EXPECT_GE(ink.getX(), static_cast<float>(area.getX()) - 0.5f);
        EXPECT_LE(ink.getRight(), static_cast<float>(area.getRight()) + 0.5f);
        // One line, at the label's own font height.
        EXPECT_LE(ink.getHeight(), label->getFont().getHeight() + 0.5f);
    }
    EXPECT_EQ(labels, 64);
}

TEST(SynthGuiCaptions, GroupTextsAreDrawnWholeInsideTheBox)
{
    EditorFixture f;
    int groups = 0;
    for (auto* child : f.window->getChildren()) {
        auto* group = dynamic_cast<FittedGroupBox*>(child);
        if (group == nullptr)
            continue;
        ++groups;
        SCOPED_TRACE(group->getText());
        const juce::GlyphArrangement glyphs = group->textLayout();
        EXPECT_EQ(spelled(glyphs), group->getText());
        const juce::Rectangle<float> ink = glyphs.getBoundingBox(0, -1, true);
        // Clear of the outline's rounded corners (3 pixels in, radius 5) with a 4-pixel gap on
        // either side, at the toolkit's group font height.
        EXPECT_GE(ink.getX(), 12.0f);
        EXPECT_LE(ink.getRight(), static_cast<float>(group->getWidth()) - 12.0f);
        EXPECT_LE(ink.getHeight(), FittedGroupBox::kTextHeight + 0.5f);
    }
    EXPECT_EQ(groups, 2);
}

// A text that fits is drawn at its natural width; only one that does not is drawn narrower.
TEST(SynthGuiCaptions, OnlyTextsThatDoNotFitAreDrawnNarrower)
{
    FittedGroupBox wide("new group", "velocity destinations");
    wide.setBounds(0, 0, 400, 72);
    FittedGroupBox narrow("new group", "velocity destinations");
    narrow.setBounds(0, 0, 120, 72);
    const float natural = wide.textLayout().getBoundingBox(0, -1, true).getWidth();
    EXPECT_NEAR(natural, juce::Font(FittedGroupBox::kTextHeight).getStringWidthFloat("velocity destinations"), 1.0f);
    const juce::GlyphArrangement squeezed = narrow.textLayout();
    EXPECT_EQ(spelled(squeezed), "velocity destinations");
    EXPECT_LT(squeezed.getBoundingBox(0, -1, true).getWidth(), natural * 0.95f);
}

}  // namespace synth_gui_test
