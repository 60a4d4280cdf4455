#include "plugins/synth/gui/EditorWindow.h"

#include "plugins/synth/gui/FittedGroupBox.h"
#include "plugins/synth/gui/VantoreParamKnob.h"

namespace {

using namespace felmar::layout;

const juce::Colour kBackground(0xff1e1e1e);
const juce::Colour kBlue(0xff5f8bb6);
const juce::Colour kBlack(0xff000000);

// Narrowest a label draws its text, as a fraction of its natural width; a text that fits is drawn
// at its natural width. With the toolkit's default, 0.7, "CONTOUR" (which needs 0.67 with Debian's
// sans-serif fonts at 10 pixels) is cut to "CONT...": this floor lets every caption keep its
// position and font height and still be read whole.
constexpr float kMinimumLabelTextScale = 0.5f;

juce::Rectangle<int> toRect(const Box& b)
{
    return {b.x, b.y, b.width, b.height};
}

// JUCE 7's default look is dark, so every colour is set here rather than left to it: the
// label's background and outline stay transparent, as they are in JUCE's classic look.
std::unique_ptr<juce::Label> makeLabel(Kind kind, const char* text)
{
    const bool title = kind == Kind::Title;
    auto label = std::make_unique<juce::Label>(title ? "" : "new label", juce::String::fromUTF8(text));
    switch (kind) {
    case Kind::Caption:
    case Kind::SectionTitle:
        label->setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), 10.0f, juce::Font::bold));
        break;
    case Kind::GroupCaption:
        label->setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain));
        break;
    default: label->setFont(juce::Font(juce::Font::getDefaultSerifFontName(), 20.0f, juce::Font::plain)); break;
    }
    label->setJustificationType(title ? juce::Justification::centred : juce::Justification::centredLeft);
    label->setEditable(false, false, false);
    label->setMinimumHorizontalScale(kMinimumLabelTextScale);
    const bool blue = kind == Kind::SectionTitle || title;
    label->setColour(juce::Label::textColourId, blue ? kBlue : kBlack);
    label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    return label;
}

std::unique_ptr<juce::GroupComponent> makeGroup(const char* text)
{
    auto group = std::make_unique<felmar::FittedGroupBox>("new group", juce::String::fromUTF8(text));
    group->setTextLabelPosition(juce::Justification::centredLeft);
    group->setColour(juce::GroupComponent::outlineColourId, juce::Colour(0x66000000));
    group->setColour(juce::GroupComponent::textColourId, kBlack);
    return group;
}

}  // namespace

EditorWindow::EditorWindow(FelmarPlugin* pluginIn, VANTORE::IHost* hostIn) : plugin(pluginIn), host(hostIn)
{
    for (int i = 0; i < kNumChildren; ++i) {
        children[static_cast<size_t>(i)] = makeChild(kChildren[i]);
        addAndMakeVisible(children[static_cast<size_t>(i)].get());
    }
    // The size change makes JUCE call resized, which places the children and builds the bars.
    setSize(kWindowWidth, kWindowHeight);
    for (int i = 0; i < kNumChildren; ++i)
        if (kChildren[i].kind == Kind::Title)
            static_cast<juce::Label*>(children[static_cast<size_t>(i)].get())
                ->setText(kTitleText, juce::sendNotification);
}

EditorWindow::~EditorWindow()
{
    // Explicit, because the array's own destruction would run from the last element to the first.
    for (auto& child : children)
        child.reset();
}

std::unique_ptr<juce::Component> EditorWindow::makeChild(const Child& child)
{
    switch (child.kind) {
    case Kind::Knob: return std::make_unique<VantoreParamKnob>(plugin, host, child.parameter);
    case Kind::GroupBox: return makeGroup(child.text);
    default: return makeLabel(child.kind, child.text);
    }
}

void EditorWindow::resized()
{
    // The pointers start out null, so the check lets a layout pass run before every child exists.
    for (int i = 0; i < kNumChildren; ++i)
        if (children[static_cast<size_t>(i)] != nullptr)
            children[static_cast<size_t>(i)]->setBounds(toRect(kChildren[i].bounds));
    for (int s = 0; s < kNumSections; ++s) {
        juce::Path& bar = sectionBars[static_cast<size_t>(s)];
        const Point* p = kSections[s].bar;
        // A later resize would otherwise append a second copy of the polygon to the path.
        bar.clear();
        bar.startNewSubPath(static_cast<float>(p[0].x), static_cast<float>(p[0].y));
        for (int k = 1; k < kBarPoints; ++k)
            bar.lineTo(static_cast<float>(p[k].x), static_cast<float>(p[k].y));
        // Adds the sixth edge, from point 5 back to point 0, after the five lineTo calls.
        bar.closeSubPath();
    }
}

void EditorWindow::paint(juce::Graphics& g)
{
    g.fillAll(kBackground);
    for (int s = 0; s < kNumSections; ++s) {
        const Section& section = kSections[s];
        g.setColour(kBlack);
        g.fillRoundedRectangle(toRect(section.panel).toFloat(), kCornerSize);
        g.fillRoundedRectangle(toRect(section.tab).toFloat(), kCornerSize);
        g.setColour(kBackground);
        // plateX and plateY give the top left corner, not the centre: a plate at x = 20 covers 20
        // to 58. Entries of plateX from plateCount on are not read.
        for (int k = 0; k < section.plateCount; ++k)
            g.fillEllipse(static_cast<float>(section.plateX[k]), static_cast<float>(section.plateY),
                          static_cast<float>(kPlateSize), static_cast<float>(kPlateSize));
        g.setColour(kBlue);
        g.fillPath(sectionBars[static_cast<size_t>(s)]);
    }
    // The loop leaves blue selected, so black has to be set again. JUCE paints children after
    // their parent, which puts the title label on top of this tab.
    g.setColour(kBlack);
    g.fillRoundedRectangle(toRect(kTitleTab).toFloat(), kCornerSize);
}
