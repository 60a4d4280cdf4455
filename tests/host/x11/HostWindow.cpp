/*
 * Creates a host window on the test's X connection, reads back its children and pixels, and plays
 * the pointer into it. Construction reserves a screen slot and the destructor gives it back; the
 * waitFor methods poll the query methods through waitUntil until the server's state matches.
 * Presses and drags move by way of moveTo, which records the position the next moveBy starts from.
 * Without a display the window id stays 0 and the queries answer empty or zero values instead of
 * asking the server.
 */
#include "tests/host/x11/HostWindow.h"

// GoogleTest first: Xlib's macros (None, Bool, Status) break its templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "tests/host/x11/HostDisplay.h"
#include "tests/host/x11/XvfbServer.h"

namespace host_test::x11 {

namespace {

// Screen slots of the live host windows, so a new one never overlaps an old one.
std::mutex placementLock;
std::vector<Rect> liveWindows;

constexpr int kMargin = 400;  // room for drags beyond the window on every side
constexpr int kGap = 40;

// Puts the window right of all live ones, or below all of them when that would cross the screen's
// right edge; either way it overlaps none. With one live window 600 wide at x 400, the next starts
// at 400 + 600 + 40 = 1040.
Rect placeWindow(int width, int height)
{
    const std::lock_guard<std::mutex> lock(placementLock);
    Rect r{kMargin, kMargin, width, height};
    for (const Rect& o : liveWindows)
        r.x = std::max(r.x, o.x + o.width + kGap);
    if (r.x + width > XvfbServer::kScreenWidth) {
        // No room to the right: below everything.
        r.x = kMargin;
        for (const Rect& o : liveWindows)
            r.y = std::max(r.y, o.y + o.height + kGap);
    }
    liveWindows.push_back(r);
    return r;
}

// Finds the slot by its corner, which no two live windows share.
void releasePlacement(int x, int y)
{
    const std::lock_guard<std::mutex> lock(placementLock);
    liveWindows.erase(
        std::remove_if(liveWindows.begin(), liveWindows.end(), [x, y](const Rect& o) { return o.x == x && o.y == y; }),
        liveWindows.end());
}

int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a channel of any width to 8 bits, rounded: under mask 0xf800, max is 31 and a raw 16
// gives (4080 + 15) / 31 = 132. A zero mask answers 0, which also avoids dividing by zero.
uint8_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const unsigned long v = (pixel & mask) >> shiftOf(mask);
    const unsigned long max = mask >> shiftOf(mask);
    return static_cast<uint8_t>(max == 255 ? v : (v * 255 + max / 2) / max);
}

unsigned long pixelOf(Visual* visual, Rgb c)
{
    // The reverse of channel(): 132 under mask 0xf800 gives (4092 + 127) / 255 = 16, shifted left
    // by 11. With 8-bit masks values pass through both unchanged, so kBackground reads back
    // exactly.
    auto part = [](uint8_t v, unsigned long mask) {
        const unsigned long max = mask >> shiftOf(mask);
        return ((static_cast<unsigned long>(v) * max + 127) / 255) << shiftOf(mask);
    };
    return part(c.r, visual->red_mask) | part(c.g, visual->green_mask) | part(c.b, visual->blue_mask);
}

void pointerPause()
{
    std::this_thread::sleep_for(HostWindow::kPointerStep);
}

}  // namespace

bool waitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        // One last look after the deadline, in case the condition came true since the test above.
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

HostWindow::HostWindow(int width, int height) : w(width), h(height)
{
    Display* d = HostDisplay::get();
    if (d == nullptr) {
        ADD_FAILURE() << "no X display for the host window (DISPLAY not set?)";
        return;
    }
    // No slot is taken until a display exists: the destructor returns early when window is 0 and
    // would not release it.
    const Rect place = placeWindow(width, height);
    screenX = place.x;
    screenY = place.y;
    const int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    window = XCreateSimpleWindow(d, RootWindow(d, screen), screenX, screenY, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, BlackPixel(d, screen), pixelOf(visual, kBackground));
    XStoreName(d, window, "Kivo test host");
    XMapWindow(d, window);
    XSync(d, False);
    if (!waitUntil([this] { return isViewable(window); }, 5000))
        ADD_FAILURE() << "host window never became viewable";
}

HostWindow::~HostWindow()
{
    if (window == 0)
        return;
    if (Display* d = HostDisplay::get()) {
        XDestroyWindow(d, window);
        XSync(d, False);
    }
    // Comes after the XSync, so the old window is gone from the screen before its slot can be
    // reused.
    releasePlacement(screenX, screenY);
}

std::vector<unsigned long> HostWindow::children() const
{
    std::vector<unsigned long> result;
    Display* d = HostDisplay::get();
    if (d == nullptr || window == 0)
        return result;
    XSync(d, False);
    ::Window root = 0, parent = 0;
    ::Window* kids = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, window, &root, &parent, &kids, &n) != 0) {
        // For a window without children Xlib sets kids to null and n to 0, which gives an empty
        // list.
        result.assign(kids, kids + n);
        if (kids != nullptr)
            XFree(kids);
    }
    return result;
}

