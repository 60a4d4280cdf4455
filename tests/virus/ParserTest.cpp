// CSorvane: what it sends, and what a received byte stream turns into, however the stream is cut.
#include "RecordingSink.h"

#include "virus/CSorvane.h"
#include "virus/IMidiSource.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace virus_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Feeds hand-written byte streams to CSorvane and compares the reports a RecordingSink collects
// with expected lists, first in one call and then cut at every position, so that the state the
// parser keeps between calls is exercised. Both table-driven tests share one list of streams, and
// each run gets a new sink and link, so no case can disturb the next. Other parser tests keep one
// link over several calls to look at its state after a partial message, an overlong one and a sink
// that throws. The sending tests check the exact bytes that reach the sink, and the last one plays
// answers through a scripted source.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes namedDump(uint8_t part, const char name[10])
{
    // Overwrites bytes 249 to 258 of the dump. The caller must pass at least ten characters: the
    // array parameter is a plain pointer, and the loop reads ten whatever the literal's length.
    Bytes dump = makeDump(524, part);
    for (int i = 0; i < 10; ++i)
        dump[249 + i] = static_cast<uint8_t>(name[i]);
    return dump;
}

struct StreamCase {
    const char* label;
    Bytes stream;
    // Order counts, and an empty list means that the stream must give no report at all.
    std::vector<Report> expected;
};

std::vector<StreamCase> streamCases()
{
    const Bytes fullDump = namedDump(3, "Lead ABC  ");
    // 267 bytes are enough to hold bytes 249 to 258, yet the row using this dump expects no name
    // and number -1: the length of the dump decides, not whether those bytes exist.
    const Bytes shortDump = makeDump(267, 5);
    // In a change, the byte after the command is the part, then come number and value. Command 70
    // leaves the number as it is, 71 adds 128 (05 gives 133) and 6E adds 256 (0A gives 266).
    // Positions are taken literally, whatever the byte: in the clock row F8 becomes part 248, 00
    // the number and 05 the value, and the 40 behind them is not used. In the same way the 9-byte
    // dump has its closing F7 at byte 8 and so reports part 247.
    return {
        {"page A change",
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x70, 0x00, 0x05, 0x40, 0xF7},
         {Report::parameter(0, 5, 64)}},
        {"page B change",
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x71, 0x02, 0x05, 0x40, 0xF7},
         {Report::parameter(2, 133, 64)}},
        {"page C change",
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x6E, 0x00, 0x0A, 0x15, 0xF7},
         {Report::parameter(0, 266, 21)}},
        {"page A change equals its control change",
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x70, 0x01, 0x11, 0x7F, 0xF7, 0xB1, 0x11, 0x7F},
         {Report::parameter(1, 17, 127), Report::parameter(1, 17, 127)}},
        {"control changes on any channel and controller",
         {0xB3, 0x07, 0x64, 0xBF, 0x7F, 0x00},
         {Report::parameter(3, 7, 100), Report::parameter(15, 127, 0)}},
        {"no running status", {0xB3, 0x07, 0x64, 0x08, 0x65}, {Report::parameter(3, 7, 100)}},
        {"other channel messages are skipped whole",
         {0x90, 0x3C, 0x64, 0xE0, 0x00, 0x40, 0xC0, 0x05, 0x80, 0x3C, 0x00},
         {}},
        {"status bytes in data position are data", {0xB0, 0xF7, 0x10}, {Report::parameter(0, 247, 16)}},
        {"clock byte inside System Exclusive is data",
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x70, 0xF8, 0x00, 0x05, 0x40, 0xF7},
         {Report::parameter(248, 0, 5)}},
        {"second F0 inside System Exclusive is data",
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x70, 0x00, 0xF0, 0x40, 0xF7},
         {Report::parameter(0, 240, 64)}},
        {"10-byte change reports the F7 as value",
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x6E, 0x00, 0x0A, 0xF7},
         {Report::parameter(0, 266, 247)}},
        {"9-byte change is ignored", {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x6E, 0x00, 0xF7}, {}},
        {"another byte 5 is not ours", {0xF0, 0x00, 0x20, 0x33, 0x01, 0x11, 0x70, 0x00, 0x05, 0x10, 0xF7}, {}},
        {"another maker is not ours", {0xF0, 0x00, 0x20, 0x34, 0x01, 0x10, 0x70, 0x00, 0x05, 0x10, 0xF7}, {}},
        {"header without command", {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0xF7}, {}},
        {"sequencer mode echoed back is ignored",
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x73, 0x00, 0x7A, 0x01, 0xF7},
         {}},
        {"dump request echoed back is ignored", {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x30, 0x00, 0x03, 0xF7}, {}},
        {"9-byte dump",
         {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0x00, 0xF7},
         {Report::patch(247, {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0x00, 0xF7})}},
        {"8-byte dump is ignored", {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0xF7}, {}},
        {"full dump", fullDump, {Report::patch(3, fullDump, "Lead ABC  ", 3)}},
        {"short dump has no name or number", shortDump, {Report::patch(5, shortDump)}},
        {"stray bytes before and between messages",
         concat({{0x05, 0x40, 0xF7, 0xFE}, shortDump, {0x11, 0xB1, 0x11, 0x7F}}),
         {Report::patch(5, shortDump), Report::parameter(1, 17, 127)}},
        {"unfinished control change waits", {0xB3, 0x07}, {}},
    };
}

