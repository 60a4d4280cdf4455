// Standard MIDI Files (format 0, one track, 96 ticks per quarter note) holding single dumps as
// System Exclusive events. Written, never read back by the tools.
#include "virus/VirusPatch.h"

#include "virus/FileIo.h"

namespace {

constexpr uint8_t kHeaderChunk[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60};
constexpr uint8_t kTrackId[4] = {'M', 'T', 'r', 'k'};
constexpr uint8_t kEndOfTrack[3] = {0xFF, 0x2F, 0x00};
// Delta times: 120 ticks before the single patch's event, 112 before each bank event and before
// the end of track.
constexpr uint8_t kPatchDelta = 0x78;
constexpr uint8_t kBankDelta = 0x70;
constexpr uint8_t kEndDelta = 0x70;

// Variable-length quantity: seven bits per byte, most significant group first, bit 7 set on all
// but the last byte.
std::vector<uint8_t> variableLength(uint32_t value)
{
    std::vector<uint8_t> groups{static_cast<uint8_t>(value & 0x7F)};
    while (value >>= 7)
        groups.insert(groups.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    return groups;
}

// The dump as a System Exclusive event: its own F0, the length of what follows, then every stored
// byte after the stored F0 (the final F7 included). Byte 0 of the dump is never written.
void appendSysexEvent(std::vector<uint8_t>& track, const std::vector<uint8_t>& dump)
{
    track.push_back(0xF0);
    const std::vector<uint8_t> length = variableLength(static_cast<uint32_t>(dump.size() - 1));
    track.insert(track.end(), length.begin(), length.end());
    track.insert(track.end(), dump.begin() + 1, dump.end());
}

bool writeMidiFile(const std::string& path, const std::vector<uint8_t>& events)
{
    std::vector<uint8_t> file(std::begin(kHeaderChunk), std::end(kHeaderChunk));
    file.insert(file.end(), std::begin(kTrackId), std::end(kTrackId));
    const uint32_t trackLength = static_cast<uint32_t>(events.size() + 1 + sizeof(kEndOfTrack));
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<uint8_t>(trackLength >> shift));
    file.insert(file.end(), events.begin(), events.end());
    file.push_back(kEndDelta);
    file.insert(file.end(), std::begin(kEndOfTrack), std::end(kEndOfTrack));
    return virus::writeWholeFile(path, file.data(), file.size());
}

}  // namespace

bool VirusPatch::saveMidiFile(const std::string& path) const
{
    std::vector<uint8_t> events;
    if (!sysex.empty()) {
        events.push_back(kPatchDelta);
        appendSysexEvent(events, sysex);
    }
    return writeMidiFile(path, events);
}

bool saveMidiBank(const std::string& path, const VirusPatch* patches, int count)
{
    std::vector<uint8_t> events;
    for (int i = 0; i < count; ++i) {
        if (patches[i].sysex.empty())
            continue;
        events.push_back(kBankDelta);
        appendSysexEvent(events, patches[i].sysex);
    }
    return writeMidiFile(path, events);
}
