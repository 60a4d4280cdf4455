// The librarian's window in a real X server, through the plug-in module and the host's opcodes:
// it fills the host's window, the background, rows and controls sit where they belong, a dump
// from the synthesizer shows its name in its row without any host call, and a mouse click on
// Recv sends the dump request.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/VirusTestData.h"
#include "tests/support/VirusWindowFixture.h"

namespace virus_librarian_gui_test {
namespace {

using host_test::x11::captureWindow;
using host_test::x11::EditorSession;
using host_test::x11::HostWindow;
using host_test::x11::Rect;
using host_test::x11::Rgb;
using host_test::x11::samePixels;
using host_test::x11::topLevelWindowsTitled;
using host_test::x11::waitUntil;
using support_test::kInName;
using support_test::kOutName;

using Bytes = std::vector<uint8_t>;

constexpr Rgb kBackground{48, 48, 64};

int rowY(int row)
{
    return 10 + 24 * row;
}

// A state chunk of sixteen empty slots and the two port names: restoring it opens the ports.
Bytes portChunk()
{
    return support_test::librarianChunk16({}, kInName, kOutName);
}

std::vector<unsigned char> dump(uint8_t part, const std::string& name)
{
    return support_test::singleDump(part, support_test::kDumpSize, support_test::filledWith(0x11), name);
}

// Pixels of `area` that are much darker than the white field: rendered text.
int inkPixels(const HostWindow& window, Rect area)
{
    const auto image = window.capture(area);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.at(x, y).r < 128)
                ++n;
    return n;
}

// The inside of row `row`'s name field, clear of its border.
Rect nameFieldInside(int row)
{
    return {13, rowY(row) + 3, 84, 14};
}

// A point on a button's face left of its text: the face colour tells enabled from disabled.
constexpr int kRecvX = 110, kSendX = 170, kExportX = 230, kImportX = 290;
Rgb buttonFace(const HostWindow& window, int buttonX, int row)
{
    return window.pixel(buttonX + 5, rowY(row) + 10);
}

// Dark pixels (text) in an area.
int blackPixels(const HostWindow& window, Rect area)
{
    const auto image = window.capture(area);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.at(x, y).near(Rgb{0, 0, 0}, 20))
                ++n;
    return n;
}

std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LibrarianEditorTest : public support_test::VirusWindowTest {
protected:
    void SetUp() override { startOnTheBus("KivoVirusWindowMem"); }

    // The ports restored by the host, as when a project is loaded.
    void restorePorts()
    {
        instance->setChunk(portChunk());
        bus->clearSentMessages(outPort);
    }
};

TEST_F(LibrarianEditorTest, FillsTheHostWindowWithTheBackgroundRowsAndControls)
{
    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.isOpen());
    EXPECT_EQ(editor.openAnswer(), 1);
    ASSERT_EQ(editor.window().width(), 400);
    ASSERT_EQ(editor.window().height(), 500);
    ASSERT_TRUE(editor.waitUntilDrawn()) << "no window inside the host window";
    const unsigned long child = editor.window().onlyChild();
    ASSERT_NE(child, 0u);
    EXPECT_EQ(editor.window().geometry(child), (Rect{0, 0, 400, 500}));
    const HostWindow& window = editor.window();

    const struct {
        const char* what;
        int x, y;
        Rgb colour;
    } probes[] = {
        {"right of the Import column", 380, 100, kBackground},
        {"between a name field and its Recv button", 105, rowY(0) + 10, kBackground},
        {"between two rows", 200, rowY(3) + 22, kBackground},
        {"below the title", 200, 490, kBackground},
        {"right of the port selectors", 360, 404, kBackground},
        {"corner", 399, 499, kBackground},
        {"row 0's name field", 50, rowY(0) + 10, {255, 255, 255}},
        {"row 15's name field", 50, rowY(15) + 10, {255, 255, 255}},
        {"input selector", 140, 404, {255, 255, 255}},
        {"output selector", 140, 428, {255, 255, 255}},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(window.waitForPixel(p.x, p.y, p.colour)) << p.what << ": " << window.pixel(p.x, p.y);

    // No ports: Recv and Send are disabled in every row, Export and Import enabled.
    for (int row : {0, 7, 15}) {
        SCOPED_TRACE("row " + std::to_string(row));
        const Rgb recv = buttonFace(window, kRecvX, row), send = buttonFace(window, kSendX, row);
        const Rgb exportFace = buttonFace(window, kExportX, row), importFace = buttonFace(window, kImportX, row);
        EXPECT_EQ(recv, send);
        EXPECT_EQ(exportFace, importFace);
        EXPECT_NE(recv, exportFace);
        EXPECT_NE(recv, kBackground);
        EXPECT_GT(exportFace.b, exportFace.r) << "the blue-grey face of an enabled button";
    }
    // Empty name fields; black label and title texts on the background.
    EXPECT_EQ(inkPixels(window, nameFieldInside(0)), 0);
    EXPECT_GT(blackPixels(window, {10, 394, 105, 25}), 50) << "\"Virus MIDI input:\"";
    EXPECT_GT(blackPixels(window, {10, 418, 105, 25}), 50) << "\"Virus MIDI output:\"";
    EXPECT_GT(blackPixels(window, {10, 442, 140, 25}), 50) << "the title";
    EXPECT_EQ(blackPixels(window, {160, 442, 200, 50}), 0) << "nothing right of the title";
    window.saveScreenshot("KivoVirus-fresh");
}

