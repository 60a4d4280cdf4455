// A child forked by a thread of the test process dies with the process: what keeps a module's
// JUCE helper, stuck between fork and exec, from outliving the test (ForkedChildren.h).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/host/ForkedChildren.h"

namespace testhost {
namespace {

// The exit status of a child of this process once it has ended (at most timeoutMs); -1 while it
// still runs.
int reapWithin(pid_t child, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > until)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// A stand-in for a host process (forked here, so this test's own process stays): a thread of it
// forks a helper that never gets to exec, as JUCE's message thread does, then the host ends.
// The helper, adopted by this process (a subreaper), must be dead by then, killed.
TEST(ForkedChildren, AChildStuckBeforeExecDiesWithTheProcessThatForkedIt)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    makeForkedChildrenDieWithTheirParent();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t host = fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        // The host ends only once the helper runs (past the fork handlers), so the helper is
        // the child of a live process when it starts; then it tells the test its id.
        int started[2];
        if (pipe(started) != 0)
            _exit(1);
        pid_t helper = -1;
        std::thread([&helper, &started] {
            helper = fork();
            if (helper == 0) {
                const char ready = 1;
                if (write(started[1], &ready, 1) != 1)
                    _exit(1);
                for (;;)
                    pause();
            }
        }).join();
        char ready = 0;
        if (helper < 0 || read(started[0], &ready, 1) != 1)
            _exit(1);
        _exit(write(fds[1], &helper, sizeof helper) == sizeof helper ? 0 : 1);
    }
    close(fds[1]);
    pid_t helper = -1;
    const bool told = read(fds[0], &helper, sizeof helper) == sizeof helper;
    close(fds[0]);
    EXPECT_EQ(reapWithin(host, 10000), 0);
    ASSERT_TRUE(told && helper > 0);
    const int status = reapWithin(helper, 10000);
    if (status == -1) {
        kill(helper, SIGKILL);
        waitpid(helper, nullptr, 0);
    }
    ASSERT_NE(status, -1) << "the helper outlived the process that forked it";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

}  // namespace
}  // namespace testhost
