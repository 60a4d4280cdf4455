// The audio and MIDI event path: stretches between queued events, delivery order, late events,
// empty blocks and blocks without buffers, the queue's bound, decoding of the MIDI bytes and the host tempo.
#include <cmath>
#include <sstream>

#include "framework/PluginWrapper.h"
#include "tests/framework/RecorderFixture.h"

namespace framework_test {
namespace {

using host_test::midiEvent;
using host_test::noteOn;

// Drives one recorder instance through its event path and checks what reaches the plug-in, in
// which order and at which frame. SetUp makes the instance, fixes the tempo, loads ramps into both
// inputs and runs one block so that the first setTempo is out of the way. A test then queues
// events, processes a block and compares the recorder's log, turned into text by trace(), with an
// expected string. The log accumulates, so it has to be cleared before the calls under test.
// TempoTest starts without that first block, because there the first setTempo is the subject.
class EventPathTest : public RecorderTest {
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        fx = make();
        // A fatal failure here makes GoogleTest skip the test body, so the tests use fx without
        // checking it again.
        ASSERT_NE(fx, nullptr);
        fx->setTempo(120.0);
        fx->ensureBuffers(kBlock);
        // Ramps, so each Process call's first input sample tells where its stretch starts.
        for (int i = 0; i < kBlock; ++i) {
            fx->input(0)[static_cast<size_t>(i)] = float(i);
            // The offset of 1000 tells the channels apart: at frame 0 the outputs must be 0 and
            // 3000, so swapped channel pointers cannot pass.
            fx->input(1)[static_cast<size_t>(i)] = 1000.0f + float(i);
        }
        fx->process(kBlock);  // the first block's setTempo is not what these tests look at
        control->clearLog();
    }

    // The plug-in calls of the event path, as text: "P10@0" is a process call of 10 frames
    // starting at input sample 0; "On n" / "Off n v" / "Bend c lsb value" are events.
    std::string trace()
    {
        std::ostringstream out;
        for (const auto& c : withoutQueries(control->snapshot())) {
            // The stream is still empty at the first call, so the text has no leading or trailing
            // space, and a log without calls gives "".
            if (!out.str().empty())
                out << ' ';
            switch (c.op) {
            // in0 is a small whole number from the ramp, so it prints without a decimal point and
            // equals the frame index where the stretch starts.
            case Op::Process: out << 'P' << c.frames << '@' << c.in0; break;
            case Op::NoteOn: out << "On" << c.b; break;
            case Op::NoteOff: out << "Off" << c.b; break;
            // Only the channel is printed; MidiBytesAreDecodedIntoNotesAndBends compares the
            // bend's other fields from the Call records.
            case Op::PitchBend: out << "Bend" << c.a; break;
            case Op::SetTempo: out << "Tempo" << c.value; break;
            // A call of another kind appears by name, so an unexpected one breaks the comparison
            // instead of going unnoticed.
            default: out << opName(c.op); break;
            }
        }
        return out.str();
    }

