// Hostile audio, parameters, tempos and sample rates: no crash, no undefined behaviour (this
// suite also runs under UBSan), bounded output from the crusher and recovery afterwards.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "tests/effects/CrusherCases.h"
#include "tests/effects/EffectHost.h"

namespace effects_test {
namespace {

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Noise with every hostile sample value spliced in, frame after frame, on both channels.
Signal hostileSignal(long frames)
{
    const float bad[] = {kNan, kInf, -kInf, FLT_MAX, -FLT_MAX, 1e30f, -1e30f, 3e9f, -3e9f, FLT_MIN / 4.0f, -0.0f};
    Signal s = noiseSignal(frames, 3);
    for (long i = 0; i < frames; ++i) {
        const size_t at = static_cast<size_t>(i);
        if (i % 3 == 0)
            s[0][at] = bad[(i / 3) % (sizeof bad / sizeof bad[0])];
        if (i % 5 == 0)
            s[1][at] = bad[(i / 5) % (sizeof bad / sizeof bad[0])];
    }
    return s;
}

bool allFinite(const Signal& s)
{
    for (const auto& ch : s)
        for (float x : ch)
            if (!std::isfinite(x))
                return false;
    return true;
}

float peak(const Signal& s)
{
    float p = 0.0f;
    for (const auto& ch : s)
        for (float x : ch)
            p = std::max(p, std::fabs(x));
    return p;
}

TEST(CrusherBadInput, HostileSamplesGiveBoundedOutputAndRecover)
{
    const Signal clean = noiseSignal(8192, 4);
    EffectHost reference("KivoCrusher");
    const Signal expected = reference.render(clean);

    EffectHost host("KivoCrusher");
    const Signal out = host.render(hostileSignal(20000));
    EXPECT_TRUE(allFinite(out));
    EXPECT_LE(peak(out), 1.0001f);  // the clip level bounds every held value
    // Silence lets the state clear; the crusher then sounds exactly like a fresh one.
    host.render(constantSignal(2048, 0.0f, 0.0f));
    host.fx().setParameter(0, 1.0f);  // same values, but restarts the hold count as at start
    const Signal after = host.render(clean);
    EXPECT_EQ(after[0], expected[0]);
}

TEST(CrusherBadInput, HostileParameterValuesAreHeldToTheRange)
{
    struct Case {
        const char* label;
        float value;
        float stored;
    };
    const Case cases[] = {
        {"above 1", 2.0f, 1.0f}, {"below 0", -1.0f, 0.0f}, {"huge", 1e30f, 1.0f},
        {"-inf", -kInf, 0.0f},   {"+inf", kInf, 1.0f},     {"NaN keeps the value", kNan, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EffectHost host("KivoCrusher");
        for (int i = 0; i < 5; ++i) {
            host.fx().setParameter(i, 0.25f);
            host.fx().setParameter(i, c.value);
            EXPECT_FLOAT_EQ(host.fx().getParameter(i), c.stored) << i;
        }
        const Signal out = host.render(noiseSignal(4096));
        EXPECT_TRUE(allFinite(out));
        EXPECT_GT(peak(out), 0.0f);
    }
}

TEST(CrusherBadInput, UnusableSampleRatesKeepTheLastRate)
{
    const Signal in = noiseSignal(4096, 5);
    EffectHost reference("KivoCrusher", 48000.0f);
    const Signal expected = reference.render(in);
    for (float rate : effects_test::kUnusableSampleRates) {
        SCOPED_TRACE(rate);
        EffectHost host("KivoCrusher", 48000.0f);
        host.fx().dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
        const Signal out = host.render(in);
        EXPECT_EQ(out[0], expected[0]);
    }
    EffectHost huge("KivoCrusher");
    huge.fx().dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 1e30f);
    EXPECT_TRUE(allFinite(huge.render(in)));
}

// The note effects pass hostile samples on as they are (that is what pass-through means); what
// matters is that loops and gates survive them and play clean input cleanly afterwards.
TEST(NoteEffectBadInput, HostileSamplesTempoAndRatesAreSurvived)
{
    const float tempos[] = {0.0f, -1.0f, kNan, kInf, 1e30f, 1e-30f};
    const float rates[] = {0.0f, -1.0f, kNan, kInf, 1e30f, 1e-40f};
    for (const char* name : {"KivoTrigger", "KivoGate"}) {
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(testing::Message() << name << " tempo " << tempos[i] << " rate " << rates[i]);
            EffectHost host(name, 44100.0f, 120.0);
            host.render(hostileSignal(600), {{3, host_test::noteOn(0, 0, 100, 1)}});
            host.fx().dispatch(vst2::effPrivateSetTempo, 0, 0, nullptr, tempos[i]);
            host.render(hostileSignal(3000), {{7, host_test::noteOn(0, 0, 60, 1)}});
            host.fx().dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rates[i]);
            host.render(hostileSignal(3000), {{9, host_test::noteOn(0, 0, 127, 1)}});
            const Signal clean = noiseSignal(2048, 6);
            const Signal out = host.render(clean, {{0, host_test::noteOff(0, 0, 127, 0)}});
            EXPECT_EQ(out[0], clean[0]);
            EXPECT_EQ(out[1], clean[1]);
        }
    }
}

}  // namespace
}  // namespace effects_test
