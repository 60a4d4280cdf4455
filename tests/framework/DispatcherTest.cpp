// The dispatcher opcodes, the text-copy rule, the parameter callbacks' bounds, the host
// interface (automate, sendMidi) and the exception boundary, through the real module.
#include <climits>
#include <cmath>
#include <thread>

#include "tests/framework/RecorderFixture.h"

namespace framework_test {
namespace {

class DispatcherTest : public RecorderTest {
protected:
    host_test::PluginInstance* makeWithParameters()
    {
        withParameters(3, {0.1f, 0.2f, 0.3f});
        {
            std::lock_guard<std::mutex> guard(control->lock);
            control->parameterNames = {"Cutoff", "ExactlyFifteen!", "TwentyCharactersLong"};
            control->parameterTexts = {"1.5 kHz", "", "a text longer than 15"};
            control->productName = "RecorderProduct";  // 15 characters
        }
        auto* fx = make();
        EXPECT_NE(fx, nullptr);
        control->clearLog();
        return fx;
    }
};

// The text rule: the text and its NUL, at most 16 bytes written, byte 15 always 0, bytes after
// a short text's NUL keep the host's pattern, nothing beyond byte 15 touched.
void expectTextCopy(const host_test::TextAnswer& t, const std::string& full, const char* label)
{
    const std::string expected = full.substr(0, 15);
    EXPECT_EQ(t.answer, 1) << label;
    EXPECT_EQ(t.text(), expected) << label;
    EXPECT_EQ(t.bytes[15], 0) << label;
    for (size_t i = expected.size() + 1; i < 15; ++i)
        EXPECT_EQ(t.bytes[i], host_test::kTextFill) << label << ": byte " << i << " overwritten";
    for (size_t i = 16; i < t.bytes.size(); ++i)
        EXPECT_EQ(t.bytes[i], host_test::kTextFill) << label << ": byte " << i << " written beyond 16";
}

// Covers the text opcodes with texts on both sides of the 15-character limit.
TEST_F(DispatcherTest, TextOpcodesCopyAtMost15CharactersAndLeaveTheRestOfTheBuffer)
{
    auto* fx = makeWithParameters();
    ASSERT_NE(fx, nullptr);
    expectTextCopy(fx->text(vst2::effGetProgramName), "- Init -", "program name");
    expectTextCopy(fx->text(vst2::effGetParamLabel, 0), "unit", "label 0");
    // The label opcode does not look at its index, unlike name and display, which give an empty
    // text outside the count.
    expectTextCopy(fx->text(vst2::effGetParamLabel, -1), "unit", "label -1");
    expectTextCopy(fx->text(vst2::effGetParamLabel, 99), "unit", "label 99");
    expectTextCopy(fx->text(vst2::effGetParamName, 0), "Cutoff", "name 0");
    expectTextCopy(fx->text(vst2::effGetParamName, 1), "ExactlyFifteen!", "name of exactly 15");
    expectTextCopy(fx->text(vst2::effGetParamName, 2), "TwentyCharactersLong", "name of 20");
    expectTextCopy(fx->text(vst2::effGetParamDisplay, 0), "1.5 kHz", "display 0");
    expectTextCopy(fx->text(vst2::effGetParamDisplay, 1), "", "empty display");
    expectTextCopy(fx->text(vst2::effGetParamDisplay, 2), "a text longer than 15", "long display");
    expectTextCopy(fx->text(vst2::effGetEffectName), "RecorderProduct", "effect name");
    expectTextCopy(fx->text(vst2::effGetProductString), "RecorderProduct", "product string");
    // Spells out one cut literally, so the rule does not rest on the helper's own substr alone.
    EXPECT_EQ(fx->text(vst2::effGetParamName, 2).text(), "TwentyCharacter");

    // Out-of-range indexes give the empty text and never reach the plug-in.
    for (int index : {-1, 3, 1000, INT_MIN}) {
        const std::string label = "index " + std::to_string(index);
        expectTextCopy(fx->text(vst2::effGetParamName, index), "", (label + " name").c_str());
        expectTextCopy(fx->text(vst2::effGetParamDisplay, index), "", (label + " display").c_str());
    }
    // The log also holds the valid queries made above, so this checks the range of each logged
    // index rather than expecting no calls.
    for (const auto& c : control->snapshot()) {
        if (c.op == Op::GetParameterName || c.op == Op::GetParameterText) {
            EXPECT_GE(c.a, 0);
            EXPECT_LT(c.a, 3);
        }
    }
}

// The cut falls right after "Name ", so the trailing space is part of the expected 15 characters.
TEST_F(DispatcherTest, LongProductNameIsCut)
{
    {
        std::lock_guard<std::mutex> guard(control->lock);
        control->productName = "A Product Name Of Thirty Chars";
    }
    auto* fx = make();
    ASSERT_NE(fx, nullptr);
    expectTextCopy(fx->text(vst2::effGetEffectName), "A Product Name Of Thirty Chars", "effect name");
}

TEST_F(DispatcherTest, OpcodeTableAnswersAndActions)
{
    auto* fx = makeWithParameters();
    ASSERT_NE(fx, nullptr);

    // 0 effOpen asks the host for MIDI and answers 0.
    EXPECT_EQ(fx->dispatch(vst2::effOpen), 0);
    const auto hostCalls = fx->hostCalls();
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(hostCalls[0].opcode, vst2::audioMasterWantMidi);
    EXPECT_EQ(hostCalls[0].index, 0);
    EXPECT_EQ(hostCalls[0].value, 1);
    EXPECT_EQ(hostCalls[0].ptr, nullptr);
    EXPECT_EQ(hostCalls[0].effect, fx->effect()) << "the host must be told which instance calls";

    // 10 effSetSampleRate passes the float argument.
    EXPECT_EQ(fx->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f), 1);
    auto rates = callsOf(control->snapshot(), Op::SetSampleRate);
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(rates[0].value, 48000.0f);

