// The remote editor's window over a real KivoVirusTi on the in-memory MIDI bus: what a new
// editor shows, how Recv and Send follow the ports, what the port and part boxes do (also the
// change message JUCE sends back after updateControls), and the file actions with their alerts.
#include "tests/virus_remote_editor_gui/EditorTestSupport.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/PortNameCases.h"
#include "virus/tools/ToolFileDialog.h"

namespace virus_remote_editor_gui_test {
namespace {

using support_test::dumpRequest;

// Renders the component off screen, so no window is needed. Clipping to the local bounds at scale
// 1 makes image pixels and component coordinates the same numbers, which the pixel checks below
// depend on.
juce::Image snapshot(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

TEST_F(EditorTest, ANewEditorSelectsNoPortAndTheFirstPartWithRecvAndSendDisabled)
{
    makeEditor();
    const EditorControls c = controls();
    ASSERT_EQ(c.boxes.size(), 3u);
    ASSERT_NE(c.nameField, nullptr);

    // The boxes list what the port layer offers, and 16 parts.
    ASSERT_EQ(c.inputBox()->getNumItems(), 1);
    EXPECT_EQ(c.inputBox()->getItemText(0), kInName);
    EXPECT_EQ(c.inputBox()->getItemId(0), 1);
    ASSERT_EQ(c.outputBox()->getNumItems(), 1);
    EXPECT_EQ(c.outputBox()->getItemText(0), kOutName);
    ASSERT_EQ(c.partBox()->getNumItems(), 16);
    EXPECT_EQ(c.partBox()->getItemText(0), "Part 01");
    EXPECT_EQ(c.partBox()->getItemText(15), "Part 16");
    EXPECT_EQ(c.partBox()->getItemId(15), 16);

    EXPECT_EQ(c.inputBox()->getSelectedItemIndex(), -1);
    EXPECT_EQ(c.outputBox()->getSelectedItemIndex(), -1);
    EXPECT_EQ(c.partBox()->getSelectedItemIndex(), 0);
    EXPECT_EQ(c.partBox()->getText(), "Part 01");
    EXPECT_FALSE(c.button("Recv")->isEnabled());
    EXPECT_FALSE(c.button("Send")->isEnabled());
    EXPECT_TRUE(c.button("Export")->isEnabled());
    EXPECT_TRUE(c.button("Import")->isEnabled());
    EXPECT_TRUE(c.nameField->isReadOnly());
    EXPECT_EQ(c.nameField->getText(), "");

    // The part box's change message comes back and changes nothing; the empty patch shows no name.
    runLoopFor(250);
    EXPECT_EQ(plugin->getPart(), 0);
    EXPECT_EQ(c.nameField->getText(), "");
    EXPECT_EQ(c.inputBox()->getSelectedItemIndex(), -1);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(host.automations().empty());
}

TEST_F(EditorTest, ControlsLabelsAndBackgroundSitWhereTheyBelong)
{
    makeEditor();
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 430, 590));
    const EditorControls c = controls();
    EXPECT_EQ(c.nameField->getBounds(), juce::Rectangle<int>(10, 10, 90, 20));
    const struct {
        const char* text;
        int x;
    } buttons[] = {{"Recv", 110}, {"Send", 170}, {"Export", 230}, {"Import", 290}};
    // The count is asserted first because the loop indexes both arrays up to 3. The x values step
    // by 60: a width of 50 and a gap of 10.
    ASSERT_EQ(c.buttons.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(buttons[i].text);
        EXPECT_EQ(c.buttons[i]->getButtonText(), buttons[i].text) << "made in this order";
        EXPECT_EQ(c.buttons[i]->getBounds(), juce::Rectangle<int>(buttons[i].x, 10, 50, 20));
    }
    EXPECT_EQ(c.inputBox()->getBounds(), juce::Rectangle<int>(120, 34, 200, 20));
    EXPECT_EQ(c.outputBox()->getBounds(), juce::Rectangle<int>(120, 58, 200, 20));
    EXPECT_EQ(c.partBox()->getBounds(), juce::Rectangle<int>(120, 82, 100, 20));