// Cuts are offsets from the start of the stream and must not fall, since the unsigned length `cut
// - start` would wrap. Cuts {2} on a 5-byte stream give calls of 2 and 3 bytes; an empty list
// gives one call with everything.
std::vector<Report> parseInPieces(const Bytes& stream, const std::vector<size_t>& cuts)
{
    RecordingSink sink;
    CSorvane link(&sink);
    size_t start = 0;
    for (size_t cut : cuts) {
        link.parseMidi(stream.data() + start, cut - start);
        start = cut;
    }
    link.parseMidi(stream.data() + start, stream.size() - start);
    // Receiving must never cause sending: no stream in the table may make the link answer by
    // itself.
    EXPECT_TRUE(sink.sent.empty());
    return sink.reports;
}

TEST(VirusParser, StreamsGiveTheirReports)
{
    for (const StreamCase& c : streamCases())
        EXPECT_EQ(parseInPieces(c.stream, {}), c.expected) << c.label;
}

TEST(VirusParser, SameReportsWhereverTheStreamIsCut)
{
    for (const StreamCase& c : streamCases()) {
        // Both ends are included, so a zero-length first call and a zero-length last call are
        // tried too and must change nothing.
        for (size_t cut = 0; cut <= c.stream.size(); ++cut)
            ASSERT_EQ(parseInPieces(c.stream, {cut}), c.expected) << c.label << ", cut after byte " << cut;
        // A stream of n bytes needs n - 1 cuts for n calls of one byte: 3 bytes give cuts {1, 2}.
        // The last byte goes out in the call after the loop in parseInPieces.
        std::vector<size_t> everyByte;
        for (size_t i = 1; i < c.stream.size(); ++i)
            everyByte.push_back(i);
        EXPECT_EQ(parseInPieces(c.stream, everyByte), c.expected) << c.label << ", one byte per call";
    }
}

TEST(VirusParser, UnfinishedControlChangeCompletesInALaterCall)
{
    RecordingSink sink;
    CSorvane link(&sink);
    const Bytes head{0xB3, 0x07};
    link.parseMidi(head.data(), head.size());
    EXPECT_TRUE(sink.reports.empty());
    // Nothing is reported yet, but the link must remember the status and controller bytes. The
    // value comes from another buffer, so the link cannot simply read on from the first pointer.
    EXPECT_EQ(link.getParserState(), CSorvane::InControlChange);
    const uint8_t value = 0x64;
    link.parseMidi(&value, 1);
    EXPECT_EQ(sink.reports, std::vector<Report>{Report::parameter(3, 7, 100)});
    EXPECT_EQ(link.getParserState(), CSorvane::Idle);
}

