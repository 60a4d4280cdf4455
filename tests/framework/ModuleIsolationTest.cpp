// Two framework-built modules in one host process share nothing, and a module can be loaded,
// used, closed and unloaded again and again in one process.
#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/framework/RecorderFixture.h"

namespace framework_test {
namespace {

// Loads recorder modules next to each other and again and again, to show that their state is
// separate and that unloading leaves nothing running. The first test compares control blocks,
// entry points, message threads and live counts of two modules while one is reconfigured and
// closed. The second repeats a whole life cycle in one process and compares the threads at the end
// with those at the start.
TEST(ModuleIsolation, TwoModulesEachRunTheirOwnMessageThreadAndGlobals)
{
    auto a = loadRecorder("KivoTestRecorder");
    auto b = loadRecorder("KivoTestRecorderB");
    ASSERT_TRUE(a.control && b.control);
    a.control->resetConfig();
    b.control->resetConfig();
    EXPECT_NE(a.control, b.control) << "the two modules share the plug-in's globals";
    EXPECT_NE(a.library->symbol("VSTPluginMain"), b.library->symbol("VSTPluginMain"));

    auto fxA = a.library->instantiate();
    auto fxB = b.library->instantiate();
    ASSERT_TRUE(fxA && fxB);
    const long threadA = a.control->runOnMessageThread(3000);
    const long threadB = b.control->runOnMessageThread(3000);
    ASSERT_NE(threadA, 0);
    ASSERT_NE(threadB, 0);
    EXPECT_NE(threadA, threadB) << "one message thread serves both modules: they share JUCE";

    // Factories do not leak across: configuring A changes nothing in B.
    {
        std::lock_guard<std::mutex> guard(a.control->lock);
        a.control->factoryMode = FactoryMode::ReturnsNull;
    }
    EXPECT_EQ(a.library->instantiate(), nullptr);
    auto fxB2 = b.library->instantiate();
    EXPECT_TRUE(fxB2);
    // Puts A's factory back to normal; fxA, made before the change, stays alive throughout.
    a.control->resetConfig();
    if (fxB2)
        fxB2->close();

    // Each module's instance set is its own: closing A's only instance ends A's thread and
    // leaves B's running.
    fxA->close();
    EXPECT_EQ(a.control->runOnMessageThread(300), 0);
    // The same thread id as before shows that B's thread was kept, not ended and started again.
    EXPECT_EQ(b.control->runOnMessageThread(3000), threadB);
    EXPECT_EQ(a.control->alive(), 0);
    EXPECT_EQ(b.control->alive(), 1);
    fxB->close();
    EXPECT_EQ(b.control->runOnMessageThread(300), 0);
}

TEST(ModuleIsolation, LoadUseCloseUnloadTwentyTimes)
{
    host_test::settleRuntimeThreads();
    // Taken before the first load, so a thread left by any of the twenty rounds shows up at the
    // end.
    const auto baseline = host_test::processThreadIds();
    for (int round = 0; round < 20; ++round) {
        auto loaded = loadRecorder("KivoTestRecorder");
        ASSERT_TRUE(loaded.control) << "round " << round;
        loaded.control->resetConfig();
        {
            std::lock_guard<std::mutex> guard(loaded.control->lock);
            loaded.control->parameterNames = {"a", "b"};
            loaded.control->initialValues = {0.25f, 0.5f};
        }
        auto fx = loaded.library->instantiate();
        ASSERT_TRUE(fx) << "round " << round;
        fx->startLikeHost(48000.0f, 128);
        fx->sendEvents({host_test::noteOn(3, 0, 60, 90), host_test::pitchBend(9, 0, 0, 64)});
        fx->fillInput(0.5f);
        fx->process(128);
        // The recorder doubles its first input: 0.5 becomes 1.
        EXPECT_EQ(fx->output(0)[0], 1.0f) << "round " << round;
        // 0.25 * 2^32 is 0x40000000 and 0.5 * 2^32 is 0x80000000, each stored lowest byte first.
        EXPECT_EQ(fx->getChunk(), (std::vector<uint8_t>{0, 0, 0, 0x40, 0, 0, 0, 0x80})) << "round " << round;
        ASSERT_NE(loaded.control->runOnMessageThread(3000), 0) << "round " << round;
        fx->close();
        // The instance has to go before its library, because its code lives in the module.
        fx.reset();
        loaded.control->resetConfig();
        // The control block belongs to the module too, so the pointer is dropped before the unload
        // makes it dangle.
        loaded.control = nullptr;
        EXPECT_EQ(loaded.library->close(), 0) << "round " << round << ": dlclose failed";
    }
    const auto left = host_test::threadsLeftSince(baseline);
    EXPECT_TRUE(left.empty()) << "threads left behind: " << host_test::describeThreads(left);
}

}  // namespace
}  // namespace framework_test
