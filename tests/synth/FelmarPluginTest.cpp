// KivoFelmar.so driven through the test host the way a VST 2 host drives it: the record, the
// texts, pitch, release, the echo, block-size independence, voice allocation, mono and poly,
// pitch bend, the state chunk and bad input.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/synth/SynthRender.h"

namespace synth_test {
namespace {

// Has to equal the rate newFelmar() uses when called without an argument: the tests that pass
// kRate to the frequency and tone helpers never set a rate themselves.
constexpr double kRate = 44100.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Host indices used below.
enum {
    kVolume = 0,
    kMiscMono = 1,
    kEg1Attack = 2,
    kEg1Decay = 3,
    kEg1Sustain = 4,
    kEg1Release = 5,
    kEg1ToVol = 7,
    kEg2Sustain = 11,
    kEg2Release = 12,
    kEg2ToVol = 14,
    kOsc1Shape = 16,
    kOsc1Vol = 17,
    kOsc2Shape = 20,
    kOsc2Vol = 21,
    kOsc2Detune = 23,
    kFlt1Cut = 24,
    kFlt1Res = 25,
    kDelaySend = 26,
    kDelayTime = 27,
    kDelayFeedback = 28,
    kDelayClock = 29,
    kLfo1Shape = 30,
    kLfo1Clock = 32,
    kLfo1ToFilter = 33,
    kLfo1ToPitch = 35,
    kOsc1Pitch = 43,
    kOsc2Pitch = 44,
    kOsc1Detune = 19,
    kPorta = 48,
};

// NaN and both infinities fail; an empty vector passes.
bool allFinite(const std::vector<float>& x)
{
    for (float s : x)
        if (!std::isfinite(s))
            return false;
    return true;
}

// Covers the half-open range [from, to) without a bounds check, and an empty range gives 0.
// std::max keeps p when compared with NaN, so NaN samples are skipped and an all-NaN range gives
// 0, which fails the lower bounds set on the result.
float peak(const std::vector<float>& x, int from, int to)
{
    float p = 0.0f;
    for (int i = from; i < to; ++i)
        p = std::max(p, std::fabs(x[static_cast<size_t>(i)]));
    return p;
}

// ---- the record and the texts -----------------------------------------------------------------

TEST(SynthSo, RecordIdentifiesAStereoInstrumentWithEditor)
{
    auto fx = newFelmar();
    ASSERT_TRUE(fx);
    const vst2::AEffect* e = fx->effect();
    // 0x131 = 0x100 + 0x20 + 0x10 + 0x01, in VST 2 terms a synth with program chunks, replacing
    // processing and an editor. The exact comparison also fails if an extra flag appears.
    EXPECT_EQ(e->flags, 0x131);
    unsigned char id[4];
    // Compares the id as it lies in memory, so the byte order is part of the check: 40 23 72 21 is
    // the integer 0x21722340 on a little-endian machine.
    std::memcpy(id, &e->uniqueID, 4);
    EXPECT_EQ(id[0], 0x40);
    EXPECT_EQ(id[1], 0x23);
    EXPECT_EQ(id[2], 0x72);
    EXPECT_EQ(id[3], 0x21);
    EXPECT_EQ(e->numParams, 49);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    // VST 2 opcode 45 asks for the effect name and 48 for the product string; both must give the
    // same text.
    EXPECT_EQ(fx->text(45).text(), "KivoFelmar");
    EXPECT_EQ(fx->text(48).text(), "KivoFelmar");
}

TEST(SynthSo, FortyNineNamesAndTheirDefaultTexts)
{
    struct Row {
        const char* name;
        const char* text;
    };
    const Row rows[49] = {
        {"Volume", "0.5"},        {"Misc.Mono", "no"},      {"Eg1.Attack", "0.001"}, {"Eg1.Decay", "0.0999"},
        {"Eg1.Sustain", "0.74"},  {"Eg1.Release", "0.001"}, {"Eg1.ToFlt", "0"},      {"Eg1.ToVol", "1"},
        {"Eg1.ToPitch", "0"},     {"Eg2.Attack", "0.001"},  {"Eg2.Decay", "0.0999"}, {"Eg2.Sustain", "0.74"},
        {"Eg2.Release", "0.001"}, {"Eg2.ToFlt", "0"},       {"Eg2.ToVol", "0"},      {"Eg2.ToPitch", "0"},
        {"Osc1.Shape", "saw"},    {"Osc1.Vol", "0.5"},      {"Osc1.PWidth", "0.5"},  {"Osc1.Detune", "0"},
        {"Osc2.Shape", "saw"},    {"Osc2.Vol", "0"},        {"Osc2.PWidth", "0.5"},  {"Osc2.Detune", "0.1"},
        {"Flt1.Cut", "1"},        {"Flt1.Res", "0"},        {"Delay.Send", "0.45"},  {"Delay.Time", "0"},
        {"Delay.Feedback", "44"}, {"Delay.Clock", "1/4"},   {"Lfo1.Shape", "sine"},  {"Lfo1.Rate", "0.1"},
        {"Lfo1.Clock", "off"},    {"Lfo1.ToFilter", "0"},   {"Lfo1.ToVol", "0"},     {"Lfo1.ToPitch", "0"},
        {"Vel.ToFilter", "0"},    {"Vel.ToVol", "0"},       {"Vel.ToPitch", "-6"},   {"Mod.ToFilter", "0"},
        {"Mod.ToVol", "0"},       {"Mod.ToPitch", "-6"},    {"Mod.ToPitch", "-6"},   {"Osc1.Pitch", "0"},
        {"Osc2.Pitch", "0"},      {"Flt2.Cut", "0"},        {"Flt2.Res", "0"},       {"Flt.Balance", "-1"},
        {"Porta", "10"},
    };
    auto fx = newFelmar();
    ASSERT_TRUE(fx);
    for (int i = 0; i < 49; ++i) {
        EXPECT_EQ(fx->text(8, i).text(), rows[i].name) << i;
        EXPECT_EQ(fx->text(7, i).text(), rows[i].text) << rows[i].name;
    }
    EXPECT_EQ(fx->text(8, 49).text(), "");
    fx->setParameter(kDelayClock, 0.06f);
    EXPECT_EQ(fx->text(7, kDelayClock).text(), "1/64");
}

// ---- pitch ------------------------------------------------------------------------------------

TEST(SynthSo, NotesSoundAtTheirPitch)
{
    // Oscillator 2 rows: oscillator 1 muted, oscillator 2 at the volume oscillator 1 has by
    // default. Its own pitch, detune, rate and bend follow the same rules as oscillator 1's.
    struct Case {
        const char* what;
        float sampleRate;
        int osc;      // the oscillator that sounds, 1 or 2
        float shape;  // OscN.Shape, normalised
        int note;
        float oscPitch, oscDetune;  // normalised
        int bendLsb, bendMsb;       // -1: no bend
        double semitones;           // above the note
    } cases[] = {
        {"A4 sine", 44100.0f, 1, 0.0f, 69, 0.5f, 0.5f, -1, -1, 0.0},
        {"C4 sine", 44100.0f, 1, 0.0f, 60, 0.5f, 0.5f, -1, -1, 0.0},
        {"A4 saw (default patch)", 44100.0f, 1, 0.94f, 69, 0.5f, 0.5f, -1, -1, 0.0},
        {"A4 pulse", 44100.0f, 1, 0.5f, 69, 0.5f, 0.5f, -1, -1, 0.0},
        {"C2 saw", 44100.0f, 1, 0.94f, 36, 0.5f, 0.5f, -1, -1, 0.0},
        {"A4 sine at 96 kHz", 96000.0f, 1, 0.0f, 69, 0.5f, 0.5f, -1, -1, 0.0},
        {"pitch +12, detune +0.5", 44100.0f, 1, 0.0f, 69, 0.75f, 0.75f, -1, -1, 12.5},
        {"pitch -0.5 rounds down to -1", 44100.0f, 1, 0.0f, 69, 23.5f / 48.0f, 0.5f, -1, -1, -1.0},
        {"bend half up", 44100.0f, 1, 0.0f, 69, 0.5f, 0.5f, 0, 96, 1.0},
        {"bend full up", 44100.0f, 1, 0.0f, 69, 0.5f, 0.5f, 127, 127, 2.0},
        {"bend 0.96 snaps to full", 44100.0f, 1, 0.0f, 69, 0.5f, 0.5f, 56, 125, 2.0},
        {"bend 0.94 stays", 44100.0f, 1, 0.0f, 69, 0.5f, 0.5f, 8, 124, 2.0 * 7688.0 / 8192.0},
        {"bend full down", 44100.0f, 1, 0.0f, 69, 0.5f, 0.5f, 0, 0, -2.0},
        {"bend centre", 44100.0f, 1, 0.0f, 69, 0.5f, 0.5f, 0, 64, 0.0},
        {"oscillator 2, A4 sine", 44100.0f, 2, 0.0f, 69, 0.5f, 0.5f, -1, -1, 0.0},
        {"oscillator 2, A4 sine at 48 kHz", 48000.0f, 2, 0.0f, 69, 0.5f, 0.5f, -1, -1, 0.0},
        {"oscillator 2, A4 saw at 96 kHz", 96000.0f, 2, 0.94f, 69, 0.5f, 0.5f, -1, -1, 0.0},
        {"oscillator 2, pitch -12, detune -0.5 at 48 kHz", 48000.0f, 2, 0.0f, 69, 0.25f, 0.25f, -1, -1, -12.5},
        {"oscillator 2, bend full up at 48 kHz", 48000.0f, 2, 0.0f, 69, 0.5f, 0.5f, 127, 127, 2.0},
        {"oscillator 2, bend half down at 96 kHz", 96000.0f, 2, 0.0f, 69, 0.5f, 0.5f, 0, 32, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fx = newFelmar(c.sampleRate);
        ASSERT_TRUE(fx);
        fx->setParameter(kDelaySend, 0.0f);
        if (c.osc == 1) {
            fx->setParameter(kOsc1Shape, c.shape);
            fx->setParameter(kOsc1Pitch, c.oscPitch);
            fx->setParameter(kOsc1Detune, c.oscDetune);
        } else {
            fx->setParameter(kOsc1Vol, 0.0f);
            fx->setParameter(kOsc2Vol, 0.5f);
            fx->setParameter(kOsc2Shape, c.shape);
            fx->setParameter(kOsc2Pitch, c.oscPitch);
            fx->setParameter(kOsc2Detune, c.oscDetune);
        }
        Score score;
        if (c.bendLsb >= 0)
            score.push_back(bend(0, c.bendLsb, c.bendMsb));
        score.push_back(on(0, c.note));
        const int total = static_cast<int>(c.sampleRate * 0.5);
        const std::vector<float> out = render(*fx, score, total);
        const double expected = midiFrequency(c.note + c.semitones);
        const double measured = zeroCrossingFrequency(out, total / 8, total, c.sampleRate);
        EXPECT_NEAR(measured, expected, expected * 0.0005);
    }
}

// ---- release and echo -------------------------------------------------------------------------

TEST(SynthSo, NoteFallsSilentAfterItsRelease)
{
    struct Case {
        const char* what;
        float release;   // Eg1.Release normalised (0.001..5 s)
        double seconds;  // nominal release time
    } cases[] = {{"shortest release", 0.0f, 0.001}, {"half a second", (0.5f - 0.001f) / 4.999f, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fx = newFelmar();
        ASSERT_TRUE(fx);
        fx->setParameter(kDelaySend, 0.0f);
        fx->setParameter(kEg1Release, c.release);
        fx->setParameter(kEg2Release, c.release);
        const int noteOff = 8820;
        const std::vector<float> out = render(*fx, {on(0, 60), off(noteOff, 60)}, 88200);
        EXPECT_GT(peak(out, noteOff - 64, noteOff), 0.05f);
        const int last = lastNonZero(out, 0, 88200);
        // The release runs 44,100 x its time in ticks, from the sustain tick that notices the
        // closed gate; the voice stops at the control update after it (at most 32 samples).
        const double releaseTicks = 44100.0 * c.seconds;
        EXPECT_GE(last, noteOff + releaseTicks - 2);
        EXPECT_LE(last, noteOff + releaseTicks + 2 + 32 + 1);
    }
}

TEST(SynthSo, FirstEchoLandsAtTheClockedDelayLength)
{
    struct Case {
        const char* what;
        double tempo;  // <= 0: the host gives no time information
        int length;
    } cases[] = {{"145 bpm", 145.0, 18248}, {"120 bpm", 120.0, 22050}, {"no time info", 0.0, 18248}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fx = newFelmar();
        ASSERT_TRUE(fx);
        if (c.tempo > 0)
            fx->setTempo(c.tempo);
        else
            fx->setNoTimeInfo();
        const std::vector<float> out = render(*fx, {on(0, 69), off(64, 69)}, 30000);
        const int first = firstNonZero(out, 0, 30000);
        const int dryEnd = lastNonZero(out, 0, c.length);
        ASSERT_LT(first, 32);
        // Attack and decay (0.0999 s) run to their end before the release starts.
        ASSERT_LT(dryEnd, 5000) << "the dry note ends long before its echo";
        const int echo = firstNonZero(out, dryEnd + 1, 30000);
        EXPECT_EQ(echo, first + c.length);
        // The line's output already contains its input: the dry sample left the delay as
        // x (1 + send), the echo as x send. Undo volume 0.5 and the soft clip to compare.
        auto unclip = [](float y) { return std::tan(y * M_PI / 2.0) / 0.5; };
        EXPECT_NEAR(unclip(out[static_cast<size_t>(echo)]) / unclip(out[static_cast<size_t>(first)]), 0.45 / 1.45,
                    1e-4);
    }
}

TEST(SynthSo, SampleRateCallClearsTheEcho)
{
    // The note ends long before its first echo (18,248 samples at 145 bpm); at frame 20,000 only
    // the delay sounds. A sample-rate call there empties the line: from the next block on, with
    // no voice sounding, the output is exactly 0.
    struct Case {
        const char* what;
        bool setsRate;
    } cases[] = {{"without the call the echo goes on", false}, {"with the call it is gone", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fx = newFelmar();
        ASSERT_TRUE(fx);
        const std::vector<float> before = render(*fx, {on(0, 69), off(64, 69)}, 20000);
        ASSERT_GT(peak(before, 18248, 20000), 0.01f) << "the echo sounds";
        ASSERT_EQ(lastNonZero(before, 5000, 18248), 4999) << "only the echo sounds";
        if (c.setsRate)
            fx->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        const std::vector<float> after = render(*fx, {}, 44100);
        if (c.setsRate) {
            EXPECT_EQ(lastNonZero(after, 0, 44100), -1) << "the echo outlived the sample-rate call";
        } else {
            EXPECT_GT(peak(after, 0, 512), 0.01f);
        }
    }
}

// ---- rendering --------------------------------------------------------------------------------

TEST(SynthSo, OutputIsBitIdenticalWhateverTheBlockSize)
{
    const Score score = {on(0, 60),      on(17, 64),    bend(700, 0, 80),  on(1000, 67),
                         off(3333, 64),  on(5000, 72),  bend(9000, 0, 40), off(12000, 60),
                         off(20001, 67), on(30000, 48), off(40000, 72),    off(50000, 48)};
    const int total = 66150;
    auto reference = newFelmar();
    ASSERT_TRUE(reference);
    const std::vector<float> expected = render(*reference, score, total, 4096);
    EXPECT_GT(peak(expected, 0, total), 0.1f);
    for (int block : {1, 7, 32, 100, 512, 1000}) {
        auto fx = newFelmar();
        ASSERT_TRUE(fx);
        const std::vector<float> out = render(*fx, score, total, block);
        ASSERT_EQ(out.size(), expected.size());
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), sizeof(float) * out.size()), 0) << "block " << block;
    }
}

TEST(SynthSo, SilentWithoutNotesAndAtVolumeZero)
{
    auto idle = newFelmar();
    ASSERT_TRUE(idle);
    const std::vector<float> none = render(*idle, {}, 4410);
    // -1 means that no sample differs from zero; the check is for exact silence, not for a low
    // level.
    EXPECT_EQ(lastNonZero(none, 0, 4410), -1);

    auto muted = newFelmar();
    ASSERT_TRUE(muted);
    // The delay send keeps its default here, so the echo must be silenced by the volume too.
    muted->setParameter(kVolume, 0.0f);
    const std::vector<float> out = render(*muted, {on(0, 60), on(0, 64)}, 4410);
    EXPECT_EQ(lastNonZero(out, 0, 4410), -1);
}

// Pins that these parameters can be set and yet do nothing to the sound. Connecting one of them to
// the voices would change how saved projects sound and would fail here.
TEST(SynthSo, ParametersWithoutEffectLeaveTheSoundUnchanged)
{
    const Score score = {on(0, 60), on(100, 67), off(5000, 60), off(9000, 67)};
    auto plain = newFelmar();
    auto changed = newFelmar();
    ASSERT_TRUE(plain && changed);
    // Lfo1.ToVol, Vel.ToFilter, Vel.ToVol, Vel.ToPitch, Mod.ToFilter, Mod.ToVol, Mod.ToPitch x 2.
    for (int index : {34, 36, 37, 38, 39, 40, 41, 42})
        changed->setParameter(index, 0.8f);
    const std::vector<float> a = render(*plain, score, 22050);
    const std::vector<float> b = render(*changed, score, 22050);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * a.size()), 0);
}

