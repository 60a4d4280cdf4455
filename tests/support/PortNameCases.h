// Port names as an ALSA sequencer may report them, with what both Virus tools' windows show for
// each: one table for the shared display rule (virus/tools/DisplayText.h), the port chooser and
// both windows' tests, so the tools are held to the same text for the same bytes.
#pragma once

#include <string>
#include <vector>

namespace support_test {

struct PortNameCase {
    const char* label;
    std::string bytes;  // the name as the port layer reports it
    std::string shown;  // the item text, as UTF-8
};

inline std::vector<PortNameCase> portNameCases()
{
    return {
        {"ASCII", "Virus TI Synth:Virus TI MIDI 20:0", "Virus TI Synth:Virus TI MIDI 20:0"},
        {"valid UTF-8", "Ger\xC3\xA4t \xE2\x82\xAC", "Ger\xC3\xA4t \xE2\x82\xAC"},
        {"Latin-1 bytes", "Caf\xE9 Out", "Caf\xC3\xA9 Out"},
        {"a lone continuation byte", "a\x80z", "a\xC2\x80z"},
        {"an embedded NUL", std::string("Out\0junk", 8), "Out"},
    };
}

}  // namespace support_test
