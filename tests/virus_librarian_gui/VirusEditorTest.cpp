// The window over a real KivoVirus on the in-memory bus: what it shows after its first paint,
// the port choosers, Recv and Send, received dumps, and painting that never leads to painting.
#include <RtMidi.h>

#include "tests/virus_librarian_gui/VirusEditorTestSupport.h"

#include "tests/support/PortNameCases.h"

namespace virus_librarian_gui_test {
namespace {

// Counts the repaints JUCE asks of a component: a component with a cached image reports each
// invalidation to it (with or without a window on screen) and paints through it instead.
class RepaintCounter : public juce::CachedComponentImage {
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return ++count > 0; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++count > 0; }
    void releaseResources() override {}
    int count = 0;
};

TEST_F(WindowTest, LayoutIdsAndTextsOfEveryRowAndControl)
{
    addPorts();
    makeWindow();
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(0, 0, 400, 500));

    struct Column {
        int id, x;
        const char* name;
        const char* text;
    };
    const Column columns[] = {{1201, 110, "yo", "Recv"},
                              {1101, 170, "yo2", "Send"},
                              {1301, 230, "yo2", "Export"},
                              {1401, 290, "yo2", "Import"}};
    // Children back to front: per row the name field and its four buttons, then the labels,
    // selectors and title.
    const auto& children = window->getChildren();
    ASSERT_EQ(children.size(), 16 * 5 + 5);
    for (int row = 0; row < 16; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const int y = 10 + 24 * row;
        EXPECT_EQ(children[row * 5], window->control(row));
        EXPECT_EQ(nameField(row).getBounds(), juce::Rectangle<int>(10, y, 90, 20));
        EXPECT_TRUE(nameField(row).isReadOnly());
        for (int c = 0; c < 4; ++c) {
            juce::Button* b = window->buttonFor(columns[c].id + row);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(children[row * 5 + 1 + c], b);
            EXPECT_EQ(window->commandOf(b), columns[c].id + row);
            EXPECT_EQ(b->getBounds(), juce::Rectangle<int>(columns[c].x, y, 50, 20));
            EXPECT_EQ(b->getName(), columns[c].name);
            EXPECT_EQ(b->getButtonText(), columns[c].text);
        }
    }
    EXPECT_EQ(window->buttonFor(VirusEditor::kBankExportId), nullptr) << "no button reaches the bank export";

    struct Label {
        int child;
        const char* text;
        juce::Parallelogram<float> box;
    };
    const Label labels[] = {
        {80, "Virus MIDI input:", {{10, 394}, {115, 394}, {10, 419}}},
        {82, "Virus MIDI output:", {{10, 418}, {115, 418}, {10, 443}}},
        {84, "Kivo Sorvane d388", {{10, 442}, {150, 442}, {10, 467}}},
    };
    for (const Label& l : labels) {
        auto* text = dynamic_cast<juce::DrawableText*>(children[l.child]);
        ASSERT_NE(text, nullptr) << l.text;
        EXPECT_EQ(text->getText(), l.text);
        EXPECT_EQ(text->getBoundingBox(), l.box) << l.text;
        EXPECT_EQ(text->getColour(), juce::Colour(0xff000000));
        EXPECT_EQ(text->getFont().getHeight(), 16.0f);
    }
    EXPECT_EQ(children[81], window->control(VirusEditor::kInputSelector));
    EXPECT_EQ(children[83], window->control(VirusEditor::kOutputSelector));
    EXPECT_EQ(selector(VirusEditor::kInputSelector).getBounds(), juce::Rectangle<int>(120, 394, 200, 20));
    EXPECT_EQ(selector(VirusEditor::kOutputSelector).getBounds(), juce::Rectangle<int>(120, 418, 200, 20));
}

