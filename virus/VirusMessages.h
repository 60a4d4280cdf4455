// The MIDI messages the Virus tools exchange with a Virus synthesizer, byte for byte: builders for
// what goes out and recognisers for what comes in. No checksum is computed or checked anywhere:
// the synthesizer accepts these messages without one.
//
// Positions count from 0 at the F0. Every System Exclusive message opens with VirusSysexHeader;
// byte 6 is the command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint8_t VirusSysexHeader[6] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10};

namespace virus {

inline constexpr size_t kVirusSysexHeaderSize = sizeof(VirusSysexHeader);

inline constexpr uint8_t kSysexStart = 0xF0;
inline constexpr uint8_t kSysexEnd = 0xF7;

// Command bytes (position 6).
enum VirusCommand : uint8_t {
    kSingleDumpCommand = 0x10,         // SingleDumpMessage, both ways
    kSingleDumpRequestCommand = 0x30,  // SingleDumpRequest, to the synthesizer
    kParameterChangePageA = 0x70,      // ParameterChangeMessage, page A (received only)
    kParameterChangePageB = 0x71,      // page B, both ways
    kParameterChangePageC = 0x6E,      // page C, both ways
    kSequencerModeCommand = 0x73       // SequencerModeMessage, to the synthesizer
};

// Byte 8 of a SingleDumpMessage and of a SingleDumpRequest: the part.
inline constexpr size_t kDumpPartPosition = 8;
// The full single dump as the Virus TI sends it.
inline constexpr size_t kFullSingleDumpSize = 524;

}  // namespace virus

// The wire number of a parameter: offset + 128 x (page - 'A'), 0..383.
inline constexpr int sysexNumber(char page, int offset)
{
    return offset + 128 * (page - 'A');
}
// Where a parameter's value lies in a SingleDumpMessage.
inline constexpr int dumpPosition(int sysexNumber)
{
    return 9 + sysexNumber;
}

// F0 00 20 33 01 10 73 00 7A 01 F7: puts the synthesizer into sequencer mode.
std::vector<uint8_t> sequencerModeMessage();
// F0 00 20 33 01 10 30 00 pp F7, pp = the low 8 bits of `part`.
std::vector<uint8_t> singleDumpRequest(int part);
// F0 00 20 33 01 10 cc pp oo vv F7 with cc = 70/71/6E for page 'A'/'B'/'C', pp = part & 0F,
// oo = offset & 7F, vv = value & 7F. Empty for any other page.
std::vector<uint8_t> parameterChangeMessage(char page, int part, int offset, int value);
// B0|(part & 0F), offset & 7F, value & 7F: a page-A parameter as a control change.
std::vector<uint8_t> controlChangeMessage(int part, int offset, int value);

namespace virus {

// A copy of a stored dump with byte 8 set to the low 8 bits of `part`, everything else as stored.
// Empty when the stored message holds fewer than 9 bytes (it is then not sent at all).
std::vector<uint8_t> singleDumpForPart(const std::vector<uint8_t>& storedDump, int part);

// True when the message holds at least 7 bytes and opens with VirusSysexHeader.
bool isVirusSysex(const uint8_t* message, size_t length);

// A received ParameterChangeMessage: part = byte 7, number = byte 8 (+128 page B, +256 page C),
// value = byte 9, each as an unsigned byte, unchecked.
struct VirusParameterChange {
    int part = 0;
    int number = 0;
    int value = 0;
};

// True, filling `change`, for a Virus message with command 70, 71 or 6E of at least 10 bytes.
bool parseParameterChange(const uint8_t* message, size_t length, VirusParameterChange& change);
// True for a Virus message with command 10 of at least 9 bytes (byte 8 names the part).
bool isSingleDump(const uint8_t* message, size_t length);

}  // namespace virus
