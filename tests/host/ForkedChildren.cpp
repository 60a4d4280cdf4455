#include "tests/host/ForkedChildren.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace host_test {

namespace {

// The process that is forking, read by its child. Written by every forking thread, always with
// the same value (the process id).
pid_t forkingProcess = 0;

// Fork handlers run inside fork, while ThreadSanitizer's fork interceptor holds the runtime's
// locks: an instrumented access here could wait on one of them. Raw system calls only, and no
// instrumentation.
__attribute__((no_sanitize_thread)) void beforeFork()
{
    forkingProcess = static_cast<pid_t>(syscall(SYS_getpid));
}

__attribute__((no_sanitize_thread)) void inChild()
{
    syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    // The parent may have ended before the line above: then no signal will come.
    if (static_cast<pid_t>(syscall(SYS_getppid)) != forkingProcess)
        _exit(127);
}

}  // namespace

void makeForkedChildrenDieWithTheirParent()
{
    static const int registered = pthread_atfork(beforeFork, nullptr, inChild);
    (void)registered;
}

}  // namespace host_test
