// The knob pages of the remote editor: four tabs of 64, 64, 64 and 48 knobs in rows of four with
// their names, a knob drag reaching the plug-in's setter with send and automate, and the timer
// moving the knobs that are not held.
#include "tests/virus_remote_editor_gui/EditorTestSupport.h"

#include "plugins/virus_remote_editor/VirusParameterTable.h"

namespace virus_remote_editor_gui_test {
namespace {

// The middle of a 14 by 14 knob in the knob's own coordinates. Drags add only a vertical offset to
// it, so the distance moved up alone decides the value.
const juce::Point<float> kKnobCentre(7.0f, 7.0f);

TEST_F(EditorTest, FourTabsAtTheBottomHold64_64_64And48Knobs)
{
    makeEditor();
    auto* tabs = controls().tabs;
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->getBounds(), juce::Rectangle<int>(10, 120, 410, 470));
    EXPECT_EQ(tabs->getOrientation(), juce::TabbedButtonBar::TabsAtBottom);
    EXPECT_EQ(tabs->getTabBarDepth(), 30);
    EXPECT_EQ(tabs->getCurrentTabIndex(), 0);
    ASSERT_EQ(tabs->getNumTabs(), 4);
    // 3 * 64 + 48 makes 240 knobs, one for each entry of virusParameters that the loop below
    // reads.
    const int knobsPerPage[] = {64, 64, 64, 48};
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_EQ(tabs->getTabNames()[p], "Page " + juce::String(p + 1));
        EXPECT_EQ(tabs->getTabBackgroundColour(p), juce::Colour(0xff404040));
        auto* page = tabs->getTabContentComponent(p);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->getNumChildComponents(), 2 * knobsPerPage[p]) << "a knob and a label each";
        for (int k = 0; k < knobsPerPage[p]; ++k) {
            // Children alternate, knob at the even index and its label at the odd one after it.
            // The order matters beyond this test, because the label lookup in the next test relies
            // on it.
            ASSERT_NE(dynamic_cast<VANTORE::KnobComponent*>(page->getChildComponent(2 * k)), nullptr);
            const auto* label = dynamic_cast<juce::DrawableText*>(page->getChildComponent(2 * k + 1));
            ASSERT_NE(label, nullptr);
            // The page number gives the base of the table index: knob 0 of the last page (p = 3)
            // must carry the name of parameter 192.
            EXPECT_EQ(label->getText(), juce::String(virusParameters[p * 64 + k].name));
        }
    }
    // The pages fill the content area inside the default outline of 1 (none on the tab bar side)
    // and the indent of 5.
    EXPECT_EQ(tabs->getTabContentComponent(0)->getBounds(), juce::Rectangle<int>(6, 6, 398, 429));
}

TEST_F(EditorTest, KnobsAndLabelsStandInRowsOfFour)
{
    makeEditor();
    // Positions restart on each page and step by 96 across and 26 down from (10, 10). Parameter
    // 150 is knob 22 of its page, so column 2, row 5: x = 10 + 2 * 96 = 202, y = 10 + 5 * 26 =
    // 140.
    const struct {
        int parameter;
        int x, y;
    } cases[] = {{0, 10, 10},     {3, 298, 10},    {4, 10, 36},   {63, 298, 400}, {64, 10, 10},
                 {150, 202, 140}, {191, 298, 400}, {192, 10, 10}, {239, 298, 296}};
    for (const auto& k : cases) {
        SCOPED_TRACE("parameter " + std::to_string(k.parameter));
        auto* knob = knobOf(*editor, k.parameter);
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->getBounds(), juce::Rectangle<int>(k.x, k.y, 14, 14));
        const auto* label = dynamic_cast<juce::DrawableText*>(
            knob->getParentComponent()->getChildComponent(2 * (k.parameter % 64) + 1));
        ASSERT_NE(label, nullptr);
        const auto box = label->getBoundingBox();
        const auto fx = static_cast<float>(k.x), fy = static_cast<float>(k.y);
        // The text starts 4 pixels after the 14 pixel wide knob and is 66 wide, which leaves 12
        // pixels before the next column at 96.
        EXPECT_EQ(box.topLeft, juce::Point<float>(fx + 18, fy));
        EXPECT_EQ(box.topRight, juce::Point<float>(fx + 84, fy));
        EXPECT_EQ(box.bottomLeft, juce::Point<float>(fx + 18, fy + 10));
        EXPECT_EQ(label->getColour(), juce::Colour(0xffffffff));
        EXPECT_FLOAT_EQ(label->getFontHeight(), 10.0f);
    }
}

// A plug-in that answers another parameter count: the pages follow it.
class CountedPlugin : public KivoVirusTi {
public:
    // While the base constructor runs, a virtual call still reaches KivoVirusTi's own
    // getNumParameters. The override therefore counts only from the editor's construction onwards.
    CountedPlugin(VANTORE::IHost* host, int count) : KivoVirusTi(host), count(count) {}
    int getNumParameters() override { return count; }

private:
    int count;
};

