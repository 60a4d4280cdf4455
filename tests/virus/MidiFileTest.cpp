// The Standard MIDI File writers: exact bytes for the worked layouts, and a check by a small
// independent reader that the files are well-formed and hold the dumps.
#include "RecordingSink.h"
#include "TempDir.h"

#include "virus/VirusPatch.h"

#include <gtest/gtest.h>

namespace virus_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The fixed 14 bytes before the track: a header length of 6, format 0, one track and a division of
// 0x60, which is 96 ticks per quarter note.
const Bytes kHeader{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60};

// ------------------------------------------------------------ a minimal SMF reader

struct SmfEvent {
    uint32_t delta;
    uint8_t status;    // F0, F7 or FF
    uint8_t metaType;  // FF only
    Bytes data;
};

// The -1 defaults cannot come from a 16-bit field, so they mark a header that was never read.
struct SmfFile {
    int format = -1, tracks = -1, division = -1;
    std::vector<std::vector<SmfEvent>> trackEvents;
};

// A strict reader for the files under test only. `read` takes the header and then track chunks up
// to the last byte, and `pos` moves forward only. Any deviation throws, which fails the running
// test.
class SmfReader {
public:
    explicit SmfReader(const Bytes& bytes_) : bytes(bytes_) {}

    // Throws std::runtime_error, naming the offset, on anything malformed.
    SmfFile read()
    {
        SmfFile file;
        expectId("MThd");
        if (u32() != 6)
            fail("header length");
        file.format = u16();
        file.tracks = u16();
        file.division = u16();
        while (pos < bytes.size()) {
            expectId("MTrk");
            const uint32_t length = u32();
            const size_t end = pos + length;
            // Checked before any event is read, so the track's own reads, which stop at `end`,
            // also stay inside the file.
            if (end > bytes.size())
                fail("track runs past the end of the file");
            file.trackEvents.push_back(readTrack(end));
            if (pos != end)
                fail("track length does not match its events");
        }
        if (static_cast<int>(file.trackEvents.size()) != file.tracks)
            fail("track count");
        return file;
    }

private:
    // Reads events until the end-of-track event, which is the only normal way out. `end` is passed
    // down so that no field can borrow bytes from beyond the track.
    std::vector<SmfEvent> readTrack(size_t end)
    {
        std::vector<SmfEvent> events;
        for (;;) {
            if (pos >= end)
                fail("track without end-of-track event");
            SmfEvent e{};
            e.delta = vlq(end);
            e.status = byte(end);
            if (e.status == 0xF0 || e.status == 0xF7) {
                // The length counts the bytes after the status byte, so the F0 itself is not part
                // of `data`.
                e.data = take(vlq(end), end);
            } else if (e.status == 0xFF) {
                e.metaType = byte(end);
                e.data = take(vlq(end), end);
            } else {
                // Dump files hold only F0, F7 and FF events, so anything else is an error here
                // although a general reader would have to accept it.
                fail("channel message or running status in a dump file");
            }
            events.push_back(e);
            if (e.status == 0xFF && e.metaType == 0x2F) {
                if (!e.data.empty() || pos != end)
                    fail("end of track must be last and empty");
                return events;
            }
        }
    }

    // Seven bits per byte, high part first, with the top bit set on each byte but the last. 84 0B
    // gives 4 * 128 + 11 = 523. A fourth byte that still has its top bit set is refused.
    uint32_t vlq(size_t end)
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = byte(end);
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return value;
        }
        fail("variable-length quantity longer than 4 bytes");
    }
    uint8_t byte(size_t end)
    {
        if (pos >= end)
            fail("unexpected end");
        return bytes[pos++];
    }
    Bytes take(size_t n, size_t end)
    {
        if (pos + n > end)
            fail("event data runs past the track");
        Bytes out(bytes.begin() + pos, bytes.begin() + pos + n);
        pos += n;
        return out;
    }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte(bytes.size());
        return v;
    }
    int u16() { return (byte(bytes.size()) << 8) | byte(bytes.size()); }
    // The reported offset is one past the byte that differs, because `byte` has already moved on.
    void expectId(const char* id)
    {
        for (int i = 0; i < 4; ++i)
            if (byte(bytes.size()) != static_cast<uint8_t>(id[i]))
                fail(std::string("expected chunk ") + id);
    }
    // `[[noreturn]]` is what lets `vlq` end in a call to this without returning a value.
    [[noreturn]] void fail(const std::string& what)
    {
        throw std::runtime_error(what + " at offset " + std::to_string(pos));
    }

    // A reference, not a copy. The tests pass the temporary from `readFile`, which lives until the
    // end of the statement, so `read()` has to be called in that same statement.
    const Bytes& bytes;
    size_t pos = 0;
};

