// Parameter traffic between host, plug-in and synthesizer; dumps; notes and pitch bend.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "tests/virus_remote_editor/RemoteEditorModuleFixture.h"

namespace virus_remote_editor_test {
namespace {

using TrafficTest = RemoteEditorModule;

constexpr float kScale = 1.0f / 127.0f;

// One host write on a part, from a value set (and sent) before, and what must go out for it.
struct WriteCase {
    const char* label;
    int part;
    int index;
    float from;
    float to;
    Message expected;  // empty: nothing is sent
};

TEST_F(TrafficTest, HostWritesSendOneMessageWhenTheSevenBitValueChanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const WriteCase cases[] = {
        {"page A controller", 0, 24, 0.0f, 0.5f, {0xB0, 0x28, 0x40}},
        {"page A same 7-bit value", 0, 24, 0.5f, 0.502f, {}},
        {"page A repeated value", 0, 24, 0.5f, 0.5f, {}},
        {"page A on part 2", 2, 24, 0.0f, 1.0f, {0xB2, 0x28, 0x7F}},
        {"page A above 1 clamps", 0, 0, 0.0f, 1.7f, {0xB0, 0x05, 0x7F}},
        {"page A NaN changes nothing", 0, 0, 1.0f, nan, {}},
        {"page A below 0 from 0", 0, 0, 0.0f, -0.3f, {}},
        {"page B on part 3", 3, 94, 0.0f, 1.0f, parameterChange(0x71, 3, 1, 0x7F)},
        {"page B on part 2", 2, 98, 0.0f, 64.0f / 127.0f, parameterChange(0x71, 2, 5, 0x40)},
        {"page C down on part 3", 3, 203, 1.0f, 0.0f, parameterChange(0x6E, 3, 1, 0x00)},
        {"page C last row", 15, 239, 0.0f, 0.25f, parameterChange(0x6E, 15, 74, 32)},
        {"smallest step up", 0, 24, 0.0f, 0.004f, {0xB0, 0x28, 0x01}},
        {"below half a step", 0, 24, 0.0f, 0.003f, {}},
    };
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.label);
        connect(*fx, c.part);
        fx->setParameter(c.index, c.from);
        clearSent();
        fx->setParameter(c.index, c.to);
        const auto out = sent();
        if (c.expected.empty()) {
            EXPECT_TRUE(out.empty()) << hex(out.empty() ? Message{} : out[0]);
        } else {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(hex(out[0]), hex(c.expected));
        }
        // Stored clamped to 0..1, as the synthesizer gets it; a NaN keeps the value before.
        const float stored = std::isnan(c.to) ? c.from : std::min(std::max(c.to, 0.0f), 1.0f);
        EXPECT_EQ(fx->getParameter(c.index), stored);
        EXPECT_TRUE(fx->automateCalls().empty()) << "setParameter is not echoed to the host";
        fx->setParameter(c.index, 0.0f);
    }
}

TEST_F(TrafficTest, SynthesizerChangesOnAnyPartReachTheHostAndAreNotSentBack)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    connect(*fx, 0);
    const struct {
        const char* label;
        Message message;
        int index;  // -1: no row, nothing happens
        int value;
    } cases[] = {
        {"controller on channel 5", {0xB5, 0x28, 0x7F}, 24, 127},
        {"page A change, part 1", parameterChange(0x70, 1, 0x11, 0x7F), 2, 127},
        {"page B change", parameterChange(0x71, 0, 1, 0x21), 94, 0x21},
        {"page C change", parameterChange(0x6E, 0, 0x0A, 0x15), 211, 21},
        {"value above 127", parameterChange(0x71, 9, 127, 0xF0), 202, 0xF0},
        {"unknown page A number", {0xB0, 0x00, 0x10}, -1, 0},
        {"unknown page C number", parameterChange(0x6E, 0, 0, 0x10), -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        synthSends(c.message);
        const auto calls = settle(*fx);
        if (c.index < 0) {
            EXPECT_TRUE(calls.empty());
        } else {
            // A value above 127 is taken as 1, the most a host parameter holds.
            const float expected = std::min(static_cast<float>(c.value) * kScale, 1.0f);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].index, c.index);
            EXPECT_EQ(calls[0].value, expected);
            EXPECT_EQ(fx->getParameter(c.index), expected);
        }
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(TrafficTest, DumpForTheSelectedPartSetsAndAutomatesEveryRowInTableOrder)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    connect(*fx, 3);
    const Bytes dump = makeDump(524, 3);
    synthSends(Message(dump.begin(), dump.end()));
    const auto calls = settle(*fx);
    ASSERT_EQ(calls.size(), 240u);
    // Row order and values straight from the dump positions (9 + wire number), checked for a
    // few rows whose positions are known independently.
    const struct {
        int index;
        size_t position;
    } rows[] = {{0, 14}, {24, 49}, {93, 128}, {94, 138}, {190, 249}, {202, 264}, {203, 266}, {239, 339}};
    for (int i = 0; i < 240; ++i)
        ASSERT_EQ(calls[i].index, i);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(calls[r.index].value, static_cast<float>(dumpPattern(r.position)) * kScale);
    }
    for (int i = 0; i < 239; ++i)  // row 239 now holds the settle marker
        EXPECT_EQ(fx->getParameter(i), calls[i].value) << i;
    EXPECT_TRUE(sent().empty()) << "received values are never sent back";

    // The dump became the current patch: the chunk carries it, and a restore sends it back on
    // the selected part.
    const Bytes chunk = fx->getChunk();
    const Bytes expectedChunk = stateChunk(kInName, kOutName, 3, dump);
    EXPECT_EQ(chunk, expectedChunk);
}