// ---- voices -----------------------------------------------------------------------------------

TEST(SynthSo, SixteenVoicesAndASilentSeventeenthNote)
{
    // All notes start at frame 10, on consecutive keys from 50: sixteen notes reach 65 and the
    // seventeenth is 66.
    auto chord = [](int notes) {
        Score s;
        for (int n = 0; n < notes; ++n)
            s.push_back(on(10, 50 + n));
        return s;
    };
    auto play = [](Score s) {
        auto fx = newFelmar();
        // Stable, because the notes of a chord share one frame and their order decides who gets a
        // voice: key 66 has to stay last.
        std::stable_sort(s.begin(), s.end(), [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
        return render(*fx, s, 22050);
    };
    const std::vector<float> fifteen = play(chord(15));
    const std::vector<float> sixteen = play(chord(16));
    const std::vector<float> seventeen = play(chord(17));
    EXPECT_NE(fifteen, sixteen) << "the 16th note sounds";
    EXPECT_EQ(sixteen, seventeen) << "the 17th note finds no voice";

    // Its note-off only takes it off the stack, and it does not take a voice that frees later.
    Score freed16 = chord(16);
    freed16.push_back(off(3000, 50));
    Score freed17 = chord(17);
    freed17.push_back(off(3000, 50));
    freed17.push_back(off(8000, 66));
    EXPECT_EQ(play(freed16), play(freed17));

    // A new note after a voice has freed gets that voice.
    Score later = freed16;
    // Key 50 is released at 3000 and its default release takes about 1 ms, so its voice is free
    // long before frame 6000.
    later.push_back(on(6000, 90));
    EXPECT_NE(play(later), play(freed16));
}

// The same key pressed twice without a note-off sounds on two voices; the note-off releases only
// the second, and a further note-off of that key finds no voice.
TEST(SynthSo, RepeatedNoteOnKeepsTheFirstVoiceSounding)
{
    auto play = [](const Score& score) {
        auto fx = newFelmar();
        fx->setParameter(kDelaySend, 0.0f);
        return render(*fx, score, 30000);
    };
    const std::vector<float> once = play({on(0, 60), off(8000, 60)});
    const std::vector<float> twice = play({on(0, 60), on(2000, 60), off(8000, 60)});
    const std::vector<float> twiceTwoOffs = play({on(0, 60), on(2000, 60), off(8000, 60), off(12000, 60)});
    // The default release ends within about 80 samples of the note-off at 8000, so 8200 leaves
    // room to spare.
    EXPECT_EQ(lastNonZero(once, 0, 30000) < 8200, true);
    EXPECT_GT(peak(twice, 20000, 30000), 0.05f) << "the first voice goes on sounding";
    EXPECT_EQ(twice, twiceTwoOffs);
}

TEST(SynthSo, MonoReturnsToThePreviousHeldNote)
{
    auto fx = newFelmar();
    ASSERT_TRUE(fx);
    fx->setParameter(kMiscMono, 1.0f);
    fx->setParameter(kDelaySend, 0.0f);
    fx->setParameter(kOsc1Shape, 0.0f);
    // 64 is pressed while 60 is still held, so releasing 64 must bring 60 back without a new
    // note-on; only the last note-off ends the sound.
    const Score score = {on(0, 60), on(8192, 64), off(16384, 64), off(30000, 60)};
    const std::vector<float> out = render(*fx, score, 40000);
    // The measuring windows open 1000, 808 and 1116 samples after the respective note changes, so
    // the glide and the envelope start do not blur the frequency.
    EXPECT_NEAR(zeroCrossingFrequency(out, 1000, 8192, kRate), midiFrequency(60), midiFrequency(60) * 5e-4);
    EXPECT_NEAR(zeroCrossingFrequency(out, 9000, 16384, kRate), midiFrequency(64), midiFrequency(64) * 5e-4);
    EXPECT_NEAR(zeroCrossingFrequency(out, 17500, 30000, kRate), midiFrequency(60), midiFrequency(60) * 5e-4);
    // One voice: while E sounds, C is gone.
    EXPECT_LT(toneAmplitude(out, 9000, 16384, midiFrequency(60), kRate),
              0.01 * toneAmplitude(out, 9000, 16384, midiFrequency(64), kRate));
    EXPECT_EQ(lastNonZero(out, 30000, 40000) < 30200, true);
}

TEST(SynthSo, MonoSwitchedOnDuringAChordLeavesNothingSoundingAfterTheRelease)
{
    // A chord held in poly mode sounds on voices 0 to 2; mono is switched on while it is held;
    // every note-off then releases voices 1 to 15 and the last one voice 0 (an earlier newest
    // note-off returns voice 0 to a held note first, whose attack and decay, 0.1 s, run to
    // their end). After that nothing may sound, whatever the order of the releases.
    struct Case {
        const char* what;
        int released[3];
    } cases[] = {{"oldest first", {60, 64, 67}}, {"newest first", {67, 64, 60}}, {"middle first", {64, 60, 67}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fx = newFelmar();
        ASSERT_TRUE(fx);
        fx->setParameter(kDelaySend, 0.0f);
        fx->setParameter(kOsc1Shape, 0.0f);
        (void)render(*fx, {on(0, 60), on(0, 64), on(0, 67)}, 8192);
        fx->setParameter(kMiscMono, 1.0f);
        const std::vector<float> held = render(*fx, {}, 4096);
        for (int note : {60, 64, 67})
            EXPECT_GT(toneAmplitude(held, 0, 4096, midiFrequency(note), kRate), 0.02) << "note " << note;
        const std::vector<float> after =
            render(*fx, {off(0, c.released[0]), off(100, c.released[1]), off(200, c.released[2])}, 44100);
        EXPECT_LT(lastNonZero(after, 0, 44100), 200 + 4410 + 44 + 64) << "a voice still sounds after the release";
    }
}

TEST(SynthSo, PolyHoldsBothNotes)
{
    auto fx = newFelmar();
    ASSERT_TRUE(fx);
    fx->setParameter(kDelaySend, 0.0f);
    fx->setParameter(kOsc1Shape, 0.0f);
    // Key 60 is never released, so it must sound both under 64 and after it.
    const std::vector<float> out = render(*fx, {on(0, 60), on(8192, 64), off(16384, 64)}, 24000);
    const double c = toneAmplitude(out, 9000, 16384, midiFrequency(60), kRate);
    const double e = toneAmplitude(out, 9000, 16384, midiFrequency(64), kRate);
    // Equal shares are expected; a factor of 2 each way rules out that one note has replaced the
    // other.
    EXPECT_GT(c, 0.5 * e);
    EXPECT_GT(e, 0.5 * c);
    // E's release leaves C alone and at its pitch.
    EXPECT_NEAR(zeroCrossingFrequency(out, 17500, 24000, kRate), midiFrequency(60), midiFrequency(60) * 5e-4);
}

// ---- state ------------------------------------------------------------------------------------

TEST(SynthSo, ChunkRoundTripRestoresTheSoundExactly)
{
    auto original = newFelmar();
    ASSERT_TRUE(original);
    const std::vector<uint8_t> fresh = original->getChunk();
    ASSERT_EQ(fresh.size(), 196u);
    // Volume 0.5 is 2^31: bytes 00 00 00 80.
    EXPECT_EQ(std::vector<uint8_t>(fresh.begin(), fresh.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 0x80}));

    const struct {
        int index;
        float value;
    } patch[] = {{kOsc1Shape, 0.5f},     {kOsc2Vol, 0.7f},     {kOsc2Shape, 0.1f},  {kFlt1Cut, 0.3141f},
                 {kFlt1Res, 0.77f},      {kEg1Sustain, 0.2f},  {kLfo1Shape, 0.3f},  {kLfo1Clock, 0.5f},
                 {kLfo1ToFilter, 0.4f},  {kLfo1ToPitch, 0.6f}, {kDelayClock, 0.0f}, {kDelayTime, 0.0123f},
                 {kDelayFeedback, 0.8f}, {kPorta, 0.1f},       {kMiscMono, 0.0f},   {kEg2ToVol, 0.9f}};
    for (const auto& p : patch)
        original->setParameter(p.index, p.value);
    const std::vector<uint8_t> saved = original->getChunk();
    ASSERT_EQ(saved.size(), 196u);

    auto restored = newFelmar();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->setChunk(saved), 1);
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ(restored->getParameter(i), original->getParameter(i)) << i;
    EXPECT_EQ(restored->getChunk(), saved);

    const Score score = {on(0, 57), on(300, 64), off(20000, 57), off(30000, 64)};
    const std::vector<float> a = render(*original, score, 44100);
    const std::vector<float> b = render(*restored, score, 44100);
    EXPECT_GT(peak(a, 0, 44100), 0.05f);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * a.size()), 0);
}