TEST(VirusParser, UnendedSystemExclusiveIsCappedAndDropped)
{
    // A dump that starts but never ends, followed by far more bytes than any Virus message: the
    // collected bytes are dropped rather than kept growing and later reported as one fake dump.
    RecordingSink sink;
    CSorvane link(&sink);
    Bytes stream = makeDump(524, 5);
    // Without its F7 the dump stays open, and the 01 filler counts as more of its data. The
    // closing F7 comes only after kMaxSysexLength + 1000 bytes. An idle parser ignores 01 and F7
    // as stray bytes, so the test holds whether the collected bytes are dropped at the cap or at
    // the end.
    stream.pop_back();
    stream.resize(CSorvane::kMaxSysexLength + 1000, 0x01);
    stream.push_back(0xF7);
    link.parseMidi(stream.data(), stream.size());
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_EQ(link.getParserState(), CSorvane::Idle);

    // The parser is usable at once afterwards.
    const Bytes change{0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x71, 0x02, 0x05, 0x40, 0xF7};
    link.parseMidi(change.data(), change.size());
    EXPECT_EQ(sink.reports, std::vector<Report>{Report::parameter(2, 133, 64)});
}

TEST(VirusParser, MessagesUpToTheCapAreWhole)
{
    const Bytes longest = makeDump(CSorvane::kMaxSysexLength, 7);
    // A dump this long takes its name from bytes 249 to 258. The makeDump pattern has no zero
    // there (the nearest are at 219 and 347), so all ten bytes belong to the name.
    const std::string patternName(longest.begin() + 249, longest.begin() + 259);
    EXPECT_EQ(parseInPieces(longest, {}), std::vector<Report>{Report::patch(7, longest, patternName, 7)})
        << "a dump of exactly the cap";
    const Bytes tooLong = makeDump(CSorvane::kMaxSysexLength + 1, 7);
    EXPECT_TRUE(parseInPieces(tooLong, {}).empty()) << "one byte over the cap";
}

TEST(VirusParser, SinkThatThrowsLeavesTheParserClean)
{
    struct ThrowingSink : RecordingSink {
        void parameterReceived(int part, int number, int value) override
        {
            // Records before throwing, so the count is 1 on the first call only. The second call
            // makes it 2 and returns normally, which lets the same sink show that the link still
            // works.
            RecordingSink::parameterReceived(part, number, value);
            if (reports.size() == 1)
                throw std::runtime_error("receiver failed");
        }
    } sink;
    CSorvane link(&sink);
    const Bytes change{0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x70, 0x00, 0x05, 0x40, 0xF7};
    EXPECT_THROW(link.parseMidi(change.data(), change.size()), std::runtime_error);
    // The message must be finished with even though its report failed. If its bytes were still
    // held, the next change would be read as a continuation of them.
    EXPECT_EQ(link.getParserState(), CSorvane::Idle);
    link.parseMidi(change.data(), change.size());
    EXPECT_EQ(sink.reports.size(), 2u);
    EXPECT_EQ(sink.reports.back(), Report::parameter(0, 5, 64));
}

// ------------------------------------------------------------------ sending

TEST(VirusLink, ConstructorSendsNothingConnectSendsSequencerModeToTheNewSink)
{
    RecordingSink first, second;
    CSorvane link(&first);
    EXPECT_TRUE(first.sent.empty());
    // The new sink replaces the one given to the constructor, so `first` must stay empty from here
    // on. A null source is fine for a link that only sends.
    link.connect(nullptr, &second);
    EXPECT_TRUE(first.sent.empty());
    ASSERT_EQ(second.sent.size(), 1u);
    EXPECT_EQ(second.sent[0], (Bytes{0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x73, 0x00, 0x7A, 0x01, 0xF7}));
    link.requestSingleDump(3);
    link.sendSequencerMode();
    const uint8_t raw[] = {0x90, 0x3C, 0x64};
    link.sendRaw(raw, 3);
    // One message from connect and one from each of the three calls, in call order.
    ASSERT_EQ(second.sent.size(), 4u);
    EXPECT_EQ(second.sent[1], (Bytes{0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x30, 0x00, 0x03, 0xF7}));
    EXPECT_EQ(second.sent[2], second.sent[0]);
    EXPECT_EQ(second.sent[3], (Bytes{0x90, 0x3C, 0x64}));
}

