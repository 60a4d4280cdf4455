// Notes rendered through the built KivoFelmar.so against an independent double-precision model of
// one voice (tests/synth/ReferenceSynth.h), on patches that between them exercise every routing:
// each envelope and LFO destination on its own, filter 2 apart from filter 1, both oscillators,
// mono with glide, and the default and heavy patches. A wrong routing (a filter fed the other's
// cutoff, an envelope amount dropped) is tens of dB away; float rounding stays below the bound.
//
// The envelope-to-pitch rows play the sine. The pulse and the saw place their impulses on a
// 1/16-sample grid, so a pitch one float step off for one control update (an envelope value
// rounded the other way) can move an impulse by a whole grid step: that is the float engine's
// own noise, not a fault, and with a sweeping envelope on the pitch it reaches -57 dB.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/synth/ReferenceSynth.h"
#include "tests/synth/SynthPatches.h"
#include "tests/synth/SynthRender.h"

namespace synth_test {
namespace {

// Relative RMS difference and largest sample difference the float engine may show.
constexpr double kMaxRelativeRmsDb = -70.0;
constexpr double kMaxSampleDifference = 1e-2;

struct Row {
    const char* what;
    NamedPatch patch;
    std::vector<refsynth::NoteEvent> score;
};

// One note from frame 100 (between control updates) to 1 s, then 0.5 s of release and echo.
const std::vector<refsynth::NoteEvent> kOneNote = {{100, 57, true}, {44100, 57, false}};
constexpr int kFrames = 66150;

const Row kRows[] = {
    {"default patch", {}, kOneNote},
    {"heavy patch", kHeavyPatch, {{100, 45, true}, {44100, 45, false}}},
    {"Eg1.ToFlt",
     {{"Flt1.Cut", 0.25f},
      {"Flt1.Res", 0.5f},
      {"Eg1.ToFlt", 0.8f},
      {"Eg1.Attack", 0.02f},
      {"Eg1.Decay", 0.3f},
      {"Eg1.Sustain", 0.3f}},
     kOneNote},
    {"Eg2.ToFlt",
     {{"Flt1.Cut", 0.25f},
      {"Flt1.Res", 0.5f},
      {"Eg2.ToFlt", 0.8f},
      {"Eg2.Attack", 0.04f},
      {"Eg2.Decay", 0.4f},
      {"Eg2.Sustain", 0.2f}},
     kOneNote},
    {"Eg2.ToVol alone, inverted, long release",
     {{"Eg1.ToVol", 0.5f}, {"Eg2.ToVol", 0.25f}, {"Eg2.Attack", 0.02f}, {"Eg2.Release", 0.1f}},
     kOneNote},
    {"Eg1.ToPitch, sine",
     {{"Osc1.Shape", 0.0f}, {"Eg1.ToPitch", 0.625f}, {"Eg1.Attack", 0.05f}, {"Eg1.Decay", 0.4f}},
     kOneNote},
    {"Eg2.ToPitch, sine",
     {{"Osc1.Shape", 0.0f}, {"Eg2.ToPitch", 0.375f}, {"Eg2.Decay", 0.25f}, {"Eg2.Sustain", 0.5f}},
     kOneNote},
    {"Lfo1.ToFilter, free saw LFO",
     {{"Flt1.Cut", 0.4f}, {"Flt1.Res", 0.6f}, {"Lfo1.ToFilter", 0.4f}, {"Lfo1.Shape", 0.6f}, {"Lfo1.Rate", 0.5f}},
     kOneNote},
    {"Lfo1.ToPitch, clocked square LFO",
     {{"Lfo1.ToPitch", 0.75f}, {"Lfo1.Shape", 0.9f}, {"Lfo1.Clock", 0.5f}},
     kOneNote},
    {"filter 2 apart from filter 1, both oscillators",
     {{"Flt2.Cut", 0.35f},
      {"Flt2.Res", 0.8f},
      {"Flt.Balance", 0.75f},
      {"Osc2.Vol", 0.5f},
      {"Osc2.Shape", 0.5f},
      {"Osc2.Pitch", 0.75f},
      {"Osc2.PWidth", 0.3f}},
     kOneNote},
    {"mono with glide",
     {{"Misc.Mono", 1.0f}, {"Porta", 0.0f}, {"Osc1.Shape", 0.0f}},
     {{100, 57, true}, {13000, 64, true}, {30000, 64, false}, {50000, 57, false}}},
};

int parameterIndex(host_test::PluginInstance& fx, const std::string& name)
{
    for (int i = 0; i < fx.numParams(); ++i)
        if (fx.text(8, i).text() == name)
            return i;
    return -1;
}

TEST(SynthReference, RenderedNotesMatchTheModelOnEveryRouting)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        const refsynth::Rendering model = refsynth::render(row.patch, row.score, kFrames);
        ASSERT_EQ(model.error, "");

        auto fx = newFelmar();
        ASSERT_TRUE(fx);
        for (const auto& [name, value] : row.patch) {
            const int index = parameterIndex(*fx, name);
            ASSERT_GE(index, 0) << name;
            fx->setParameter(index, value);
        }
        Score score;
        for (const refsynth::NoteEvent& e : row.score)
            score.push_back(e.on ? on(e.frame, e.note) : off(e.frame, e.note));
        const std::vector<float> out = render(*fx, score, kFrames);

        double signal = 0.0, error = 0.0, worst = 0.0;
        for (int i = 0; i < kFrames; ++i) {
            const double m = model.left[static_cast<size_t>(i)];
            const double d = out[static_cast<size_t>(i)] - m;
            signal += m * m;
            error += d * d;
            worst = std::max(worst, std::fabs(d));
        }
        ASSERT_GT(signal / kFrames, 1e-4) << "the row must sound";
        const double relativeDb = 10.0 * std::log10(error / signal);
        std::printf("  %-48s %7.1f dB  max |difference| %.1e\n", row.what, relativeDb, worst);
        EXPECT_LT(relativeDb, kMaxRelativeRmsDb);
        EXPECT_LT(worst, kMaxSampleDifference);
    }
}

}  // namespace
}  // namespace synth_test
