// Loading as hosts do it: each deliverable loaded, used, closed and dlclosed 20 times in one
// process, and all six deliverables loaded side by side, each rendering between the others.
//
// The Virus deliverables cannot make an instance without an ALSA sequencer: there they must
// answer null every time (and leave nothing behind), and their test twins, which are the same
// objects on the in-memory bus, go through the same cycles with a working instance.
#include <unistd.h>

#include "tests/reliability/AbuseSupport.h"
#include "tests/support/MemoryMidiBus.h"

namespace reliability_test {
namespace {

constexpr int kCycles = 20;

bool haveAlsaSequencer()
{
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

void useOnce(const Deliverable& d, host_test::PluginInstance& fx, int cycle)
{
    fx.setTempo(120.0);
    fx.startLikeHost(44100.0f, 256);
    giveVariedState(d, fx, static_cast<uint32_t>(cycle));
    const Bytes chunk = fx.getChunk();
    EXPECT_EQ(fx.setChunk(chunk), 1);
    fx.sendEvents({host_test::noteOn(3, 0, 60, 100)});
    fillNoise(fx, 256);
    fx.process(256);
    if (d.renders) {
        EXPECT_EQ(firstNonFinite(fx, 256), -1) << d.name << " cycle " << cycle;
    }
    fx.close();
}

class LoadUnload : public ::testing::TestWithParam<Deliverable> {};

TEST_P(LoadUnload, LoadUseCloseAndDlcloseTwentyTimes)
{
    const Deliverable& d = GetParam();
    // A module may keep one thread of its own for the life of the process once it has run (JUCE's
    // timer thread outlives the last instance); later cycles must add none.
    std::vector<int> threadsAfterFirstCycle;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        if (cycle == 1) {
            host_test::settleRuntimeThreads();
            threadsAfterFirstCycle = host_test::processThreadIds();
        }
        // The deliverable itself.
        {
            std::string error;
            auto lib = host_test::PluginLibrary::open(host_test::deliverablePath(d.name), &error);
            ASSERT_TRUE(lib) << error;
            auto fx = lib->instantiate();
            if (d.virusTool && !haveAlsaSequencer()) {
                EXPECT_FALSE(fx) << d.name << " made an instance without an ALSA sequencer";
            } else {
                ASSERT_TRUE(fx) << d.name << " cycle " << cycle;
                useOnce(d, *fx, cycle);
            }
            fx.reset();
            EXPECT_EQ(lib->close(), 0) << d.name;
        }
        // The test twin of a Virus tool.
        if (d.virusTool) {
            auto lib = host_test::PluginLibrary::open(host_test::testPluginPath(d.loadedFile));
            ASSERT_TRUE(lib);
            auto* b =
                reinterpret_cast<support_test::TestMidiBusFunction>(lib->symbol(support_test::kTestMidiBusSymbol));
            ASSERT_NE(b, nullptr);
            bus(d);  // the ports the state names
            auto fx = lib->instantiate();
            ASSERT_TRUE(fx) << d.loadedFile << " cycle " << cycle;
            useOnce(d, *fx, cycle);
            fx.reset();
            EXPECT_EQ(lib->close(), 0);
        }
    }
    // The last close of each cycle ends the module's message thread and its MIDI clients' threads.
    const auto left = host_test::threadsLeftSince(threadsAfterFirstCycle);
    EXPECT_TRUE(left.empty()) << d.name << " left threads behind: " << host_test::describeThreads(left);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, LoadUnload, ::testing::ValuesIn(deliverables()), deliverableName);

TEST(LoadUnloadSideBySide, AllSixLoadedTogetherEachRenderBetweenTheOthers)
{
    std::vector<std::unique_ptr<host_test::PluginInstance>> all;
    for (const Deliverable& d : deliverables()) {
        all.push_back(startInstance(d));
        ASSERT_TRUE(all.back()) << d.name;
        giveVariedState(d, *all.back(), 11);
    }
    for (int block = 0; block < 20; ++block) {
        for (size_t i = 0; i < all.size(); ++i) {
            auto& fx = *all[i];
            if (block % 5 == 0)
                fx.sendEvents({host_test::noteOn(block, 0, 50 + block, 100)});
            fillNoise(fx, 512, static_cast<uint32_t>(block));
            fx.process(512);
            if (deliverables()[i].renders) {
                ASSERT_EQ(firstNonFinite(fx, 512), -1) << deliverables()[i].name << " block " << block;
            }
        }
    }
    // Each keeps its own state while the others restore theirs.
    std::vector<Bytes> saved;
    for (auto& fx : all)
        saved.push_back(fx->getChunk());
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i]->setChunk(saved[i]), 1);
        EXPECT_EQ(all[i]->getChunk(), saved[i]) << deliverables()[i].name;
    }
    for (size_t i = 0; i < all.size(); ++i)
        expectStillWorks(deliverables()[i], *all[i], "living beside the other five");
}

}  // namespace
}  // namespace reliability_test
