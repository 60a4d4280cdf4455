// The trigger's loops through the built KivoTrigger.so.
#include <gtest/gtest.h>

#include "tests/effects/EffectHost.h"

namespace effects_test {
namespace {

// Checks out[from + k] == in[from + (k mod length)] for k in [0, count) on both channels.
::testing::AssertionResult loops(const Signal& in, const Signal& out, long from, long length, long count)
{
    for (int c = 0; c < 2; ++c) {
        for (long k = 0; k < count; ++k) {
            const size_t at = static_cast<size_t>(from + k);
            const float expected = in[c][static_cast<size_t>(from + k % length)];
            if (out[c][at] != expected)
                return ::testing::AssertionFailure()
                       << "channel " << c << " frame " << at << ": " << out[c][at] << " != " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult passesThrough(const Signal& in, const Signal& out, long from, long to)
{
    for (int c = 0; c < 2; ++c)
        for (long i = from; i < to; ++i)
            if (out[c][static_cast<size_t>(i)] != in[c][static_cast<size_t>(i)])
                return ::testing::AssertionFailure() << "channel " << c << " frame " << i;
    return ::testing::AssertionSuccess();
}

TEST(TriggerSound, LoopStartsOnTheNoteSampleAndRepeats)
{
    struct Case {
        const char* label;
        int note;
        float rate;
        double tempo;
        long length;
    };
    const Case cases[] = {
        {"note 60, 120 bpm", 60, 44100.0f, 120.0, 16539},
        {"note 36: two samples", 36, 44100.0f, 120.0, 2},
        {"note 12: two samples", 12, 44100.0f, 120.0, 2},
        {"note 84", 84, 44100.0f, 120.0, 33077},
        {"note 100 as note 84", 100, 44100.0f, 120.0, 33077},
        {"20 bpm, 96 kHz: held to the buffer", 84, 96000.0f, 20.0, 163840},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const long n0 = 700;  // inside the second block
        const long total = n0 + 3 * c.length + 100;
        EffectHost host("KivoTrigger", c.rate, c.tempo);
        const Signal in = rampSignal(total);
        const Signal out = host.render(in, {{n0, host_test::noteOn(0, 0, c.note, 100)}});
        EXPECT_TRUE(passesThrough(in, out, 0, n0));
        EXPECT_TRUE(loops(in, out, n0, c.length, total - n0));
    }
}

TEST(TriggerSound, NoteOffOfAnyNoteStopsAtOnce)
{
    const long n0 = 100, off = 20000;
    EffectHost host("KivoTrigger", 44100.0f, 120.0);
    const Signal in = noiseSignal(30000);
    const Signal out =
        host.render(in, {{n0, host_test::noteOn(0, 0, 60, 100)}, {off, host_test::noteOff(0, 3, 61, 0)}});
    EXPECT_TRUE(loops(in, out, n0, 16539, off - n0));
    EXPECT_TRUE(passesThrough(in, out, off, 30000));
}

TEST(TriggerSound, TempoChangeTakesEffectAtNextNote)
{
    const long n0 = 10, n1 = 50000;
    EffectHost host("KivoTrigger", 44100.0f, 120.0);
    const Signal in = rampSignal(n1 + 3 * 33077);
    const Signal out = host.render(in, {{n0, host_test::noteOn(0, 0, 60, 100)}, {n1, host_test::noteOn(0, 0, 60, 100)}},
                                   512, [&](long blockStart) {
                                       if (blockStart >= 20000)
                                           host.fx().setTempo(60.0);
                                   });
    EXPECT_TRUE(loops(in, out, n0, 16539, n1 - n0));    // running loop keeps its length
    EXPECT_TRUE(loops(in, out, n1, 33077, 3 * 33077));  // 60 bpm doubles it (plus 2)
}

TEST(TriggerSound, SecondNoteRecordsAnew)
{
    const long n0 = 0, n1 = 5000;
    EffectHost host("KivoTrigger", 44100.0f, 120.0);
    const Signal in = rampSignal(20000);
    const Signal out = host.render(in, {{n0, host_test::noteOn(0, 0, 38, 100)},    // 1378 + 2
                                        {n1, host_test::noteOn(0, 0, 40, 100)}});  // 2756 + 2
    EXPECT_TRUE(loops(in, out, n0, 1380, n1 - n0));
    EXPECT_TRUE(loops(in, out, n1, 2758, 20000 - n1));
}

}  // namespace
}  // namespace effects_test