TEST_F(WindowTest, SelectorsListThePortsInBusOrderWithIdsFromOne)
{
    bus.addInputPort("Alpha In");
    bus.addInputPort("");  // a port without a name cannot be shown: left out
    addPorts();
    bus.addOutputPort("Omega Out");
    makeWindow();
    juce::ComboBox& in = selector(VirusEditor::kInputSelector);
    juce::ComboBox& out = selector(VirusEditor::kOutputSelector);
    ASSERT_EQ(in.getNumItems(), 2);
    EXPECT_EQ(in.getItemText(0), "Alpha In");
    EXPECT_EQ(in.getItemText(1), kInName);
    EXPECT_EQ(in.getItemId(0), 1);
    EXPECT_EQ(in.getItemId(1), 3) << "ids are positions in the port list";
    ASSERT_EQ(out.getNumItems(), 2);
    EXPECT_EQ(out.getItemText(0), kOutName);
    EXPECT_EQ(out.getItemText(1), "Omega Out");

    // Taken once: a port that shows up later is offered only by a later window.
    bus.addInputPort("Late In");
    paintWindow();
    EXPECT_EQ(in.getNumItems(), 2);
}

TEST_F(WindowTest, FreshWindowShowsEmptyRowsDisabledButtonsAndNoSelection)
{
    addPorts();
    makeWindow();
    const juce::Image image = paintWindow();
    drainMessages();
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(nameField(row).getText(), "") << row;
        EXPECT_FALSE(button(1201 + row).isEnabled()) << row;
        EXPECT_FALSE(button(1101 + row).isEnabled()) << row;
        EXPECT_TRUE(button(1301 + row).isEnabled()) << row;
        EXPECT_TRUE(button(1401 + row).isEnabled()) << row;
    }
    EXPECT_EQ(selector(VirusEditor::kInputSelector).getSelectedItemIndex(), -1);
    EXPECT_EQ(selector(VirusEditor::kOutputSelector).getSelectedItemIndex(), -1);
    // No port was reopened: nothing is open and nothing was sent.
    for (const auto& client : bus.clients())
        EXPECT_FALSE(client.open) << client.clientName;
    EXPECT_TRUE(sent().empty());
    // Background where no control is.
    EXPECT_EQ(image.getPixelAt(380, 100).getARGB(), 0xff303040u);
    EXPECT_EQ(image.getPixelAt(200, 490).getARGB(), 0xff303040u);
}

TEST_F(WindowTest, StoredPortNamesAreSelectedAndEachSelectionReopensThePorts)
{
    addPorts();
    openPluginPorts();
    makeWindow();
    paintWindow();
    EXPECT_EQ(selector(VirusEditor::kInputSelector).getText(), kInName);
    EXPECT_EQ(selector(VirusEditor::kOutputSelector).getText(), kOutName);
    EXPECT_TRUE(sent().empty()) << "the selections are reported later, on the message thread";

    // One asynchronous notification per selector; each setter reopens both ports and, with the
    // output open, puts the synthesizer into sequencer mode again.
    drainMessages();
    drainMessages();
    const auto messages = sent();
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& m : messages)
        EXPECT_EQ(Bytes(m.begin(), m.end()), sequencerMode());
    for (int row = 0; row < 16; ++row) {
        EXPECT_TRUE(button(1201 + row).isEnabled());
        EXPECT_TRUE(button(1101 + row).isEnabled());
    }

    // Painting again selects nothing new: no further reopening.
    paintWindow();
    drainMessages();
    EXPECT_EQ(sent().size(), 2u);
}

