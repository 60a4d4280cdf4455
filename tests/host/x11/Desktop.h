// What editor tests do outside the host window, on the test X server's whole screen: find the
// top-level windows a plug-in opened (its file dialogs), read their pixels, and drive the real
// pointer and keyboard there (XTest), in root-window coordinates. No window manager runs, so a
// plug-in's top-level windows are direct children of the root window.
//
// Threads: the test thread (the host's GUI thread).
#pragma once

#include <string>
#include <vector>

#include "tests/host/x11/Image.h"

namespace host_test::x11 {

// The same size and every pixel the same.
bool samePixels(const Image& a, const Image& b);

// Viewable top-level windows whose WM_NAME is `title`. The server is grabbed meanwhile, so no
// window of the plug-in's connection vanishes between the listing and the questions about it.
std::vector<unsigned long> topLevelWindowsTitled(const std::string& title);

// Where a top-level window sits on the screen (zero when it is gone).
Rect screenArea(unsigned long window);

// The pixels of any window (24-bit TrueColor screen); empty when it is gone.
Image captureWindow(unsigned long window);

// Waits until exactly one viewable top-level window is titled `title` and it has painted: two
// captures in a row are the same and show more than one colour. Answers it, or 0.
unsigned long waitForPaintedWindow(const std::string& title, int timeoutMs = 5000);

// The real pointer and keyboard. Each event is synced with the server before the next one, so
// the plug-in's connection receives them in order, one by one.
void clickOnScreen(int x, int y);
// Lower-case letters, digits, '/', '.' and '-' only (no shift needed). A character without a
// key fails the test.
void typeOnKeyboard(const std::string& text);
// Types `text`, then waits until `area` of `window` (window coordinates) shows it: at least a few
// changed pixels per typed character (more than a blinking caret changes), and the same pixels
// for three polls 50 ms apart. Answers whether it did.
bool typeAndWaitForEcho(unsigned long window, Rect area, const std::string& text, int timeoutMs = 5000);

}  // namespace host_test::x11