TEST_F(TrafficTest, DumpsForOtherPartsAndShortDumps)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    connect(*fx, 3);
    const Bytes before = fx->getChunk();

    // Another part: nothing changes, the current patch stays.
    const Bytes other = makeDump(524, 2);
    synthSends(Message(other.begin(), other.end()));
    EXPECT_TRUE(settle(*fx).empty());
    EXPECT_EQ(fx->getChunk(), before);
    for (int i = 0; i < 239; ++i)
        ASSERT_EQ(fx->getParameter(i), 0.0f) << i;

    // Short dumps for the selected part: the rows whose position (9 + wire number) lies inside
    // the dump are set and automated in table order; the rows beyond its end stay as they were.
    // Three of the sizes end exactly at a row's position: that row's byte would be the first
    // one past the end.
    const struct {
        size_t size;
        int rows;  // rows 0..rows-1 lie inside
    } cases[] = {
        {137, 94},   // page A whole (positions 14..128), page B starts at 138
        {138, 94},   // ends at row 94's position
        {266, 203},  // ends at row 203's position, the first of page C
        {339, 239},  // ends at row 239's position, the last row
    };
    // Rows whose positions are known independently, to check the values read.
    const struct {
        int index;
        size_t position;
    } known[] = {{93, 128}, {202, 264}};
    for (const auto& c : cases) {
        SCOPED_TRACE("a dump of " + std::to_string(c.size) + " bytes");
        fx->setParameter(c.rows, 0.25f);
        std::vector<float> old;
        for (int i = 0; i < 239; ++i)
            old.push_back(fx->getParameter(i));
        const Bytes shortDump = makeDump(c.size, 3);
        synthSends(Message(shortDump.begin(), shortDump.end()));
        const auto calls = settle(*fx);
        ASSERT_EQ(calls.size(), static_cast<size_t>(c.rows));
        for (int i = 0; i < c.rows; ++i) {
            EXPECT_EQ(calls[i].index, i);
            EXPECT_EQ(fx->getParameter(i), calls[i].value);
        }
        for (const auto& k : known)
            if (k.index < c.rows) {
                EXPECT_EQ(calls[k.index].value, static_cast<float>(shortDump[k.position]) * kScale) << k.index;
            }
        for (int i = c.rows; i < 239; ++i)
            ASSERT_EQ(fx->getParameter(i), old[i]) << "row " << i << " lies beyond the end and changed";
        // Still the current patch, replaced whole.
        EXPECT_EQ(fx->getChunk(), stateChunk(kInName, kOutName, 3, shortDump));
    }
}

TEST_F(TrafficTest, NotesAndPitchBendReachTheSelectedPartUnchanged)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    connect(*fx, 4);
    fx->sendEvents({
        host_test::noteOn(0, 9, 60, 100), host_test::noteOff(1, 9, 60, 64),
        host_test::noteOn(2, 0, 0x7F, 0),  // velocity 0: a note-off
        host_test::pitchBend(3, 0, 0x00, 0x40), host_test::pitchBend(4, 0, 0x00, 0x00),
        host_test::pitchBend(5, 0, 0x7F, 0x7F), host_test::pitchBend(6, 11, 0x15, 0x33),
        host_test::controller(7, 0, 7, 100),  // the framework drops it
    });
    fx->process(64);
    const auto out = sent();
    const char* expected[] = {"94 3C 64", "84 3C 00", "84 7F 00", "E4 00 40", "E4 00 00", "E4 7F 7F", "E4 15 33"};
    ASSERT_EQ(out.size(), std::size(expected));
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(hex(out[i]), expected[i]) << i;
}

TEST_F(TrafficTest, WithoutAnOutputPortNothingGoesOutAndNothingIsQueued)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    fx->setParameter(24, 0.5f);
    fx->sendEvents({host_test::noteOn(0, 0, 60, 100)});
    fx->process(16);
    connect(*fx);  // opens the ports: only what is sent from now on arrives
    fx->setParameter(24, 1.0f);
    const auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(hex(out[0]), "B0 28 7F");
}

}  // namespace
}  // namespace virus_remote_editor_test