TEST_F(WindowTest, ChoosingPortsEnablesSendWithTheOutputAndRecvWithBoth)
{
    // Whichever port opens first, Recv waits for the other: a request goes out on the output and
    // its answer comes back on the input.
    const struct {
        const char* what;
        int first, second;
    } cases[] = {{"output first", VirusEditor::kOutputSelector, VirusEditor::kInputSelector},
                 {"input first", VirusEditor::kInputSelector, VirusEditor::kOutputSelector}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh plug-in on a fresh bus for each order.
        window.reset();
        plugin.reset();
        drainMessages();
        bus.reset();
        plugin = std::make_unique<KivoVirus>();
        addPorts();
        makeWindow();
        paintWindow();
        const bool outputFirst = c.first == VirusEditor::kOutputSelector;
        selector(c.first).setSelectedItemIndex(0, juce::sendNotificationSync);
        EXPECT_EQ(plugin->isOutputPortOpen(), outputFirst);
        EXPECT_EQ(plugin->isInputPortOpen(), !outputFirst);
        for (int row = 0; row < 16; ++row) {
            EXPECT_EQ(button(1101 + row).isEnabled(), outputFirst) << "Send of row " << row;
            EXPECT_FALSE(button(1201 + row).isEnabled()) << "Recv of row " << row << " needs both ports";
        }

        selector(c.second).setSelectedItemIndex(0, juce::sendNotificationSync);
        EXPECT_EQ(plugin->getInputPortName(), kInName);
        EXPECT_EQ(plugin->getOutputPortName(), kOutName);
        EXPECT_TRUE(plugin->isInputPortOpen());
        EXPECT_TRUE(plugin->isOutputPortOpen());
        for (int row = 0; row < 16; ++row) {
            EXPECT_TRUE(button(1101 + row).isEnabled()) << "Send of row " << row;
            EXPECT_TRUE(button(1201 + row).isEnabled()) << "Recv of row " << row;
        }
        // Sequencer mode after each reopening with the output open.
        EXPECT_EQ(sent().size(), outputFirst ? 2u : 1u);
    }
}

TEST_F(WindowTest, RecvSendsTheRequestAndKeepsTheOldNameUntilTheDumpArrives)
{
    addPorts();
    openPluginPorts();
    makeWindow();
    paintWindow();
    drainMessages();
    bus.clearSentMessages(outPort);

    button(1205).triggerClick();  // asynchronous, as a mouse click
    drainMessages();
    const auto messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(Bytes(messages[0].begin(), messages[0].end()), dumpRequest(4));
    EXPECT_EQ(nameField(4).getText(), "") << "the slot's present name, not \"< receiving ... >\"";

    // The dump lands in the slot of its own part byte, and the posted refresh shows it.
    receiveFromSynth(makeDump(4, 524, "Lead Four"));
    EXPECT_EQ(nameField(4).getText(), "Lead Four");
    receiveFromSynth(makeDump(9, 524, "Unasked"));
    EXPECT_EQ(nameField(9).getText(), "Unasked");
    EXPECT_EQ(nameField(4).getText(), "Lead Four");
}

TEST_F(WindowTest, AFailedRequestShowsFailedUntilALaterRecvOfThatRowSucceeds)
{
    addPorts();
    openPluginPorts();
    makeWindow();
    paintWindow();
    drainMessages();
    bus.clearSentMessages(outPort);

    bus.setFailure(support_test::MemoryMidiBus::Operation::Send, 1);
    window->handleCommand(1204);
    EXPECT_EQ(nameField(3).getText(), "< failed >");
    const auto alerts = pluginAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("KivoVirus: Could not download patch.\nError: ", 0), 0u) << alerts[0];

    // Sticky: a dump for that slot arrives, the slot takes it, the row still says it failed;
    // other rows show their names.
    receiveFromSynth(makeDump(3, 524, "Arrived"));
    receiveFromSynth(makeDump(2, 524, "Neighbour"));
    EXPECT_EQ(plugin->getPatch(3).getName(), "Arrived");
    EXPECT_EQ(nameField(3).getText(), "< failed >");
    EXPECT_EQ(nameField(2).getText(), "Neighbour");
    paintWindow();
    EXPECT_EQ(nameField(3).getText(), "< failed >");

    window->handleCommand(1204);  // succeeds now
    EXPECT_EQ(nameField(3).getText(), "Arrived");
    const auto messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(Bytes(messages[0].begin(), messages[0].end()), dumpRequest(3));
}

