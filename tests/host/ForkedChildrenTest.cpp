// A child forked by a thread of the test process dies with that thread: what keeps a module's
// JUCE helper, stuck between fork and exec, from outliving the test (ForkedChildren.h).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/host/ForkedChildren.h"

namespace host_test {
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

// A thread forks a helper that never gets to exec, waits until the helper runs (as JUCE's message
// thread waits for its child) and ends, as the message thread does at the last close.
TEST(ForkedChildren, AChildStuckBeforeExecDiesWithTheThreadThatForkedIt)
{
    makeForkedChildrenDieWithTheirParent();
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    pid_t helper = -1;
    bool ran = false;
    std::thread([&] {
        helper = fork();
        if (helper == 0) {
            const char ready = 1;
            if (write(started[1], &ready, 1) != 1)
                _exit(1);
            for (;;)
                pause();
        }
        close(started[1]);  // a helper that died before it wrote leaves end of file here
        char ready = 0;
        ran = helper > 0 && read(started[0], &ready, 1) == 1;
    }).join();
    close(started[0]);
    ASSERT_GT(helper, 0);
    const int status = reapWithin(helper, 10000);
    if (status == -1) {
        kill(helper, SIGKILL);
        waitpid(helper, nullptr, 0);
    }
    ASSERT_TRUE(ran) << "the helper ended before it ran, status " << status;
    ASSERT_NE(status, -1) << "the helper outlived the thread that forked it";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

}  // namespace
}  // namespace host_test