    const struct {
        const char* text;
        float x1, y, x2;
    } labels[] = {{"Virus MIDI input:", 10, 34, 115},
                  {"Virus MIDI output:", 10, 58, 115},
                  {"Virus Part:", 10, 82, 115},
                  {"KivoVirusTi d388", 270, 82, 410}};
    ASSERT_EQ(c.labels.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(labels[i].text);
        const auto* label = c.labels[i];
        EXPECT_EQ(label->getText(), labels[i].text);
        // The bounding box is a parallelogram, so three corners fix it completely; the fourth
        // follows from them. The 25 is the label's height.
        const auto box = label->getBoundingBox();
        EXPECT_EQ(box.topLeft, juce::Point<float>(labels[i].x1, labels[i].y));
        EXPECT_EQ(box.topRight, juce::Point<float>(labels[i].x2, labels[i].y));
        EXPECT_EQ(box.bottomLeft, juce::Point<float>(labels[i].x1, labels[i].y + 25));
        EXPECT_EQ(label->getColour(), juce::Colour(0xffffffff));
        EXPECT_FLOAT_EQ(label->getFontHeight(), 16.0f);
        EXPECT_EQ(label->getJustification(), juce::Justification(juce::Justification::centredLeft));
    }

    // The window's own background where nothing else is drawn, white text in the labels.
    const juce::Image image = snapshot(*editor);
    // The three points avoid every control: x 425 lies right of the title, which ends at 410; x
    // 360 lies right of Import, which ends at 290 + 50 = 340; and x 5 lies left of the column
    // where everything starts at 10.
    EXPECT_EQ(image.getPixelAt(425, 50), juce::Colour(0xff101010));
    EXPECT_EQ(image.getPixelAt(360, 20), juce::Colour(0xff101010));
    EXPECT_EQ(image.getPixelAt(5, 115), juce::Colour(0xff101010));
    int white = 0;
    // Counts bright pixels inside the first label's box, x 10 to 115 and y 34 to 59. A threshold
    // instead of an exact count keeps the check independent of the font and its antialiasing.
    for (int y = 34; y < 59; ++y)
        for (int x = 10; x < 115; ++x)
            white += image.getPixelAt(x, y).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT(white, 40) << "\"Virus MIDI input:\" in white";
}

TEST_F(EditorTest, RecvAndSendFollowTheOpenPorts)
{
    // Send needs only the output. Recv also sends its request through the output but needs the
    // input for the answer, so either port alone leaves it disabled.
    const struct {
        const char* name;
        bool input, output;
        bool recv, send;
    } cases[] = {
        {"no port", false, false, false, false},
        {"input only", true, false, false, false},
        {"output only", false, true, false, true},
        {"both", true, true, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The editor holds a pointer to the plug-in, so it has to go before the plug-in is
        // replaced. A new plug-in per case keeps the previous case's open ports from leaking into
        // this one.
        editor.reset();
        plugin = std::make_unique<KivoVirusTi>(&host);
        // The ports are opened before the editor exists, so the button states and selections come
        // from what the editor reads out of the plug-in, not from a choice made in a box.
        openPorts(k.input, k.output);
        makeEditor();
        const EditorControls c = controls();
        EXPECT_EQ(c.button("Recv")->isEnabled(), k.recv);
        EXPECT_EQ(c.button("Send")->isEnabled(), k.send);
        // The stored names are selected.
        EXPECT_EQ(c.inputBox()->getSelectedItemIndex(), k.input ? 0 : -1);
        EXPECT_EQ(c.outputBox()->getSelectedItemIndex(), k.output ? 0 : -1);
    }
}

TEST_F(EditorTest, TheChangeMessageAfterUpdateControlsReopensNothing)
{
    openPorts();
    makeEditor();
    // JUCE delivers one comboBoxChanged per box whose selection updateControls changed; each
    // finds the plug-in holding that name already.
    runLoopFor(250);
    const EditorControls c = controls();
    EXPECT_EQ(c.inputBox()->getText(), kInName);
    EXPECT_EQ(c.outputBox()->getText(), kOutName);
    // This works because openPorts leaves the sent list empty: whatever appears here was sent
    // after the editor was made.
    EXPECT_TRUE(sent().empty()) << "a reopening sends sequencer mode again";
    EXPECT_TRUE(plugin->isInputPortOpen());
    EXPECT_TRUE(alertTexts().empty());
}

TEST_F(EditorTest, ChoosingPortsOpensThemAndEnablesRecvAndSend)
{
    makeEditor();
    const EditorControls c = controls();
    c.inputBox()->setSelectedItemIndex(0, juce::sendNotificationAsync);  // as the pop-up menu does
    drainMessages();
    EXPECT_TRUE(plugin->isInputPortOpen());
    EXPECT_FALSE(c.button("Recv")->isEnabled());
    EXPECT_TRUE(sent().empty());

    c.outputBox()->setSelectedItemIndex(0, juce::sendNotificationAsync);
    drainMessages();
    EXPECT_EQ(plugin->getInputPortName(), kInName);
    EXPECT_EQ(plugin->getOutputPortName(), kOutName);
    EXPECT_TRUE(plugin->isOutputPortOpen());
    EXPECT_TRUE(c.button("Recv")->isEnabled());
    EXPECT_TRUE(c.button("Send")->isEnabled());
    EXPECT_EQ(sent(), std::vector<Message>{sequencerMode()});
}

TEST_F(EditorTest, ChoosingAPartChangesWhereTheNextMessageGoesAndSendsNothing)
{
    openPorts();
    makeEditor();
    drainMessages();
    controls().partBox()->setSelectedItemIndex(4, juce::sendNotificationAsync);
    drainMessages();
    EXPECT_EQ(plugin->getPart(), 4);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(controls().partBox()->getText(), "Part 05");

    plugin->setParameter(24, 1.0f);  // filter1_cutoff, page A offset 40
    plugin->setParameter(94, 1.0f);  // arp_type, page B offset 1
    EXPECT_EQ(sent(), (std::vector<Message>{{0xB4, 0x28, 0x7F},
                                            {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x71, 0x04, 0x01, 0x7F, 0xF7}}));
    clearSent();
    controls().button("Recv")->triggerClick();
    drainMessages();
    EXPECT_EQ(sent(), std::vector<Message>{dumpRequest(4)});
}

TEST_F(EditorTest, ImportShowsTheNameAfterATickSendsNothingAndSendThenSendsTheBytes)
{
    openPorts();
    const Bytes dump = makeDump(9, 524, "Imported");
    const std::string path = scratchPath("lead.viruspatch");
    writeFile(path, dump);
    chooserAnswer = [&] { return path; };
    makeEditor();
    drainMessages();
    plugin->setPart(3);

    controls().button("Import")->triggerClick();
    drainMessages();
    EXPECT_EQ(chooserCalls, 1);
    {
        const VirusPatch current = plugin->getCurrentPatch();
        EXPECT_EQ(current.sysex, dump);
        EXPECT_EQ(current.getName(), "Imported");
        EXPECT_EQ(current.number, 9);
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(host.automations().empty());
    for (int i = 0; i < plugin->getNumParameters(); ++i)
        ASSERT_EQ(plugin->getParameter(i), 0.0f) << "parameter " << i;
    EXPECT_TRUE(alertTexts().empty());
    EXPECT_TRUE(runLoopUntil([&] { return controls().nameField->getText() == "Imported"; }, 1000));

    controls().button("Send")->triggerClick();
    drainMessages();
    Message expected(dump.begin(), dump.end());
    expected[8] = 3;
    EXPECT_EQ(sent(), std::vector<Message>{expected});
}

TEST_F(EditorTest, ExportWritesTheCurrentPatchOverTheChosenFile)
{
    const Bytes dump = makeDump(2, 524, "Exported");
    {
        VirusPatch patch;
        patch.setSysex(dump.data(), static_cast<unsigned>(dump.size()));
        plugin->setCurrentPatch(patch);
    }
    const std::string path = scratchPath("existing.viruspatch");
    writeFile(path, Bytes(2000, 0x55));
    chooserAnswer = [&] { return path; };
    makeEditor();
    controls().button("Export")->triggerClick();
    drainMessages();
    EXPECT_EQ(readFile(path), dump);
    EXPECT_TRUE(alertTexts().empty());
    EXPECT_TRUE(sent().empty());

    // A patch never received or imported: the file is cut to nothing, without an error.
    plugin->setCurrentPatch(VirusPatch());
    controls().button("Export")->triggerClick();
    drainMessages();
    EXPECT_TRUE(fileExists(path));
    EXPECT_TRUE(readFile(path).empty());
    EXPECT_TRUE(alertTexts().empty());

    // Cancelled: nothing happens.
    writeFile(path, Bytes(3, 0x55));
    chooserAnswer = nullptr;
    controls().button("Export")->triggerClick();
    drainMessages();
    EXPECT_EQ(readFile(path), Bytes(3, 0x55));
    EXPECT_EQ(chooserCalls, 3);
}

TEST_F(EditorTest, FileFailuresShowTheirAlertsAndChangeNothing)
{
    const Bytes kept = makeDump(0, 524, "Kept");
    {
        VirusPatch patch;
        patch.setSysex(kept.data(), static_cast<unsigned>(kept.size()));
        plugin->setCurrentPatch(patch);
    }
    const struct {
        const char* name;
        const char* button;
        std::string path;
        const char* alert;
    } cases[] = {
        {"export into a missing folder", "Export", scratchPath("missing/x.viruspatch"), "Failed saving file."},
        {"export to a full device", "Export", "/dev/full", "Failed saving file."},
        {"import of a missing file", "Import", scratchPath("nothing.viruspatch"), "Failed importing file."},
        {"import of a folder", "Import", scratch, "Failed importing file."},
    };
    makeEditor();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        alerts->clear();
        chooserAnswer = [&] { return k.path; };
        controls().button(k.button)->triggerClick();
        drainMessages();
        ASSERT_TRUE(alerts->waitForDelivered(1, 1000));
        const auto delivered = alerts->delivered();
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].text, k.alert);
        EXPECT_TRUE(delivered[0].onMessageThread);
        const VirusPatch current = plugin->getCurrentPatch();
        EXPECT_EQ(current.sysex, kept);
        EXPECT_EQ(current.getName(), "Kept");
    }
    EXPECT_FALSE(fileExists(scratchPath("missing")));
    EXPECT_TRUE(sent().empty());
}

