// CSorvane::parseMidi with any bytes, through a sink that checks every report: parts, numbers and
// values within what the wire format can carry, received dumps that are whole Virus single dumps
// no longer than the parser's limit, names of at most ten bytes. The same bytes fed in two calls,
// split where the input's first byte says, must give exactly the same reports as in one call:
// the parser's state survives between calls.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "virus/CSorvane.h"
#include "virus/IMidiSink.h"
#include "virus/VirusPatch.h"

namespace fuzz {
namespace {

[[noreturn]] void fail(const char* what, long a, long b)
{
    std::fprintf(stderr, "fuzz parser: %s (%ld, %ld)\n", what, a, b);
    std::abort();
}

class CheckingSink : public IMidiSink {
public:
    void send(const void*, int) override {}

    void patchReceived(int part, const VirusPatch& patch) override
    {
        if (part < 0 || part > 255)
            fail("patch part out of range", part, 0);
        const auto& s = patch.sysex;
        static const uint8_t header[7] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10};
        if (s.size() < 9 || s.size() > CSorvane::kMaxSysexLength)
            fail("dump length", static_cast<long>(s.size()), 0);
        for (size_t i = 0; i < 7; ++i)
            if (s[i] != header[i])
                fail("dump header byte", static_cast<long>(i), s[i]);
        if (s.back() != 0xF7)
            fail("dump does not end in F7", s.back(), 0);
        if (s[8] != part)
            fail("part is not byte 8", part, s[8]);
        if (patch.name.size() > VirusPatch::kNameLength)
            fail("name longer than ten bytes", static_cast<long>(patch.name.size()), 0);
        if (s.size() >= VirusPatch::kShortestFullDump && patch.number != s[8])
            fail("number of a full dump is not byte 8", patch.number, s[8]);
        reports.push_back("P" + std::to_string(part) + ":" + std::string(s.begin(), s.end()) + ":" + patch.name);
    }

    void parameterReceived(int part, int number, int value) override
    {
        if (part < 0 || part > 255 || number < 0 || number > 383 + 128 || value < 0 || value > 255)
            fail("parameter report out of range", part * 1000 + number, value);
        reports.push_back("C" + std::to_string(part) + "," + std::to_string(number) + "," + std::to_string(value));
    }

    std::vector<std::string> reports;
};

}  // namespace

int initialize()
{
    return 0;
}

int testOneInput(const uint8_t* data, size_t size)
{
    CheckingSink whole;
    CSorvane wholeLink(&whole);
    wholeLink.parseMidi(data, size);

    CheckingSink split;
    CSorvane splitLink(&split);
    const size_t at = size > 0 ? data[0] % (size + 1) : 0;
    splitLink.parseMidi(data, at);
    splitLink.parseMidi(data + at, size - at);

    if (whole.reports != split.reports)
        fail("split input reported differently", static_cast<long>(whole.reports.size()),
             static_cast<long>(split.reports.size()));
    if (wholeLink.getParserState() != splitLink.getParserState())
        fail("split input left another parser state", wholeLink.getParserState(), splitLink.getParserState());
    return 0;
}

}  // namespace fuzz
