// Children that a test process forks die with the thread that forked them.
//
// A loaded module's JUCE forks helper processes on its own (on Linux, making its Desktop runs
// "gsettings get org.gnome.desktop.interface gtk-theme"). Its child allocates between fork and
// exec; under ThreadSanitizer that can spin for ever on a runtime lock that another thread of
// the test held at the fork, and JUCE gives up on the child after 200 ms without killing or
// reaping it. Such a child outlives the test process, spinning, with the test's command line.
#pragma once

namespace host_test {

// From now on every child that this process forks with fork() gets SIGKILL when the thread that
// forked it ends (PR_SET_PDEATHSIG): a module's message thread at the last close, and any thread
// when the process ends. A child whose parent process is already gone by then ends at once; a
// child whose forking thread ended before the child got past fork belongs to the process's other
// threads and is not signalled (JUCE's forking thread waits for its child, so it is still there).
// Call it before the first module is loaded; calling it again does nothing. Children made by
// posix_spawn or vfork are not affected.
void makeForkedChildrenDieWithTheirParent();

}  // namespace host_test
