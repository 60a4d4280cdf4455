// Editors opened and closed, again and again, while one host thread automates parameters and
// restores state and another processes audio: what a host does when the user clicks the editor
// button during playback. Runs in a private Xvfb (kivo_testhost_x11_main); label "concurrency".
#include <atomic>
#include <thread>

#include "tests/host/x11/EditorSession.h"
#include "tests/reliability/AbuseSupport.h"

namespace reliability_test {
namespace {

constexpr int kOpenCloseCycles = 12;

class EditorAbuse : public ::testing::TestWithParam<Deliverable> {};

TEST_P(EditorAbuse, OpenAndCloseWhileAnotherThreadAutomatesAndTheAudioThreadRenders)
{
    const Deliverable& d = GetParam();
    auto fx = startInstance(d);
    ASSERT_TRUE(fx);
    giveVariedState(d, *fx, 9);
    const Bytes state = fx->getChunk();
    std::atomic<bool> stop{false};
    std::atomic<long> nonFinite{-1};

    std::thread audio([&] {
        fillNoise(*fx, 256);
        int block = 0;
        while (!stop.load()) {
            if (block++ % 16 == 0)
                fx->sendEvents({host_test::noteOn(0, 0, 60, 100), host_test::noteOff(128, 0, 60, 0)});
            fx->process(256);
            const long bad = d.renders ? firstNonFinite(*fx, 256) : -1;
            if (bad >= 0)
                nonFinite = bad;
        }
    });
    std::thread automation([&] {
        Random rng(12);
        const int n = fx->numParams();
        for (int i = 0; !stop.load(); ++i) {
            if (n > 0)
                fx->setParameter(static_cast<int>(rng() % static_cast<uint32_t>(n)), (rng() % 1000) / 999.0f);
            if (i % 500 == 499)
                fx->setChunk(state);
            std::this_thread::yield();
        }
    });

    int drawn = 0;
    for (int cycle = 0; cycle < kOpenCloseCycles; ++cycle) {
        host_test::x11::EditorSession editor(fx->effect());
        ASSERT_TRUE(editor.isOpen()) << d.name << " cycle " << cycle;
        EXPECT_EQ(editor.openAnswer(), 1);
        // Half of the cycles close at once, before the first paint; half after it.
        if (cycle % 2 == 1 && editor.waitUntilDrawn(3000))
            ++drawn;
        EXPECT_EQ(editor.close(), 1);
    }
    stop = true;
    automation.join();
    audio.join();
    RecordProperty("drawnCycles", drawn);
    // The editor paints while parameters and state change under it.
    EXPECT_EQ(drawn, kOpenCloseCycles / 2) << d.name;
    EXPECT_EQ(nonFinite.load(), -1) << d.name;
    expectStillWorks(d, *fx, "editor open/close during automation");
    // The editor opens once more, cleanly, on the instance that went through all that.
    host_test::x11::EditorSession last(fx->effect());
    EXPECT_TRUE(last.isOpen());
}

std::vector<Deliverable> withEditors()
{
    std::vector<Deliverable> list;
    for (const auto& d : deliverables())
        if (d.hasEditor)
            list.push_back(d);
    return list;
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorAbuse, ::testing::ValuesIn(withEditors()), deliverableName);

}  // namespace
}  // namespace reliability_test
