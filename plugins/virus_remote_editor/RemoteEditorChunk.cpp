/*
 * Packs the two port names, the part and the dump into one byte vector, and walks such a vector
 * back into a FieldSink. write appends the fields in the order read expects them; read pulls them
 * through a Reader whose position only moves forward. A shortage at any step surfaces as
 * end_of_stream, which read turns into EndedEarly, so fields delivered before it stay delivered.
 */
#include "plugins/virus_remote_editor/RemoteEditorChunk.h"

void throwEndOfStream()
{
    throw bytestream::end_of_stream();
}

namespace RemoteEditorChunk {

namespace {

void appendU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// A forward-only reader over the chunk that throws end_of_stream instead of reading past it.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes(bytes) {}

    uint8_t byte()
    {
        if (pos >= bytes.size())
            throwEndOfStream();
        return bytes[pos++];
    }

    uint32_t u32()
    {
        uint32_t v = 0;
        // Each byte is widened before the shift: as a promoted int, 0x80 or more shifted by 24
        // would not fit.
        for (int shift = 0; shift < 32; shift += 8)
            v |= static_cast<uint32_t>(byte()) << shift;
        return v;
    }

    std::string zeroTerminated()
    {
        std::string text;
        for (uint8_t b = byte(); b != 0; b = byte())
            text.push_back(static_cast<char>(b));
        return text;
    }

    size_t left() const { return bytes.size() - pos; }

    const uint8_t* take(size_t n)
    {
        // Compared with what is left, not as pos + n, which could wrap for a huge n.
        if (n > left())
            throwEndOfStream();
        const uint8_t* p = bytes.data() + pos;
        pos += n;
        return p;
    }

private:
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;
};

}  // namespace

std::vector<uint8_t> write(const std::string& inputPortName, const std::string& outputPortName, int part,
                           const std::vector<uint8_t>& sysex)
{
    std::vector<uint8_t> out;
    // 14 is the two terminating zeros plus three 4-byte numbers.
    out.reserve(inputPortName.size() + outputPortName.size() + 14 + sysex.size());
    out.insert(out.end(), inputPortName.begin(), inputPortName.end());
    out.push_back(0);
    out.insert(out.end(), outputPortName.begin(), outputPortName.end());
    out.push_back(0);
    // A negative part survives the round trip: -1 is stored as FF FF FF FF and read casts it back
    // to -1.
    appendU32(out, static_cast<uint32_t>(part));
    appendU32(out, static_cast<uint32_t>(sysex.size()));
    out.insert(out.end(), sysex.begin(), sysex.end());
    appendU32(out, kEndMarker);
    return out;
}

Result read(const std::vector<uint8_t>& chunk, FieldSink& sink)
{
    Reader reader(chunk);
    try {
        sink.inputPortNameRead(reader.zeroTerminated());
        sink.outputPortNameRead(reader.zeroTerminated());
        sink.partRead(static_cast<int32_t>(reader.u32()));
        const uint32_t length = reader.u32();
        // Checked before anything is taken: a corrupt length never becomes an allocation.
        if (length > reader.left())
            throwEndOfStream();
        if (length != 0)
            sink.dumpRead(reader.take(length), length);
        // A wrong marker still gives Complete; only the sink learns of the mismatch.
        sink.endMarkerRead(reader.u32() == kEndMarker);
        return Result::Complete;
    } catch (const bytestream::end_of_stream&) {
        return Result::EndedEarly;
    }
}

}  // namespace RemoteEditorChunk
