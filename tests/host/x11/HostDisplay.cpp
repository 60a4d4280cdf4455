/*
 * Keeps one X connection for the process: the first get() opens it, later calls share it, and a
 * get() after close() opens a new one. Two error handlers report on stderr; the one for protocol
 * errors also feeds a counter and the last message, which tests read and reset. That state does
 * not use openLock, because the handler can run inside get(), during the XSync there, while
 * openLock is held.
 */
#include "tests/host/x11/HostDisplay.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace host_test::x11 {

namespace {

const char* const kWmAtoms[] = {
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "WM_DELETE_WINDOW",
    "_NET_WM_PING",
    "WM_CHANGE_STATE",
    "WM_STATE",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_FRAME_EXTENTS",
    "_MOTIF_WM_HINTS",
};

std::mutex openLock;
Display* display = nullptr;

std::atomic<int> errors{0};
std::mutex lastErrorLock;
std::string lastErrorText;

// Runs inside Xlib with the display locked: no protocol requests here. XGetErrorText reads
// Xlib's local tables only.
int onXError(Display* d, XErrorEvent* event)
{
    // Zero-filled and passed as one byte shorter, so the text stays terminated.
    char text[128] = {0};
    XGetErrorText(d, event->error_code, text, sizeof(text) - 1);
    char line[256];
    std::snprintf(line, sizeof(line), "%s (request %d.%d, resource 0x%lx)", text, event->request_code,
                  event->minor_code, event->resourceid);
    {
        const std::lock_guard<std::mutex> lock(lastErrorLock);
        lastErrorText = line;
    }
    // Counted after the text is stored, so a thread that sees the count rise finds the message
    // already there.
    errors.fetch_add(1);
    std::fprintf(stderr, "test host: X error: %s\n", line);
    return 0;
}

// Xlib ends the process when this returns; say why first.
int onXIOError(Display*)
{
    std::fprintf(stderr, "test host: X connection lost\n");
    return 0;
}

}  // namespace

Display* HostDisplay::get()
{
    const std::lock_guard<std::mutex> lock(openLock);
    if (display != nullptr)
        return display;
    // XInitThreads has to come before other Xlib calls. The static runs it once, also when the
    // connection is closed and opened again.
    static const bool threadsReady = XInitThreads() != 0;
    (void)threadsReady;
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXIOError);
    display = XOpenDisplay(nullptr);
    // display stays null on failure, so the next call tries again.
    if (display == nullptr)
        return nullptr;
    Atom atoms[sizeof(kWmAtoms) / sizeof(kWmAtoms[0])];
    XInternAtoms(display, const_cast<char**>(kWmAtoms), static_cast<int>(sizeof(kWmAtoms) / sizeof(kWmAtoms[0])), False,
                 atoms);
    XSync(display, False);
    return display;
}

void HostDisplay::close()
{
    const std::lock_guard<std::mutex> lock(openLock);
    if (display != nullptr) {
        // Pointers handed out by get() are dead after this.
        XCloseDisplay(display);
        display = nullptr;
    }
}

int HostDisplay::errorCount()
{
    return errors.load();
}

std::string HostDisplay::lastError()
{
    const std::lock_guard<std::mutex> lock(lastErrorLock);
    return lastErrorText;
}

void HostDisplay::resetErrors()
{
    errors.store(0);
    const std::lock_guard<std::mutex> lock(lastErrorLock);
    lastErrorText.clear();
}

const char* const* HostDisplay::wmAtomNames(int* count)
{
    if (count != nullptr)
        *count = static_cast<int>(sizeof(kWmAtoms) / sizeof(kWmAtoms[0]));
    return kWmAtoms;
}

}  // namespace host_test::x11
