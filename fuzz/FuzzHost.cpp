/*
 * Drives plug-in instances through their VST 2 interface and aborts on answers a target cannot go
 * on from. An instance from open is already resumed, so chunk calls and renderBlock can follow at
 * once; close must be its last use. renderBlock keeps its buffers in statics shared by all
 * instances, so calls must not overlap.
 */
#include "fuzz/FuzzHost.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

// Automation is ignored, and there is no time information (the framework then takes 145 bpm).
intptr_t hostCallback(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == 1 ? 2400 : 0;  // 1: the host's VST version
}

}  // namespace

vst2::AEffect* open()
{
    vst2::AEffect* effect = VSTPluginMain(hostCallback);
    if (effect == nullptr) {
        std::fprintf(stderr, "fuzz host: the entry point answered null\n");
        std::abort();
    }
    // Rate and block size are set while the instance is still suspended; effMainsChanged with 1
    // comes last and starts it.
    effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    effect->dispatcher(effect, vst2::effSetBlockSize, 0, 512, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
    return effect;
}

void close(vst2::AEffect* effect)
{
    // Suspends before closing; effClose ends the instance's life, so the pointer is dead
    // afterwards.
    effect->dispatcher(effect, vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
}

void keepMessageThreadRunning()
{
    // The static's initialiser opens the instance on the first call only; later calls do nothing.
    static vst2::AEffect* anchor = open();
    (void)anchor;
}

std::vector<uint8_t> getChunk(vst2::AEffect* effect)
{
    void* data = nullptr;
    const intptr_t size = effect->dispatcher(effect, vst2::effGetChunk, 0, 0, &data, 0.0f);
    // Zero bytes with a null pointer passes and gives an empty vector.
    if (size < 0 || (size > 0 && data == nullptr)) {
        std::fprintf(stderr, "fuzz host: effGetChunk answered %ld bytes at %p\n", static_cast<long>(size), data);
        std::abort();
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

intptr_t setChunk(vst2::AEffect* effect, const uint8_t* data, size_t size)
{
    // The host owns the bytes for the call only: a copy of its own, as a real host's project
    // buffer would be.
    std::vector<uint8_t> copy(data, data + size);
    return effect->dispatcher(effect, vst2::effSetChunk, 0, static_cast<intptr_t>(copy.size()),
                              copy.empty() ? nullptr : copy.data(), 0.0f);
}

std::vector<float> renderBlock(vst2::AEffect* effect)
{
    constexpr int kFrames = 512;
    static std::array<std::array<float, kFrames>, 2> in{}, out{};
    // The seed restarts on each call, so two instances hear identical noise and their outputs can
    // be compared sample for sample.
    uint32_t noise = 12345;
    for (auto& channel : in)
        for (float& x : channel) {
            noise = noise * 1664525u + 1013904223u;
            // Reads the 32 bits as signed and scales by 2^-31: 0x40000000 gives 0.5, 0x80000000
            // gives -1.
            x = static_cast<float>(int32_t(noise)) * (1.0f / 2147483648.0f);
        }
    vst2::VstMidiEvent note{};
    note.type = vst2::kVstMidiType;
    note.byteSize = sizeof(note);
    note.deltaFrames = 7;
    note.midiData[0] = char(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    vst2::VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<vst2::VstEvent*>(&note);
    effect->dispatcher(effect, vst2::effProcessEvents, 0, 0, &events, 0.0f);
    float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    effect->processReplacing(effect, ins, outs, kFrames);
    for (const auto& channel : out)
        for (float y : channel)
            if (!std::isfinite(y)) {
                std::fprintf(stderr, "fuzz: a restored instance renders a sample that is not finite\n");
                std::abort();
            }
    // Copied before the 16-frame block below, which writes into the same output buffers.
    std::vector<float> rendered(out[0].begin(), out[0].end());
    rendered.insert(rendered.end(), out[1].begin(), out[1].end());
    // events still points at note, so changing it in place turns the next dispatch into the
    // note-off.
    note.midiData[0] = char(0x80);
    note.deltaFrames = 0;
    effect->dispatcher(effect, vst2::effProcessEvents, 0, 0, &events, 0.0f);
    effect->processReplacing(effect, ins, outs, 16);
    return rendered;
}

void fail(const char* what, const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual)
{
    std::fprintf(stderr, "fuzz: %s: %zu bytes expected, %zu bytes got\n", what, expected.size(), actual.size());
    // Runs to the longer length, with -1 for a missing byte: 3 bytes against the same 3 plus 2
    // more reports byte 3, -1 expected.
    for (size_t i = 0; i < expected.size() || i < actual.size(); ++i) {
        const int e = i < expected.size() ? expected[i] : -1;
        const int a = i < actual.size() ? actual[i] : -1;
        if (e != a) {
            std::fprintf(stderr, "fuzz: first difference at byte %zu: %d expected, %d got\n", i, e, a);
            break;
        }
    }
    std::abort();
}

}  // namespace fuzz