// A project saved, loaded and saved again must not move: with the normalisation in single
// precision a stored 0x80000100 came back as 0x80000200, a little further on every save.
TEST(SynthSo, RestoredChunkSavesTheSameBytesAgain)
{
    auto first = newFelmar();
    ASSERT_TRUE(first);
    std::vector<uint8_t> chunk = first->getChunk();
    ASSERT_EQ(chunk.size(), 196u);
    uint32_t seed = 12345;
    for (size_t i = 0; i < chunk.size(); i += 4) {
        // Values from 2^-9 up (the chunk keeps those exactly), with an entry of the known case.
        seed = seed * 1664525u + 1013904223u;
        // 0x80000100 is 0.5 + 2^-24, the first float above 0.5, so a single rounding step already
        // moves it. Setting bit 23 keeps the other values at or above 2^23 / 2^32 = 2^-9.
        const uint32_t u = i == 4 * kEg1Decay ? 0x80000100u : (seed | (1u << 23));
        for (int b = 0; b < 4; ++b)
            chunk[i + static_cast<size_t>(b)] = static_cast<uint8_t>(u >> (8 * b));
    }
    ASSERT_EQ(first->setChunk(chunk), 1);
    const std::vector<uint8_t> saved = first->getChunk();

    auto second = newFelmar();
    ASSERT_TRUE(second);
    ASSERT_EQ(second->setChunk(saved), 1);
    // Compares the second save with the first, not with the made-up chunk: a full 32-bit value may
    // be rounded once to fit a float, but it must not move after that.
    EXPECT_EQ(second->getChunk(), saved);
}

