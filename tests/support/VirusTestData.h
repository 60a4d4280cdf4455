// The Virus messages and state chunks the tools' tests build: one builder for each, in place of
// copies in every suite. Plain std types, header only, for test binaries and the tests that
// dlopen the modules alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace support_test {

using Bytes = std::vector<uint8_t>;

// The names the suites give the in-memory bus's two ports, as a Virus TI names its own.
inline constexpr const char* kInName = "Virus TI In";
inline constexpr const char* kOutName = "Virus TI Out";

inline constexpr size_t kDumpSize = 524;
inline constexpr size_t kNamePosition = 249;
inline constexpr size_t kNameLength = 10;
inline constexpr uint32_t kRemoteEditorEndMarker = 0x6D2F1B94u;

// F0 00 20 33 01 10 73 00 7A 01 F7
inline Bytes sequencerMode()
{
    return {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x73, 0x00, 0x7A, 0x01, 0xF7};
}

// F0 00 20 33 01 10 30 00 <part> F7
inline Bytes dumpRequest(uint8_t part)
{
    return {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x30, 0x00, part, 0xF7};
}

// F0 00 20 33 01 10 <command> <part> <offset> <value> F7 (command 71 page B, 6E page C)
inline Bytes parameterChange(uint8_t command, uint8_t part, uint8_t offset, uint8_t value)
{
    return {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, command, part, offset, value, 0xF7};
}

// A single dump of `size` bytes (at least 10): F0 00 20 33 01 10 10 00 <part>, then body(position)
// up to the F7 that ends it. With a name, positions 249..258 (when the dump reaches them) hold
// its first ten bytes, padded with `namePad`; without one the body runs through them.
inline Bytes singleDump(uint8_t part, size_t size, const std::function<uint8_t(size_t)>& body,
                        const std::optional<std::string>& name = std::nullopt, char namePad = '\0')
{
    Bytes dump(size);
    const uint8_t header[9] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0x00, part};
    for (size_t i = 0; i < size; ++i)
        dump[i] = i < 9 ? header[i] : body(i);
    if (name && size >= kNamePosition + kNameLength) {
        for (size_t i = 0; i < kNameLength; ++i)
            dump[kNamePosition + i] = static_cast<uint8_t>(i < name->size() ? (*name)[i] : namePad);
    }
    dump[size - 1] = 0xF7;
    return dump;
}

// A body of one byte value.
inline std::function<uint8_t(size_t)> filledWith(uint8_t value)
{
    return [value](size_t) { return value; };
}

// KivoVirusTi's chunk: both names each ended by a 0 byte, the part and the dump's length (32-bit
// little-endian), the dump, the end marker.
inline Bytes remoteEditorChunk(const std::string& in, const std::string& out, int32_t part, const Bytes& dump,
                               uint32_t marker = kRemoteEditorEndMarker)
{
    const auto appendLe32 = [](Bytes& chunk, uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            chunk.push_back(static_cast<uint8_t>(v >> shift));
    };
    Bytes chunk(in.begin(), in.end());
    chunk.push_back(0);
    chunk.insert(chunk.end(), out.begin(), out.end());
    chunk.push_back(0);
    appendLe32(chunk, static_cast<uint32_t>(part));
    appendLe32(chunk, static_cast<uint32_t>(dump.size()));
    chunk.insert(chunk.end(), dump.begin(), dump.end());
    appendLe32(chunk, marker);
    return chunk;
}

inline void appendBigEndian(Bytes& chunk, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(static_cast<uint8_t>(value >> shift));
}

// KivoVirus's chunk: magic 4E 7B 91 C2, the version, each slot's length (32-bit big-endian) and
// bytes, and in version 2 both names with their lengths. `dumps` are written as given (any
// number); librarianChunk16 pads them to sixteen slots.
inline Bytes librarianChunk(uint8_t version, const std::vector<Bytes>& dumps, const std::string& in = "",
                            const std::string& out = "")
{
    Bytes chunk = {0x4E, 0x7B, 0x91, 0xC2, version};
    for (const Bytes& dump : dumps) {
        appendBigEndian(chunk, static_cast<uint32_t>(dump.size()));
        chunk.insert(chunk.end(), dump.begin(), dump.end());
    }
    if (version == 2) {
        appendBigEndian(chunk, static_cast<uint32_t>(in.size()));
        chunk.insert(chunk.end(), in.begin(), in.end());
        appendBigEndian(chunk, static_cast<uint32_t>(out.size()));
        chunk.insert(chunk.end(), out.begin(), out.end());
    }
    return chunk;
}

inline Bytes librarianChunk16(const std::vector<Bytes>& slots, const std::string& in, const std::string& out)
{
    std::vector<Bytes> sixteen = slots;
    sixteen.resize(16);
    return librarianChunk(2, sixteen, in, out);
}

}  // namespace support_test
