// A host's editor window on the test X server, and what a test does with it: read back the
// windows the plug-in put inside (XQueryTree, XGetGeometry), read pixels (XGetImage, which
// includes the contents of child windows), save screenshots and drive the real pointer through
// XTest, so the events reach the plug-in's own X connection exactly as a user's would.
//
// The window is created, mapped and synced before the constructor returns, as hosts do before
// they send effEditOpen. It is filled with kBackground, a colour no editor uses, so "the editor
// has drawn" means "no background pixel left inside the editor's window".
//
// Coordinates are relative to the host window's top-left corner unless said otherwise.
// Windows are placed side by side on the screen, well away from its edges, so they never
// overlap (XGetImage cannot see covered pixels) and drags of several hundred pixels stay on
// screen.
//
// Threads: one test thread (the host's GUI thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/x11/Image.h"

namespace host_test::x11 {

// Polls `condition` every `pollMs` until it holds or `timeoutMs` passed; answers the last result.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000, int pollMs = 10);

class HostWindow {
public:
    static constexpr Rgb kBackground{0x13, 0x57, 0x9b};

    // Opens the display on first use (HostDisplay); fails the test and leaves id() 0 if it
    // cannot. The screen position is chosen so no two live host windows overlap.
    HostWindow(int width, int height);
    ~HostWindow();  // destroys the window (and whatever is still inside it)
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    unsigned long id() const { return window; }
    // The pointer argument of effEditOpen: the X window id as a pointer.
    void* handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }
    int width() const { return w; }
    int height() const { return h; }

    // --- what is inside -------------------------------------------------------------------------
    // Direct children of the host window, bottom-most first (XQueryTree).
    std::vector<unsigned long> children() const;
    // The only child, or 0 when there are none or several.
    unsigned long onlyChild() const;
    // XGetGeometry of any window: position relative to its parent, and size. Zero on failure.
    Rect geometry(unsigned long anyWindow) const;
    bool isViewable(unsigned long anyWindow) const;
    // Exactly one viewable child, and no kBackground pixel left inside its area: the editor is
    // there and has painted. Polls until timeoutMs.
    bool waitForEditor(int timeoutMs = 5000) const;
    // Exactly n children.
    bool waitForChildCount(size_t n, int timeoutMs = 5000) const;
    // The only child has this geometry (relative to the host window).
    bool waitForChildGeometry(Rect expected, int timeoutMs = 5000) const;

    // --- pixels ---------------------------------------------------------------------------------
    // The whole host window, children included.
    Image capture() const;
    Image capture(Rect area) const;
    Rgb pixel(int x, int y) const;
    bool waitForPixel(int x, int y, Rgb expected, int tolerance = 0, int timeoutMs = 5000) const;
    // Saves capture() as a PNG; answers false when it could not be written.
    bool savePng(const std::string& path) const;
    // screenshotPath(name), then savePng; answers the path written, or "" on failure.
    std::string saveScreenshot(const std::string& name) const;

    // --- pointer (XTest, button 1) ----------------------------------------------------------------
    void moveTo(int x, int y) const;
    void press(int x, int y) const;  // moves there, then presses
    void release() const;            // where the pointer is
    void click(int x, int y) const;
    // Press at (x, y), move by (dx, dy) in `steps` equal motion events, release. Each motion
    // event that moves the pointer reaches the plug-in as one drag event (all of them do when
    // |dx| or |dy| is at least `steps`).
    void drag(int x, int y, int dx, int dy, int steps = 10) const;
    // As drag(), but without the press and the release: moves from where the pointer is.
    void moveBy(int dx, int dy, int steps = 10) const;

    // Pause between synthetic pointer events, so the plug-in's event loop sees them one by one
    // (JUCE would otherwise still see each, but tests read more plainly with a steady pace).
    static constexpr std::chrono::milliseconds kPointerStep{4};

private:
    void screenPosition(int x, int y, int* rootX, int* rootY) const;

    unsigned long window = 0;
    int w = 0, h = 0;
    int screenX = 0, screenY = 0;
    mutable int pointerX = 0, pointerY = 0;  // last position we moved to, window-relative
};

}  // namespace host_test::x11
