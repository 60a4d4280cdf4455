/*
 * Finds windows on the test X server, copies their pixels and sends it pointer and key events,
 * over the connection HostDisplay::get() hands out. Listings and captures run under a server grab
 * and leave plain copies behind, so nothing stays grabbed while a caller waits. The two waiting
 * functions poll such copies until they stop changing. Fake input returns once the server has
 * taken it, which does not show that the plug-in has drawn, so typed text is confirmed from
 * pixels.
 */
#include "tests/host/x11/Desktop.h"

// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/host/x11/HostDisplay.h"
#include "tests/host/x11/HostWindow.h"

namespace host_test::x11 {

namespace {

// Grabs the server for one listing, and lets it go however the scope ends.
struct ServerGrab {
    explicit ServerGrab(Display* d) : display(d) { XGrabServer(display); }
    ~ServerGrab()
    {
        XUngrabServer(display);
        // Xlib only buffers the ungrab request; unflushed, it could leave the server grabbed and
        // the plug-in's connection stalled until a later call sent it.
        XFlush(display);
    }
    Display* display;
};

// Compares the number of pixels matching the top-left one with the total: a 4 by 3 image is one
// colour at 12. It needs a pixel at (0, 0), so its caller rules out an empty image first.
bool singleColour(const Image& image)
{
    return image.count(image.at(0, 0)) == image.width() * image.height();
}

}  // namespace

bool samePixels(const Image& a, const Image& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
}

std::vector<unsigned long> topLevelWindowsTitled(const std::string& title)
{
    std::vector<unsigned long> found;
    Display* display = HostDisplay::get();
    if (display == nullptr)
        return found;
    const ServerGrab grab(display);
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
        // The title is compared as raw bytes, nitems long, with no conversion between encodings.
        // Xlib allocates the value, so it is freed whether or not it matched.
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

Rect screenArea(unsigned long window)
{
    XWindowAttributes attributes{};
    // X reports the position relative to the parent window, which is a screen position only for
    // direct children of the root.
    if (XGetWindowAttributes(HostDisplay::get(), window, &attributes) == 0)
        return {};
    return {attributes.x, attributes.y, attributes.width, attributes.height};
}

Image captureWindow(unsigned long window)
{
    Display* display = HostDisplay::get();
    if (display == nullptr)
        return {};
    const ServerGrab grab(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    // X raises BadMatch for a window that is unmapped or reaches past the screen edge, so it must
    // be fully on screen. The size was read under the same grab and cannot have changed since.
    XImage* pixels = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return {};
    Image image(attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long p = XGetPixel(pixels, x, y);
            // With p = 0x3366CC the shifts and casts give 0x33, 0x66 and 0xCC.
            image.set(x, y, Rgb{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    XDestroyImage(pixels);
    return image;
}

unsigned long waitForPaintedWindow(const std::string& title, int timeoutMs)
{
    std::vector<unsigned long> windows;
    if (!waitUntil([&] { return (windows = topLevelWindowsTitled(title)).size() == 1; }, timeoutMs))
        return 0;
    // Starts empty, so the first capture cannot count as settled. The wait below gets the full
    // timeoutMs again: with 5000 the two waits together can take about 10 seconds.
    Image previous;
    const bool painted = waitUntil(
        [&] {
            Image now = captureWindow(windows[0]);
            const bool settled = !now.empty() && !singleColour(now) && samePixels(now, previous);
            previous = now;
            return settled;
        },
        timeoutMs, 50);
    return painted ? windows[0] : 0;
}

void clickOnScreen(int x, int y)
{
    Display* d = HostDisplay::get();
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XSync(d, False);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}

void typeOnKeyboard(const std::string& text)
{
    Display* d = HostDisplay::get();
    for (const char c : text) {
        // XStringToKeysym takes key names: a letter or digit is its own name, but '/' is called
        // slash, so punctuation is mapped by hand.
        const KeySym sym = c == '/'   ? XK_slash
                           : c == '.' ? XK_period
                           : c == '-' ? XK_minus
                                      : XStringToKeysym(std::string(1, c).c_str());
        const KeyCode code = XKeysymToKeycode(d, sym);
        ASSERT_NE(code, 0) << "no key for '" << c << "'";
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XSync(d, False);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSync(d, False);
    }
}

bool typeAndWaitForEcho(unsigned long window, Rect area, const std::string& text, int timeoutMs)
{
    const auto region = [&] {
        const Image whole = captureWindow(window);
        Image part(area.width, area.height);
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x)
                part.set(x, y, whole.at(area.x + x, area.y + y));
        return part;
    };
    // Must be taken before the first key, or glyphs already drawn would not count as changes.
    const Image before = region();
    typeOnKeyboard(text);
    // Rendered glyphs change far more pixels than a blinking caret (a line one or two pixels
    // wide), so a few per typed character mean text is there; the keys may still be arriving
    // in batches, so the text must also have stayed the same for three polls in a row.
    const int enough = 4 * static_cast<int>(text.size());
    std::vector<Image> recent;
    return waitUntil(
        [&] {
            const Image now = region();
            int changed = 0;
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x)
                    changed += now.at(x, y) != before.at(x, y);
            recent.push_back(now);
            if (recent.size() > 3)
                recent.erase(recent.begin());
            // The newest entry is this poll's own capture, so the third poll is the earliest that
            // can succeed.
            bool steady = recent.size() == 3;
            for (const Image& earlier : recent)
                steady = steady && samePixels(earlier, now);
            // For "/tmp/a", six characters, at least 24 pixels must differ from the first capture.
            return changed >= enough && steady;
        },
        timeoutMs, 50);
}

}  // namespace host_test::x11