TEST_F(EditorTest, AnEditorDeletedWhileTheChooserIsOpenDropsTheAction)
{
    openPorts();
    const Bytes dump = makeDump(0, 524, "Current");
    {
        VirusPatch patch;
        patch.setSysex(dump.data(), static_cast<unsigned>(dump.size()));
        plugin->setCurrentPatch(patch);
    }
    const std::string exportPath = scratchPath("export.viruspatch");
    const std::string importPath = scratchPath("import.viruspatch");
    writeFile(importPath, makeDump(0, 524, "Other"));

    for (const char* button : {"Export", "Import"}) {
        SCOPED_TRACE(button);
        makeEditor();
        drainMessages();
        // The host closes the editor while the dialog's modal loop runs; the user then confirms.
        chooserAnswer = [&] {
            editor.reset();
            return std::string(button) == "Export" ? exportPath : importPath;
        };
        controls().button(button)->triggerClick();
        drainMessages();
        EXPECT_EQ(editor, nullptr);
    }
    EXPECT_EQ(chooserCalls, 2);
    EXPECT_FALSE(fileExists(exportPath));
    {
        const VirusPatch current = plugin->getCurrentPatch();
        EXPECT_EQ(current.getName(), "Current");
        EXPECT_EQ(current.sysex, dump);
    }
    EXPECT_TRUE(alertTexts().empty());
    EXPECT_TRUE(sent().empty());
}