    // 13 without editor: null stored, answer 0; 14 and 15 answer 1 without an editor.
    vst2::ERect* rect = reinterpret_cast<vst2::ERect*>(0x1);
    EXPECT_EQ(fx->dispatch(vst2::effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(fx->dispatch(vst2::effEditOpen, 0, 0, nullptr), 1);
    EXPECT_EQ(fx->dispatch(vst2::effEditClose), 1);

    // 25 effProcessEvents, 26 effCanBeAutomated, 78/79 MIDI channels: 16 in, none out (no
    // plug-in sends MIDI to the host).
    EXPECT_EQ(fx->sendEvents({}), 1);
    EXPECT_EQ(fx->dispatch(vst2::effCanBeAutomated, 0), 1);
    EXPECT_EQ(fx->dispatch(vst2::effCanBeAutomated, 99), 1);
    EXPECT_EQ(fx->dispatch(vst2::effGetNumMidiInputChannels), 16);
    EXPECT_EQ(fx->dispatch(vst2::effGetNumMidiOutputChannels), 0);

    // 65536: the private tempo opcode calls setTempo directly.
    EXPECT_EQ(fx->dispatch(vst2::effPrivateSetTempo, 0, 0, nullptr, 133.5f), 1);
    auto tempos = callsOf(control->snapshot(), Op::SetTempo);
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_EQ(tempos[0].value, 133.5f);

    // Everything else answers 0 and reaches no plug-in operation (and writes no text).
    control->clearLog();
    for (int32_t opcode : {2, 3, 4, 9, 11, 12, 16, 19, 22, 29, 33, 35, 47, 49, 58, 62, 65535, 65537, -1}) {
        host_test::TextAnswer t = fx->text(opcode, 0);
        EXPECT_EQ(t.answer, 0) << "opcode " << opcode << " (" << vst2::opcodeName(opcode) << ")";
        EXPECT_EQ(t.bytes[0], host_test::kTextFill)
            << "opcode " << opcode << " (" << vst2::opcodeName(opcode) << ") wrote to the buffer";
    }
    EXPECT_TRUE(withoutQueries(control->snapshot()).empty());
    EXPECT_TRUE(callsOf(control->snapshot(), Op::GetVendorName).empty());
}

TEST_F(DispatcherTest, CanDoAnswersOnlyReceivingMidi)
{
    auto* fx = make();
    ASSERT_NE(fx, nullptr);
    const struct {
        const char* text;
        intptr_t answer;
    } cases[] = {
        {"receiveVstMidiEvent", 1},
        {"sendVstMidiEvent", 0},  // a host would take the plug-in's (absent) output for the track's notes
        {"receiveVstMidiEventX", 0},
        {"receiveVstMidi", 0},
        {"sendVstMidiEvents", 0},
        {"receiveVstEvents", 0},
        {"", 0},
        {"ReceiveVstMidiEvent", 0},
        {"bypass", 0},
        {"sizeWindow", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx->canDo(c.text), c.answer) << "\"" << c.text << "\"";
}

// Indexes 0 to 2 are valid. Outside them a set is ignored and a get answers 0, and neither may
// reach the plug-in, which could otherwise index its own arrays with them.
TEST_F(DispatcherTest, ParameterCallbacksReachThePluginOnlyInsideTheCount)
{
    auto* fx = makeWithParameters();
    ASSERT_NE(fx, nullptr);
    EXPECT_FLOAT_EQ(fx->getParameter(1), 0.2f);
    fx->setParameter(2, 0.75f);
    EXPECT_FLOAT_EQ(fx->getParameter(2), 0.75f);
    // INT_MIN and INT_MAX catch bounds checks that do arithmetic on the index and overflow.
    for (int index : {-1, 3, 4, 1000, INT_MIN, INT_MAX}) {
        fx->setParameter(index, 0.5f);
        EXPECT_EQ(fx->getParameter(index), 0.0f) << index;
    }
    for (const auto& c : control->snapshot()) {
        if (c.op == Op::GetParameter || c.op == Op::SetParameter) {
            EXPECT_GE(c.a, 0) << opName(c.op);
            EXPECT_LT(c.a, 3) << opName(c.op);
        }
    }
    // Of seven set calls only the one with index 2 may be logged.
    const auto sets = callsOf(control->snapshot(), Op::SetParameter);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].a, 2);
    EXPECT_EQ(sets[0].value, 0.75f);
}

// Automates from three threads: the test's own, a second one and the message thread. The host must
// be called on whichever thread made the call, so nothing may be queued or handed over on the way.
TEST_F(DispatcherTest, AutomateReachesTheHostWithTheInstanceAndTheCallingThread)
{
    auto* fx = makeWithParameters();
    ASSERT_NE(fx, nullptr);
    // The control addresses instances by number, and the last entry belongs to the one just made.
    const int number = numbers.back();
    ASSERT_TRUE(control->automate(number, 1, 0.625f));
    std::thread other([&] { control->automate(number, 2, 0.25f); });
    // The id has to be read before join(), because a joined std::thread reports the id of no
    // thread.
    const std::thread::id otherId = other.get_id();
    // Joining before the next call fixes the order of the three entries, so they can be checked by
    // position below.
    other.join();
    ASSERT_NE(control->automateOnMessageThread(number, 0, 0.5f, 3000), 0) << "message thread did not run";

    const auto automations = fx->automateCalls();
    ASSERT_EQ(automations.size(), 3u);
    EXPECT_EQ(automations[0].index, 1);
    EXPECT_EQ(automations[0].value, 0.625f);
    EXPECT_EQ(automations[0].thread, std::this_thread::get_id());
    EXPECT_EQ(automations[1].index, 2);
    EXPECT_EQ(automations[1].thread, otherId);
    EXPECT_EQ(automations[2].index, 0);
    EXPECT_EQ(automations[2].value, 0.5f);
    // Guards against the message-thread call simply running on the test's own thread.
    EXPECT_NE(automations[2].thread, std::this_thread::get_id());
    for (const auto& call : fx->hostCalls()) {
        if (call.opcode == vst2::audioMasterAutomate) {
            EXPECT_EQ(call.effect, fx->effect());
            EXPECT_EQ(call.value, 0);
            EXPECT_EQ(call.ptr, nullptr);
        }
    }
}

// A MIDI event holds four data bytes. Longer input is cut after the fourth and shorter input is
// filled up with zeros, so no stale bytes reach the host.
TEST_F(DispatcherTest, SendMidiPassesOneEventOfAtMostFourBytes)
{
    auto* fx = make();
    ASSERT_NE(fx, nullptr);
    const uint8_t six[] = {0x90, 0x3C, 0x64, 0x11, 0x22, 0x33};
    const uint8_t two[] = {0xC5, 0x07};
    ASSERT_TRUE(control->sendMidi(numbers.back(), six, sizeof(six)));
    ASSERT_TRUE(control->sendMidi(numbers.back(), two, sizeof(two)));
    const auto calls = fx->processEventsCalls();
    // Two sends must arrive as two separate calls with one event each, not as one batch.
    ASSERT_EQ(calls.size(), 2u);
    const struct {
        uint8_t bytes[4];
    } expected[] = {{{0x90, 0x3C, 0x64, 0x11}}, {{0xC5, 0x07, 0x00, 0x00}}};
    for (size_t n = 0; n < 2; ++n) {
        // Stops the test before events[0] is read from an empty list.
        ASSERT_EQ(calls[n].numEvents, 1);
        const vst2::VstMidiEvent& e = calls[n].events[0];
        EXPECT_EQ(e.type, vst2::kVstMidiType);
        EXPECT_EQ(e.byteSize, 24);
        EXPECT_EQ(e.deltaFrames, 0);
        EXPECT_EQ(e.flags, 0);
        EXPECT_EQ(e.noteLength, 0);
        EXPECT_EQ(e.noteOffset, 0);
        EXPECT_EQ(e.detune, 0);
        EXPECT_EQ(e.noteOffVelocity, 0);
        // The cast matters where char is signed: 0x90 would otherwise compare as -112.
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(static_cast<uint8_t>(e.midiData[b]), expected[n].bytes[b]) << "event " << n << " byte " << b;
    }
}

TEST_F(DispatcherTest, NoExceptionFromThePluginReachesTheHost)
{
    auto* fx = makeWithParameters();
    ASSERT_NE(fx, nullptr);
    {
        std::lock_guard<std::mutex> guard(control->lock);
        control->usesOwnChunk = true;
        control->throwOn = bit(Op::GetParameterName) | bit(Op::SetParameter) | bit(Op::GetParameter) |
                           bit(Op::Process) | bit(Op::SetChunk) | bit(Op::SetSampleRate) | bit(Op::NoteOn) |
                           bit(Op::SetTempo) | bit(Op::GetChunk);
    }
    // Each of these would unwind into the host (and terminate this test) if it escaped.
    fx->text(vst2::effGetParamName, 0);
    fx->setParameter(0, 0.5f);
    (void)fx->getParameter(0);
    fx->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    fx->setChunk({1, 2, 3});
    fx->getChunk();
    fx->process(64);  // process throws
    fx->sendEvents({host_test::noteOn(0, 0, 60, 100), host_test::noteOn(8, 0, 61, 100)});
    fx->process(64);  // the first note-on throws
    fx->dispatch(vst2::effPrivateSetTempo, 0, 0, nullptr, 99.0f);
    EXPECT_EQ(callsOf(control->snapshot(), Op::Process).size(), 1u);
    EXPECT_EQ(callsOf(control->snapshot(), Op::NoteOn).size(), 1u);
    EXPECT_EQ(callsOf(control->snapshot(), Op::SetChunk).size(), 1u);

    // The instance still works afterwards.
    {
        std::lock_guard<std::mutex> guard(control->lock);
        control->throwOn = 0;
    }
    control->clearLog();
    fx->process(32);
    EXPECT_EQ(callsOf(control->snapshot(), Op::Process).size(), 1u);
    EXPECT_TRUE(callsOf(control->snapshot(), Op::NoteOn).empty())
        << "an event queued for the failed block was replayed in the next one";
    EXPECT_EQ(fx->closeRaw(), 1);
}

// The count of living plug-ins and the single Destroy entry together show that closing deletes the
// plug-in exactly once, and does so before the call returns.
TEST_F(DispatcherTest, CloseAnswersOneAndDeletesThePlugin)
{
    auto* fx = make();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(control->alive(), 1);
    EXPECT_EQ(fx->closeRaw(), 1);
    EXPECT_EQ(control->alive(), 0);
    EXPECT_EQ(callsOf(control->snapshot(), Op::Destroy).size(), 1u);
}

}  // namespace
}  // namespace framework_test
