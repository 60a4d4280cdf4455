#include "plugins/virus_librarian/LibrarianChunk.h"

#include <cstring>

#include "virus/VirusPatch.h"

namespace {

constexpr size_t kLengthFieldSize = 4;

void appendU32(std::vector<uint8_t>& chunk, uint32_t value)
{
    chunk.push_back(static_cast<uint8_t>(value >> 24));
    chunk.push_back(static_cast<uint8_t>(value >> 16));
    chunk.push_back(static_cast<uint8_t>(value >> 8));
    chunk.push_back(static_cast<uint8_t>(value));
}

// Appends `n` bytes by growing the chunk and copying into it: g++ 12 at -O3 reports false
// -Wstringop-overflow / -Warray-bounds hits inside vector::insert of a byte range here.
void appendBytes(std::vector<uint8_t>& chunk, const uint8_t* bytes, size_t n)
{
    if (n == 0)
        return;
    const size_t at = chunk.size();
    chunk.resize(at + n);
    std::memcpy(chunk.data() + at, bytes, n);
}

uint32_t readU32(const std::vector<uint8_t>& chunk, size_t position)
{
    return (static_cast<uint32_t>(chunk[position]) << 24) | (static_cast<uint32_t>(chunk[position + 1]) << 16) |
           (static_cast<uint32_t>(chunk[position + 2]) << 8) | static_cast<uint32_t>(chunk[position + 3]);
}

// One length-prefixed field at `position`: true with its length and where its bytes start when
// the whole field lies inside the chunk. The length is compared with what remains, never added
// to the position first, so FF FF FF FF or 2^31 cannot wrap around and pass.
bool locateField(const std::vector<uint8_t>& chunk, size_t position, size_t& length, size_t& start)
{
    if (position > chunk.size() || chunk.size() - position < kLengthFieldSize)
        return false;
    const uint32_t n = readU32(chunk, position);
    const size_t remaining = chunk.size() - position - kLengthFieldSize;
    if (n > remaining)
        return false;
    length = n;
    start = position + kLengthFieldSize;
    return true;
}

}  // namespace

void appendChunkString(std::vector<uint8_t>& chunk, const std::string& text)
{
    appendU32(chunk, static_cast<uint32_t>(text.size()));
    appendBytes(chunk, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool readChunkString(const std::vector<uint8_t>& chunk, int& position, std::string& text)
{
    if (position < 0)
        return false;
    size_t length = 0, start = 0;
    if (!locateField(chunk, static_cast<size_t>(position), length, start))
        return false;
    // The position is an int: a field that would move it past INT_MAX cannot be stepped over.
    if (start + length > static_cast<size_t>(INT32_MAX))
        return false;
    text.assign(reinterpret_cast<const char*>(chunk.data() + start), length);
    position = static_cast<int>(start + length);
    return true;
}

namespace librarian {

std::vector<uint8_t> writeLibrarianChunk(const VirusPatch (&slots)[kNumSlots], const std::string& inputPortName,
                                         const std::string& outputPortName)
{
    size_t size = kChunkHeaderSize + (kNumSlots + 2) * kLengthFieldSize + inputPortName.size() + outputPortName.size();
    for (const VirusPatch& slot : slots)
        size += slot.sysex.size();

    std::vector<uint8_t> chunk;
    chunk.reserve(size);
    appendBytes(chunk, kChunkMagic, sizeof(kChunkMagic));
    chunk.push_back(kChunkVersion);
    for (const VirusPatch& slot : slots) {
        appendU32(chunk, static_cast<uint32_t>(slot.sysex.size()));
        appendBytes(chunk, slot.sysex.data(), slot.sysex.size());
    }
    appendChunkString(chunk, inputPortName);
    appendChunkString(chunk, outputPortName);
    return chunk;
}

LibrarianChunkContents readLibrarianChunk(const std::vector<uint8_t>& chunk)
{
    LibrarianChunkContents contents;
    if (chunk.size() < kChunkHeaderSize || std::memcmp(chunk.data(), kChunkMagic, sizeof(kChunkMagic)) != 0)
        return contents;
    const uint8_t version = chunk[4];
    if (version != kChunkVersionWithoutNames && version != kChunkVersion)
        return contents;
    contents.accepted = true;
    contents.version = version;

    size_t position = kChunkHeaderSize;
    for (int k = 0; k < kNumSlots; ++k) {
        size_t length = 0, start = 0;
        if (!locateField(chunk, position, length, start))
            return contents;  // a cut chunk: the slots before this one are all it holds
        contents.dumps[k].assign(chunk.begin() + static_cast<std::ptrdiff_t>(start),
                                 chunk.begin() + static_cast<std::ptrdiff_t>(start + length));
        contents.slotCount = k + 1;
        position = start + length;
    }

    if (version == kChunkVersion && position <= static_cast<size_t>(INT32_MAX)) {
        int namePosition = static_cast<int>(position);
        // A missing or overlong input name leaves the output name unread as well.
        contents.hasInputPortName = readChunkString(chunk, namePosition, contents.inputPortName);
        if (contents.hasInputPortName)
            contents.hasOutputPortName = readChunkString(chunk, namePosition, contents.outputPortName);
    }
    // Bytes after the output name, or after slot 15 in version 1, are ignored.
    return contents;
}

}  // namespace librarian