    static constexpr int kBlock = 64;
    host_test::PluginInstance* fx = nullptr;
};

// For 0, 10, 10, 70 in 64 frames, note 60 comes before any audio, 10 frames are rendered, notes 61
// and 62 go out together, the remaining 54 frames follow and note 63 comes last. The position
// never moves back: with 30 then 20, the second event is already behind and is delivered at 30. No
// process call of zero frames appears between events that share a position.
TEST_F(EventPathTest, BlockIsRenderedInStretchesBetweenEvents)
{
    struct Case {
        const char* label;
        std::vector<int> deltas;  // one note-on per entry, note = index + 60
        const char* expected;
    } cases[] = {
        {"no events: one call", {}, "P64@0"},
        {"0, 10, 10, 70", {0, 10, 10, 70}, "On60 P10@0 On61 On62 P54@10 On63"},
        {"out of order 30 then 20", {30, 20}, "P30@0 On60 On61 P34@30"},
        {"negative delta delivered at once", {-5, 8}, "On60 P8@0 On61 P56@8"},
        {"event at the last frame", {63}, "P63@0 On60 P1@63"},
        {"late events after the block, in queue order", {10, 64, 3, 200}, "P10@0 On60 P54@10 On61 On62 On63"},
        {"late event first: whole block, then it and the rest", {100, 5}, "P64@0 On60 On61"},
        {"note-on and its note-off both past the end", {600, 601}, "P64@0 On60 On61"},
    };
    for (const auto& c : cases) {
        std::vector<vst2::VstMidiEvent> events;
        // Numbering the notes by queue index makes the delivery order readable in the trace.
        for (size_t i = 0; i < c.deltas.size(); ++i)
            events.push_back(noteOn(c.deltas[i], 0, 60 + int(i), 100));
        control->clearLog();
        // Expected outputs are never negative, so a frame that no stretch wrote keeps -7 and fails
        // the check below.
        fx->fillOutput(-7.0f);
        fx->sendEvents(events);
        fx->process(kBlock);
        EXPECT_EQ(trace(), c.expected) << c.label;
        // Every stretch got the right pointers: the plug-in's 2*in / 3*in replaced the output.
        for (int i = 0; i < kBlock; ++i) {
            // Exact comparison works because these products are whole numbers of at most 3189,
            // which a float holds exactly.
            ASSERT_EQ(fx->output(0)[size_t(i)], 2.0f * float(i)) << c.label << " frame " << i;
            ASSERT_EQ(fx->output(1)[size_t(i)], 3.0f * (1000.0f + float(i))) << c.label << " frame " << i;
        }
        // Nothing queued survives the block.
        control->clearLog();
        fx->process(kBlock);
        EXPECT_EQ(trace(), "P64@0") << c.label << ": next block";
    }
}

TEST_F(EventPathTest, EventsOfSeveralListsQueueInArrivalOrder)
{
    fx->sendEvents({noteOn(20, 0, 60, 1)});
    fx->sendEvents({noteOn(5, 0, 61, 1), noteOn(40, 0, 62, 1)});
    fx->process(kBlock);
    // The event at 5 was queued behind the one at 20, so it is delivered at 20 too; the next
    // stretch runs from 20 to 40 and the last has 24 frames.
    EXPECT_EQ(trace(), "P20@0 On60 On61 P20@20 On62 P24@40");
}

TEST_F(EventPathTest, EmptyBlockAsksForTheTempoAndKeepsItsEventsForTheNextBlock)
{
    // Negative frame counts must behave like 0: no audio, no delivery, nothing lost.
    for (int frames : {0, -1, -64}) {
        fx->sendEvents({noteOn(0, 0, 60, 100), noteOn(10, 0, 61, 100)});
        // Drops the time requests recorded so far, so the count below belongs to this one block.
        fx->clearRecords();
        control->clearLog();
        fx->process(frames);
        EXPECT_EQ(fx->timeInfoCalls().size(), 1u) << frames;
        // The host tempo has not changed since SetUp, so asking for it leads to no setTempo
        // either.
        EXPECT_EQ(trace(), "") << frames;
        // Kept events at the first sample, in arrival order, then the block's own as always.
        fx->sendEvents({noteOn(20, 0, 62, 100)});
        fx->process(kBlock);
        // Kept events lose their offsets: note 61 was queued at 10 but comes out at sample 0,
        // while note 62, queued for this block, still splits it at 20.
        EXPECT_EQ(trace(), "On60 On61 P20@0 On62 P44@20") << frames;
        control->clearLog();
        fx->process(kBlock);
        EXPECT_EQ(trace(), "P64@0") << frames << ": the kept events were delivered twice";
    }
}

TEST_F(EventPathTest, SeveralEmptyBlocksAccumulateTheirEvents)
{
    fx->sendEvents({noteOn(30, 0, 60, 100)});
    fx->process(0);
    // Offset 500 would be past the end of a 64-frame block, yet once kept the event is delivered
    // at sample 0 like the others; the same holds for -3 below.
    fx->sendEvents({noteOn(5, 0, 61, 100), noteOn(500, 0, 62, 100)});
    fx->process(0);
    fx->process(0);
    fx->sendEvents({noteOn(-3, 0, 63, 100)});
    fx->process(0);
    EXPECT_EQ(trace(), "");
    fx->sendEvents({noteOn(10, 0, 64, 100)});
    fx->process(kBlock);
    EXPECT_EQ(trace(), "On60 On61 On62 On63 P10@0 On64 P54@10");
}

TEST_F(EventPathTest, BlockWithoutBuffersDeliversTheQueueWithoutAudio)
{
    fx->sendEvents({noteOn(0, 0, 60, 100)});
    fx->process(0);
    fx->sendEvents({noteOn(30, 0, 61, 100), noteOn(100, 0, 62, 100)});
    auto* effect = fx->effect();
    // Goes straight to the effect's function pointer with null buffer arrays but a positive frame
    // count. The kept note, the one at 30 and the one past the end must all come out, with no
    // process call between them.
    effect->processReplacing(effect, nullptr, nullptr, kBlock);
    EXPECT_EQ(trace(), "On60 On61 On62");
    control->clearLog();
    fx->process(kBlock);
    EXPECT_EQ(trace(), "P64@0");
}

TEST_F(EventPathTest, AThrowingPluginCallEmptiesTheQueueAlsoInAnEmptyBlock)
{
    const struct {
        const char* label;
        Op throwing;
        int frames;
        bool tempoAgain;  // the throwing setTempo took no tempo: the next block passes it on
    } cases[] = {
        {"process throws", Op::Process, kBlock, false},
        {"setTempo throws in an empty block", Op::SetTempo, 0, true},
    };
    // Starts at SetUp's tempo, so the cases run at 121 and 122, each different from the last tempo
    // the plug-in took.
    double tempo = 120.0;
    for (const auto& c : cases) {
        fx->setTempo(tempo += 1.0);  // a change, so that setTempo is called
        fx->sendEvents({noteOn(0, 0, 60, 100), noteOn(10, 0, 61, 100)});
        {
            std::lock_guard<std::mutex> guard(control->lock);
            control->throwOn = bit(c.throwing);
        }
        fx->process(c.frames);
        {
            std::lock_guard<std::mutex> guard(control->lock);
            // Throwing is switched off before the second block, which must then show an empty
            // queue rather than another exception.
            control->throwOn = 0;
        }
        control->clearLog();
        fx->process(kBlock);
        // Expected texts are "P64@0" for the first case, where 121 was taken before process threw,
        // and "Tempo122 P64@0" for the second.
        EXPECT_EQ(trace(), (c.tempoAgain ? "Tempo" + std::to_string(int(tempo)) + " " : std::string()) + "P64@0")
            << c.label;
    }
}

TEST_F(EventPathTest, TheQueueStopsGrowingAtItsBound)
{
    constexpr size_t bound = VANTORE::PluginWrapper::kMaxPendingEvents;
    std::vector<vst2::VstMidiEvent> list(1000, noteOn(0, 0, 60, 100));
    // Sends at least 2000 events more than the bound. The empty block after each list keeps the
    // events waiting, so the bound must also hold for what accumulates across blocks.
    for (size_t queued = 0; queued < bound + 2000; queued += list.size()) {
        fx->sendEvents(list);
        fx->process(0);
    }
    fx->process(kBlock);
    // Exactly the bound arrives: the surplus is dropped, and the events queued before it are still
    // delivered.
    EXPECT_EQ(callsOf(control->snapshot(), Op::NoteOn).size(), bound);
    control->clearLog();
    fx->sendEvents({noteOn(3, 0, 61, 100)});
    fx->process(kBlock);
    EXPECT_EQ(trace(), "P3@0 On61 P61@3") << "a block with frames empties the queue, bound or not";
}

TEST_F(EventPathTest, NonMidiEventsAreNotQueued)
{
    host_test::EventList list;
    vst2::VstEvent sysex{};
    sysex.type = vst2::kVstSysExType;
    sysex.byteSize = 32;
    sysex.deltaFrames = 5;
    list.addRaw(sysex);
    list.add(noteOn(10, 0, 60, 100));
    // The call answers 1 although one of the two entries is not queued.
    EXPECT_EQ(fx->sendEvents(list), 1);
    fx->process(kBlock);
    // A queued sysex event would have split the block at frame 5.
    EXPECT_EQ(trace(), "P10@0 On60 P54@10");
}

// The channel is the low four bits of the status byte. A bend joins two 7-bit halves, low one
// first, and is scaled around 8192: for E1 01 20 that is 32 * 128 + 1 = 4097, minus 8192 gives
// -4095, and divided by 8192 about -0.49988.
TEST_F(EventPathTest, MidiBytesAreDecodedIntoNotesAndBends)
{
    struct Case {
        uint8_t b0, b1, b2;
        Op op;        // Op::Count: nothing reaches the plug-in
        int a, b, c;  // channel, note/lsb, velocity
        float value;  // bend value
    } cases[] = {
        {0x90, 60, 100, Op::NoteOn, 0, 60, 100, 0},
        {0x9F, 127, 127, Op::NoteOn, 15, 127, 127, 0},
        {0x90, 60, 0, Op::NoteOff, 0, 60, 0, 0},           // note-on with velocity 0
        {0x85, 61, 64, Op::NoteOff, 5, 61, 64, 0},         // note-off keeps its release velocity
        {0x90, 0xBC, 0xE4, Op::NoteOn, 0, 0x3C, 0x64, 0},  // data bytes masked to 7 bits
        {0x90, 60, 0x80, Op::NoteOff, 0, 60, 0, 0},        // velocity 0x80 masks to 0
        {0x13, 60, 100, Op::NoteOn, 3, 60, 100, 0},        // status bit 7 is not tested
        {0xE0, 0x00, 0x40, Op::PitchBend, 0, 0, 0, 0.0f},
        {0xE0, 0x7F, 0x7F, Op::PitchBend, 0, 0x7F, 0, 8191.0f / 8192.0f},
        {0xE3, 0x00, 0x00, Op::PitchBend, 3, 0, 0, -1.0f},
        {0xE1, 0x01, 0x20, Op::PitchBend, 1, 1, 0, float((0x20 << 7) + 1 - 8192) / 8192.0f},
        {0xB0, 7, 100, Op::Count, 0, 0, 0, 0},  // controller
        {0xA0, 60, 50, Op::Count, 0, 0, 0, 0},  // polyphonic aftertouch
        {0xC0, 5, 0, Op::Count, 0, 0, 0, 0},    // program change
        {0xD0, 50, 0, Op::Count, 0, 0, 0, 0},   // channel pressure
        {0xF8, 0, 0, Op::Count, 0, 0, 0, 0},    // clock
        {0xF0, 0x7E, 0x7F, Op::Count, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        control->clearLog();
        fx->sendEvents({midiEvent(0, c.b0, c.b1, c.b2)});
        fx->process(kBlock);
        std::vector<Call> events;
        for (const auto& call : withoutQueries(control->snapshot()))
            if (call.op != Op::Process)
                events.push_back(call);
        std::ostringstream label;
        // The casts matter: a uint8_t would be printed as a character.
        label << std::hex << int(c.b0) << ' ' << int(c.b1) << ' ' << int(c.b2);
        if (c.op == Op::Count) {
            // The streamed message is evaluated only when the check fails, so events[0] is not
            // touched while the list is empty.
            EXPECT_TRUE(events.empty()) << label.str() << " reached " << opName(events[0].op);
            continue;
        }
        // Has to be fatal, since the lines below index events[0].
        ASSERT_EQ(events.size(), 1u) << label.str();
        EXPECT_EQ(events[0].op, c.op) << label.str();
        EXPECT_EQ(events[0].a, c.a) << label.str();
        EXPECT_EQ(events[0].b, c.b) << label.str();
        // Dividing by 8192, a power of two, is exact in float, so bend values can be compared
        // without a tolerance.
        if (c.op == Op::PitchBend)
            EXPECT_EQ(events[0].value, c.value) << label.str();
        else
            EXPECT_EQ(events[0].c, c.c) << label.str();
    }
}

TEST_F(EventPathTest, OldProcessEntryAlsoReplacesTheOutput)
{
    // If the old entry added to the buffer, frame 0 would read 5 instead of 0.
    fx->fillOutput(5.0f);
    fx->processAccumulating(kBlock);
    for (int i = 0; i < kBlock; ++i)
        ASSERT_EQ(fx->output(0)[size_t(i)], 2.0f * float(i)) << i;
}

class TempoTest : public RecorderTest {
protected:
    std::vector<float> tempos()
    {
        std::vector<float> out;
        for (const auto& c : callsOf(control->snapshot(), Op::SetTempo))
            out.push_back(c.value);
        return out;
    }
};

TEST_F(TempoTest, DefaultIs145WhenTheHostGivesNoTimeAndIsNotRepeated)
{
    auto* fx = make();
    ASSERT_NE(fx, nullptr);
    fx->setNoTimeInfo();
    fx->process(64);
    fx->process(64);
    fx->process(0);
    // Three blocks, one of them empty, give a single setTempo, so the fallback value is compared
    // with the last one passed on just as a host tempo is.
    EXPECT_EQ(tempos(), std::vector<float>{145.0f});
    const auto asked = fx->timeInfoCalls();
    ASSERT_EQ(asked.size(), 3u) << "the tempo is asked once per block";
    for (const auto& a : asked) {
        EXPECT_EQ(a.index, 0);
        EXPECT_EQ(a.value, vst2::kVstTempoValid);
        EXPECT_TRUE(a.answeredNull);
    }
}

TEST_F(TempoTest, ChangesArePassedOnOnceAndNaNIsIgnored)
{
    auto* fx = make();
    ASSERT_NE(fx, nullptr);
    const struct {
        double hostTempo;  // < 0: no time information
    } blocks[] = {{120.0}, {120.0}, {96.5}, {std::nan("")}, {96.5}, {-1.0}, {-1.0}, {120.0}};
    for (const auto& b : blocks) {
        // NaN < 0 is false, so the NaN entry takes the else branch and reaches the plug-in side as
        // a host tempo.
        if (b.hostTempo < 0)
            fx->setNoTimeInfo();
        else
            fx->setTempo(b.hostTempo);
        fx->process(32);
    }
    // The second 120 repeats the first, NaN changes nothing, and so the following 96.5 is no
    // change either. Losing the time information counts as a change to 145, once, and the final
    // 120 as a change back.
    EXPECT_EQ(tempos(), (std::vector<float>{120.0f, 96.5f, 145.0f, 120.0f}));
    for (const auto& c : callsOf(control->snapshot(), Op::SetTempo))
        EXPECT_EQ(c.tid, callsOf(control->snapshot(), Op::Process).front().tid)
            << "setTempo runs on the processing thread";
}

TEST_F(TempoTest, NaNFirstLeavesTheNextTempoToBeTakenAsAChange)
{
    auto* fx = make();
    ASSERT_NE(fx, nullptr);
    fx->setTempo(std::nan(""));
    fx->process(32);
    // A NaN from the host is not the same as no time information: it does not bring in the default
    // of 145.
    EXPECT_TRUE(tempos().empty());
    fx->setTempo(110.0);
    fx->process(32);
    EXPECT_EQ(tempos(), std::vector<float>{110.0f});
}

}  // namespace
}  // namespace framework_test
