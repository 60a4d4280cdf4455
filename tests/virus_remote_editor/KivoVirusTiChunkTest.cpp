// The state chunk through opcodes 23 and 24: layout, round trip, every truncation, malformed
// fields, and the reopening and resending that follow every restore.
#include <sys/resource.h>

#include "tests/virus_remote_editor/RemoteEditorModuleFixture.h"

namespace virus_remote_editor_test {
namespace {

using ChunkTest = RemoteEditorModule;

// The dump as it goes back to the synthesizer: byte 8 names the part.
Message forPart(const Bytes& dump, int part)
{
    Message m(dump.begin(), dump.end());
    // A dump of eight bytes or fewer has no part byte and is returned unchanged.
    if (m.size() > 8)
        m[8] = static_cast<unsigned char>(part);
    return m;
}

TEST_F(ChunkTest, FreshInstanceWritesTheFourteenByteChunk)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    // Two empty names give one 0 byte each, then come part 0 and dump length 0 in four bytes each,
    // then the four-byte end marker: 1 + 1 + 4 + 4 + 4 = 14.
    const Bytes expected = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x94, 0x1B, 0x2F, 0x6D};
    EXPECT_EQ(fx->getChunk(0), expected);
    EXPECT_EQ(fx->getChunk(1), expected);
}

TEST_F(ChunkTest, TheTwentySevenByteExampleIsWrittenBackByteForByte)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    const Bytes dump = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0x00, 0x02, 0x05, 0xF7};
    // Reads as "A" and "B" with their 0 bytes, part 2, length 0x0B = 11 (both little-endian), the
    // eleven dump bytes and the marker: 2 + 2 + 4 + 4 + 11 + 4 = 27. This test adds no ports
    // called A or B, and the names must be kept all the same.
    const Bytes expected = {0x41, 0x00, 0x42, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0xF0, 0x00,
                            0x20, 0x33, 0x01, 0x10, 0x10, 0x00, 0x02, 0x05, 0xF7, 0x94, 0x1B, 0x2F, 0x6D};
    EXPECT_EQ(fx->setChunk(expected), 1);
    EXPECT_EQ(fx->getChunk(), expected);
}

TEST_F(ChunkTest, PortNamesThatAreNotUtf8OpenAndComeBackByteForByte)
{
    // Neither name is valid UTF-8: E9 would need continuation bytes after it, and 80 is a
    // continuation byte with no lead. A conversion through a text type that replaces bad bytes
    // would break both the port lookup and the saved chunk.
    const std::string latin1Out = "Caf\xE9 Out";  // 43 61 66 E9 20 4F 75 74
    const std::string loneByte = "a\x80z";
    const int out = bus->addOutputPort(latin1Out);
    const int in = bus->addInputPort(loneByte);
    const Bytes chunk = stateChunk(loneByte, latin1Out, 1, {});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "restored" : "restored again into a new instance");
        auto fx = newInstance();
        ASSERT_TRUE(fx);
        EXPECT_EQ(fx->setChunk(chunk), 1);
        EXPECT_EQ(client(false).port, out) << "the output opened on the port of those bytes";
        EXPECT_EQ(client(true).port, in);
        // The chunk carries no dump, so the restore sends the mode message and nothing after it.
        EXPECT_EQ(bus->sentMessages(out), std::vector<Message>{sequencerMode()});
        EXPECT_EQ(fx->getChunk(), chunk);
        // The bus outlives the instance; without this the second round would also see the first
        // round's message.
        bus->clearSentMessages(out);
    }
}

TEST_F(ChunkTest, RoundTripIntoASecondInstanceKeepsItsParametersAndResendsThePatch)
{
    auto first = newInstance();
    ASSERT_TRUE(first);
    connect(*first, 6);
    const Bytes dump = makeDump(524, 6);
    synthSends(Message(dump.begin(), dump.end()));
    settle(*first);
    const Bytes saved = first->getChunk();
    ASSERT_EQ(saved, stateChunk(kInName, kOutName, 6, dump));
    first->close();

    auto second = newInstance();
    ASSERT_TRUE(second);
    // Set before the restore, so a chunk that carried or reset parameters would change it.
    second->setParameter(24, 0.3f);
    // Comes after the parameter change, so that the two messages counted below can only stem from
    // the restore.
    clearSent();
    EXPECT_EQ(second->setChunk(saved), 1);
    EXPECT_EQ(second->getChunk(), saved);
    EXPECT_EQ(second->getParameter(24), 0.3f) << "parameters are not part of the chunk";
    EXPECT_EQ(second->getParameter(0), 0.0f);
    EXPECT_TRUE(second->automateCalls().empty());
    const auto out = sent();
    ASSERT_EQ(out.size(), 2u);
    // Order matters here: the mode message goes out first, then the patch.
    EXPECT_EQ(out[0], sequencerMode());
    EXPECT_EQ(out[1], forPart(dump, 6));
}