// Every component the editor made, down to the knobs and labels on the pages.
std::vector<juce::Component::SafePointer<juce::Component>> descendantsOf(juce::Component& root)
{
    // A SafePointer becomes null when its component is deleted, so the list can outlive the editor
    // and tell what survived. The root itself is not included.
    std::vector<juce::Component::SafePointer<juce::Component>> all;
    std::vector<juce::Component*> pending{&root};
    while (!pending.empty()) {
        juce::Component* c = pending.back();
        pending.pop_back();
        // A copy of the child list, because pages are appended to it below. Testing each page's
        // parent keeps the shown page, already a child, from being listed twice.
        std::vector<juce::Component*> children(c->getChildren().begin(), c->getChildren().end());
        // Only the shown page is a child of the tabbed component; the others hang off it.
        if (auto* tabs = dynamic_cast<juce::TabbedComponent*>(c))
            for (int i = 0; i < tabs->getNumTabs(); ++i)
                if (tabs->getTabContentComponent(i)->getParentComponent() != tabs)
                    children.push_back(tabs->getTabContentComponent(i));
        for (auto* child : children) {
            all.emplace_back(child);
            pending.push_back(child);
        }
    }
    return all;
}

TEST_F(EditorTest, ClosingTheEditorDeletesEveryChildPageKnobAndLabel)
{
    openPorts();
    makeEditor();
    runLoopFor(150);
    auto all = descendantsOf(*editor);
    // Guards against an empty result: with 240 parameters the walk has to find more than 480
    // components, otherwise zero survivors would prove nothing.
    ASSERT_GT(all.size(), 2u * 240u) << "a knob and a label per parameter at least";
    editor.reset();
    size_t alive = 0;
    for (const auto& c : all)
        alive += c != nullptr ? 1 : 0;
    EXPECT_EQ(alive, 0u);
}

