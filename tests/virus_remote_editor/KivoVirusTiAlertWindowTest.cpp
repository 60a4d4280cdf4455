// The port-error alert as the deliverable shows it: a JUCE alert window titled "Error" on the
// plug-in's message thread, raised from a host thread that holds the plug-in lock and does not
// wait for it. Runs against KivoVirusTiMemAlerts.so (the deliverable's objects and its JUCE
// alert, on the in-memory MIDI bus) in a private Xvfb.
// GoogleTest and our headers first: Xlib defines macros (None, Bool, Status) they would trip on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/TestHost.h"
#include "tests/host/x11/HostDisplay.h"
#include "tests/host/x11/HostWindow.h"
#include "tests/host/x11/Image.h"
#include "tests/support/MemoryMidiBus.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace virus_remote_editor_test {
namespace {

using host_test::x11::HostDisplay;

// Viewable top-level windows (children of the root). The test host opens none of its own, so
// these are the plug-in's. JUCE gives its alert no window title (it has no title bar), so the
// window is recognised by appearing.
std::vector<Window> viewableTopLevels(Display* display)
{
    std::vector<Window> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            found.push_back(children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

host_test::x11::Image grab(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    XImage* shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return {};
    host_test::x11::Image image(attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            image.set(x, y, {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
        }
    XDestroyImage(shot);
    return image;
}

TEST(VirusRemoteEditorAlertWindow, PortFailureShowsOneErrorWindowWithoutWaiting)
{
    Display* display = HostDisplay::get();
    ASSERT_NE(display, nullptr);
    HostDisplay::resetErrors();

    std::string error;
    auto library = host_test::PluginLibrary::open(host_test::testPluginPath("KivoVirusTiMemAlerts"), &error);
    ASSERT_TRUE(library) << error;
    auto busFunction =
        reinterpret_cast<support_test::TestMidiBusFunction>(library->symbol(support_test::kTestMidiBusSymbol));
    ASSERT_NE(busFunction, nullptr);
    support_test::MemoryMidiBus* bus = busFunction();
    bus->reset();
    bus->addInputPort("Virus TI In");
    bus->addOutputPort("Virus TI Out");

    auto fx = library->instantiate();
    ASSERT_TRUE(fx);
    const std::vector<uint8_t> chunk = {'V', 'i', 'r', 'u', 's', ' ', 'T', 'I',  ' ',  'I',  'n', 0, 'V',
                                        'i', 'r', 'u', 's', ' ', 'T', 'I', ' ',  'O',  'u',  't', 0, 0,
                                        0,   0,   0,   0,   0,   0,   0,   0x94, 0x1B, 0x2F, 0x6D};
    EXPECT_TRUE(viewableTopLevels(display).empty());
    fx->setChunk(chunk);  // both ports open: no alert
    host_test::x11::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(viewableTopLevels(display).empty());
    bus->setFailure(support_test::MemoryMidiBus::Operation::OpenInput, 1);
    bus->setFailure(support_test::MemoryMidiBus::Operation::OpenOutput, 1);
    // The restore hands the alert over and returns; the window comes up on the message thread.
    EXPECT_EQ(fx->setChunk(chunk), 1);

    std::vector<Window> shown;
    EXPECT_TRUE(host_test::x11::waitUntil(
        [&] {
            shown = viewableTopLevels(display);
            return !shown.empty();
        },
        10000));
    ASSERT_EQ(shown.size(), 1u) << "one alert for both failures";
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, shown[0], &attributes));
    EXPECT_GT(attributes.width, 100);
    EXPECT_GT(attributes.height, 50);
    // Give the window a moment to paint before the screenshot.
    host_test::x11::waitUntil([] { return false; }, 300);
    const host_test::x11::Image image = grab(display, shown[0]);
    image.savePng(host_test::x11::screenshotPath("KivoVirusTi-port-error-alert"));
    // The title, the message lines and the button's text are drawn in white on a dark ground.
    EXPECT_GT(image.count({0xFF, 0xFF, 0xFF}, 40), 500) << "the alert shows its text";

    // The plug-in may go while its alert is still up: the alert holds only its text.
    fx->close();
    EXPECT_EQ(HostDisplay::errorCount(), 0) << HostDisplay::lastError();
}

}  // namespace
}  // namespace virus_remote_editor_test
