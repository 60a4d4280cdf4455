// Every message the tools build, byte for byte.
#include "virus/VirusMessages.h"

#include <gtest/gtest.h>

namespace virus_test {
namespace {

using Bytes = std::vector<uint8_t>;

// One table row. `built` is computed while the table is being set up, so the loop only compares
// and names the row that differs.
struct BuilderCase {
    const char* label;
    Bytes built;
    Bytes expected;
};

TEST(VirusMessages, BuildersGiveTheWireBytes)
{
    // The SysEx rows share the prefix F0 00 20 33 01 10 and end in F7. Byte 6 selects the page: 70
    // for A, 71 for B, 6E for C. A parameter change masks its part to 4 bits and its offset to 7,
    // so 0x13 and 0x85 become 3 and 5. A dump request keeps 8 bits of the part, so 255 stays FF.
    const BuilderCase cases[] = {
        {"sequencer mode", sequencerModeMessage(), {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x73, 0x00, 0x7A, 0x01, 0xF7}},
        {"dump request part 3", singleDumpRequest(3), {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x30, 0x00, 0x03, 0xF7}},
        {"dump request part 255", singleDumpRequest(255), {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x30, 0x00, 0xFF, 0xF7}},
        {"dump request part 256 keeps the low 8 bits",
         singleDumpRequest(256),
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x30, 0x00, 0x00, 0xF7}},
        {"dump request part -1 keeps the low 8 bits",
         singleDumpRequest(-1),
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x30, 0x00, 0xFF, 0xF7}},
        {"page B offset 5 to 64 on part 2",
         parameterChangeMessage('B', 2, 5, 64),
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x71, 0x02, 0x05, 0x40, 0xF7}},
        {"page C offset 1 to 0 on part 3",
         parameterChangeMessage('C', 3, 1, 0),
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x6E, 0x03, 0x01, 0x00, 0xF7}},
        {"page A form",
         parameterChangeMessage('A', 1, 0x11, 0x7F),
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x70, 0x01, 0x11, 0x7F, 0xF7}},
        {"part and offset masked",
         parameterChangeMessage('B', 0x13, 0x85, 127),
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x71, 0x03, 0x05, 0x7F, 0xF7}},
        {"unknown page builds nothing", parameterChangeMessage('D', 0, 0, 0), {}},
        {"page A offset 40 to 127 on part 2", controlChangeMessage(2, 40, 127), {0xB2, 0x28, 0x7F}},
        {"control change masks part and offset", controlChangeMessage(0x1F, 0xA8, 64), {0xBF, 0x28, 0x40}},
    };
    for (const BuilderCase& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.label;
}

TEST(VirusMessages, DumpForPartChangesOnlyByteEight)
{
    Bytes stored(524);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<uint8_t>(i);
    // The pattern would put 8 here. A different stored part shows that byte 8 is replaced whatever
    // it held.
    stored[8] = 0x05;
    const Bytes copy = virus::singleDumpForPart(stored, 2);
    ASSERT_EQ(copy.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(copy[i], i == 8 ? 0x02 : stored[i]) << "byte " << i;

    // Nine bytes is the shortest dump that has a byte 8, and 0x1FF is cut to FF. With eight bytes
    // or none the result is empty, not an unchanged copy.
    EXPECT_EQ(virus::singleDumpForPart(Bytes(9, 0x11), 0x1FF),
              (Bytes{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0xFF}));
    EXPECT_TRUE(virus::singleDumpForPart(Bytes(8, 0x11), 1).empty());
    EXPECT_TRUE(virus::singleDumpForPart(Bytes(), 1).empty());
}

TEST(VirusMessages, RecognisersNeedTheHeaderAndTheBytesTheyRead)
{
    // `expected` is read only when `change` is true, so the other rows leave it empty.
    struct Case {
        const char* label;
        Bytes message;
        bool virus, dump, change;
        virus::VirusParameterChange expected;
    };
    // The rows sit on the length limits: 7 bytes for a Virus message, 9 for a dump, 10 for a
    // change. The closing F7 is not checked, so in the 10-byte change it is read as the value,
    // 247, and offset 0A on page C gives 256 + 10 = 266. Part 0x92 and value 0x80 come through
    // unmasked.
    const Case cases[] = {
        {"header alone", {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10}, false, false, false, {}},
        {"header and command", {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10}, true, false, false, {}},
        {"8-byte dump", {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0xF7}, true, false, false, {}},
        {"9-byte dump", {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0x00, 0xF7}, true, true, false, {}},
        {"9-byte change", {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x6E, 0x00, 0xF7}, true, false, false, {}},
        {"10-byte change",
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x6E, 0x00, 0x0A, 0xF7},
         true,
         false,
         true,
         {0, 266, 247}},
        {"page B change, values unchecked",
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x71, 0x92, 0x05, 0x80, 0xF7},
         true,
         false,
         true,
         {0x92, 133, 0x80}},
        {"sequencer mode", sequencerModeMessage(), true, false, false, {}},
        {"byte 5 differs", {0xF0, 0x00, 0x20, 0x33, 0x01, 0x11, 0x70, 0x00, 0x05, 0x10, 0xF7}, false, false, false, {}},
        {"control change", {0xB0, 0x28, 0x7F}, false, false, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(virus::isVirusSysex(c.message.data(), c.message.size()), c.virus) << c.label;
        EXPECT_EQ(virus::isSingleDump(c.message.data(), c.message.size()), c.dump) << c.label;
        // Compared only after a successful parse, so nothing is promised here about its contents
        // when parsing fails.
        virus::VirusParameterChange change;
        EXPECT_EQ(virus::parseParameterChange(c.message.data(), c.message.size(), change), c.change) << c.label;
        if (c.change) {
            EXPECT_EQ(change.part, c.expected.part) << c.label;
            EXPECT_EQ(change.number, c.expected.number) << c.label;
            EXPECT_EQ(change.value, c.expected.value) << c.label;
        }
    }
}

TEST(VirusMessages, WireNumbersAndDumpPositions)
{
    // A number is the offset plus 0, 128 or 256 for pages A, B and C, and its place in a dump is 9
    // further on. B 112 is 240, hence byte 249. The highest number, C 127, is 383 and lands on
    // 392.
    EXPECT_EQ(sysexNumber('A', 40), 40);
    EXPECT_EQ(sysexNumber('B', 1), 129);
    EXPECT_EQ(sysexNumber('C', 10), 266);
    EXPECT_EQ(dumpPosition(0), 9);
    EXPECT_EQ(dumpPosition(sysexNumber('B', 112)), 249);  // where the patch name starts
    EXPECT_EQ(dumpPosition(383), 392);
}

}  // namespace
}  // namespace virus_test