// ---- floating-point hygiene ----------------------------------------------------------------

TEST(SynthSo, NoSubnormalsAndTheHostsFloatingPointModeSurvives)
{
    auto fx = newFelmar();
    ASSERT_TRUE(fx);
    // Sustain 0: the envelope smoother decays towards 0 by x 0.9 per tick, into the subnormal
    // range, while the gate stays open.
    fx->setParameter(kEg1Sustain, 0.0f);
    // Some echo is kept so that the fading tail also runs through the delay line.
    fx->setParameter(kDelaySend, 0.3f);
    const unsigned hostMode = _mm_getcsr() & ~0x3Fu;  // ignore the sticky exception flags
    // At x 0.9 per tick a level of 1 drops below the smallest normal float after about 830 ticks,
    // so three seconds lead far past that point.
    const std::vector<float> out = render(*fx, {on(0, 60), on(0, 67)}, 44100 * 3, 512);
    // The plugin may change rounding or flush modes while it renders, but the control register has
    // to be back as the host set it when the call returns.
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, hostMode);
    int subnormal = 0;
    for (float s : out)
        subnormal += std::fpclassify(s) == FP_SUBNORMAL;
    EXPECT_EQ(subnormal, 0);
}

// ---- bad input --------------------------------------------------------------------------------