unsigned long HostWindow::onlyChild() const
{
    const auto kids = children();
    return kids.size() == 1 ? kids[0] : 0;
}

Rect HostWindow::geometry(unsigned long anyWindow) const
{
    Display* d = HostDisplay::get();
    if (d == nullptr || anyWindow == 0)
        return {};
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // If the window has been destroyed since the caller got its id, this also raises an X error
    // that HostDisplay counts.
    if (XGetGeometry(d, anyWindow, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return {};
    return {x, y, static_cast<int>(width), static_cast<int>(height)};
}

bool HostWindow::isViewable(unsigned long anyWindow) const
{
    Display* d = HostDisplay::get();
    if (d == nullptr || anyWindow == 0)
        return false;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(d, anyWindow, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool HostWindow::waitForEditor(int timeoutMs) const
{
    return waitUntil(
        [this] {
            // Looked up again on every poll, since the editor's window may be replaced or resized
            // meanwhile.
            const unsigned long child = onlyChild();
            if (child == 0 || !isViewable(child))
                return false;
            Rect area = geometry(child);
            // XGetImage fails for an area beyond the window, so a larger editor is cut at the
            // right and bottom: width 500 at x 10 in a host 400 wide becomes 390.
            area.width = std::min(area.width, w - area.x);
            area.height = std::min(area.height, h - area.y);
            if (area.width <= 0 || area.height <= 0)
                return false;
            return capture(area).count(kBackground) == 0;
        },
        timeoutMs, 20);
}

bool HostWindow::waitForChildCount(size_t n, int timeoutMs) const
{
    return waitUntil([this, n] { return children().size() == n; }, timeoutMs);
}

bool HostWindow::waitForChildGeometry(Rect expected, int timeoutMs) const
{
    // Without exactly one child, geometry(0) is the all-zero Rect, so an all-zero expected value
    // matches that state.
    return waitUntil([this, expected] { return geometry(onlyChild()) == expected; }, timeoutMs);
}

Image HostWindow::capture() const
{
    return capture({0, 0, w, h});
}

Image HostWindow::capture(Rect area) const
{
    Display* d = HostDisplay::get();
    if (d == nullptr || window == 0 || area.width <= 0 || area.height <= 0)
        return {};
    XSync(d, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, window, &attributes) == 0)
        return {};
    XImage* shot = XGetImage(d, window, area.x, area.y, static_cast<unsigned>(area.width),
                             static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return {};
    Image image(area.width, area.height);
    const Visual* v = attributes.visual;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            image.set(x, y, {channel(p, v->red_mask), channel(p, v->green_mask), channel(p, v->blue_mask)});
        }
    XDestroyImage(shot);
    return image;
}

Rgb HostWindow::pixel(int x, int y) const
{
    // A failed capture is an empty image, so it reads as black here.
    return capture({x, y, 1, 1}).at(0, 0);
}

bool HostWindow::waitForPixel(int x, int y, Rgb expected, int tolerance, int timeoutMs) const
{
    return waitUntil([&] { return pixel(x, y).near(expected, tolerance); }, timeoutMs);
}

bool HostWindow::savePng(const std::string& path) const
{
    return capture().savePng(path);
}

std::string HostWindow::saveScreenshot(const std::string& name) const
{
    const std::string path = screenshotPath(name);
    return savePng(path) ? path : std::string();
}

void HostWindow::screenPosition(int x, int y, int* rootX, int* rootY) const
{
    // No window manager: the window stays where it was created.
    *rootX = screenX + x;
    *rootY = screenY + y;
}

void HostWindow::moveTo(int x, int y) const
{
    Display* d = HostDisplay::get();
    if (d == nullptr)
        return;
    int rx = 0, ry = 0;
    screenPosition(x, y, &rx, &ry);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    // Sends the buffered request and waits until the server has handled it, so the pause starts
    // after the event.
    XSync(d, False);
    pointerX = x;
    pointerY = y;
    pointerPause();
}

void HostWindow::press(int x, int y) const
{
    // XTest presses wherever the pointer is, so the move has to come first.
    moveTo(x, y);
    Display* d = HostDisplay::get();
    if (d == nullptr)
        return;
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    pointerPause();
}

void HostWindow::release() const
{
    Display* d = HostDisplay::get();
    if (d == nullptr)
        return;
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    pointerPause();
}

void HostWindow::click(int x, int y) const
{
    press(x, y);
    release();
}

void HostWindow::moveBy(int dx, int dy, int steps) const
{
    steps = std::max(steps, 1);
    // Copied because each moveTo overwrites pointerX and pointerY. Every target is worked out from
    // this start, so rounding does not add up: dx 10 in 4 steps goes to 3, 5, 8 and 10.
    const int x0 = pointerX, y0 = pointerY;
    for (int i = 1; i <= steps; ++i)
        moveTo(x0 + static_cast<int>(std::lround(double(dx) * i / steps)),
               y0 + static_cast<int>(std::lround(double(dy) * i / steps)));
}

void HostWindow::drag(int x, int y, int dx, int dy, int steps) const
{
    // press leaves the recorded position at (x, y), from which moveBy then starts.
    press(x, y);
    moveBy(dx, dy, steps);
    release();
}

}  // namespace host_test::x11