TEST_F(LibrarianEditorTest, ADumpFromTheSynthShowsItsNameInItsRowWithoutAHostCall)
{
    restorePorts();
    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.waitUntilDrawn());
    const HostWindow& window = editor.window();
    // Restored empty slots are named "<none>": every row shows that same text.
    ASSERT_TRUE(waitUntil([&] { return inkPixels(window, nameFieldInside(6)) > 20; }));
    const auto none = window.capture(nameFieldInside(5));
    ASSERT_TRUE(samePixels(window.capture(nameFieldInside(6)), none));
    instance->clearRecords();

    ASSERT_EQ(bus->inject(inPort, dump(6, "XTest Lead")), 1);
    ASSERT_TRUE(waitUntil([&] { return !samePixels(window.capture(nameFieldInside(6)), none); }))
        << "the name never showed in row 6";
    EXPECT_GT(inkPixels(window, nameFieldInside(6)), inkPixels(window, nameFieldInside(5)))
        << "\"XTest Lead\" is longer than \"<none>\"";
    EXPECT_TRUE(samePixels(window.capture(nameFieldInside(5)), none));
    EXPECT_TRUE(samePixels(window.capture(nameFieldInside(7)), none));
    EXPECT_TRUE(instance->hostCalls().empty()) << "the window refreshed by itself";
    window.saveScreenshot("KivoVirus");
}

TEST_F(LibrarianEditorTest, ClickingRecvWithTheMouseSendsTheDumpRequest)
{
    restorePorts();
    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.waitUntilDrawn());
    // The first paint selects the restored names; each selection reopens the ports, which puts
    // the synthesizer into sequencer mode again.
    ASSERT_TRUE(bus->waitForSentMessages(outPort, 2, 5000));
    // Both ports open: Recv and Send look like Export now.
    ASSERT_TRUE(
        waitUntil([&] { return buttonFace(editor.window(), kRecvX, 4) == buttonFace(editor.window(), kExportX, 4); }));
    EXPECT_EQ(buttonFace(editor.window(), kSendX, 4), buttonFace(editor.window(), kExportX, 4));
    bus->clearSentMessages(outPort);

    editor.window().click(135, rowY(4) + 10);
    ASSERT_TRUE(bus->waitForSentMessages(outPort, 1, 5000)) << "the click sent nothing";
    const auto sent = bus->sentMessages(outPort);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<unsigned char>{0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x30, 0x00, 0x04, 0xF7}));
}

TEST_F(LibrarianEditorTest, ExportOpensJucesOwnDialogWhichClosesWithTheEditor)
{
    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.waitUntilDrawn());
    ASSERT_TRUE(topLevelWindowsTitled("Export patch").empty());

    // The click's handler runs the dialog's modal loop on the message thread.
    editor.window().click(kExportX + 25, rowY(0) + 10);
    const unsigned long dialog = host_test::x11::waitForPaintedWindow("Export patch");
    ASSERT_NE(dialog, 0u) << "no dialog titled \"Export patch\"";
    const host_test::x11::Image dialogImage = captureWindow(dialog);
    const int width = dialogImage.width(), height = dialogImage.height();
    EXPECT_GT(dialogImage.count(Rgb{0xb8, 0xb8, 0xb8}), width * height / 10)
        << "the dialog's background is not 0xb8b8b8";
    EXPECT_EQ(height, 500) << "JUCE's default dialog height";
    dialogImage.savePng(host_test::x11::screenshotPath("KivoVirus-export-dialog"));

    // The host closes the editor while the dialog is open: the dialog goes with it, and the
    // message thread is free again (a new editor paints).
    EXPECT_EQ(editor.close(), 1);
    EXPECT_TRUE(waitUntil([] { return topLevelWindowsTitled("Export patch").empty(); }))
        << "the dialog outlived its window";
    EditorSession again(instance->effect());
    EXPECT_TRUE(again.waitUntilDrawn());
}

TEST_F(LibrarianEditorTest, ExportThroughTheDialogWritesAMidiFileForADotMidName)
{
    // Slot 2 holds a dump, restored by the host.
    const auto patch = dump(2, "To File");
    std::vector<Bytes> slots(16);
    slots[2] = Bytes(patch.begin(), patch.end());
    const Bytes chunk = support_test::librarianChunk16(slots, "", "");
    instance->setChunk(chunk);

    const std::string folder =
        std::filesystem::temp_directory_path().string() + "/kivo-librarian-x11-" + std::to_string(getpid());
    const std::string path = folder + "/x.mid";
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(std::filesystem::create_directories(folder));

    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.waitUntilDrawn());
    editor.window().click(kExportX + 25, rowY(2) + 10);
    const unsigned long dialog = host_test::x11::waitForPaintedWindow("Export patch");
    ASSERT_NE(dialog, 0u);
    const Rect area = host_test::x11::screenArea(dialog);
    ASSERT_GT(area.width, 0);

    // The file name box sits left of the bottom edge's buttons, above them; the Save button is
    // at the bottom right.
    host_test::x11::clickOnScreen(area.x + area.width / 2, area.y + area.height - 63);
    ASSERT_TRUE(host_test::x11::typeAndWaitForEcho(dialog, {0, area.height - 75, area.width, 24}, path))
        << "the file name box never showed the typed path";
    captureWindow(dialog).savePng(host_test::x11::screenshotPath("KivoVirus-export-typed"));
    host_test::x11::clickOnScreen(area.x + area.width - 55, area.y + area.height - 25);

    ASSERT_TRUE(waitUntil([&] { return readBytes(path).size() == 553; }))
        << "no Standard MIDI File at " << path << " (" << readBytes(path).size() << " bytes)";
    const auto written = readBytes(path);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "MThd");
    EXPECT_EQ(std::vector<unsigned char>(written.begin() + 26, written.begin() + 549),
              std::vector<unsigned char>(patch.begin() + 1, patch.end()));
    EXPECT_TRUE(waitUntil([] { return topLevelWindowsTitled("Export patch").empty(); }));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace virus_librarian_gui_test
