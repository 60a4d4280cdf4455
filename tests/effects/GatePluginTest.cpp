// The gate's rhythm through the built KivoGate.so.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/effects/EffectHost.h"
#include "tests/effects/GateCases.h"

namespace effects_test {
namespace {

// Gain of sample n after the note-on, from the 64-bit product of the cycle's definition
// (independent of the plug-in's running phase).
float referenceGain(int64_t n, int64_t ramp, int64_t period)
{
    const int64_t d = (n * ramp) % period;
    const int64_t half = period / 2, fade = 10 * ramp;
    if (d < half)
        return d < fade ? static_cast<float>(d) / static_cast<float>(fade) : 1.0f;
    if (d < half + fade)
        return static_cast<float>(half + fade - d) * 1.0f / static_cast<float>(fade);
    return 0.0f;
}

TEST(GateSound, FirstCyclesAt145Bpm)
{
    const long n0 = 300;
    EffectHost host("KivoGate", 44100.0f, 145.0);
    const Signal out = host.render(constantSignal(n0 + 14000, 1.0f, 0.5f), {{n0, host_test::noteOn(0, 0, 60, 100)}});
    const auto& left = out[0];
    auto at = [&](long k) { return left[static_cast<size_t>(n0 + k)]; };
    for (long i = 0; i < n0; ++i)
        ASSERT_EQ(left[static_cast<size_t>(i)], 1.0f) << i;
    EXPECT_EQ(at(0), 0.0f);
    EXPECT_FLOAT_EQ(at(1), 0.1f);
    for (long k = 10; k <= 6843; ++k)
        ASSERT_EQ(at(k), 1.0f) << k;
    for (int j = 0; j < 10; ++j)
        EXPECT_NEAR(at(6844 + j), 0.910f - 0.1f * j, 5e-4f) << j;
    for (long k = 6854; k <= 13686; ++k)
        ASSERT_EQ(at(k), 0.0f) << k;
    EXPECT_NEAR(at(13687), 0.0793f, 5e-5f);
    EXPECT_FLOAT_EQ(at(13687), 3680.0f / 46400.0f);
    // The right channel runs the same rhythm on its own input.
    for (long k = 0; k < 14000; ++k)
        ASSERT_EQ(out[1][static_cast<size_t>(n0 + k)], 0.5f * at(k)) << k;
}

TEST(GateSound, RhythmUnchangedAfterLongHold)
{
    // 12 s at 145 bpm: count x ramp leaves 32 bits after about 10.5 s.
    const long total = 12 * 44100;
    EffectHost host("KivoGate", 44100.0f, 145.0);
    const Signal out = host.render(constantSignal(total, 1.0f, 1.0f), {{0, host_test::noteOn(0, 0, 60, 100)}});
    for (long n = 0; n < total; ++n)
        ASSERT_EQ(out[0][static_cast<size_t>(n)], referenceGain(n, 4640, 63504000)) << n;
}

TEST(GateSound, Notes84And100GiveTheSameCycle)
{
    const Signal in = noiseSignal(3 * 44100);
    EffectHost a("KivoGate", 44100.0f, 145.0);
    EffectHost b("KivoGate", 44100.0f, 145.0);
    const Signal outA = a.render(in, {{5, host_test::noteOn(0, 0, 84, 100)}});
    const Signal outB = b.render(in, {{5, host_test::noteOn(0, 0, 100, 100)}});
    EXPECT_EQ(outA[0], outB[0]);
    EXPECT_NE(outA[0], in[0]);
}

TEST(GateSound, NoteOffOfAnyNoteOpensAtOnce)
{
    const long off = 20000;
    const Signal in = noiseSignal(30000);
    EffectHost host("KivoGate", 44100.0f, 145.0);
    const Signal out =
        host.render(in, {{0, host_test::noteOn(0, 0, 60, 100)}, {off, host_test::noteOff(0, 9, 72, 64)}});
    EXPECT_NE(out[0], in[0]);
    for (int c = 0; c < 2; ++c)
        for (long i = off; i < 30000; ++i)
            ASSERT_EQ(out[c][static_cast<size_t>(i)], in[c][static_cast<size_t>(i)]);
}

// Cases without a meaningful cycle leave the input untouched while the note is held.
TEST(GateSound, MeaninglessCyclesPassThrough)
{
    const Signal in = noiseSignal(4096);
    for (const effects_test::MeaninglessCycle& c : effects_test::kMeaninglessCycles) {
        SCOPED_TRACE(c.label);
        EffectHost host("KivoGate", 44100.0f, 145.0);
        host.render(constantSignal(512, 0.0f, 0.0f));  // the host's tempo has reached the gate
        host.fx().dispatch(vst2::effPrivateSetTempo, 0, 0, nullptr, c.tempo);
        host.fx().dispatch(vst2::effSetSampleRate, 0, 0, nullptr, c.rate);
        const Signal out = host.render(in, {{10, host_test::noteOn(0, 0, c.note, 100)}});
        EXPECT_EQ(out[0], in[0]);
        EXPECT_EQ(out[1], in[1]);
    }
}

TEST(GateSound, TempoChangeTakesEffectAtNextNote)
{
    const Signal in = constantSignal(40000, 1.0f, 1.0f);
    EffectHost host("KivoGate", 44100.0f, 145.0);
    const long n1 = 20000;
    const Signal out = host.render(in, {{0, host_test::noteOn(0, 0, 60, 100)}, {n1, host_test::noteOn(0, 0, 60, 100)}},
                                   512, [&](long blockStart) {
                                       if (blockStart >= 5000)
                                           host.fx().setTempo(120.0);
                                   });
    for (long n = 0; n < n1; ++n)
        ASSERT_EQ(out[0][static_cast<size_t>(n)], referenceGain(n, 4640, 63504000)) << n;
    for (long n = n1; n < 40000; ++n)
        ASSERT_EQ(out[0][static_cast<size_t>(n)], referenceGain(n - n1, 3840, 63504000)) << n;
}

}  // namespace
}  // namespace effects_test
