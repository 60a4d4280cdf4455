// Lifecycle abuse on one thread: close without open, suspend without resume (as Ardour's scanner
// does), a scanner's questions and then close, 100 instances of each deliverable at once.
#include "tests/reliability/AbuseSupport.h"
#include "tests/support/ScannerQuestions.h"

namespace reliability_test {
namespace {

class LifecycleAbuse : public ::testing::TestWithParam<Deliverable> {};

TEST_P(LifecycleAbuse, CloseWithoutOpenAndSuspendWithoutResume)
{
    const Deliverable& d = GetParam();
    {
        auto fx = library(d).instantiate();
        ASSERT_TRUE(fx);
        EXPECT_EQ(fx->closeRaw(), 1);
    }
    {
        auto fx = library(d).instantiate();
        ASSERT_TRUE(fx);
        fx->dispatch(vst2::effMainsChanged, 0, 0);
        support_test::askLikeAScanner(*fx);
        fx->dispatch(vst2::effMainsChanged, 0, 0);
        EXPECT_EQ(fx->closeRaw(), 1);
    }
}

TEST_P(LifecycleAbuse, AHundredInstancesAtOnceEachRenderAndClose)
{
    const Deliverable& d = GetParam();
    std::vector<std::unique_ptr<host_test::PluginInstance>> all;
    for (int i = 0; i < 100; ++i) {
        all.push_back(startInstance(d, 48000.0f, 256));
        ASSERT_TRUE(all.back()) << "instance " << i;
    }
    for (size_t i = 0; i < all.size(); ++i) {
        auto& fx = *all[i];
        fx.sendEvents({host_test::noteOn(0, 0, 40 + static_cast<int>(i % 40), 100)});
        fillNoise(fx, 256, static_cast<uint32_t>(i));
        fx.process(256);
        if (d.renders) {
            ASSERT_EQ(firstNonFinite(fx, 256), -1) << "instance " << i;
        }
    }
    // Each instance is its own: closing every other one leaves the rest working.
    for (size_t i = 0; i < all.size(); i += 2)
        all[i]->close();
    for (size_t i = 1; i < all.size(); i += 2)
        all[i]->process(256);
    expectStillWorks(d, *all[1], "99 other instances");
    all.clear();
}

INSTANTIATE_TEST_SUITE_P(Deliverables, LifecycleAbuse, ::testing::ValuesIn(deliverables()), deliverableName);

}  // namespace
}  // namespace reliability_test
