// KivoVirusTi's editor in a real X server, through the test-only module (the deliverable's objects
// on the in-memory MIDI bus) and the host's opcodes: it fills the 430 x 590 host window, the
// background, tabs and knobs are where they belong, a mouse drag on a knob automates the host and
// reaches the synthesizer's port, and a dump from the synthesizer moves the knobs and shows its
// name without any host call. The screenshot goes to <build>/screenshots/KivoVirusTi.png.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/VirusTestData.h"
#include "tests/support/VirusWindowFixture.h"

namespace virus_remote_editor_gui_test {
namespace {

using host_test::x11::EditorSession;
using host_test::x11::HostWindow;
using host_test::x11::Rect;
using host_test::x11::Rgb;
using host_test::x11::topLevelWindowsTitled;
using host_test::x11::waitUntil;
using support_test::kInName;
using support_test::kOutName;

using Bytes = std::vector<uint8_t>;
using Message = std::vector<unsigned char>;

constexpr const char* kDialogTitle = "Choose your patch";
constexpr Rgb kBackground{16, 16, 16};
constexpr Rgb kTabColour{64, 64, 64};
constexpr Rgb kKnobGrey{128, 128, 128};
constexpr Rgb kWhite{255, 255, 255};

// Where the pages sit in the editor: the tabbed area at (10, 120), inside its outline of 1 and
// the indent of 5.
constexpr int kPageX = 10 + 6;
constexpr int kPageY = 120 + 6;

// The top-left corner of parameter i's knob in editor coordinates (its page must be shown).
Rect knobArea(int parameter)
{
    const int k = parameter % 64;
    return {kPageX + 10 + 96 * (k % 4), kPageY + 10 + 26 * (k / 4), 14, 14};
}

// A state chunk naming the two bus ports (part 0, no patch): restoring it opens them.
Bytes portChunk()
{
    return support_test::remoteEditorChunk(kInName, kOutName, 0, {});
}

// A full single dump for part 0 named `name`, its parameter bytes sweeping 0..127.
Message dump(const std::string& name)
{
    return support_test::singleDump(
        0, support_test::kDumpSize, [](size_t i) { return static_cast<uint8_t>((i * 37) % 128); }, name, ' ');
}

int countNear(const HostWindow& window, Rect area, Rgb colour, int tolerance)
{
    return window.capture(area).count(colour, tolerance);
}

// Types `path` into JUCE's dialog's file name box and presses its Open button (bottom right).
void confirmInDialog(unsigned long dialog, const std::string& path)
{
    const Rect area = host_test::x11::screenArea(dialog);
    ASSERT_GT(area.width, 0);
    host_test::x11::clickOnScreen(area.x + area.width / 2, area.y + area.height - 63);
    ASSERT_TRUE(host_test::x11::typeAndWaitForEcho(dialog, {0, area.height - 75, area.width, 24}, path))
        << "the file name box never showed the typed path";
    host_test::x11::clickOnScreen(area.x + area.width - 55, area.y + area.height - 25);
}

void writeBytes(const std::string& path, const Message& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class RemoteEditorWindowTest : public support_test::VirusWindowTest {
protected:
    void SetUp() override { startOnTheBus("KivoVirusTiMem"); }

    void restorePorts()
    {
        instance->setChunk(portChunk());
        ASSERT_TRUE(bus->waitForSentMessages(outPort, 1, 5000)) << "no sequencer mode: the ports did not open";
        bus->clearSentMessages(outPort);
        instance->clearRecords();
    }
};

TEST_F(RemoteEditorWindowTest, FillsTheHostWindowWithItsBackgroundTabsAndKnobs)
{
    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.isOpen());
    EXPECT_EQ(editor.openAnswer(), 1);
    ASSERT_EQ(editor.window().width(), 430);
    ASSERT_EQ(editor.window().height(), 590);
    ASSERT_TRUE(editor.waitUntilDrawn()) << "no editor inside the host window";
    const HostWindow& window = editor.window();
    const unsigned long child = window.onlyChild();
    ASSERT_NE(child, 0u);
    EXPECT_EQ(window.geometry(child), (Rect{0, 0, 430, 590}));
    // The first tick has moved every knob to its parameter's 0.0: the line points lower left,
    // so the knob's upper right is plain grey.
    const Rect knob0 = knobArea(0);
    ASSERT_TRUE(window.waitForPixel(knob0.x + 7, knob0.y + 2, kKnobGrey)) << window.pixel(knob0.x + 7, knob0.y + 2);

    const struct {
        const char* what;
        int x, y;
        Rgb colour;
    } probes[] = {
        {"right of the buttons", 380, 20, kBackground},
        {"between two buttons", 165, 20, kBackground},
        {"right of the port boxes", 360, 50, kBackground},
        {"between the part box and the title", 240, 100, kBackground},
        {"above the tabs", 200, 115, kBackground},
        {"left of the tabs", 5, 300, kBackground},
        {"right of the tabs", 425, 300, kBackground},
        {"page between a label and the next knob", kPageX + 100, kPageY + 17, kTabColour},
        {"page below the last row", kPageX + 200, kPageY + 420, kTabColour},
        {"page left of the first knob", kPageX + 5, kPageY + 17, kTabColour},
        {"knob 0", knob0.x + 10, knob0.y + 4, kKnobGrey},
        {"knob 3", knobArea(3).x + 10, knobArea(3).y + 4, kKnobGrey},
        {"knob 4, second row", knobArea(4).x + 10, knobArea(4).y + 4, kKnobGrey},
        {"knob 63, last row", knobArea(63).x + 10, knobArea(63).y + 4, kKnobGrey},
        {"knob 0's line", knob0.x + 5, knob0.y + 9, kWhite},
        {"between knob 0 and knob 4", knob0.x + 7, knob0.y + 19, kTabColour},
        {"patch name field", 50, 20, kWhite},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(window.waitForPixel(p.x, p.y, p.colour, 0, 1000)) << p.what << ": " << window.pixel(p.x, p.y);

    // White names beside the knobs, and in the labels above.
    const Rect knob1 = knobArea(1);
    EXPECT_GT(countNear(window, {knob0.x + 18, knob0.y, 66, 10}, kWhite, 60), 10) << "\"portamento\"";
    EXPECT_GT(countNear(window, {knob1.x + 18, knob1.y, 66, 10}, kWhite, 60), 10) << "\"panorama\"";
    EXPECT_GT(countNear(window, {10, 34, 105, 25}, kWhite, 60), 40) << "\"Virus MIDI input:\"";
    EXPECT_GT(countNear(window, {270, 82, 140, 25}, kWhite, 60), 40) << "the title";
    EXPECT_EQ(countNear(window, {330, 34, 95, 50}, kWhite, 60), 0) << "nothing right of the port boxes";

    // The tab bar along the bottom, 30 pixels deep: four tabs side by side from the left, each with
    // its white name, and the window's background right of the last one.
    const Rect tabNames[] = {{20, 565, 50, 20}, {77, 565, 50, 20}, {133, 565, 50, 20}, {189, 565, 50, 20}};
    for (int t = 0; t < 4; ++t)
        EXPECT_GT(countNear(window, tabNames[t], kWhite, 60), 15) << "the name of tab " << t + 1;
    EXPECT_GT(countNear(window, {10, 560, 240, 30}, kTabColour, 24), 1000) << "tabs in the tab colour";
    EXPECT_EQ(countNear(window, {270, 567, 150, 23}, kBackground, 0), 150 * 23) << "nothing right of the tabs";
    window.saveScreenshot("KivoVirusTi-fresh");
}

TEST_F(RemoteEditorWindowTest, DraggingAKnobWithTheMouseAutomatesTheHostAndTellsTheSynth)
{
    restorePorts();
    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.waitUntilDrawn());
    HostWindow& window = editor.window();
    const Rect knob = knobArea(24);  // filter1_cutoff, page A offset 40
    ASSERT_TRUE(window.waitForPixel(knob.x + 7, knob.y + 2, kKnobGrey)) << "the first tick set 0.0";
    // Opening the editor sent nothing: its port boxes' change messages found the names stored.
    EXPECT_TRUE(bus->sentMessages(outPort).empty());

    window.drag(knob.x + 7, knob.y + 7, 0, -100, 20);
    ASSERT_TRUE(bus->waitForSentMessages(outPort, 1, 5000)) << "nothing reached the synthesizer";
    const auto automations = instance->automateCalls();
    ASSERT_FALSE(automations.empty());
    for (const auto& a : automations)
        EXPECT_EQ(a.index, 24);
    EXPECT_FLOAT_EQ(automations.back().value, 0.5f);
    EXPECT_FLOAT_EQ(instance->getParameter(24), 0.5f);
    // The 7-bit value went out once per step it took; the last is 64 on channel 1.
    const auto sent = bus->sentMessages(outPort);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (Message{0xB0, 0x28, 0x40}));
    for (const auto& m : sent)
        EXPECT_EQ(m.size(), 3u);
    // At 0.5 the line points straight up.
    EXPECT_TRUE(window.waitForPixel(knob.x + 7, knob.y + 2, kWhite, 60)) << window.pixel(knob.x + 7, knob.y + 2);
}

TEST_F(RemoteEditorWindowTest, ADumpFromTheSynthMovesTheKnobsAndShowsItsName)
{
    restorePorts();
    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.waitUntilDrawn());
    const HostWindow& window = editor.window();
    const Rect nameField{13, 13, 84, 14};
    ASSERT_TRUE(window.waitForPixel(knobArea(0).x + 7, knobArea(0).y + 2, kKnobGrey));
    EXPECT_EQ(window.capture(nameField).count(kWhite), nameField.width * nameField.height) << "no name yet";

