// Gate timing per note, and the cases that must leave the input untouched.
#include <gtest/gtest.h>

#include "plugins/effects/dsp/GateState.h"
#include "tests/effects/GateCases.h"

namespace effects_test {
namespace {

TEST(GateTiming, FollowsNoteTempoAndRate)
{
    struct Case {
        int note;
        float tempo;
        float rate;
        int32_t ramp;
        int32_t period;
    };
    const Case cases[] = {
        {60, 145.0f, 44100.0f, 4640, 63504000},  {37, 145.0f, 44100.0f, 4640, 2646000},
        {84, 120.0f, 48000.0f, 3840, 138240000}, {100, 120.0f, 48000.0f, 3840, 138240000},
        {60, 120.5f, 44100.0f, 3856, 63504000},  // 120.5 x 32 = 3856 exactly
        {60, 0.99f, 44100.0f, 31, 63504000},     // truncated toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const effects::GateTiming t = effects::gateTimingForNote(c.note, c.tempo, c.rate);
        EXPECT_TRUE(t.gates);
        EXPECT_EQ(t.ramp, c.ramp);
        EXPECT_EQ(t.period, c.period);
    }
}

TEST(GateTiming, MeaninglessCyclesPassThrough)
{
    for (const effects_test::MeaninglessCycle& c : effects_test::kMeaninglessCycles) {
        const effects::GateTiming t = effects::gateTimingForNote(c.note, c.tempo, c.rate);
        EXPECT_FALSE(t.gates) << c.label;
        GateState gate;
        gate.start(t);
        EXPECT_FALSE(gate.isActive()) << c.label;
        EXPECT_EQ(gate.tick(0.7f), 0.7f) << c.label;
    }
}

TEST(GateState, LargestRampStaysExact)
{
    // A 32-bit ramp far above the period: fade and half + fade need more than 32 bits.
    effects::GateTiming t;
    t.ramp = 2147483647;
    t.period = 3;
    t.gates = true;
    GateState gate;
    gate.start(t);
    // The phase runs 0, 1, 2, 0, ...: closed-half fades computed without overflow stay at full level.
    for (int cycle = 0; cycle < 3; ++cycle) {
        EXPECT_EQ(gate.tick(1.0f), 0.0f);
        EXPECT_EQ(gate.tick(1.0f), 1.0f);
        EXPECT_NEAR(gate.tick(1.0f), 1.0f, 1e-6f);
    }
}

}  // namespace
}  // namespace effects_test