const float kBadValues[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 5.0f, -4.0f};

const Score kBadInputScore = {on(0, 60),   on(10, 64),    bend(500, 127, 127), on(2000, 127),
                              on(2100, 0), off(6000, 60), off(7000, 64),       on(9000, 69)};

TEST(SynthSo, BadParameterValuesGiveFiniteOutputAndTheSynthRecovers)
{
    for (int index = 0; index < 49; ++index) {
        for (float bad : kBadValues) {
            SCOPED_TRACE(testing::Message() << "parameter " << index << " = " << bad);
            auto fx = newFelmar();
            ASSERT_TRUE(fx);
            // Must be read before the bad value goes in, as it is used to restore the parameter
            // later.
            const float good = fx->getParameter(index);
            fx->setParameter(index, bad);
            ASSERT_TRUE(allFinite(render(*fx, kBadInputScore, 13230)));
            fx->setParameter(index, good);
            // Mono reuses voice 0, which played the first note under the bad value.
            fx->setParameter(kMiscMono, 1.0f);
            // Releases the 69 left over from the bad score, then plays 72 at 4410. The peak is
            // taken from 8820 on, 0.1 s into the new note, to look at its lasting level and not at
            // a remnant of earlier notes.
            const std::vector<float> after = render(*fx, {off(0, 69), on(4410, 72)}, 13230);
            ASSERT_TRUE(allFinite(after));
            EXPECT_GT(peak(after, 8820, 13230), 0.01f) << "a new note sounds once the value is good again";
        }
    }
}

