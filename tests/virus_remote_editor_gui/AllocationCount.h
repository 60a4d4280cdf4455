// Counts the heap blocks allocated and not yet freed by the calling thread, through replacements
// of the global operator new and delete in this test binary (JUCE and the plug-in objects
// included). A component test compares the count before and after building and deleting an
// editor on the message thread: a child that nobody deletes stays counted.
//
// Why not JUCE's leak detector: it exists only when JUCE_DEBUG is set, which on Linux JUCE
// derives from _DEBUG alone, and our builds define DEBUG.
#pragma once

namespace remote_gui_test {

// Blocks allocated minus blocks freed on this thread since it started.
long long liveBlocksOnThisThread();

}  // namespace remote_gui_test