// Every cut of a full chunk applies exactly the fields it holds whole; the ports are reopened by
// the names now stored and the current patch is sent after each one.
TEST_F(ChunkTest, EveryTruncationAppliesTheCompleteFieldsThenReopensAndResends)
{
    const int otherOut = bus->addOutputPort("Other Out");
    const Bytes oldDump = makeDump(10, 0x31);
    const Bytes newDump = makeDump(12, 0x42);
    // No port is called "nowhere", so the baseline leaves the input closed, and an open input
    // later proves that the new name was applied. Both dumps are longer than eight bytes, so each
    // has a part byte to check.
    const Bytes baseline = stateChunk("nowhere", kOutName, 1, oldDump);
    const std::string in = kInName, out = "Other Out";
    const Bytes full = stateChunk(in, out, 5, newDump);
    const size_t inEnd = in.size() + 1;            // input name and its 0 read
    const size_t outEnd = inEnd + out.size() + 1;  // output name and its 0 read
    // After the output name come 4 bytes of part, 4 of length, 12 of dump and 4 of marker. A cut
    // at partEnd + 10 therefore holds the length but just 6 dump bytes: part 5 applies and the old
    // dump stays.
    const size_t partEnd = outEnd + 4;
    const size_t dumpEnd = partEnd + 4 + newDump.size();
    ASSERT_EQ(full.size(), dumpEnd + 4);

    auto fx = newInstance();
    ASSERT_TRUE(fx);
    // Both ends are included: cut 0 is an empty chunk, which still reopens and resends, and the
    // last cut is the whole chunk. Cuts from dumpEnd on lack some or all of the marker and still
    // apply everything.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        // Restored on every pass because a short chunk keeps the earlier fields; otherwise values
        // from the previous cut would show through.
        fx->setChunk(baseline);
        bus->clearSentMessages(outPort);
        bus->clearSentMessages(otherOut);

        fx->setChunk(Bytes(full.begin(), full.begin() + static_cast<long>(cut)));

        const std::string expIn = cut >= inEnd ? in : "nowhere";
        const std::string expOut = cut >= outEnd ? out : kOutName;
        const int expPart = cut >= partEnd ? 5 : 1;
        const Bytes& expDump = cut >= dumpEnd ? newDump : oldDump;
        EXPECT_EQ(fx->getChunk(), stateChunk(expIn, expOut, expPart, expDump));

        EXPECT_EQ(client(true).open, cut >= inEnd);
        const int expPort = cut >= outEnd ? otherOut : outPort;
        const int quietPort = cut >= outEnd ? outPort : otherOut;
        const auto sentThere = bus->sentMessages(expPort);
        ASSERT_EQ(sentThere.size(), 2u);
        EXPECT_EQ(sentThere[0], sequencerMode());
        // The stored dump keeps its own byte 8, as the getChunk check above shows; the current
        // part is written into the copy that is sent.
        EXPECT_EQ(sentThere[1], forPart(expDump, expPart));
        EXPECT_TRUE(bus->sentMessages(quietPort).empty());
    }
}

TEST_F(ChunkTest, MalformedFieldsAreAppliedAsFarAsTheyGo)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    const Bytes dump = makeDump(11, 0);
    const Bytes baseline = stateChunk("a", "b", 1, dump);

    struct Case {
        const char* label;
        Bytes chunk;
        Bytes expected;  // what getChunk answers afterwards
    };
    // Sixteen bytes: two names of 2 bytes each, then part, length and marker of 4 each. Cutting 8
    // removes the length and the marker, and the lines below append a new length and ten dump
    // bytes, which makes 22 with no marker.
    Bytes hugeLength = stateChunk("c", "d", 2, {});
    // Length field 0xFFFFFFF0 with only ten dump bytes behind it.
    hugeLength.resize(hugeLength.size() - 8);
    for (uint8_t b : {0xF0, 0xFF, 0xFF, 0xFF})
        hugeLength.push_back(b);
    for (int i = 0; i < 10; ++i)
        hugeLength.push_back(0x11);
    Bytes thousand = hugeLength;
    // The length field starts at index 8 of the 22 bytes, hence size - 14 for its lowest byte.
    thousand[hugeLength.size() - 14] = 0xE8;  // 1000 = E8 03 00 00
    thousand[hugeLength.size() - 13] = 0x03;
    thousand[hugeLength.size() - 12] = 0x00;
    thousand[hugeLength.size() - 11] = 0x00;
    // Expected chunks always end in the regular marker, whatever the input ended with. Part -1 is
    // stored as FF FF FF FF, whose low four bits give 15, just as 0x13 gives 3. Cases without a
    // usable dump expect the baseline's dump next to the new names and part.
    const Case cases[] = {
        {"wrong end marker accepted", stateChunk("c", "d", 2, makeDump(9, 7), 0),
         stateChunk("c", "d", 2, makeDump(9, 7))},
        {"part 0x13 keeps its low four bits", stateChunk("c", "d", 0x13, {}), stateChunk("c", "d", 3, dump)},
        {"negative part", stateChunk("c", "d", -1, {}), stateChunk("c", "d", 15, dump)},
        {"length 0 keeps the patch", stateChunk("c", "d", 4, {}), stateChunk("c", "d", 4, dump)},
        {"length beyond the end: old patch", thousand, stateChunk("c", "d", 2, dump)},
        {"huge length: nothing allocated", hugeLength, stateChunk("c", "d", 2, dump)},
        {"bytes after the marker ignored",
         [] {
             Bytes b = stateChunk("c", "d", 2, {});
             b.push_back(0x99);
             return b;
         }(),
         stateChunk("c", "d", 2, dump)},
        {"empty chunk changes nothing", {}, baseline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Gives every case the same names, part and dump to fall back on, so the cases do not
        // depend on their order.
        fx->setChunk(baseline);
        struct rusage before {};
        // ru_maxrss is the peak resident size, in kilobytes on Linux, and it never falls. The
        // difference is thus how far this one restore raised the peak, and filling a buffer of
        // nearly 4 GiB would far exceed the 64 MiB allowed.
        getrusage(RUSAGE_SELF, &before);
        EXPECT_EQ(fx->setChunk(c.chunk), 1);
        struct rusage after {};
        getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
        EXPECT_EQ(fx->getChunk(), c.expected);
    }
}

}  // namespace
}  // namespace virus_remote_editor_test
