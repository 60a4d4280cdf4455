// The test host's own X connection, set up the way real Linux hosts set theirs up before they
// load a plug-in: XInitThreads first (a plug-in's JUCE locks its display from two threads),
// the window-manager atoms interned (with no window manager on the server JUCE would otherwise
// send a ChangeProperty with atom 0, a BadAtom, since it looks them up "only if they exist"),
// and the process's X error handlers installed.
//
// Xlib's error handlers are per process, so X errors on the plug-in's connection land here as
// well: a test can assert that nothing it did raised one. They are counted, never fatal.
#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace host_test::x11 {

class HostDisplay {
public:
    // Opens $DISPLAY on first use; null when it cannot be opened. Thread-safe.
    static Display* get();
    // Closes the connection (the environment does this before it stops the server).
    static void close();

    // X errors seen on any connection of this process since the last reset.
    static int errorCount();
    // "BadWindow (request 7, resource 0x...)" for the last error, or "".
    static std::string lastError();
    static void resetErrors();

    // The atoms interned on opening, for tests that check them.
    static const char* const* wmAtomNames(int* count);
};

}  // namespace host_test::x11