TEST(SynthSo, AllParametersBadAtOnce)
{
    // Only finiteness is required: with each parameter out of range, volume included, silence is a
    // valid result.
    for (float bad : kBadValues) {
        SCOPED_TRACE(bad);
        auto fx = newFelmar();
        ASSERT_TRUE(fx);
        for (int i = 0; i < 49; ++i)
            fx->setParameter(i, bad);
        EXPECT_TRUE(allFinite(render(*fx, kBadInputScore, 22050)));
    }
}

TEST(SynthSo, AbsurdSampleRatesAndTemposGiveFiniteOutput)
{
    // Covers zero, negative, non-finite, tiny and huge rates, since the rate goes straight into
    // newFelmar and thus is in force before the first note.
    for (float rate : {0.0f, -44100.0f, kNaN, kInf, 1.0f, 440.0f, 1e9f, 1e30f, 1e-30f}) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        auto fx = newFelmar(rate);
        ASSERT_TRUE(fx);
        fx->setParameter(kMiscMono, 1.0f);  // every note on voice 0
        fx->setParameter(kLfo1Clock, 0.7f);
        fx->setParameter(kLfo1ToPitch, 1.0f);
        fx->setParameter(kPorta, 0.0f);
        EXPECT_TRUE(allFinite(render(*fx, kBadInputScore, 13230)));
        // Back at a sane rate, voice 0 sounds again: nothing non-finite stayed in its state.
        fx->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        // Keys from the bad score are still held, but in mono the new note takes over voice 0, the
        // one exposed to the absurd rate.
        const std::vector<float> after = render(*fx, {on(0, 72)}, 8820);
        EXPECT_GT(peak(after, 4410, 8820), 0.01f);
    }
    // Even 0 is sent through setTempo here, so the host does supply time information, only with an
    // unusable tempo; the case of no time information at all is in
    // FirstEchoLandsAtTheClockedDelayLength.
    for (double tempo : {0.0, -120.0, std::nan(""), HUGE_VAL, -HUGE_VAL, 1e-30, 1e30}) {
        SCOPED_TRACE(testing::Message() << "tempo " << tempo);
        auto fx = newFelmar();
        ASSERT_TRUE(fx);
        fx->setParameter(kLfo1Clock, 0.7f);  // clocked LFO
        fx->setParameter(kLfo1ToPitch, 1.0f);
        fx->setParameter(kLfo1ToFilter, 1.0f);
        fx->setParameter(kLfo1Shape, 0.3f);
        fx->setTempo(tempo);
        EXPECT_TRUE(allFinite(render(*fx, kBadInputScore, 13230)));
        // The private tempo opcode passes the host's float as it is.
        fx->dispatch(65536, 0, 0, nullptr, static_cast<float>(tempo));
        // Renders on with the same instance, so the tempo from the opcode meets voices and an echo
        // already running. 1e30 and 1e-30 both fit a float, so the cast keeps them finite and
        // non-zero.
        EXPECT_TRUE(allFinite(render(*fx, kBadInputScore, 4410)));
    }
}

}  // namespace
}  // namespace synth_test
