// One Virus single patch as the tools keep it: the whole SingleDumpMessage exactly as it arrived
// or was loaded, plus the name and number taken out of the last full dump. A plain value type
// without a lock: whoever holds a record guards it.
//
// Files: the raw patch file ("*.viruspatch") is the stored bytes and nothing else; the Standard
// MIDI File writers (format 0, one track, 96 ticks per quarter note) put the dump into a
// System Exclusive event. Every file operation answers false when the file cannot be opened,
// written completely or closed; the record is then unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VirusPatch {
public:
    // Dumps longer than this (524 bytes and more) carry the name and number.
    static constexpr unsigned kShortestFullDump = 524;
    // Position and length of the patch name inside a full dump.
    static constexpr unsigned kNamePosition = 249;
    static constexpr unsigned kNameLength = 10;
    // loadRaw reads at most this many bytes of a file.
    static constexpr unsigned kRawReadLimit = 32768;

    VirusPatch();
    ~VirusPatch();

    std::string getName() const;

    // Length 0: name := "<none>", bytes and number kept. Otherwise the bytes are replaced whole;
    // for 524 bytes or more, number := data[8] and name := bytes 249..258 up to the first NUL.
    void setSysex(const uint8_t* data, unsigned length);
    // Passes the bytes on when the vector is not empty; an empty vector changes nothing.
    void setSysex(const std::vector<uint8_t>& data);

    // Writes the raw patch file (the bytes of `sysex`; an empty record gives an empty file).
    bool saveRaw(const std::string& path) const;
    // Reads at most kRawReadLimit bytes of the file through setSysex. False (record unchanged)
    // when the file cannot be opened or read.
    bool loadRaw(const std::string& path);
    // Writes the Standard MIDI File of this one patch.
    bool saveMidiFile(const std::string& path) const;

    std::string name;            // "" after construction
    int number = -1;             // byte 8 of the last full dump, -1 = none
    std::vector<uint8_t> sysex;  // F0 ... F7 as received or loaded; empty = no patch
};

// Writes the Standard MIDI File of the first `count` patches of `patches` into one track (patches
// without bytes are skipped; a count of 0 or less gives the file of no patch).
bool saveMidiBank(const std::string& path, const VirusPatch* patches, int count);
