// The 240 Virus TI parameters that the remote editor mirrors, and the map from a parameter's
// number on the wire back to its row.
//
// Row i is host parameter i. Both structures are complete once the library's static
// initialisers have run and are never written afterwards, so every thread reads them without a
// lock.
#pragma once

#include <map>

// One row: where the parameter lives on the synthesizer and what the host calls it.
struct VirusParameter {
    char page;         // 'A', 'B' or 'C'
    int offset;        // 0..127 within the page
    const char* type;  // "uint", "int" or "char"; informative only: every value is a 7-bit number
    const char* name;  // lower-case words, digits and underscores; the host sees 15 characters

    // The number the parameter has on the wire: offset + 128 x (page - 'A'), 0..383.
    constexpr int sysexNumber() const { return offset + 128 * (page - 'A'); }
    // Where its value lies inside a single dump.
    constexpr int dumpPosition() const { return 9 + sysexNumber(); }
};

namespace remote_editor {

inline constexpr int kVirusParameterCount = 240;

}  // namespace remote_editor

// Constant-initialised: usable from any static initialiser.
extern const VirusParameter virusParameters[remote_editor::kVirusParameterCount];

// sysexNumber -> row. Built from the table when the library is loaded.
extern std::map<int, int> virusParameterMap;

// Fills virusParameterMap from virusParameters (a later row with the same number would win; the
// table has none).
void buildVirusParameterMap();
