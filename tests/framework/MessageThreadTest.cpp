// The shared message thread: started by the first instance, kept while instances live, ended by
// the last close, started anew by a later instance; and no thread left behind when many host
// threads make and close instances at once. Threads are counted from /proc/self/task (the
// thread's name is 16 characters and so never reaches the kernel: it cannot be looked up).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/framework/RecorderFixture.h"

namespace framework_test {
namespace {

using Clock = std::chrono::steady_clock;

bool threadExists(long tid)
{
    const auto ids = host_test::processThreadIds();
    return std::find(ids.begin(), ids.end(), int(tid)) != ids.end();
}

class MessageThreadTest : public RecorderTest {};

TEST_F(MessageThreadTest, FirstInstanceStartsItLastCloseEndsItALaterInstanceStartsANewOne)
{
    host_test::settleRuntimeThreads();
    const auto before = host_test::processThreadIds();
    auto* a = make();
    ASSERT_NE(a, nullptr);
    const long first = control->runOnMessageThread(3000);
    ASSERT_NE(first, 0) << "no message thread runs after the first instance";
    EXPECT_EQ(std::find(before.begin(), before.end(), int(first)), before.end()) << "not a new thread";
    EXPECT_NE(first, framework_test::currentTid());

    auto* b = make();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(control->runOnMessageThread(3000), first) << "a second instance shares the thread";
    a->close();
    EXPECT_EQ(control->runOnMessageThread(3000), first) << "closing one of two keeps the thread";

    const auto closeStart = Clock::now();
    b->close();
    const double closeSeconds = std::chrono::duration<double>(Clock::now() - closeStart).count();
    EXPECT_LT(closeSeconds, 5.1);
    EXPECT_TRUE(host_test::waitUntilThreadGone(int(first))) << "the message thread outlived the last close";
    const auto left = host_test::threadsLeftSince(before);
    EXPECT_TRUE(left.empty()) << "threads left behind: " << host_test::describeThreads(left);
    EXPECT_EQ(control->runOnMessageThread(300), 0) << "something still dispatches messages";

    // A new instance starts a new, working thread; a message posted now runs.
    auto* c = make();
    ASSERT_NE(c, nullptr);
    const long second = control->runOnMessageThread(3000);
    EXPECT_NE(second, 0) << "the restarted message thread does not run messages";
    EXPECT_TRUE(threadExists(second));
    const long again = control->runOnMessageThread(3000);
    EXPECT_EQ(again, second) << "a second message after the restart";
    c->close();
    EXPECT_TRUE(host_test::waitUntilThreadGone(int(second)));
}

TEST_F(MessageThreadTest, LastCloseDoesNotWaitForTheDispatchStep)
{
    // Each round's instance is the only one: it starts a message thread and its close ends it.
    // The close wakes the thread's event loop; waiting for the loop's own 250 ms step instead
    // would make the rounds take about 50 steps. The bound is half of that, generous for a
    // loaded machine or a sanitizer, where a round takes a few milliseconds.
    constexpr int kRounds = 50;
    constexpr double kStepSeconds = 0.25;
    const auto start = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
        auto fx = loaded.library->instantiate();
        ASSERT_TRUE(fx) << "round " << round;
        fx->close();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    RecordProperty("secondsFor50MakeAndLastClose", std::to_string(seconds));
    EXPECT_LT(seconds, kRounds * kStepSeconds / 2) << "the last close waits for the message thread's dispatch step";
}

TEST_F(MessageThreadTest, RestartIsRepeatable)
{
    // Catches stop mechanisms that poison later threads (a quit flag that never resets).
    for (int round = 0; round < 5; ++round) {
        auto* fx = make();
        ASSERT_NE(fx, nullptr);
        ASSERT_NE(control->runOnMessageThread(3000), 0) << "round " << round;
        fx->close();
    }
}

TEST_F(MessageThreadTest, EightHostThreadsMakingAndClosingLeaveNoThreadBehind)
{
    host_test::settleRuntimeThreads();
    const auto baseline = host_test::processThreadIds();
    constexpr int kThreads = 8;
    constexpr int kRounds = 12;
    std::atomic<int> failures{0};
    std::atomic<int> made{0};
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t) {
        hosts.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                auto fx = loaded.library->instantiate();
                if (!fx) {
                    ++failures;
                    continue;
                }
                ++made;
                fx->startLikeHost(44100.0f, 64);
                fx->sendEvents({host_test::noteOn((t + r) % 64, 0, 60, 100)});
                fx->process(64);
                if ((t + r) % 3 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                fx->close();
            }
        });
    }
    for (auto& h : hosts)
        h.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(made.load(), kThreads * kRounds);
    EXPECT_EQ(control->alive(), 0);
    auto left = host_test::threadsLeftSince(baseline);
    EXPECT_TRUE(left.empty()) << "threads left behind: " << host_test::describeThreads(left);
    EXPECT_EQ(control->runOnMessageThread(300), 0);

    // And the module still works afterwards.
    auto* fx = make();
    ASSERT_NE(fx, nullptr);
    EXPECT_NE(control->runOnMessageThread(3000), 0);
    fx->close();
    left = host_test::threadsLeftSince(baseline);
    EXPECT_TRUE(left.empty()) << "threads left behind: " << host_test::describeThreads(left);
}

TEST_F(MessageThreadTest, InstancesKeptAliveWhileOthersComeAndGoKeepOneThread)
{
    auto* keeper = make();
    ASSERT_NE(keeper, nullptr);
    const long tid = control->runOnMessageThread(3000);
    ASSERT_NE(tid, 0);
    std::vector<std::thread> hosts;
    for (int t = 0; t < 4; ++t) {
        hosts.emplace_back([&] {
            for (int r = 0; r < 10; ++r) {
                auto fx = loaded.library->instantiate();
                if (fx)
                    fx->close();
            }
        });
    }
    for (auto& h : hosts)
        h.join();
    EXPECT_EQ(control->runOnMessageThread(3000), tid);
    keeper->close();
    EXPECT_TRUE(host_test::waitUntilThreadGone(int(tid)));
}

}  // namespace
}  // namespace framework_test
