// Notes the host hands over are never lost: the ways hosts hand over a note-off, each followed
// by blocks of audio, through the built note-driven deliverables. A lost note-off is a stuck
// note: the synthesizer keeps sounding, the trigger keeps looping, the gate keeps gating. After
// every row the plug-in must be back to its note-free output within the synthesizer's release:
// silence from the synthesizer, the input sample for sample from the effects.
//
// And what every deliverable tells a host about MIDI: it takes notes on 16 channels and sends
// none. A host that believes a plug-in sends MIDI may give the next plug-in in its chain what
// that one sent (nothing) instead of the track's notes.
#include <algorithm>
#include <cmath>

#include "tests/reliability/AbuseSupport.h"

namespace reliability_test {
namespace {

using host_test::noteOff;
using host_test::noteOn;

constexpr int kBlock = 512;
// The synthesizer's default release is 1 ms: 20 blocks (0.23 s) leave it ample time.
constexpr int kSettleBlocks = 20;
// The last blocks of the settling time, where the note must have ended.
constexpr int kCheckedBlocks = 4;

// One way to hand over the note-off; `note` is filled in per deliverable.
struct HandOver {
    const char* label;
    bool noteHeldBefore;  // a block with the note-on at frame 0 comes first
    std::vector<vst2::VstMidiEvent> events(int note) const
    {
        if (pastTheEnd)
            return {noteOn(600, 0, note, 100), noteOff(601, 0, note, 0)};
        return {noteOff(offAt, 0, note, 0)};
    }
    int offAt;
    bool pastTheEnd;       // a note-on at 600 and its note-off at 601 in a 512-frame block
    int emptyBlocksAfter;  // processReplacing calls of 0 frames after the events
};

const HandOver kHandOvers[] = {
    {"a plain note-off", true, 0, false, 0},
    {"a note-off before one 0-frame block", true, 0, false, 1},
    {"a note-off before three 0-frame blocks", true, 0, false, 3},
    {"a note-on and its note-off both past the block end", false, 0, true, 0},
    {"a note-off with a negative deltaFrames", true, -7, false, 0},
};

class NoteDelivery : public ::testing::TestWithParam<Deliverable> {
protected:
    bool synth() const { return std::string(GetParam().name) == "KivoFelmar"; }
    // Low enough for the trigger to loop at once (two samples) rather than record first.
    int note() const { return std::string(GetParam().name) == "KivoTrigger" ? 30 : 60; }

    // One block: noise into the effects, silence into the synthesizer.
    void block(host_test::PluginInstance& fx, uint32_t seed)
    {
        if (synth())
            fx.fillInput(0.0f);
        else
            fillNoise(fx, kBlock, seed);
        fx.fillOutput(-9.0f);
        fx.process(kBlock);
    }

    // A fresh instance; the note, if the row holds one first; the row's hand-over; then the
    // settling blocks. Returns at the row's first failure, so every row is tried.
    void runRow(const HandOver& row)
    {
        auto fx = startInstance(GetParam());
        ASSERT_TRUE(fx);
        uint32_t seed = 1;
        block(*fx, seed++);
        ASSERT_EQ(firstNoteFrame(*fx), -1) << "not note-free before any note";
        if (row.noteHeldBefore) {
            fx->sendEvents({noteOn(0, 0, note(), 100)});
            block(*fx, seed++);
            ASSERT_NE(firstNoteFrame(*fx), -1) << "the held note changed nothing: the row would show nothing";
        }
        fx->sendEvents(row.events(note()));
        for (int e = 0; e < row.emptyBlocksAfter; ++e)
            fx->process(0);
        for (int b = 0; b < kSettleBlocks; ++b) {
            block(*fx, seed++);
            if (b >= kSettleBlocks - kCheckedBlocks) {
                ASSERT_EQ(firstNoteFrame(*fx), -1) << "the note still acts " << b + 1 << " blocks after the note-off";
            }
        }
    }

    // First frame (channel 0 or 1) that is not the note-free output, or -1.
    long firstNoteFrame(host_test::PluginInstance& fx)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i) {
                const float expected = synth() ? 0.0f : fx.input(c)[size_t(i)];
                if (fx.output(c)[size_t(i)] != expected)
                    return c * kBlock + i;
            }
        return -1;
    }
};

TEST_P(NoteDelivery, EveryHandedOverNoteOffEndsTheNote)
{
    for (const HandOver& row : kHandOvers) {
        SCOPED_TRACE(row.label);
        runRow(row);
    }
}

INSTANTIATE_TEST_SUITE_P(NoteDriven, NoteDelivery,
                         ::testing::ValuesIn(deliverablesNamed({"KivoFelmar", "KivoTrigger", "KivoGate"})),
                         deliverableName);

class MidiAnswers : public ::testing::TestWithParam<Deliverable> {};

TEST_P(MidiAnswers, TakesNotesOnSixteenChannelsAndClaimsToSendNone)
{
    auto fx = startInstance(GetParam());
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(fx->canDo("sendVstMidiEvent"), 0);
    EXPECT_EQ(fx->dispatch(vst2::effGetNumMidiInputChannels), 16);
    EXPECT_EQ(fx->dispatch(vst2::effGetNumMidiOutputChannels), 0);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, MidiAnswers, ::testing::ValuesIn(deliverables()), deliverableName);

}  // namespace
}  // namespace reliability_test
