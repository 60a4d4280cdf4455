// A sink that records every report and every sent message, for the link and parser tests.
#pragma once

#include "virus/IMidiSink.h"
#include "virus/VirusPatch.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace virus_test {

struct Report {
    enum Kind { Parameter, Patch } kind;
    int part;
    int number;                  // Parameter only
    int value;                   // Parameter only
    std::vector<uint8_t> bytes;  // Patch only: the record's bytes
    std::string name;            // Patch only
    int patchNumber;             // Patch only

    static Report parameter(int part, int number, int value) { return {Parameter, part, number, value, {}, {}, 0}; }
    static Report patch(int part, std::vector<uint8_t> bytes, std::string name = "", int patchNumber = -1)
    {
        return {Patch, part, 0, 0, std::move(bytes), std::move(name), patchNumber};
    }
    bool operator==(const Report& o) const
    {
        return kind == o.kind && part == o.part && number == o.number && value == o.value && bytes == o.bytes &&
               name == o.name && patchNumber == o.patchNumber;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Report& r)
{
    if (r.kind == Report::Parameter)
        return os << "parameterReceived(" << r.part << ", " << r.number << ", " << r.value << ")";
    return os << "patchReceived(" << r.part << ", " << r.bytes.size() << " bytes, name '" << r.name << "', number "
              << r.patchNumber << ")";
}

class RecordingSink : public IMidiSink {
public:
    void send(const void* data, int length) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        sent.emplace_back(bytes, bytes + length);
    }
    void patchReceived(int part, const VirusPatch& patch) override
    {
        reports.push_back(Report::patch(part, patch.sysex, patch.name, patch.number));
    }
    void parameterReceived(int part, int number, int value) override
    {
        reports.push_back(Report::parameter(part, number, value));
    }

    std::vector<std::vector<uint8_t>> sent;
    std::vector<Report> reports;
};

// A SingleDumpMessage of `size` bytes (F0 header 10 00 part ... F7) whose other bytes follow a
// pattern, so that a misplaced byte shows.
inline std::vector<uint8_t> makeDump(size_t size, uint8_t part)
{
    std::vector<uint8_t> dump(size);
    for (size_t i = 0; i < size; ++i)
        dump[i] = static_cast<uint8_t>((i * 7 + 3) & 0x7F);
    const uint8_t head[] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0x00};
    for (size_t i = 0; i < sizeof(head) && i < size; ++i)
        dump[i] = head[i];
    if (size > 8)
        dump[8] = part;
    dump[size - 1] = 0xF7;
    return dump;
}

}  // namespace virus_test
