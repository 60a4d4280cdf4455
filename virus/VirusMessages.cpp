/*
 * Builds the byte messages for the synthesizer and recognises those that come back, keeping no
 * state between calls. Outgoing System Exclusive messages share one header, a control change is
 * three bare bytes, and a stored dump is copied with only its part byte replaced. Incoming bytes
 * must pass the header check before the command byte at index 6 tells a single dump from a
 * parameter change. An empty vector or false means there is no message, so callers test for it
 * first.
 */
#include "virus/VirusMessages.h"

#include <algorithm>

namespace {

// Made at its final size and filled: g++ 12 at -O3 reports a false -Wstringop-overflow inside
// vector::insert when the rest is appended to the six header bytes.
std::vector<uint8_t> headerWith(std::initializer_list<uint8_t> rest)
{
    std::vector<uint8_t> message(sizeof(VirusSysexHeader) + rest.size());
    std::copy(std::begin(VirusSysexHeader), std::end(VirusSysexHeader), message.begin());
    std::copy(rest.begin(), rest.end(), message.begin() + sizeof(VirusSysexHeader));
    return message;
}

}  // namespace

std::vector<uint8_t> sequencerModeMessage()
{
    return headerWith({virus::kSequencerModeCommand, 0x00, 0x7A, 0x01, virus::kSysexEnd});
}

std::vector<uint8_t> singleDumpRequest(int part)
{
    return headerWith({virus::kSingleDumpRequestCommand, 0x00, static_cast<uint8_t>(part & 0xFF), virus::kSysexEnd});
}

std::vector<uint8_t> parameterChangeMessage(char page, int part, int offset, int value)
{
    uint8_t command;
    switch (page) {
    case 'A': command = virus::kParameterChangePageA; break;
    case 'B': command = virus::kParameterChangePageB; break;
    case 'C': command = virus::kParameterChangePageC; break;
    default: return {};
    }
    // The masks keep each data byte within 7 bits, so none can be taken for a status byte. They
    // wrap rather than limit: a value of 200 goes out as 72, and part 16 as part 0.
    return headerWith({command, static_cast<uint8_t>(part & 0x0F), static_cast<uint8_t>(offset & 0x7F),
                       static_cast<uint8_t>(value & 0x7F), virus::kSysexEnd});
}

std::vector<uint8_t> controlChangeMessage(int part, int offset, int value)
{
    return {static_cast<uint8_t>(0xB0 | (part & 0x0F)), static_cast<uint8_t>(offset & 0x7F),
            static_cast<uint8_t>(value & 0x7F)};
}

namespace virus {

std::vector<uint8_t> singleDumpForPart(const std::vector<uint8_t>& storedDump, int part)
{
    // The part byte must exist before it is overwritten.
    if (storedDump.size() <= kDumpPartPosition)
        return {};
    std::vector<uint8_t> copy = storedDump;
    copy[kDumpPartPosition] = static_cast<uint8_t>(part & 0xFF);
    return copy;
}

bool isVirusSysex(const uint8_t* message, size_t length)
{
    // The length is tested first because std::equal reads the whole header. The extra byte lets
    // callers read the command at index 6.
    return length >= kVirusSysexHeaderSize + 1 &&
           std::equal(std::begin(VirusSysexHeader), std::end(VirusSysexHeader), message);
}

bool parseParameterChange(const uint8_t* message, size_t length, VirusParameterChange& change)
{
    if (!isVirusSysex(message, length) || length < 10)
        return false;
    int pageBase;
    switch (message[6]) {
    case kParameterChangePageA: pageBase = 0; break;
    case kParameterChangePageB: pageBase = 128; break;
    case kParameterChangePageC: pageBase = 256; break;
    default: return false;
    }
    change.part = message[7];
    // Page B, offset 1 gives 129.
    change.number = message[8] + pageBase;
    change.value = message[9];
    return true;
}

bool isSingleDump(const uint8_t* message, size_t length)
{
    return isVirusSysex(message, length) && message[6] == kSingleDumpCommand && length > kDumpPartPosition;
}

}  // namespace virus