    ASSERT_EQ(bus->inject(inPort, dump("XTest Lead")), 1);
    ASSERT_TRUE(bus->waitUntilDelivered(5000));
    // Parameter 0 (dump byte 14) is 14 * 37 % 128 = 6: the line stays in the lower left; parameter
    // 2 (byte 26, 66): just past the top.
    EXPECT_TRUE(waitUntil([&] {
        return window.capture(nameField).count(Rgb{0, 0, 0}, 90) > 20;
    })) << "the name never showed";
    const Rect knob2 = knobArea(2);
    EXPECT_TRUE(window.waitForPixel(knob2.x + 7, knob2.y + 2, kWhite, 60)) << window.pixel(knob2.x + 7, knob2.y + 2);
    EXPECT_EQ(instance->hostCallCount(0), 240) << "every value of the dump told to the host";
    EXPECT_TRUE(bus->sentMessages(outPort).empty()) << "nothing goes back to the synthesizer";
    const std::string path = window.saveScreenshot("KivoVirusTi");
    EXPECT_FALSE(path.empty());
}

TEST_F(RemoteEditorWindowTest, ImportGoesThroughJucesOwnDialogAndTheNameShows)
{
    restorePorts();
    const std::string folder =
        std::filesystem::temp_directory_path().string() + "/kivo-remote-x11-" + std::to_string(::getpid());
    const std::string path = folder + "/lead.viruspatch";
    ASSERT_EQ(std::system(("rm -rf " + folder + " && mkdir -p " + folder).c_str()), 0);
    writeBytes(path, dump("From File"));

    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.waitUntilDrawn());
    ASSERT_TRUE(topLevelWindowsTitled(kDialogTitle).empty());
    const Rect nameField{13, 13, 84, 14};
    editor.window().click(290 + 25, 20);  // Import: the handler runs the dialog's modal loop
    const unsigned long dialog = host_test::x11::waitForPaintedWindow(kDialogTitle);
    ASSERT_NE(dialog, 0u) << "no dialog titled \"Choose your patch\"";
    confirmInDialog(dialog, path);

    EXPECT_TRUE(waitUntil([] { return topLevelWindowsTitled(kDialogTitle).empty(); }));
    EXPECT_TRUE(waitUntil([&] {
        return editor.window().capture(nameField).count(Rgb{0, 0, 0}, 90) > 20;
    })) << "the imported name never showed";
    // Imported only: nothing sent, no parameter changed, the host not told.
    EXPECT_TRUE(bus->sentMessages(outPort).empty());
    EXPECT_EQ(instance->hostCallCount(0), 0);
    EXPECT_EQ(instance->getParameter(2), 0.0f);
    const auto chunk = instance->getChunk();
    EXPECT_EQ(chunk.size(), std::string(kInName).size() + std::string(kOutName).size() + 14 + 524);
    std::system(("rm -rf " + folder).c_str());
}

TEST_F(RemoteEditorWindowTest, ClosingTheEditorEndsItsDialogAndImportsNothing)
{
    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.waitUntilDrawn());
    editor.window().click(290 + 25, 20);
    ASSERT_NE(host_test::x11::waitForPaintedWindow(kDialogTitle), 0u);
    // The host closes the editor while the dialog is open: the dialog goes with it, as if
    // cancelled, and nothing is imported.
    EXPECT_EQ(editor.close(), 1);
    EXPECT_TRUE(waitUntil([] { return topLevelWindowsTitled(kDialogTitle).empty(); }));
    // Whatever the ended dialog's handler would still do has run once the fence has.
    ASSERT_TRUE(fenceMessageThread());
    EXPECT_EQ(instance->getChunk().size(), 14u) << "no patch was imported";
    // The message thread is free again: a new editor paints, and closing the instance does not
    // wait for a dialog.
    EditorSession again(instance->effect());
    EXPECT_TRUE(again.waitUntilDrawn());
}

}  // namespace
}  // namespace virus_remote_editor_gui_test