TEST_F(WindowTest, SendUploadsTheSlotToItsPartAndAnEmptyRowSendsNothing)
{
    addPorts();
    openPluginPorts();
    makeWindow();
    paintWindow();
    drainMessages();
    bus.clearSentMessages(outPort);

    window->handleCommand(1101 + 6);
    drainMessages();
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(pluginAlerts().empty());

    VirusPatch patch;
    const Bytes dump = makeDump(0x07, 524, "Pad");
    patch.setSysex(dump.data(), static_cast<unsigned>(dump.size()));
    plugin->setPatch(2, patch);
    window->handleCommand(1101 + 2);
    ASSERT_EQ(sent().size(), 1u);
    Bytes expected = dump;
    expected[8] = 2;
    const auto messages = sent();
    const Bytes got(messages[0].begin(), messages[0].end());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << "byte " << i;
}

TEST_F(WindowTest, UnknownCommandsDoNothing)
{
    addPorts();
    openPluginPorts();
    makeWindow();
    for (int id : {0, 1100, 1117, 1200, 1217, 1317, 1417, 1019, -1})
        window->handleCommand(id);
    drainMessages();
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(dialogs->requests.empty());
}

TEST_F(WindowTest, PaintingAWindowThatShowsThePluginsStateRepaintsNothing)
{
    addPorts();
    openPluginPorts();
    VirusPatch patch;
    const Bytes dump = makeDump(1, 524, "Named");
    patch.setSysex(dump.data(), static_cast<unsigned>(dump.size()));
    plugin->setPatch(1, patch);
    makeWindow();
    window->handleCommand(1201 + 6);  // a row that shows its own text
    bus.setFailure(support_test::MemoryMidiBus::Operation::Send, 1);
    window->handleCommand(1201 + 8);  // and one that shows "< failed >"
    paintWindow();
    drainMessages();
    drainMessages();

    // Owned by the components; installing one asks for a repaint of its own.
    std::vector<RepaintCounter*> counters;
    for (auto* child : window->getChildren()) {
        counters.push_back(new RepaintCounter);
        child->setCachedComponentImage(counters.back());
    }
    for (auto* c : counters)
        c->count = 0;
    juce::Image image(juce::Image::ARGB, 400, 500, true);
    for (int i = 0; i < 3; ++i) {
        juce::Graphics g(image);
        window->paint(g);
        drainMessages();
    }
    int repaints = 0;
    for (auto* c : counters)
        repaints += c->count;
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(nameField(1).getText(), "Named");
    EXPECT_EQ(nameField(8).getText(), "< failed >");

    // A real change is shown, and repaints only what changed.
    plugin->setPatch(5, patch);
    {
        juce::Graphics g(image);
        window->paint(g);
    }
    EXPECT_EQ(nameField(5).getText(), "Named");
    EXPECT_GT(counters[5 * 5]->count, 0);
    EXPECT_EQ(counters[6 * 5]->count, 0);
    for (auto* child : window->getChildren())
        child->setCachedComponentImage(nullptr);
}

TEST_F(WindowTest, PatchNamesThatAreNotUtf8AreShownByteForByte)
{
    addPorts();
    makeWindow();
    VirusPatch patch;
    const Bytes dump = makeDump(0, 524, "Caf\xE9 \xFF\x80");
    patch.setSysex(dump.data(), static_cast<unsigned>(dump.size()));
    plugin->setPatch(0, patch);
    paintWindow();
    EXPECT_EQ(nameField(0).getText(), juce::String(juce::CharPointer_UTF8("Caf\xC3\xA9 \xC3\xBF\xC2\x80")));
}