// The dump bytes an SMF System Exclusive event stands for: F0 then the event data.
Bytes dumpOf(const SmfEvent& e)
{
    // The whole vector is filled with F0 and then overwritten from index 1, which leaves F0 only
    // in front.
    Bytes dump(1 + e.data.size(), 0xF0);
    std::copy(e.data.begin(), e.data.end(), dump.begin() + 1);
    return dump;
}

// The eight bytes that open a track chunk, length high byte first: 531 becomes 00 00 02 13.
Bytes trackOf(uint32_t length)
{
    return {'M',
            'T',
            'r',
            'k',
            static_cast<uint8_t>(length >> 24),
            static_cast<uint8_t>(length >> 16),
            static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length)};
}

VirusPatch patchWith(const Bytes& dump)
{
    VirusPatch p;
    p.setSysex(dump);
    return p;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ------------------------------------------------------------ tests

TEST(VirusMidiFile, PatchFileBytes)
{
    TempDir dir;
    struct Case {
        const char* label;
        Bytes dump;
        Bytes expected;
    };
    const Bytes full = makeDump(524, 3);
    const Bytes shortDump = makeDump(267, 1);
    const Bytes hundred = makeDump(100, 1);
    // The event length leaves out the dump's first byte: 524 stores 523 as 84 0B, 267 stores 266
    // as 82 0A, and 100 stores 99 in the single byte 63. The track length for the first row is 4 +
    // 523 + 4 = 531. An empty patch still gets its end-of-track event, so the file stays valid.
    const Case cases[] = {
        {"524-byte dump", full,
         cat({kHeader,
              trackOf(531),
              {0x78, 0xF0, 0x84, 0x0B},
              Bytes(full.begin() + 1, full.end()),
              {0x70, 0xFF, 0x2F, 0x00}})},
        {"267-byte dump", shortDump,
         cat({kHeader,
              trackOf(274),
              {0x78, 0xF0, 0x82, 0x0A},
              Bytes(shortDump.begin() + 1, shortDump.end()),
              {0x70, 0xFF, 0x2F, 0x00}})},
        {"100-byte dump has a one-byte length", hundred,
         cat({kHeader,
              trackOf(106),
              {0x78, 0xF0, 0x63},
              Bytes(hundred.begin() + 1, hundred.end()),
              {0x70, 0xFF, 0x2F, 0x00}})},
        {"empty patch", {}, cat({kHeader, trackOf(4), {0x70, 0xFF, 0x2F, 0x00}})},
    };
    for (const Case& c : cases) {
        // The rows share one path, and the files get shorter from row to row. A writer that did
        // not truncate the old file would leave bytes behind and fail the comparison.
        const std::string path = dir.file("patch.mid");
        ASSERT_TRUE(patchWith(c.dump).saveMidiFile(path)) << c.label;
        const Bytes written = readFile(path);
        EXPECT_EQ(written, c.expected) << c.label;
    }
    // Checks the expected bytes themselves: 14 for the header, 8 for the chunk start and 531 or 4
    // for the track.
    EXPECT_EQ(cases[0].expected.size(), 553u);
    EXPECT_EQ(cases[3].expected.size(), 26u);
}

TEST(VirusMidiFile, StoredFirstByteIsNeverWritten)
{
    TempDir dir;
    Bytes odd = makeDump(30, 1);
    odd[0] = 0x42;  // not an F0: the event's own F0 stands in its place
    ASSERT_TRUE(patchWith(odd).saveMidiFile(dir.file("odd.mid")));
    const SmfFile file = SmfReader(readFile(dir.file("odd.mid"))).read();
    ASSERT_EQ(file.trackEvents[0].size(), 2u);
    EXPECT_EQ(file.trackEvents[0][0].status, 0xF0);
    EXPECT_EQ(file.trackEvents[0][0].data, Bytes(odd.begin() + 1, odd.end()));
}

TEST(VirusMidiFile, BankFileBytes)
{
    TempDir dir;
    // Only slots 0 and 5 are filled, and the empty ones between add neither an event nor extra
    // delta time. The track is 2 * (4 + 523) + 4 = 1058 bytes. The first event waits 0x70 ticks,
    // where a single patch file has 0x78.
    std::vector<VirusPatch> slots(16);
    const Bytes first = makeDump(524, 0), fifth = makeDump(524, 5);
    slots[0].setSysex(first);
    slots[5].setSysex(fifth);
    ASSERT_TRUE(saveMidiBank(dir.file("bank.mid"), slots.data(), 16));
    EXPECT_EQ(readFile(dir.file("bank.mid")), cat({kHeader,
                                                   trackOf(1058),
                                                   {0x70, 0xF0, 0x84, 0x0B},
                                                   Bytes(first.begin() + 1, first.end()),
                                                   {0x70, 0xF0, 0x84, 0x0B},
                                                   Bytes(fifth.begin() + 1, fifth.end()),
                                                   {0x70, 0xFF, 0x2F, 0x00}}));

    const Bytes none = cat({kHeader, trackOf(4), {0x70, 0xFF, 0x2F, 0x00}});
    // Zero and a negative count both succeed and write a file with nothing but the end-of-track
    // event.
    for (int count : {0, -3}) {
        ASSERT_TRUE(saveMidiBank(dir.file("none.mid"), slots.data(), count));
        EXPECT_EQ(readFile(dir.file("none.mid")), none) << "count " << count;
    }
    // Only the first `count` records count.
    ASSERT_TRUE(saveMidiBank(dir.file("one.mid"), slots.data(), 5));
    // A count of 5 covers slots 0 to 4, so the dump in slot 5 stays out. The sum is header, chunk
    // start, end event and one event of 4 + 523 bytes.
    EXPECT_EQ(readFile(dir.file("one.mid")).size(), 14u + 8 + 4 + 527);
}

TEST(VirusMidiFile, FilesAreWellFormedAndHoldTheDumps)
{
    TempDir dir;
    // The sizes cover one, two and three length bytes: 8 fits in one, 266 and 523 need two, and
    // 19999 is above 16383 and needs three.
    const std::vector<Bytes> dumps{makeDump(524, 1), makeDump(9, 2), makeDump(20000, 3), makeDump(267, 4)};
    std::vector<VirusPatch> slots;
    for (const Bytes& d : dumps) {
        slots.push_back(patchWith(d));
        slots.push_back(VirusPatch());  // gaps leave no event
    }

    for (const Bytes& d : dumps) {
        ASSERT_TRUE(patchWith(d).saveMidiFile(dir.file("p.mid")));
        const SmfFile file = SmfReader(readFile(dir.file("p.mid"))).read();
        EXPECT_EQ(file.format, 0);
        EXPECT_EQ(file.tracks, 1);
        EXPECT_EQ(file.division, 96);
        ASSERT_EQ(file.trackEvents[0].size(), 2u);
        EXPECT_EQ(file.trackEvents[0][0].delta, 120u);
        EXPECT_EQ(dumpOf(file.trackEvents[0][0]), d) << d.size() << "-byte dump";
        EXPECT_EQ(file.trackEvents[0][1].delta, 112u);
    }

    ASSERT_TRUE(saveMidiBank(dir.file("bank.mid"), slots.data(), static_cast<int>(slots.size())));
    const SmfFile bank = SmfReader(readFile(dir.file("bank.mid"))).read();
    ASSERT_EQ(bank.trackEvents.size(), 1u);
    const std::vector<SmfEvent>& events = bank.trackEvents[0];
    // One event per dump plus the end of track. It is an ASSERT because the loop below indexes by
    // dump.
    ASSERT_EQ(events.size(), dumps.size() + 1);
    for (size_t i = 0; i < dumps.size(); ++i) {
        EXPECT_EQ(events[i].delta, 112u);
        EXPECT_EQ(dumpOf(events[i]), dumps[i]) << "bank event " << i;
    }
    EXPECT_EQ(events.back().status, 0xFF);
    EXPECT_EQ(events.back().metaType, 0x2F);
}

TEST(VirusMidiFile, UnwritablePathsAnswerFalseAndCreateNothing)
{
    TempDir dir;
    const VirusPatch patch = patchWith(makeDump(524, 1));
    EXPECT_FALSE(patch.saveMidiFile(dir.file("missing/patch.mid")));
    // A single patch passed by address serves as a bank of one slot.
    EXPECT_FALSE(saveMidiBank(dir.file("missing/bank.mid"), &patch, 1));
    // The path is the directory itself, which exists but cannot be opened as a file for writing.
    EXPECT_FALSE(patch.saveMidiFile(dir.path.string()));
    // Also shows that the writers do not create the missing parent directory.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

}  // namespace
}  // namespace virus_test
