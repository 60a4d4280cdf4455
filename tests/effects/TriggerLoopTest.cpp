// Trigger loop lengths, including tempos and rates that give no meaningful length.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugins/effects/dsp/TriggerLoop.h"

namespace effects_test {
namespace {

TEST(TriggerLoopLength, FollowsNoteTempoAndRate)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    struct Case {
        const char* label;
        int note;
        float tempo;
        float rate;
        int32_t length;
    };
    const Case cases[] = {
        {"note 60 at 120 bpm", 60, 120.0f, 44100.0f, 16539},
        {"note 37: 1/32 beat + 2", 37, 120.0f, 44100.0f, 691},
        {"note 36: two samples", 36, 120.0f, 44100.0f, 2},
        {"note 0: two samples", 0, 120.0f, 44100.0f, 2},
        {"note 84", 84, 120.0f, 44100.0f, 33077},
        {"note 100 as note 84", 100, 120.0f, 44100.0f, 33077},
        {"clamped to the buffer", 84, 20.0f, 96000.0f, 163840},
        {"tempo 0: infinite length", 60, 0.0f, 44100.0f, 163840},
        {"tempo 0, note 36: NaN length", 36, 0.0f, 44100.0f, 2},
        {"negative tempo", 60, -120.0f, 44100.0f, 2},
        {"NaN tempo", 60, nan, 44100.0f, 2},
        {"infinite tempo", 60, inf, 44100.0f, 2},
        {"infinite rate", 60, 120.0f, inf, 163840},
        {"NaN rate", 60, 120.0f, nan, 2},
        {"huge tempo", 60, 3e38f, 44100.0f, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(effects::triggerLoopLength(c.note, c.tempo, c.rate), c.length) << c.label;
}

TEST(TriggerLoop, StartHoldsLengthToBuffer)
{
    static TriggerLoop loop;  // 640 KB: not on the test's stack
    loop.start(0);
    EXPECT_EQ(loop.loopLength(), 2);
    loop.start(1 << 30);
    EXPECT_EQ(loop.loopLength(), TriggerLoop::kCapacity);
}

TEST(TriggerLoop, RestartRecordsAnew)
{
    static TriggerLoop loop;
    loop.start(3);
    for (float x : {1.0f, 2.0f, 3.0f})
        EXPECT_EQ(loop.tick(x), x);
    EXPECT_EQ(loop.tick(9.0f), 1.0f);
    loop.start(2);
    EXPECT_EQ(loop.tick(5.0f), 5.0f);
    EXPECT_EQ(loop.tick(6.0f), 6.0f);
    EXPECT_EQ(loop.tick(7.0f), 5.0f);
    EXPECT_EQ(loop.tick(8.0f), 6.0f);
    loop.stop();
    EXPECT_EQ(loop.tick(4.0f), 4.0f);
}

}  // namespace
}  // namespace effects_test