// Each name of the shared table, as the only port of each kind: shown by the shared rule (the same
// text the remote editor shows), opened with its own bytes when chosen, kept in the chunk and,
// restored into a new instance, opened again and selected by a new window.
TEST_F(WindowTest, PortNamesOfAnyBytesAreShownSelectedOpenedAndKeptByTheirBytes)
{
    for (const auto& c : support_test::portNameCases()) {
        SCOPED_TRACE(c.label);
        bus.reset();
        inPort = bus.addInputPort(c.bytes);
        outPort = bus.addOutputPort(c.bytes);
        plugin = std::make_unique<KivoVirus>();
        makeWindow();
        paintWindow();
        ASSERT_EQ(selector(VirusEditor::kOutputSelector).getNumItems(), 1);
        EXPECT_EQ(selector(VirusEditor::kInputSelector).getItemText(0).toStdString(), c.shown);
        EXPECT_EQ(selector(VirusEditor::kOutputSelector).getItemText(0).toStdString(), c.shown);

        selector(VirusEditor::kInputSelector).setSelectedItemIndex(0, juce::sendNotificationSync);
        selector(VirusEditor::kOutputSelector).setSelectedItemIndex(0, juce::sendNotificationSync);
        EXPECT_EQ(plugin->getInputPortName(), c.bytes);
        EXPECT_EQ(plugin->getOutputPortName(), c.bytes) << "the port's own bytes, not its shown text";
        EXPECT_TRUE(plugin->isInputPortOpen());
        EXPECT_TRUE(plugin->isOutputPortOpen());
        const std::vector<uint8_t> chunk = plugin->getChunk();
        const std::string chunkText(chunk.begin(), chunk.end());
        EXPECT_NE(chunkText.find(c.bytes), std::string::npos) << "the chunk holds the original bytes";

        window.reset();
        plugin = std::make_unique<KivoVirus>();
        plugin->setChunk(chunk);
        EXPECT_TRUE(plugin->isInputPortOpen());
        EXPECT_TRUE(plugin->isOutputPortOpen());
        makeWindow();
        paintWindow();
        EXPECT_EQ(selector(VirusEditor::kInputSelector).getSelectedItemIndex(), 0);
        EXPECT_EQ(selector(VirusEditor::kOutputSelector).getSelectedItemIndex(), 0);
        drainMessages();
        window.reset();
        plugin.reset();
    }
    EXPECT_TRUE(pluginAlerts().empty());
}

TEST_F(WindowTest, AWindowWhosePortListCannotBeMadeIsNotMadeAndNotRegistered)
{
    addPorts();
    openPluginPorts();
    for (auto operation :
         {support_test::MemoryMidiBus::Operation::CreateInput, support_test::MemoryMidiBus::Operation::CreateOutput}) {
        bus.setFailure(operation, 1);
        EXPECT_THROW(VirusEditor(plugin.get(), dialogs), RtMidiError);
    }
    // A refresh after a dump reaches only a window that exists.
    makeWindow();
    receiveFromSynth(makeDump(6, 524, "Only Me"));
    EXPECT_EQ(nameField(6).getText(), "Only Me");
}

TEST_F(WindowTest, ADeletedWindowIsNotRefreshedByADumpPostedBeforeItWent)
{
    addPorts();
    openPluginPorts();
    makeWindow();
    paintWindow();
    drainMessages();
    // The dump is filed and its refresh posted, but the window goes before the message runs.
    ASSERT_EQ(bus.inject(inPort,
                         [] {
                             const Bytes d = makeDump(1, 524, "Late");
                             return std::vector<unsigned char>(d.begin(), d.end());
                         }()),
              1);
    ASSERT_TRUE(bus.waitUntilDelivered(3000));
    window.reset();
    drainMessages();
    EXPECT_EQ(plugin->getPatch(1).getName(), "Late");
    // A new window over the same plug-in shows it.
    makeWindow();
    paintWindow();
    EXPECT_EQ(nameField(1).getText(), "Late");
}

}  // namespace
}  // namespace virus_librarian_gui_test
