// The questions a host's plug-in scanner asks an instance before it decides to list it: version,
// names, vendor, category (Ardour's scanner asks these first), product and vendor version, the
// record's flags, and a set of canDo texts (the empty text included). The answers are not
// checked here: a suite asks them where a scanner would, then checks that the instance still
// closes, or still does its job, as a host expects.
#pragma once

#include <array>
#include <cstdint>

#include "framework/vst2.h"
#include "tests/host/TestHost.h"

namespace support_test {

inline void askLikeAScanner(host_test::PluginInstance& fx)
{
    for (int32_t opcode : {vst2::effGetVstVersion, vst2::effGetEffectName, vst2::effGetVendorString,
                           vst2::effGetPlugCategory, vst2::effGetProductString, vst2::effGetVendorVersion}) {
        std::array<char, 256> buffer{};
        fx.dispatch(opcode, 0, 0, buffer.data());
    }
    volatile int32_t flags = fx.effect()->flags;
    (void)flags;
    for (const char* what : {"receiveVstMidiEvent", "sendVstMidiEvent", "receiveVstEvents", "receiveVstTimeInfo",
                             "offline", "bypass", "midiProgramNames", ""})
        fx.canDo(what);
}

}  // namespace support_test
