// LibrarianChunk: the librarian's own state chunk in the host's project: the sixteen slots' dumps
// and the two MIDI port names. Plain C++, no JUCE, no ports: KivoVirus applies what this reads.
//
// Layout (all integers unsigned 32-bit big-endian), as written:
//   4E 7B 91 C2            magic
//   02                     version (1 is read too: the same without the two names)
//   16 x (L, L bytes)      the whole single-dump message of slot 0..15, L = 0 for an empty slot
//   A, A bytes             input port name, no terminator      (version 2 only)
//   B, B bytes             output port name, no terminator     (version 2 only)
// Slot names and numbers are not stored: they come back out of the dumps. No end marker, no
// checksum. A fresh instance writes 77 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class VirusPatch;

// Appends the text's byte length (4 bytes, most significant first), then its bytes.
void appendChunkString(std::vector<uint8_t>& chunk, const std::string& text);

// Reads one length-prefixed text at `position`. False, leaving text and position unchanged, when
// fewer than 4 bytes remain there or the length runs past the end (compared without overflow, so
// no length can wrap). Otherwise text := the bytes as they are (NULs included), position advances
// past the field, true. A negative position or one past the end reads nothing.
bool readChunkString(const std::vector<uint8_t>& chunk, int& position, std::string& text);

namespace librarian {

inline constexpr int kNumSlots = 16;
inline constexpr uint8_t kChunkMagic[4] = {0x4E, 0x7B, 0x91, 0xC2};
inline constexpr uint8_t kChunkVersionWithoutNames = 1;
inline constexpr uint8_t kChunkVersion = 2;  // the one written
// Magic and version byte.
inline constexpr size_t kChunkHeaderSize = 5;

// The version-2 chunk for these slots and names.
std::vector<uint8_t> writeLibrarianChunk(const VirusPatch (&slots)[kNumSlots], const std::string& inputPortName,
                                         const std::string& outputPortName);

// What a chunk holds, read as far as it reaches. A restore applies it in this order: the first
// `slotCount` dumps; then, only when all sixteen were read, the names that were found.
struct LibrarianChunkContents {
    bool accepted = false;  // magic and version (1 or 2) were right; nothing else counts otherwise
    int version = 0;
    int slotCount = 0;  // slots 0..slotCount-1 were read whole; 16 = complete
    std::array<std::vector<uint8_t>, kNumSlots> dumps;
    bool hasInputPortName = false;   // version 2 and the field lay inside the chunk
    bool hasOutputPortName = false;  // also needs the input name before it
    std::string inputPortName;
    std::string outputPortName;

    bool complete() const { return accepted && slotCount == kNumSlots; }
};

LibrarianChunkContents readLibrarianChunk(const std::vector<uint8_t>& chunk);

}  // namespace librarian
