// Making an instance: the cases where the entry point must answer null and leave nothing
// behind, and closing.
#include "tests/framework/RecorderFixture.h"

namespace framework_test {
namespace {

// Checks that an instance is either made completely or not at all, and that closing affects just
// the one closed. The tests set the recorder's factory mode, call the module's entry points, and
// then compare the Construct and Destroy records, the count of live plug-in objects and whether
// the message thread still answers. The factory mode stays as set, so it must go back to Normal
// before an instance can be made.
class InstanceLifecycleTest : public RecorderTest {
protected:
    void setFactory(FactoryMode mode)
    {
        std::lock_guard<std::mutex> guard(control->lock);
        control->factoryMode = mode;
    }
};

TEST_F(InstanceLifecycleTest, FailedMakingAnswersNullAndLeavesNoInstance)
{
    const struct {
        FactoryMode mode;
        const char* label;
        // Tells whether the failure comes after the plug-in object exists, in which case that
        // object must also be destroyed.
        bool pluginWasMade;
    } cases[] = {
        {FactoryMode::Throws, "factory throws", false},
        {FactoryMode::ReturnsNull, "factory answers null", false},
        {FactoryMode::ThrowsInGetUniqueId, "plug-in throws while the record is filled", true},
    };
    for (const auto& c : cases) {
        setFactory(c.mode);
        control->clearLog();
        for (auto entry : {host_test::PluginLibrary::Entry::VSTPluginMain, host_test::PluginLibrary::Entry::Main})
            EXPECT_EQ(loaded.library->instantiate(entry), nullptr) << c.label;
        EXPECT_EQ(control->alive(), 0) << c.label << ": a plug-in object was left behind";
        const auto log = control->snapshot();
        // Two when the plug-in was made, because both entry points were tried; the Destroy count
        // must match it.
        EXPECT_EQ(callsOf(log, Op::Construct).size(), c.pluginWasMade ? 2u : 0u) << c.label;
        EXPECT_EQ(callsOf(log, Op::Destroy).size(), c.pluginWasMade ? 2u : 0u) << c.label;

        // The next instance is made normally, and its close is the last one: a failed making
        // must not have entered anything in the set of live instances (the message thread
        // would then never stop, or stop under a live instance).
        setFactory(FactoryMode::Normal);
        auto* fx = make();
        ASSERT_NE(fx, nullptr) << c.label;
        // Shows that the thread does answer while an instance lives; without this, the 0 expected
        // after the close would prove nothing.
        ASSERT_NE(control->runOnMessageThread(3000), 0) << c.label;
        fx->process(16);
        fx->close();
        EXPECT_EQ(control->alive(), 0);
        EXPECT_EQ(control->runOnMessageThread(400), 0)
            << c.label << ": the message thread still runs after the last close";
    }
}

TEST_F(InstanceLifecycleTest, FailedFirstMakingLeavesAWorkingMessageThreadForTheNext)
{
    setFactory(FactoryMode::Throws);
    ASSERT_EQ(make(), nullptr);
    const long tid = control->runOnMessageThread(3000);
    EXPECT_NE(tid, 0) << "the thread started by the failed call stays for later instances";
    setFactory(FactoryMode::Normal);
    auto* fx = make();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(control->runOnMessageThread(3000), tid) << "the later instance uses the same thread";
    fx->close();
    // One close is enough to end the thread, so the failed making did not count as a live
    // instance.
    EXPECT_EQ(control->runOnMessageThread(400), 0);
}

TEST(InstanceWithoutFactory, EntryAnswersNull)
{
    auto loaded = loadRecorder("KivoTestNoFactory");
    ASSERT_NE(loaded.control, nullptr);
    loaded.control->resetConfig();
    EXPECT_EQ(loaded.library->instantiate(host_test::PluginLibrary::Entry::VSTPluginMain), nullptr);
    EXPECT_EQ(loaded.library->instantiate(host_test::PluginLibrary::Entry::Main), nullptr);
    // An empty log shows that the recorder saw no call at all, not even a construction.
    EXPECT_TRUE(loaded.control->snapshot().empty());
    EXPECT_EQ(loaded.control->alive(), 0);
}

TEST_F(InstanceLifecycleTest, ClosingDeletesOnlyThatInstance)
{
    auto* a = make();
    auto* b = make();
    ASSERT_TRUE(a && b);
    // The instance numbers follow the order of making and are used below to tell whose records are
    // in the log.
    const int numberA = numbers[0], numberB = numbers[1];
    control->clearLog();
    EXPECT_EQ(a->closeRaw(), 1);
    auto destroyed = callsOf(control->snapshot(), Op::Destroy);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].instance, numberA);
    EXPECT_EQ(control->alive(), 1);
    // The remaining instance must still process after its neighbour is gone, and the record must
    // carry its own number.
    b->process(8);
    const auto processed = callsOf(control->snapshot(), Op::Process);
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_EQ(processed[0].instance, numberB);
}

}  // namespace
}  // namespace framework_test
