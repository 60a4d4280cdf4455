// Counts the heap blocks allocated and not yet freed by the calling thread, through replacements
// of the global operator new and delete in this test binary (JUCE and the plug-in objects
// included). A component test compares the count before and after building and deleting an
// editor on the message thread: a child that nobody deletes stays counted.
//
// Why not JUCE's leak detector alone: JUCE compiles it in only when _DEBUG is defined (on Linux
// JUCE_DEBUG follows _DEBUG), which here only the Debug build does, and it reports once, at the
// end of the process; this count works in every build and names the test that leaked.
#pragma once

namespace virus_remote_editor_gui_test {

// Blocks allocated minus blocks freed on this thread since it started.
long long liveBlocksOnThisThread();

}  // namespace virus_remote_editor_gui_test
