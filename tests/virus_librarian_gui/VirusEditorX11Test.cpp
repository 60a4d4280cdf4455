// The librarian's window in a real X server, through the plug-in module and the host's opcodes:
// it fills the host's window, the background, rows and controls sit where they belong, a dump
// from the synthesizer shows its name in its row without any host call, and a mouse click on
// Recv sends the dump request.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/host/TestHost.h"
#include "tests/host/x11/EditorSession.h"
#include "tests/host/x11/HostDisplay.h"
#include "tests/host/x11/HostWindow.h"
#include "tests/support/MemoryMidiBus.h"

using testhost::x11::EditorSession;
using testhost::x11::HostWindow;
using testhost::x11::Rect;
using testhost::x11::Rgb;
using testhost::x11::waitUntil;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr Rgb kBackground{48, 48, 64};
constexpr const char* kInName = "Virus TI In";
constexpr const char* kOutName = "Virus TI Out";

int rowY(int row)
{
    return 10 + 24 * row;
}

void appendText(Bytes& chunk, const std::string& text)
{
    const auto n = static_cast<uint32_t>(text.size());
    chunk.insert(chunk.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    chunk.insert(chunk.end(), text.begin(), text.end());
}

// A state chunk of sixteen empty slots and the two port names: restoring it opens the ports.
Bytes portChunk()
{
    Bytes chunk = {0x4E, 0x7B, 0x91, 0xC2, 0x02};
    for (int i = 0; i < 16; ++i)
        chunk.insert(chunk.end(), {0, 0, 0, 0});
    appendText(chunk, kInName);
    appendText(chunk, kOutName);
    return chunk;
}

std::vector<unsigned char> dump(uint8_t part, const std::string& name)
{
    std::vector<unsigned char> d(524, 0x11);
    const uint8_t header[] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0x00};
    std::copy(std::begin(header), std::end(header), d.begin());
    d[8] = part;
    std::fill(d.begin() + 249, d.begin() + 259, 0);
    std::copy(name.begin(), name.end(), d.begin() + 249);
    d.back() = 0xF7;
    return d;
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

bool samePixels(const testhost::x11::Image& a, const testhost::x11::Image& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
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

// Viewable windows directly under the root window (top-level: no window manager runs) whose
// WM_NAME is `title`. The server is grabbed meanwhile, so no window of the plug-in's connection
// vanishes between the listing and the questions about it (a BadWindow otherwise).
std::vector<Window> topLevelWindowsTitled(const std::string& title)
{
    std::vector<Window> found;
    Display* display = testhost::x11::HostDisplay::get();
    if (display == nullptr)
        return found;
    XGrabServer(display);
    struct Ungrab {
        Display* d;
        ~Ungrab()
        {
            XUngrabServer(d);
            XFlush(d);
        }
    } ungrab{display};
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        XTextProperty name{};
        if (XGetWMName(display, children[i], &name) != 0 && name.value != nullptr) {
            if (std::string(reinterpret_cast<const char*>(name.value), name.nitems) == title)
                found.push_back(children[i]);
            XFree(name.value);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// The pixels of any window (24-bit TrueColor screen).
testhost::x11::Image captureWindow(Window window, int* width = nullptr, int* height = nullptr)
{
    Display* display = testhost::x11::HostDisplay::get();
    if (display == nullptr)
        return {};
    XGrabServer(display);
    struct Ungrab {
        Display* d;
        ~Ungrab()
        {
            XUngrabServer(d);
            XFlush(d);
        }
    } ungrab{display};
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    XImage* pixels = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return {};
    testhost::x11::Image image(attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long p = XGetPixel(pixels, x, y);
            image.set(x, y, Rgb{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    XDestroyImage(pixels);
    if (width != nullptr)
        *width = attributes.width;
    if (height != nullptr)
        *height = attributes.height;
    return image;
}

// The real pointer and keyboard (XTest), in root-window coordinates.
void clickOnScreen(int x, int y)
{
    Display* d = testhost::x11::HostDisplay::get();
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Lower-case letters, digits, '/', '.' and '-' only (no shift needed).
void typeOnKeyboard(const std::string& text)
{
    Display* d = testhost::x11::HostDisplay::get();
    for (const char c : text) {
        KeySym sym = c == '/' ? XK_slash : c == '.' ? XK_period : c == '-' ? XK_minus
                                                                            : XStringToKeysym(std::string(1, c).c_str());
        const KeyCode code = XKeysymToKeycode(d, sym);
        ASSERT_NE(code, 0) << "no key for '" << c << "'";
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Where a top-level window sits on the screen.
Rect screenArea(Window window)
{
    Display* d = testhost::x11::HostDisplay::get();
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, window, &attributes) == 0)
        return {};
    return {attributes.x, attributes.y, attributes.width, attributes.height};
}

std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LibrarianEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        library = testhost::PluginLibrary::open(testhost::testPluginPath("KivoVirusWindowMem"), &error);
        ASSERT_NE(library, nullptr) << error;
        auto busOf = reinterpret_cast<virus::TestMidiBusFunction>(library->symbol(virus::kTestMidiBusSymbol));
        ASSERT_NE(busOf, nullptr);
        bus = busOf();
        bus->reset();
        inPort = bus->addInputPort(kInName);
        outPort = bus->addOutputPort(kOutName);
        instance = library->instantiate();
        ASSERT_NE(instance, nullptr);
        instance->startLikeHost(44100.0f, 512);
        testhost::x11::HostDisplay::resetErrors();
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->close();
        EXPECT_EQ(testhost::x11::HostDisplay::errorCount(), 0)
            << "last X error: " << testhost::x11::HostDisplay::lastError();
    }

    // The ports restored by the host, as when a project is loaded.
    void restorePorts()
    {
        instance->setChunk(portChunk());
        bus->clearSentMessages(outPort);
    }

    std::unique_ptr<testhost::PluginLibrary> library;
    std::unique_ptr<testhost::PluginInstance> instance;
    virus::MemoryMidiBus* bus = nullptr;
    int inPort = -1;
    int outPort = -1;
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
    ASSERT_TRUE(waitUntil([&] { return buttonFace(editor.window(), kRecvX, 4) == buttonFace(editor.window(), kExportX, 4); }));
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
    std::vector<Window> dialogs;
    ASSERT_TRUE(waitUntil([&] { return (dialogs = topLevelWindowsTitled("Export patch")).size() == 1; }))
        << "no dialog titled \"Export patch\"";
    int width = 0, height = 0;
    testhost::x11::Image dialogImage;
    // Drawn once the light grey background covers most of it.
    ASSERT_TRUE(waitUntil([&] {
        dialogImage = captureWindow(dialogs[0], &width, &height);
        return dialogImage.count(Rgb{0xb8, 0xb8, 0xb8}) > width * height / 10;
    })) << "the dialog's background is not 0xb8b8b8";
    EXPECT_EQ(height, 500) << "JUCE's default dialog height";
    dialogImage.savePng(testhost::x11::screenshotPath("KivoVirus-export-dialog"));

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
    Bytes chunk = {0x4E, 0x7B, 0x91, 0xC2, 0x02};
    const auto patch = dump(2, "To File");
    for (int i = 0; i < 16; ++i) {
        const uint32_t n = i == 2 ? static_cast<uint32_t>(patch.size()) : 0;
        chunk.insert(chunk.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        if (i == 2)
            chunk.insert(chunk.end(), patch.begin(), patch.end());
    }
    appendText(chunk, "");
    appendText(chunk, "");
    instance->setChunk(chunk);

    const std::string folder = std::filesystem::temp_directory_path().string() + "/kivo-librarian-x11-" + std::to_string(getpid());
    const std::string path = folder + "/x.mid";
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(std::filesystem::create_directories(folder));

    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.waitUntilDrawn());
    editor.window().click(kExportX + 25, rowY(2) + 10);
    std::vector<Window> dialogs;
    ASSERT_TRUE(waitUntil([&] { return (dialogs = topLevelWindowsTitled("Export patch")).size() == 1; }));
    const Rect area = screenArea(dialogs[0]);
    ASSERT_GT(area.width, 0);
    int width = 0, height = 0;
    ASSERT_TRUE(waitUntil([&] {
        return captureWindow(dialogs[0], &width, &height).count(Rgb{0xb8, 0xb8, 0xb8}) > width * height / 10;
    }));

    // The file name box sits left of the bottom edge's buttons, above them; the Save button is
    // at the bottom right.
    clickOnScreen(area.x + area.width / 2, area.y + area.height - 63);
    typeOnKeyboard(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // for the screenshot only
    captureWindow(dialogs[0]).savePng(testhost::x11::screenshotPath("KivoVirus-export-typed"));
    clickOnScreen(area.x + area.width - 55, area.y + area.height - 25);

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
