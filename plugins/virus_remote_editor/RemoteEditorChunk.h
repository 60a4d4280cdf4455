// The remote editor's state chunk: both MIDI port names, the part and the current patch's dump.
//
//   input port name bytes, 00
//   output port name bytes, 00
//   part        int32 little-endian
//   L           uint32 little-endian, the dump's size
//   L dump bytes
//   end marker  94 1B 2F 6D (0x6D2F1B94)
//
// No magic, no version. The parameter values are not part of it: the synthesizer is the
// authority for them and reports them again after a patch is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bytestream {
// Thrown when the reader needs a byte the chunk does not have.
struct end_of_stream {};
}  // namespace bytestream

[[noreturn]] void throwEndOfStream();

namespace RemoteEditorChunk {

constexpr uint32_t kEndMarker = 0x6D2F1B94u;

std::vector<uint8_t> write(const std::string& inputPortName, const std::string& outputPortName, int part,
                           const std::vector<uint8_t>& sysex);

// Receives each field the moment it is complete, in chunk order. A field the chunk does not hold
// in full is never reported.
class FieldSink {
public:
    virtual void inputPortNameRead(const std::string& name) = 0;
    virtual void outputPortNameRead(const std::string& name) = 0;
    // The stored value as it stands (may lie outside 0..15).
    virtual void partRead(int32_t part) = 0;
    // Only for L > 0; the bytes live as long as the chunk.
    virtual void dumpRead(const uint8_t* data, size_t length) = 0;
    virtual void endMarkerRead(bool valid) = 0;

protected:
    ~FieldSink() = default;
};

enum class Result { Complete, EndedEarly };

// Walks the chunk from its first byte. A dump length beyond the bytes left counts as an early end
// before anything is allocated for it. Bytes after the end marker are ignored.
Result read(const std::vector<uint8_t>& chunk, FieldSink& sink);

}  // namespace RemoteEditorChunk
