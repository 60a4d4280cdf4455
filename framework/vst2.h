// Our own declarations of the VST 2.x records, opcodes and flags the framework speaks.
// Written from the published x86-64 layout; every size and offset is checked below so a
// mistake here fails the build instead of corrupting a host's memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vst2 {

// Lays out the memory that a host and a plug-in share, so that either side can call the other
// through plain function pointers. The plug-in hands the host an AEffect, whose dispatcher takes
// an Opcode and whose process pointers take audio; calls the other way go through
// audioMasterCallback with a HostOpcode. MIDI travels as a VstEvents list sent with
// effProcessEvents ahead of the block it belongs to. Field order and width are the contract, so a
// record can't be reordered or widened even if all the code here still compiles.
struct AEffect;

using HostCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
using DispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t frames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t frames);
using audioMasterCallback = HostCallback;
using SetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using GetParameterProc = float (*)(AEffect* effect, int32_t index);

struct AEffect {
    int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process;
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t resvd1;
    intptr_t resvd2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    // PluginWrapper::fromEffect gets from a bare record back to its wrapper through this field, so
    // it has to be set before the host makes its first call.
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    // Overwrites the output buffers, whereas the older process call adds to what they already
    // hold.
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// The order is top, left, bottom, right, not x, y, width, height. With top and left at 0, as
// getEditorRect sets them, bottom equals the height and right the width; a 16-bit field holds at
// most 32767.
struct ERect {
    int16_t top, left, bottom, right;
};

// The common view of an event: the first four fields sit at the same offsets in VstMidiEvent, so
// type can be read before choosing which record to cast to.
struct VstEvent {
    int32_t type;
    int32_t byteSize;
    // Sample offset from the start of the block: in a block of 64 frames the last sample is 63, so
    // an event at 64 already lies beyond the end.
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

struct VstMidiEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    // On x86-64 plain char is signed: status 0x90 reads as -112, and shifting that right by 4
    // gives -7 instead of 9.
    char midiData[4];  // plain char: cast to uint8_t before decoding
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// Variable length in practice: hosts allocate room for numEvents pointers.
struct VstEvents {
    int32_t numEvents;
    intptr_t reserved;
    // The 2 is not a limit. The pointers start at byte 16, so a list of three events takes 16 + 3
    // * 8 = 40 bytes while sizeof stays 32; walk it by numEvents, and never copy the struct by
    // value.
    VstEvent* events[2];
};

struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    // In beats per minute; it means something only when the host has set the kVstTempoValid bit in
    // flags.
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

constexpr int32_t kEffectMagic = 0x56737450;  // 'VstP'

// AEffect flags
constexpr int32_t effFlagsHasEditor = 1 << 0;
constexpr int32_t effFlagsCanReplacing = 1 << 4;
constexpr int32_t effFlagsProgramChunks = 1 << 5;
// Flags are combined with OR: a synth with an editor, replacing output and chunks has 1 + 16 + 32
// + 256 = 305.
constexpr int32_t effFlagsIsSynth = 1 << 8;

// Event types and time-info request flags
constexpr int32_t kVstMidiType = 1;
// A SysEx event doesn't carry its message in midiData, so check type before reading one as a
// VstMidiEvent.
constexpr int32_t kVstSysExType = 6;
// Declared as intptr_t to match the callback's value argument, in which audioMasterGetTime takes
// the wanted fields.
constexpr intptr_t kVstTempoValid = 1 << 10;

// Dispatcher opcodes (plug-in side)
enum Opcode : int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    // The host receives the address of the plug-in's own buffer and the size as the answer, so the
    // bytes must outlive the call.
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effGetPlugCategory = 35,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effCanDo = 51,
    effGetVstVersion = 58,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
    // Private to this framework: sets the plug-in's tempo directly.
    effPrivateSetTempo = 65536,
};

// Host callback opcodes used by the framework
enum HostOpcode : int32_t {
    // These numbers overlap with Opcode: 7 is audioMasterGetTime here but effGetParamDisplay
    // there. Only the direction of the call tells them apart.
    audioMasterAutomate = 0,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
};

// A readable name for trace lines and test failures; "?" for opcodes we do not know.
inline const char* opcodeName(int32_t opcode)
{
    // Switching on a plain int32_t means the compiler won't warn when a new Opcode has no case; it
    // just prints as "?". Host callback numbers passed here come out under the wrong name.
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
    default: return "?";
    }
}

static_assert(sizeof(void*) == 8, "the records below are laid out for x86-64");
static_assert(sizeof(AEffect) == 192, "AEffect size");
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
// flags ends at byte 60; four bytes of padding bring the 8-byte resvd1 to 64.
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
// 136 + 56 bytes of future give the full 192.
static_assert(offsetof(AEffect, future) == 136);

static_assert(sizeof(ERect) == 8);
static_assert(offsetof(ERect, top) == 0 && offsetof(ERect, left) == 2);
static_assert(offsetof(ERect, bottom) == 4 && offsetof(ERect, right) == 6);

static_assert(sizeof(VstEvent) == 32);
static_assert(offsetof(VstEvent, type) == 0 && offsetof(VstEvent, byteSize) == 4);
static_assert(offsetof(VstEvent, deltaFrames) == 8 && offsetof(VstEvent, flags) == 12);
static_assert(offsetof(VstEvent, data) == 16);

static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, type) == 0 && offsetof(VstMidiEvent, byteSize) == 4);
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8 && offsetof(VstMidiEvent, flags) == 12);
static_assert(offsetof(VstMidiEvent, noteLength) == 16 && offsetof(VstMidiEvent, noteOffset) == 20);
static_assert(offsetof(VstMidiEvent, midiData) == 24 && offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29);
static_assert(offsetof(VstMidiEvent, reserved1) == 30 && offsetof(VstMidiEvent, reserved2) == 31);

// No sizeof check here, since the real length depends on numEvents.
static_assert(offsetof(VstEvents, numEvents) == 0 && offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);

static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, samplePos) == 0 && offsetof(VstTimeInfo, sampleRate) == 8);
static_assert(offsetof(VstTimeInfo, nanoSeconds) == 16 && offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, tempo) == 32 && offsetof(VstTimeInfo, barStartPos) == 40);
static_assert(offsetof(VstTimeInfo, cycleStartPos) == 48);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, timeSigDenominator) == 68);
static_assert(offsetof(VstTimeInfo, smpteOffset) == 72);
static_assert(offsetof(VstTimeInfo, smpteFrameRate) == 76);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
// The last four bytes, 84 to 87, complete the 88 with no padding at the end.
static_assert(offsetof(VstTimeInfo, flags) == 84);

}  // namespace vst2