TEST(VirusLink, SendPatchRetargetsByteEightAndRefusesShortPatches)
{
    RecordingSink sink;
    CSorvane link(&sink);
    VirusPatch patch;
    EXPECT_FALSE(link.sendPatch(1, patch)) << "empty";
    patch.sysex = Bytes(8, 0x22);
    EXPECT_FALSE(link.sendPatch(1, patch)) << "8 bytes";
    EXPECT_TRUE(sink.sent.empty());

    patch.sysex = Bytes(9, 0x22);
    // Nine bytes is the shortest patch that has a byte 8. The part is cut to its low byte, so
    // 0x104 goes out as 04. The other bytes are sent as they are, even though 22 is no System
    // Exclusive start.
    EXPECT_TRUE(link.sendPatch(0x104, patch));
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0], (Bytes{0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x04}));

    patch.setSysex(makeDump(524, 5));
    // The copy is taken before sending, so that writing the new part into the patch instead of
    // into the outgoing bytes would show in the last check.
    const VirusPatch before = patch;
    EXPECT_TRUE(link.sendPatch(2, patch));
    ASSERT_EQ(sink.sent.size(), 2u);
    Bytes expected = before.sysex;
    expected[8] = 0x02;
    EXPECT_EQ(sink.sent[1], expected);
    EXPECT_EQ(patch.sysex, before.sysex) << "the patch itself is not changed";
}

TEST(VirusLink, SinkErrorsReachTheCaller)
{
    struct FailingSink : IMidiSink {
        void send(const void*, int) override { throw std::runtime_error("port gone"); }
    } sink;
    // Construction has to succeed with a sink that throws on each send, because nothing is sent
    // before connect.
    CSorvane link(&sink);
    EXPECT_THROW(link.connect(nullptr, &sink), std::runtime_error);
    EXPECT_THROW(link.requestSingleDump(0), std::runtime_error);
    VirusPatch patch;
    // 20 bytes pass the nine-byte minimum, so sendPatch gets as far as the sink instead of
    // answering false.
    patch.setSysex(makeDump(20, 1));
    EXPECT_THROW(link.sendPatch(0, patch), std::runtime_error);
}

// Hands out its messages in order, one per read, then answers false and leaves the caller's buffer
// alone. `next` is also the count of messages taken, which tells a test where the reader stopped.
class ScriptedSource : public IMidiSource {
public:
    explicit ScriptedSource(std::vector<Bytes> messages_) : messages(std::move(messages_)) {}
    void prepare() override { ++prepared; }
    bool read(std::vector<uint8_t>& message) override
    {
        if (next == messages.size())
            return false;
        message = messages[next++];
        return true;
    }
    std::vector<Bytes> messages;
    size_t next = 0;
    int prepared = 0;
};

TEST(VirusLink, RequestAndWaitSkipsShortAnswersAndStoresTheDump)
{
    RecordingSink sink;
    CSorvane link(&sink);
    const Bytes dump = makeDump(524, 4);
    // The 100-byte answer must be passed over and the 524-byte dump must end the wait. The third
    // message has to stay unread, hence `next` is 2 and not 3 below.
    ScriptedSource source({Bytes(100, 0x01), dump, makeDump(300, 9)});
    link.connect(&source, &sink);
    VirusPatch patch;
    EXPECT_TRUE(link.requestSingleDumpAndWait(4, patch));
    EXPECT_EQ(patch.sysex, dump);
    EXPECT_EQ(source.prepared, 1);
    EXPECT_EQ(source.next, 2u);
    // Only the last message is looked at, because connect has already sent the sequencer mode to
    // this sink.
    EXPECT_EQ(sink.sent.back(), (Bytes{0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x30, 0x00, 0x04, 0xF7}));

    ScriptedSource silent({});  // the tools' sources never deliver
    link.connect(&silent, &sink);
    VirusPatch untouched;
    EXPECT_FALSE(link.requestSingleDumpAndWait(4, untouched));
    EXPECT_TRUE(untouched.sysex.empty());
}

}  // namespace
}  // namespace virus_test
