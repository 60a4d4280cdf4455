/*
 * Turns a dispatcher opcode into the spelling of its enumerator through one switch. It keeps no
 * state and hands out string literals, so a caller may hold the pointer for as long as the module
 * stays loaded and must not free it.
 */
#include "framework/vst2.h"

namespace vst2 {

// Only for opcodes sent to the plug-in: host callback numbers overlap them, so audioMasterGetTime
// (7) would come out as "effGetParamDisplay".
const char* opcodeName(int32_t opcode)
{
    // The switch is on a plain int32_t, so a compiler cannot warn about an enumerator without a
    // case: a new Opcode needs its line here or prints as "?".
    switch (opcode) {
    case effOpen: return "effOpen";
    case effClose: return "effClose";
    case effSetProgram: return "effSetProgram";
    case effGetProgram: return "effGetProgram";
    case effSetProgramName: return "effSetProgramName";
    case effGetProgramName: return "effGetProgramName";
    case effGetParamLabel: return "effGetParamLabel";
    case effGetParamDisplay: return "effGetParamDisplay";
    case effGetParamName: return "effGetParamName";
    case effSetSampleRate: return "effSetSampleRate";
    case effSetBlockSize: return "effSetBlockSize";
    case effMainsChanged: return "effMainsChanged";
    case effEditGetRect: return "effEditGetRect";
    case effEditOpen: return "effEditOpen";
    case effEditClose: return "effEditClose";
    case effEditIdle: return "effEditIdle";
    case effGetChunk: return "effGetChunk";
    case effSetChunk: return "effSetChunk";
    case effProcessEvents: return "effProcessEvents";
    case effCanBeAutomated: return "effCanBeAutomated";
    case effGetPlugCategory: return "effGetPlugCategory";
    case effGetEffectName: return "effGetEffectName";
    case effGetVendorString: return "effGetVendorString";
    case effGetProductString: return "effGetProductString";
    case effGetVendorVersion: return "effGetVendorVersion";
    case effCanDo: return "effCanDo";
    case effGetVstVersion: return "effGetVstVersion";
    case effGetNumMidiInputChannels: return "effGetNumMidiInputChannels";
    case effGetNumMidiOutputChannels: return "effGetNumMidiOutputChannels";
    case effPrivateSetTempo: return "effPrivateSetTempo";
    // Also catches the gaps in the numbering, such as 9, so the result is never null.
    default: return "?";
    }
}

}  // namespace vst2