TEST_F(EditorTest, AnEditorWhosePortListingFailsReleasesWhatItMadeAndThrows)
{
    openPorts();
    makeEditor();
    editor.reset();
    drainMessages();

    // After one editor has filled JUCE's lazily made caches (fonts, look and feel), nothing the
    // failed one allocated on this thread may stay behind. No timer runs meanwhile, so no block
    // made by another thread is freed here.
    const long long before = support_test::liveBlocksOnThisThread();
    // The output list fails: the patch field, buttons, labels and the filled input box exist.
    bus->setFailure(support_test::MemoryMidiBus::Operation::CreateOutput, 1);
    EXPECT_THROW(KivoVirusTiEditor failed(plugin.get()), std::exception);
    drainMessages();
    EXPECT_EQ(support_test::liveBlocksOnThisThread(), before) << "children of the failed editor were not released";

    // The plug-in goes on as before, and the next editor builds.
    EXPECT_TRUE(plugin->isOutputPortOpen());
    makeEditor();
    EXPECT_TRUE(controls().button("Send")->isEnabled());
    EXPECT_EQ(controls().tabs->getNumTabs(), 4);
}

// Each name of the shared table, as the only port of each kind: shown by the shared rule, selected
// from the stored bytes, opened when chosen, kept in the chunk with its own bytes and opened again
// after a restore (but a name with a 0 byte, which the chunk cannot hold whole: ALSA names never
// hold one).
TEST_F(EditorTest, PortNamesOfAnyBytesAreShownSelectedOpenedAndKeptByTheirBytes)
{
    for (const auto& c : support_test::portNameCases()) {
        SCOPED_TRACE(c.label);
        bus->reset();
        const int in = bus->addInputPort(c.bytes);
        const int out = bus->addOutputPort(c.bytes);
        plugin = std::make_unique<KivoVirusTi>(&host);
        makeEditor();
        ASSERT_EQ(controls().outputBox()->getNumItems(), 1);
        EXPECT_EQ(controls().inputBox()->getItemText(0).toStdString(), c.shown);
        EXPECT_EQ(controls().outputBox()->getItemText(0).toStdString(), c.shown);

        // Chosen by the user: the plug-in gets the port's own bytes and opens it.
        controls().inputBox()->setSelectedItemIndex(0, juce::sendNotificationAsync);
        controls().outputBox()->setSelectedItemIndex(0, juce::sendNotificationAsync);
        drainMessages();
        EXPECT_EQ(plugin->getInputPortName(), c.bytes);
        EXPECT_EQ(plugin->getOutputPortName(), c.bytes);
        EXPECT_TRUE(plugin->isInputPortOpen());
        EXPECT_TRUE(plugin->isOutputPortOpen());
        EXPECT_EQ(bus->sentMessages(out).back(), sequencerMode());
        const std::vector<uint8_t> chunk = plugin->getChunk();
        EXPECT_EQ(std::string(chunk.begin(), chunk.end()).find(c.bytes + '\0' + c.bytes + '\0'), 0u)
            << "the chunk begins with the original bytes of both names";
        if (c.bytes.find('\0') != std::string::npos)
            continue;  // the chunk ends each name at its first 0 byte

        // A new instance restored from that chunk opens the same ports, and a new window shows
        // them selected.
        editor.reset();
        plugin = std::make_unique<KivoVirusTi>(&host);
        plugin->setChunk(chunk);
        EXPECT_TRUE(plugin->isInputPortOpen());
        EXPECT_TRUE(plugin->isOutputPortOpen());
        bool inputOpenOnItsPort = false;
        for (const auto& client : bus->clients())
            inputOpenOnItsPort |= client.input && client.open && client.port == in;
        EXPECT_TRUE(inputOpenOnItsPort);
        makeEditor();
        EXPECT_EQ(controls().inputBox()->getSelectedItemIndex(), 0);
        EXPECT_EQ(controls().outputBox()->getSelectedItemIndex(), 0);
        drainMessages();
        editor.reset();
        plugin.reset();
    }
}

TEST(RemoteEditorPatchDialog, IsJucesOwnOpenDialogForPatchFilesFromTheHomeFolder)
{
    virus::FileRequest request;
    request.pattern = KivoVirusTiEditor::kPatchFilePattern;
    virus::ToolFileDialog box(KivoVirusTiEditor::patchDialogStyle(), request);
    EXPECT_EQ(box.dialog.getName(), "Choose your patch");
    EXPECT_TRUE(box.browser.isSaveMode() == false);
    EXPECT_EQ(box.browser.getRoot(), juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    EXPECT_EQ(box.browser.getNumSelectedFiles(), 0);
    EXPECT_TRUE(box.filter.isFileSuitable(juce::File("/any/folder/a.viruspatch")));
    EXPECT_FALSE(box.filter.isFileSuitable(juce::File("/any/folder/a.mid")));
    EXPECT_FALSE(box.filter.isFileSuitable(juce::File("/any/folder/a.syx")));
}

}  // namespace
}  // namespace virus_remote_editor_gui_test
