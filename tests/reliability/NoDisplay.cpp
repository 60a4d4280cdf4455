// Linked into the suite's binaries that open no editor: the process runs as a headless host
// would. The Virus tools' test twins then meet their error alerts the way a headless host does
// (dropped, since there is no screen) instead of opening windows on some display without a
// window manager, where JUCE's property call with atom 0 raises BadAtom and Xlib's default
// handler ends the process.
//
// Clearing DISPLAY is not enough: JUCE then tries ":0.0", which is where the first editor test
// running in parallel has its private Xvfb. So DISPLAY names a display no server here has.
#include <stdlib.h>

namespace reliability_test {
namespace {

const bool headless = [] {
    setenv("DISPLAY", ":65535", 1);
    return true;
}();

}  // namespace
}  // namespace reliability_test