TEST(RemoteEditorKnobPages, ANewPageStartsAfterEvery64Knobs)
{
    // This test has no fixture, so it clears the in-memory bus itself before the plug-ins are
    // made.
    support_test::memoryMidiBus().reset();
    RecordingHost host;
    // 64 and 65 bracket the page break: 64 must not leave an empty second page, and 65 must open
    // one for a single knob.
    const struct {
        int parameters;
        std::vector<int> pages;
    } cases[] = {{1, {1}}, {64, {64}}, {65, {64, 1}}, {128, {64, 64}}, {240, {64, 64, 64, 48}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.parameters) + " parameters");
        // Declared before the editor, which is given its address, so that the editor is destroyed
        // first.
        CountedPlugin plugin(&host, k.parameters);
        KivoVirusTiEditor editor(&plugin, std::make_shared<support_test::ScriptedFileChooser>());
        const EditorControls c(editor);
        ASSERT_EQ(c.tabs->getNumTabs(), static_cast<int>(k.pages.size()));
        for (size_t p = 0; p < k.pages.size(); ++p)
            EXPECT_EQ(c.tabs->getTabContentComponent(static_cast<int>(p))->getNumChildComponents(), 2 * k.pages[p]);
        // The last knob shows that numbering continues over the page break: with 65 parameters it
        // is number 64, back at (10, 10) on page 2, and with 240 it is number 239, at (298, 296).
        const int last = k.parameters - 1;
        auto* knob = knobOf(editor, last);
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->getPosition(), juce::Point<int>(10 + 96 * ((last % 64) % 4), 10 + 26 * ((last % 64) / 4)));
    }
}

TEST_F(EditorTest, DraggingAKnobSetsTheParameterSendsItAndAutomatesTheHost)
{
    // A message sent without an open output port reaches no one, so the ports come before any
    // check of what was sent.
    openPorts();
    makeEditor();
    runLoopFor(150);                   // a tick: every knob shows its parameter's 0.0
    auto* knob = knobOf(*editor, 24);  // filter1_cutoff, page A offset 40
    ASSERT_NE(knob, nullptr);
    ASSERT_EQ(knob->getValue(), 0.0f);

    MouseScript mouse(*knob);
    mouse.press(kKnobCentre);
    // Dragging upwards raises the value by 0.005 per pixel, starting from the 0.0 that the tick
    // above has put into the knob.
    mouse.dragTo(kKnobCentre.translated(0, -100));  // +0.5
    mouse.dragTo(kKnobCentre.translated(0, -101));  // 0.505: the same 7-bit value 64
    mouse.release(kKnobCentre.translated(0, -101));

    EXPECT_FLOAT_EQ(plugin->getParameter(24), 0.505f);
    const auto automations = host.automations();
    ASSERT_EQ(automations.size(), 2u) << "every drag event tells the host";
    EXPECT_EQ(automations[0].first, 24);
    EXPECT_FLOAT_EQ(automations[0].second, 0.5f);
    EXPECT_FLOAT_EQ(automations[1].second, 0.505f);
    // Control change on channel 0, controller 0x28 = 40 (the page A offset), value 0x40 = 64.
    EXPECT_EQ(sent(), (std::vector<Message>{{0xB0, 0x28, 0x40}})) << "sent only when the 7-bit value changed";

    // A page B knob goes out as a parameter change on the selected part.
    clearSent();
    auto* arpType = knobOf(*editor, 94);
    MouseScript arp(*arpType);
    arp.press(kKnobCentre);
    // 300 pixels would add 1.5, so the knob stops at its upper limit and the message carries the
    // largest 7-bit value, 0x7F.
    arp.dragTo(kKnobCentre.translated(0, -300));
    arp.release(kKnobCentre.translated(0, -300));
    EXPECT_EQ(sent(), (std::vector<Message>{{0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x71, 0x00, 0x01, 0x7F, 0xF7}}));
}

TEST_F(EditorTest, TheTimerMovesEveryKnobThatIsNotHeld)
{
    makeEditor();
    auto* held = knobOf(*editor, 6);
    auto* free = knobOf(*editor, 200);
    ASSERT_EQ(held->getValue(), 0.5f) << "the widget's own start value until the first tick";
    runLoopFor(150);
    EXPECT_EQ(held->getValue(), 0.0f);

    MouseScript mouse(*held);
    // Pressing without moving holds the knob but leaves its value alone, so any change seen below
    // would come from the timer.
    mouse.press(kKnobCentre);
    plugin->setParameter(6, 1.0f);  // from the host
    plugin->setParameter(200, 0.75f);
    runLoopFor(250);
    EXPECT_EQ(held->getValue(), 0.0f) << "a knob held with the mouse does not move";
    // The free knob has moved, which proves that the timer ran and that the held knob was passed
    // over rather than not yet reached.
    EXPECT_EQ(free->getValue(), 0.75f);

    mouse.release(kKnobCentre);
    EXPECT_TRUE(runLoopUntil([&] { return held->getValue() == 1.0f; }, 1000)) << "follows after the release";
    // Values outside 0..1 are shown at the limit.
    plugin->setParameter(200, 3.0f);
    // The knob stood at 0.75, so reaching exactly 1.0 shows both that a new tick arrived and that
    // 3.0 was limited.
    EXPECT_TRUE(runLoopUntil([&] { return free->getValue() == 1.0f; }, 1000));
}

TEST_F(EditorTest, ClosingAndReopeningBuildsTheKnobsAnewAtTheCurrentValues)
{
    makeEditor();
    plugin->setParameter(10, 0.25f);
    // Only the editor goes; the plug-in lives on and keeps the 0.25 that the new knobs must pick
    // up.
    editor.reset();
    makeEditor();
    // No message loop has run since the editor was rebuilt, so the knob still has its start value
    // and not the parameter's.
    EXPECT_EQ(knobOf(*editor, 10)->getValue(), 0.5f);
    EXPECT_TRUE(runLoopUntil([&] { return knobOf(*editor, 10)->getValue() == 0.25f; }, 1000));
}

}  // namespace
}  // namespace virus_remote_editor_gui_test
