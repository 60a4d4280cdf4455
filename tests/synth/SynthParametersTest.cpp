// FelmarPlugin's parameter table, display texts, note-division table and the control-update
// arithmetic (delay lengths, LFO rates, portamento, soft clip), on the plug-in class and the
// helpers directly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "plugins/synth/FelmarControl.h"
#include "plugins/synth/FelmarParameters.h"
#include "plugins/synth/FelmarPlugin.h"

namespace synth_test {
namespace {

using namespace felmar;

// Serves both as a hostile input and, in the display cases, as the mark for leaving a parameter at
// its default.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Gives each caller a fresh plug-in, so no test sees parameter values set by another.
std::unique_ptr<FelmarPlugin> makePlugin()
{
    return std::make_unique<FelmarPlugin>(nullptr);
}

// A row's position is the parameter index, so inserting or moving a row changes what a host's
// stored index refers to. Names are not unique: Mod.ToPitch stands at both 41 and 42.
TEST(SynthParameters, NamesAndDefaultsInHostOrder)
{
    struct Row {
        const char* name;
        float normalised;
    };
    const Row rows[kNumParameters] = {
        {"Volume", 0.5f},      {"Misc.Mono", 0},          {"Eg1.Attack", 0},
        {"Eg1.Decay", 0.099f}, {"Eg1.Sustain", 0.74f},    {"Eg1.Release", 0},
        {"Eg1.ToFlt", 0.5f},   {"Eg1.ToVol", 1},          {"Eg1.ToPitch", 0.5f},
        {"Eg2.Attack", 0},     {"Eg2.Decay", 0.099f},     {"Eg2.Sustain", 0.74f},
        {"Eg2.Release", 0},    {"Eg2.ToFlt", 0.5f},       {"Eg2.ToVol", 0.5f},
        {"Eg2.ToPitch", 0.5f}, {"Osc1.Shape", 0.94f},     {"Osc1.Vol", 0.5f},
        {"Osc1.PWidth", 0.5f}, {"Osc1.Detune", 0.5f},     {"Osc2.Shape", 0.94f},
        {"Osc2.Vol", 0},       {"Osc2.PWidth", 0.5f},     {"Osc2.Detune", 0.55f},
        {"Flt1.Cut", 1},       {"Flt1.Res", 0},           {"Delay.Send", 0.45f},
        {"Delay.Time", 0},     {"Delay.Feedback", 0.44f}, {"Delay.Clock", 0.67f},
        {"Lfo1.Shape", 0},     {"Lfo1.Rate", 0},          {"Lfo1.Clock", 0},
        {"Lfo1.ToFilter", 0},  {"Lfo1.ToVol", 0},         {"Lfo1.ToPitch", 0.5f},
        {"Vel.ToFilter", 0},   {"Vel.ToVol", 0},          {"Vel.ToPitch", 0},
        {"Mod.ToFilter", 0},   {"Mod.ToVol", 0},          {"Mod.ToPitch", 0},
        {"Mod.ToPitch", 0},    {"Osc1.Pitch", 0.5f},      {"Osc2.Pitch", 0.5f},
        {"Flt2.Cut", 0},       {"Flt2.Res", 0},           {"Flt.Balance", 0},
        {"Porta", 1},
    };
    auto plugin = makePlugin();
    // The literal pins the count itself; a table that grew together with kNumParameters would
    // otherwise pass unnoticed.
    ASSERT_EQ(plugin->getNumParameters(), 49);
    for (int i = 0; i < kNumParameters; ++i) {
        EXPECT_EQ(plugin->getParameterName(i), rows[i].name) << i;
        EXPECT_NEAR(plugin->getParameter(i), rows[i].normalised, 1e-6f) << rows[i].name;
    }
    // Index 49 is one past the last parameter. It and -1 must give empty text instead of reading
    // outside the table.
    EXPECT_EQ(plugin->getParameterName(49), "");
    EXPECT_EQ(plugin->getParameterName(-1), "");
    EXPECT_EQ(plugin->getParameterText(49), "");
    // Defaults computed in single precision from the normalised k.
    EXPECT_EQ(plugin->getRealValue(kEg1Decay), 0.001f + 0.999f * 0.099f);
    // Written as the computation because the rounding matters: in floats this gives about
    // 0.10000002, which is not equal to 0.1f.
    EXPECT_EQ(plugin->getRealValue(kOsc2Detune), -1.0f + 2.0f * 0.55f);
    EXPECT_EQ(plugin->getRealValue(kPorta), 10.0f);
    EXPECT_EQ(plugin->getRealValue(kFltBalance), -1.0f);
}

TEST(SynthParameters, DisplayTexts)
{
    // Values outside 0 to 1 show the text of the nearer end, even one as large as 1e30. Numbers
    // show at most four significant digits: the Eg1.Decay default is 0.001 + 0.999 * 0.099 =
    // 0.099901 and reads 0.0999.
    struct Case {
        int index;
        float value;  // normalised; NaN keeps the default
        const char* text;
    } cases[] = {
        {kDelayClock, kNaN, "1/4"},       {kDelayClock, 0.0f, "off"},   {kDelayClock, 1.0f, "3/4"},
        {kDelayClock, 0.06f, "1/64"},     {kDelayClock, 5.0f, "3/4"},   {kDelayClock, -1.0f, "off"},
        {kOsc1Shape, 0.3f, "sine"},       {kOsc1Shape, 0.5f, "pulse"},  {kOsc1Shape, 1.0f, "saw"},
        {kOsc1Shape, 1.2f, "saw"},        {kOsc1Shape, -0.2f, "sine"},  {kOsc1Shape, 1e30f, "saw"},
        {kLfo1Shape, 1.0f, "square"},     {kLfo1Shape, 1.2f, "square"}, {kLfo1Shape, 0.3f, "triangle"},
        {kLfo1Shape, 0.6f, "saw"},        {kMiscMono, 0.49f, "no"},     {kMiscMono, 0.5f, "yes"},
        {kEg1Decay, kNaN, "0.0999"},      {kDelayFeedback, kNaN, "44"}, {kFltBalance, kNaN, "-1"},
        {kEg1Attack, kNaN, "0.001"},      {kOsc2Detune, kNaN, "0.1"},   {kVolume, 1e-6f, "1e-06"},
        {kDelayTime, 0.123456f, "12.35"}, {kLfo1Clock, kNaN, "off"},    {kPorta, kNaN, "10"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since a row that expects the default may follow one that
        // changed the same parameter.
        auto plugin = makePlugin();
        if (!std::isnan(c.value))
            plugin->setParameter(c.index, c.value);
        EXPECT_EQ(plugin->getParameterText(c.index), c.text) << c.index << " = " << c.value;
    }
    // The mono text and the mono mode share one rule: NaN is polyphonic.
    auto plugin = makePlugin();
    plugin->setParameter(kMiscMono, kNaN);
    EXPECT_EQ(plugin->getParameterText(kMiscMono), "no");
}

TEST(SynthParameters, ValuesOutsideTheRangeAreClampedAndNaNKeepsTheValue)
{
    auto plugin = makePlugin();
    // The normalised 0 maps to the lower end of the real range, which is 1 for Porta.
    plugin->setParameter(kPorta, 0.0f);
    EXPECT_EQ(plugin->getRealValue(kPorta), 1.0f);
    EXPECT_EQ(plugin->getParameter(kPorta), 0.0f);
    plugin->setParameter(kVolume, 1.5f);
    EXPECT_EQ(plugin->getRealValue(kVolume), 1.0f);
    EXPECT_EQ(plugin->getParameter(kVolume), 1.0f);
    // The volume was just clamped to 1, and its default is 0.5, so reading 1 shows that NaN leaves
    // the current value alone and does not restore the default.
    plugin->setParameter(kVolume, kNaN);
    EXPECT_EQ(plugin->getParameter(kVolume), 1.0f);
    plugin->setParameter(kEg1ToFlt, -0.25f);
    EXPECT_EQ(plugin->getRealValue(kEg1ToFlt), -100.0f);
    EXPECT_EQ(plugin->getParameter(kEg1ToFlt), 0.0f);
}

// Checks each division just above and just below its threshold, then the inputs beyond either end.
TEST(SynthParameters, NoteDivisionsFromTheirSmallestClockValue)
{
    // entry: n/d and the smallest normalised clock value (four places) that selects it.
    struct Row {
        int numerator, denominator;
        float from;
    } rows[kNumNoteDivisions] = {
        {0, 0, 0.0f},     {1, 64, 0.0594f}, {1, 32, 0.1188f}, {1, 24, 0.1782f}, {3, 64, 0.2376f}, {1, 16, 0.2971f},
        {1, 12, 0.3565f}, {3, 32, 0.4159f}, {1, 8, 0.4753f},  {1, 6, 0.5347f},  {3, 16, 0.5941f}, {1, 4, 0.6535f},
        {1, 3, 0.7129f},  {3, 8, 0.7724f},  {1, 2, 0.8318f},  {2, 3, 0.8912f},  {3, 4, 0.9506f},
    };
    for (int e = 0; e < kNumNoteDivisions; ++e) {
        EXPECT_EQ(noteDivisions[e].numerator, rows[e].numerator) << e;
        EXPECT_EQ(noteDivisions[e].denominator, rows[e].denominator) << e;
        // The thresholds are rounded to four places, so the probes sit 0.0001 to either side and
        // not on the boundary. For entry 11, 0.6536 must select 1/4 and 0.6534 must select 1/6.
        EXPECT_EQ(clockDivisionIndex(rows[e].from + 0.0001f), e) << e;
        // Entry 0 has no neighbour below it.
        if (e > 0) {
            EXPECT_EQ(clockDivisionIndex(rows[e].from - 0.0001f), e - 1) << e;
        }
    }
    EXPECT_EQ(clockDivisionIndex(1.0f), 16);
    // The thresholds are about 0.0594 apart, so 1.02 would land on entry 17, one past the table,
    // if the index were not limited to 16.
    EXPECT_EQ(clockDivisionIndex(1.02f), 16);
    EXPECT_EQ(clockDivisionIndex(-0.5f), 0);
    // NaN has to be caught before the conversion to an integer, which is undefined for it; it
    // selects entry 0, as negative values do.
    EXPECT_EQ(clockDivisionIndex(kNaN), 0);
    EXPECT_EQ(clockDivisionIndex(kInf), 16);
    EXPECT_EQ(clockDivisionIndex(-kInf), 0);
    EXPECT_EQ(formatDivision(noteDivisions[4]), "3/64");
}

TEST(SynthControl, ClockedDelayLength)
{
    // The length is rate * 240 / tempo * n / d samples. At 44,100 Hz and 120 bpm a quarter gives
    // 44100 * 2 / 4 = 22,050. Results above 441,000, infinity included, are limited to that, while
    // negative and NaN results become 0.
    struct Case {
        float rate, tempo;
        int entry;
        int32_t length;
    } cases[] = {
        {44100.0f, 145.0f, 11, 18248},                                  // 1/4, the default clock
        {44100.0f, 120.0f, 11, 22050}, {192000.0f, 60.0f, 16, 441000},  // 576,000 limited to the line
        {44100.0f, 0.0f, 11, 441000},                                   // infinite
        {44100.0f, kNaN, 11, 0},       {44100.0f, -120.0f, 11, 0},     {kNaN, 120.0f, 11, 0},
        {kInf, 120.0f, 11, 441000},    {44100.0f, kInf, 11, 0},        {44100.0f, 1e-30f, 1, 441000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clockedDelayLength(c.rate, c.tempo, noteDivisions[c.entry]), c.length)
            << c.rate << " Hz, " << c.tempo << " bpm, entry " << c.entry;
}

// A clock value that selects a division makes the rate follow the tempo; clock 0 selects entry 0
// and the free rate in the last argument applies.
TEST(SynthControl, LfoRateFreeAndClocked)
{
    const float quarter = 0.66f;  // selects 1/4
    // 120 / (240 * 1 / 4) = 2 Hz.
    EXPECT_EQ(lfoRate(120.0f, quarter, 0.1f), 2.0f);
    EXPECT_EQ(lfoRate(120.0f, 0.0f, 0.1f), 0.1f);
    // Negative and NaN rates end as 0, whether they come from the free rate or from the tempo.
    EXPECT_EQ(lfoRate(120.0f, 0.0f, -3.0f), 0.0f);
    EXPECT_EQ(lfoRate(120.0f, 0.0f, kNaN), 0.0f);
    EXPECT_EQ(lfoRate(kNaN, quarter, 0.1f), 0.0f);
    EXPECT_EQ(lfoRate(0.0f, quarter, 0.1f), 0.0f);
    EXPECT_EQ(lfoRate(-60.0f, quarter, 0.1f), 0.0f);
    // Allows a few units in the last place, as 145 / 60 has no exact float and the order of
    // operations affects the rounding.
    EXPECT_FLOAT_EQ(lfoRate(145.0f, quarter, 0.1f), 145.0f / 60.0f);  // tempo / (240 n / d)
}

TEST(SynthControl, PortamentoSoftClipAndNoteFrequencies)
{
    // The two results differ by a factor of about 8,000, so each has a tolerance fitted to its own
    // size.
    EXPECT_NEAR(portamentoCoefficient(10.0f, 44100.0f), 15.98, 0.01);
    EXPECT_NEAR(portamentoCoefficient(1.0f, 44100.0f), 0.0019724, 1e-7);

    // The expected values lie on 2 / pi * atan(x): odd, 0.5 at 1, and approaching 1 without
    // passing it. Infinities reach the limits exactly and NaN becomes 0, so it cannot pass on to
    // the output.
    struct Clip {
        float in, out;
    } clips[] = {{1.0f, 0.5f}, {3.0f, 0.795167f}, {0.0f, 0.0f}, {-1.0f, -0.5f},
                 {kInf, 1.0f}, {-kInf, -1.0f},    {kNaN, 0.0f}, {1e30f, 1.0f}};
    for (const Clip& c : clips)
        EXPECT_NEAR(softClip(c.in), c.out, 5e-7f) << c.in;

    // Note 69 is the tuning reference and must be exact. The others follow 440 * 2^((note - 69) /
    // 12), which rounds, so they get a tolerance.
    EXPECT_EQ(noteFrequency(69), 440.0f);
    EXPECT_NEAR(noteFrequency(0), 8.1758f, 1e-4f);
    EXPECT_NEAR(noteFrequency(127), 12543.85f, 0.01f);
}

TEST(SynthPlugin, Identity)
{
    auto plugin = makePlugin();
    // Four characters with no room for a terminator, which is why the string below is built with
    // an explicit length.
    char id[4];
    plugin->getUniqueId(id);
    EXPECT_EQ(std::string(id, 4), "@#r!");
    // Starting at 0 makes the size checks fail if getEditorSize leaves either value unwritten.
    int w = 0, h = 0;
    plugin->getEditorSize(&w, &h);
    EXPECT_EQ(w, 515);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(plugin->getProductName(), "KivoFelmar");
    EXPECT_EQ(plugin->getVendorName(), "Kivo");
    EXPECT_TRUE(plugin->isSynth());
    EXPECT_TRUE(plugin->hasEditor());
    EXPECT_FALSE(plugin->usesOwnChunk());
}

}  // namespace
}  // namespace synth_test
