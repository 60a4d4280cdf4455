// VirusPatch: what a record takes from the dumps it is given, and its raw patch files.
#include "RecordingSink.h"
#include "TempDir.h"

#include "virus/VirusPatch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace virus_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds dumps with chosen name bytes and checks which of them change a VirusPatch's name, number
// and bytes, first in memory and then through files. The in-memory tests go through setSysex with
// long, short and empty input. The file tests work in a TempDir and compare the record with the
// written bytes or with a copy taken beforehand. Loading follows the rules of setSysex, so an
// empty file has the same effect as an empty dump.
Bytes dumpNamed(size_t size, uint8_t part, const Bytes& nameBytes)
{
    Bytes dump = makeDump(size, part);
    // The size must be at least 249 plus the count of name bytes. Behind a name of fewer than ten
    // bytes the makeDump pattern goes on, which is why the short names passed in end with a 0.
    std::copy(nameBytes.begin(), nameBytes.end(), dump.begin() + 249);
    return dump;
}

TEST(VirusPatch, NewRecordIsEmpty)
{
    VirusPatch patch;
    EXPECT_EQ(patch.getName(), "");
    EXPECT_EQ(patch.number, -1);
    EXPECT_TRUE(patch.sysex.empty());
}

TEST(VirusPatch, NameAndNumberComeOnlyFromFullDumps)
{
    struct Case {
        const char* label;
        Bytes nameBytes;
        const char* name;
    };
    const Case cases[] = {
        {"name ends at the first NUL", {'A', 'B', 'C', 0, 'x', 'y', 'z', 'u', 'v', 'w'}, "ABC"},
        {"ten letters, no NUL", {'S', 'u', 'p', 'e', 'r', 'S', 'a', 'w', 'I', 'I'}, "SuperSawII"},
        {"trailing spaces stay", {'P', 'a', 'd', ' ', 'O', 'n', 'e', 'X', ' ', ' '}, "Pad OneX  "},
        {"NUL first gives an empty name", {0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'}, ""},
        {"bytes above 7F are taken as they are", {0xC3, 0xA9, 't', 0xE9, 0, 0, 0, 0, 0, 0}, "\xC3\xA9t\xE9"},
    };
    for (const Case& c : cases) {
        VirusPatch patch;
        const Bytes dump = dumpNamed(524, 9, c.nameBytes);
        patch.setSysex(dump.data(), static_cast<unsigned>(dump.size()));
        EXPECT_EQ(patch.getName(), c.name) << c.label;
        EXPECT_EQ(patch.number, 9) << c.label;
        EXPECT_EQ(patch.sysex, dump) << c.label;
    }

    // A byte 8 above 7F is stored unsigned.
    VirusPatch high;
    // C8 is 200; read as a signed char it would become -56. The 600 bytes also show that a dump
    // longer than 524 still gives name and number.
    high.setSysex(dumpNamed(600, 0xC8, {'X', 0}));
    EXPECT_EQ(high.number, 200);
    EXPECT_EQ(high.name, "X");
}

TEST(VirusPatch, ShorterDumpsKeepNameAndNumberEmptyOneKeepsBytes)
{
    VirusPatch patch;
    const Bytes full = dumpNamed(524, 4, {'K', 'e', 'e', 'p', 0});
    patch.setSysex(full);

    // One byte under the 524 at which name and number are taken. The new name and part 6 are
    // present in the bytes, but only the bytes themselves may be replaced.
    const Bytes shorter = dumpNamed(523, 6, {'N', 'e', 'w', 0});
    patch.setSysex(shorter.data(), static_cast<unsigned>(shorter.size()));
    EXPECT_EQ(patch.sysex, shorter);
    EXPECT_EQ(patch.name, "Keep");
    EXPECT_EQ(patch.number, 4);

    // An empty dump touches the name alone: bytes and number keep describing the last dump that
    // had any.
    patch.setSysex(nullptr, 0);
    EXPECT_EQ(patch.name, "<none>");
    EXPECT_EQ(patch.sysex, shorter);
    EXPECT_EQ(patch.number, 4);

    VirusPatch byVector = patch;
    byVector.setSysex(Bytes());
    EXPECT_EQ(byVector.name, "<none>") << "an empty vector changes nothing";
    EXPECT_EQ(byVector.sysex, shorter);
}

TEST(VirusPatchFile, RoundTripKeepsBytesNameAndNumber)
{
    TempDir dir;
    struct Case {
        const char* label;
        Bytes dump;
    };
    const Case cases[] = {
        {"full dump", dumpNamed(524, 11, {'R', 'o', 'u', 'n', 'd', 0})},
        {"short dump", makeDump(137, 2)},
        {"foreign bytes", Bytes{0x00, 0xFF, 0x10, 0x80}},
    };
    for (const Case& c : cases) {
        VirusPatch saved;
        saved.setSysex(c.dump);
        // All cases share one path and get shorter, 524, 137 and then 4 bytes, so a save that left
        // the tail of the previous file would fail the byte comparison.
        const std::string path = dir.file("patch.viruspatch");
        ASSERT_TRUE(saved.saveRaw(path)) << c.label;
        EXPECT_EQ(readFile(path), c.dump) << c.label << ": the file is the bytes, nothing else";
        // Starts from a new record, so after the two shorter files name and number must still be
        // "" and -1, as in the saved one.
        VirusPatch loaded;
        ASSERT_TRUE(loaded.loadRaw(path)) << c.label;
        EXPECT_EQ(loaded.sysex, saved.sysex) << c.label;
        EXPECT_EQ(loaded.name, saved.name) << c.label;
        EXPECT_EQ(loaded.number, saved.number) << c.label;
    }
}

TEST(VirusPatchFile, EmptyRecordAndEmptyFile)
{
    TempDir dir;
    const std::string path = dir.file("empty.viruspatch");
    // The file starts with three bytes so that a save which wrote nothing and left it alone would
    // be noticed.
    writeFile(path, {1, 2, 3});
    VirusPatch empty;
    ASSERT_TRUE(empty.saveRaw(path));
    EXPECT_TRUE(readFile(path).empty()) << "an existing file is cut to length 0";

    VirusPatch holder;
    holder.setSysex(makeDump(40, 1));
    const Bytes before = holder.sysex;
    EXPECT_TRUE(holder.loadRaw(path));
    EXPECT_EQ(holder.name, "<none>");
    EXPECT_EQ(holder.sysex, before);
}

TEST(VirusPatchFile, ReadsAtMostTheFirst32768Bytes)
{
    TempDir dir;
    Bytes big(40000);
    // 13 is odd, so the pattern takes 256 bytes to repeat and a shifted or reordered read would
    // show. The last 7232 of the 40000 bytes lie beyond the limit.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 13);
    const std::string path = dir.file("big.viruspatch");
    writeFile(path, big);
    VirusPatch patch;
    ASSERT_TRUE(patch.loadRaw(path));
    EXPECT_EQ(patch.sysex, Bytes(big.begin(), big.begin() + VirusPatch::kRawReadLimit));
    EXPECT_EQ(VirusPatch::kRawReadLimit, 32768u);
}

TEST(VirusPatchFile, FailuresAnswerFalseAndLeaveTheRecord)
{
    TempDir dir;
    VirusPatch patch;
    patch.setSysex(dumpNamed(524, 3, {'O', 'l', 'd', 0}));
    const VirusPatch before = patch;
    // Captures by reference, so each call compares the record as it is at that moment.
    auto unchanged = [&] {
        return patch.sysex == before.sysex && patch.name == before.name && patch.number == before.number;
    };

    EXPECT_FALSE(patch.loadRaw(dir.file("missing.viruspatch"))) << "missing file";
    EXPECT_TRUE(unchanged());

    // A folder opens for reading and then fails to read.
    EXPECT_FALSE(patch.loadRaw(dir.path.string())) << "a folder";
    EXPECT_TRUE(unchanged());

    EXPECT_FALSE(patch.saveRaw(dir.path.string())) << "writing onto a folder";
    EXPECT_FALSE(patch.saveRaw(dir.file("no/such/folder.viruspatch"))) << "missing folder";
    // A failed save must not create the parent folders either.
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
    EXPECT_TRUE(unchanged());
}

TEST(VirusPatchFile, WriteToAFullDeviceAnswersFalse)
{
    struct stat info;
    if (stat("/dev/full", &info) != 0)
        GTEST_SKIP() << "no /dev/full here";
    VirusPatch patch;
    patch.setSysex(makeDump(524, 1));
    // Writes to this device fail for lack of space. A buffered stream can accept the bytes first
    // and fail only when flushed or closed, so a truthful answer needs a check after that point.
    EXPECT_FALSE(patch.saveRaw("/dev/full"));
    EXPECT_FALSE(patch.saveMidiFile("/dev/full"));
    EXPECT_FALSE(saveMidiBank("/dev/full", &patch, 1));
    // Even an empty record's file fails when the device cannot take the few bytes of a MIDI file.
    VirusPatch empty;
    EXPECT_FALSE(empty.saveMidiFile("/dev/full"));
}

}  // namespace
}  // namespace virus_test
