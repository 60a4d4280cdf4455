// Host threads at once on every deliverable: instances made and closed from 8 threads, and
// parameter writes, reads, texts and state saves from two host threads while a third processes
// audio. These run under ThreadSanitizer in CI (label "concurrency").
#include <atomic>
#include <thread>

#include "tests/reliability/AbuseSupport.h"

namespace reliability_test {
namespace {

class ConcurrencyAbuse : public ::testing::TestWithParam<Deliverable> {};

// Half of the rounds keep one instance alive (the message thread stays), half let the last close
// end it, so making and teardown of the shared message thread race as well.
TEST_P(ConcurrencyAbuse, EightThreadsMakeUseAndCloseInstances)
{
    const Deliverable& d = GetParam();
    bus(d);
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<host_test::PluginInstance> anchor;
        if (round == 0) {
            anchor = startInstance(d);
            ASSERT_TRUE(anchor);
        }
        std::atomic<int> made{0};
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 6; ++i) {
                    auto fx = library(d).instantiate();
                    if (!fx) {
                        ++failed;
                        continue;
                    }
                    ++made;
                    fx->startLikeHost(44100.0f, 128);
                    fx->setParameter(t % std::max(1, fx->numParams()), 0.25f * static_cast<float>(i % 4));
                    fx->sendEvents({host_test::noteOn(0, 0, 60 + t, 100)});
                    fx->process(128);
                    (void)fx->getChunk();
                    fx->close();
                }
            });
        }
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(failed.load(), 0) << d.name << " round " << round;
        EXPECT_EQ(made.load(), 48) << d.name << " round " << round;
        if (anchor)
            expectStillWorks(d, *anchor, "48 instances made and closed beside it");
    }
}

TEST_P(ConcurrencyAbuse, HostThreadsWriteParametersAndStateWhileTheAudioThreadRenders)
{
    const Deliverable& d = GetParam();
    auto fx = startInstance(d);
    ASSERT_TRUE(fx);
    giveVariedState(d, *fx, 5);
    const Bytes state = fx->getChunk();
    std::atomic<bool> stop{false};
    std::atomic<long> nonFinite{-1};
    std::atomic<int> blocks{0};

    std::thread audio([&] {
        Random rng(1);
        fillNoise(*fx, 256);
        while (!stop.load()) {
            if (blocks % 8 == 0)
                fx->sendEvents(
                    {host_test::noteOn(static_cast<int32_t>(rng() % 256), 0, 36 + static_cast<int>(rng() % 60), 100),
                     host_test::noteOff(static_cast<int32_t>(rng() % 256), 0, 36 + static_cast<int>(rng() % 60), 0)});
            fx->process(256);
            const long bad = d.renders ? firstNonFinite(*fx, 256) : -1;
            if (bad >= 0)
                nonFinite = bad;
            ++blocks;
        }
    });
    std::vector<std::thread> hosts;
    for (int t = 0; t < 2; ++t) {
        hosts.emplace_back([&, t] {
            Random rng(100 + static_cast<uint32_t>(t));
            const int n = fx->numParams();
            std::uniform_int_distribution<int> index(-1, n);
            for (int i = 0; i < 3000; ++i) {
                fx->setParameter(index(rng),
                                 t == 0 ? nastyFloat(rng) : std::uniform_real_distribution<float>(0, 1)(rng));
                (void)fx->getParameter(index(rng));
                if (i % 16 == 0)
                    (void)fx->text(vst2::effGetParamDisplay, index(rng));
                if (t == 1 && i % 200 == 0) {
                    (void)fx->getChunk();
                    fx->setChunk(state);
                }
            }
        });
    }
    for (auto& th : hosts)
        th.join();
    // Let the audio thread run at least a few blocks after the last write.
    const int seen = blocks.load();
    while (blocks.load() < seen + 4)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_EQ(nonFinite.load(), -1) << d.name << ": non-finite sample while parameters changed";
    expectStillWorks(d, *fx, "concurrent parameter writes");
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ConcurrencyAbuse, ::testing::ValuesIn(deliverables()), deliverableName);

}  // namespace
}  // namespace reliability_test
