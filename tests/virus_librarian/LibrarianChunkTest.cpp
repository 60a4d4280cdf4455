// The LibrarianChunk codec on its own: the length-prefixed texts and what a chunk yields.
#include <gtest/gtest.h>

#include "plugins/virus_librarian/LibrarianChunk.h"
#include "virus/VirusPatch.h"

namespace virus_librarian_test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(LibrarianChunkString, AppendWritesTheLengthMostSignificantFirstThenTheBytes)
{
    // The leading 0x99 shows that appending keeps what the chunk already holds, so reading has to
    // start at position 1. The field is four length bytes and three text bytes, which puts the
    // position after it at 1 + 4 + 3 = 8.
    Bytes chunk = {0x99};
    appendChunkString(chunk, std::string("A\0B", 3));
    EXPECT_EQ(chunk, (Bytes{0x99, 0x00, 0x00, 0x00, 0x03, 'A', 0x00, 'B'}));
    int position = 1;
    std::string text;
    ASSERT_TRUE(readChunkString(chunk, position, text));
    EXPECT_EQ(text, std::string("A\0B", 3)) << "a NUL is a character of the text";
    EXPECT_EQ(position, 8);
}

TEST(LibrarianChunkString, FieldsThatDoNotFitLeaveTextAndPositionAlone)
{
    struct Case {
        const char* label;
        Bytes chunk;
        int position;
    };
    // Each row fails for its own reason. The last two lengths would be -1 and the lowest negative
    // number if read as a signed 32-bit value, so they catch a bounds check that compares signed
    // numbers or adds the length to the position.
    const Case cases[] = {
        {"three length bytes", {0x00, 0x00, 0x00}, 0},
        {"nothing left", {0x00, 0x00, 0x00, 0x00}, 4},
        {"position past the end", {0x00, 0x00, 0x00, 0x00}, 9},
        {"negative position", {0x00, 0x00, 0x00, 0x00}, -1},
        {"one byte short", {0x00, 0x00, 0x00, 0x03, 'a', 'b'}, 0},
        {"FF FF FF FF", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 0},
        {"2^31", {0x80, 0x00, 0x00, 0x00, 'a'}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int position = c.position;
        std::string text = "kept";
        EXPECT_FALSE(readChunkString(c.chunk, position, text));
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(text, "kept");
    }
    // An empty text at the very end, and a field filling the rest exactly, are read.
    int position = 0;
    std::string text = "x";
    ASSERT_TRUE(readChunkString(Bytes{0, 0, 0, 0}, position, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(position, 4);
    position = 0;
    ASSERT_TRUE(readChunkString(Bytes{0, 0, 0, 2, 'h', 'i'}, position, text));
    EXPECT_EQ(text, "hi");
}

TEST(LibrarianChunkContents, WrittenChunkReadsBackWholeAndCutOnesStopAtTheCut)
{
    VirusPatch slots[librarian::kNumSlots];
    slots[0].sysex = {0xF0, 0x01, 0xF7};
    slots[15].sysex = {0xF0, 0x02, 0x03, 0xF7};
    const Bytes chunk = librarian::writeLibrarianChunk(slots, "in", "out");
    // 77 is the size with nothing stored: 5 header bytes, 16 slot lengths and 2 name lengths of 4
    // bytes each. The two dumps add 3 and 4, the names 2 and 3, 89 in all.
    EXPECT_EQ(chunk.size(), 77u + 3 + 4 + 2 + 3);

    const auto whole = librarian::readLibrarianChunk(chunk);
    EXPECT_TRUE(whole.complete());
    EXPECT_EQ(whole.version, 2);
    EXPECT_EQ(whole.dumps[0], slots[0].sysex);
    EXPECT_TRUE(whole.dumps[7].empty());
    EXPECT_EQ(whole.dumps[15], slots[15].sysex);
    EXPECT_TRUE(whole.hasInputPortName && whole.hasOutputPortName);
    EXPECT_EQ(whole.inputPortName, "in");
    EXPECT_EQ(whole.outputPortName, "out");

    // Every cut inside the slots yields the slots before it and no names.
    for (size_t size = 5; size < chunk.size() - 13; ++size) {
        // The name fields take the last 13 bytes (4 + 2 and 4 + 3), so the slots end at byte 76
        // and the cuts run from the bare header of 5 bytes up to 75.
        const auto cut =
            librarian::readLibrarianChunk(Bytes(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(size)));
        ASSERT_TRUE(cut.accepted) << size;
        ASSERT_LT(cut.slotCount, 16) << size;
        EXPECT_FALSE(cut.hasInputPortName);
    }
    // Cut inside the output name: the input name only.
    const auto noOutput = librarian::readLibrarianChunk(Bytes(chunk.begin(), chunk.end() - 1));
    // complete() speaks of the slots alone: it stays true although the output name promises three
    // bytes and two are left.
    EXPECT_TRUE(noOutput.complete());
    EXPECT_TRUE(noOutput.hasInputPortName);
    EXPECT_FALSE(noOutput.hasOutputPortName);
}

}  // namespace
}  // namespace virus_librarian_test
