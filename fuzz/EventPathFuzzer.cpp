// The framework's event path with any host behaviour: blocks of -8192 .. 8192 frames, each after
// an effProcessEvents list of up to 63 events of any type, byte size, deltaFrames and status
// bytes (and null entries). Checked against a plug-in that verifies every call (see
// EventRecorderPlugin.cpp) and against the framework's own rules: a block of n > 0 frames renders
// each frame exactly once and touches no output sample beyond n; it delivers every note and bend
// kept from the blocks of no frames before it and every one queued for it, also those at or
// beyond its end; a block of no frames renders and delivers nothing and keeps its events for the
// next block with frames; nothing survives a block with frames. An input that ends on blocks of
// no frames is followed by one frame, which must deliver what they kept.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/EventRecorderPlugin.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzHost.h"

namespace fuzz {
namespace {

constexpr int kMaxFrames = 8192;
constexpr int kGuard = 64;

float inputs[2][kMaxFrames + kGuard];
float outputs[2][kMaxFrames + kGuard];

[[noreturn]] void fail(const char* what, long a, long b)
{
    std::fprintf(stderr, "fuzz event path: %s (%ld, %ld)\n", what, a, b);
    std::abort();
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool empty() const { return pos >= size; }
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    int32_t int32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

vst2::AEffect* effect = nullptr;

// One processReplacing call over `frames` frames of the fixed buffers, with the checking
// plug-in's block record reset; answers the note and bend calls it made.
long processBlock(int frames)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kMaxFrames + kGuard; ++i)
            outputs[c][i] = NAN;
    fuzz::block = {};
    fuzz::block.in[0] = inputs[0];
    fuzz::block.in[1] = inputs[1];
    fuzz::block.out[0] = outputs[0];
    fuzz::block.out[1] = outputs[1];
    fuzz::block.frames = frames;
    float* ins[2] = {inputs[0], inputs[1]};
    float* outs[2] = {outputs[0], outputs[1]};
    effect->processReplacing(effect, ins, outs, frames);

    const long n = frames > 0 ? frames : 0;
    if (fuzz::block.rendered != n)
        fail("frames rendered differ from the block length", fuzz::block.rendered, frames);
    for (int c = 0; c < 2; ++c) {
        for (long i = 0; i < n; ++i)
            if (outputs[c][i] != inputs[c][i])
                fail("an output frame not rendered from its input frame", c, i);
        for (long i = n; i < kMaxFrames + kGuard; ++i)
            if (!std::isnan(outputs[c][i]))
                fail("an output sample beyond the block was written", c, i);
    }
    return fuzz::block.delivered;
}

}  // namespace

int initialize()
{
    effect = fuzz::open();  // one instance for the whole run, as a host's track would be
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kMaxFrames + kGuard; ++i)
            inputs[c][i] = static_cast<float>(i + 1) * (c == 0 ? 1.0f : -1.0f);
    return 0;
}

int testOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    long kept = 0;  // notes and bends waiting for a block with frames
    for (int blockNumber = 0; blockNumber < 16 && !in.empty(); ++blockNumber) {
        const int16_t rawFrames = static_cast<int16_t>(in.byte() | (in.byte() << 8));
        const int frames = rawFrames % (kMaxFrames + 1);
        const int count = in.byte() & 63;

        std::vector<std::array<uint8_t, 32>> storage(static_cast<size_t>(count));
        std::vector<vst2::VstEvent*> pointers;
        long queued = 0;
        for (int e = 0; e < count; ++e) {
            const uint8_t selector = in.byte();
            vst2::VstMidiEvent ev{};
            ev.type = (selector & 7) == 7 ? static_cast<int32_t>(selector >> 3) : vst2::kVstMidiType;
            ev.byteSize = (selector & 8) ? static_cast<int32_t>(in.byte()) - 64 : 24;
            ev.deltaFrames = (selector & 16) ? in.int32() : static_cast<int32_t>(in.byte()) * 40 - 400;
            for (int b = 0; b < 4; ++b)
                ev.midiData[b] = static_cast<char>(in.byte());
            std::memcpy(storage[static_cast<size_t>(e)].data(), &ev, sizeof(ev));
            if (selector == 0xFF) {
                pointers.push_back(nullptr);  // a careless host's hole in the list
                continue;
            }
            pointers.push_back(reinterpret_cast<vst2::VstEvent*>(storage[static_cast<size_t>(e)].data()));
            if (ev.type != vst2::kVstMidiType)
                continue;
            const int kind = (static_cast<uint8_t>(ev.midiData[0]) >> 4) & 7;
            if (kind == 0 || kind == 1 || kind == 6)
                ++queued;
        }
        std::vector<uint8_t> list(sizeof(vst2::VstEvents) + pointers.size() * sizeof(void*), 0);
        auto* events = reinterpret_cast<vst2::VstEvents*>(list.data());
        events->numEvents = static_cast<int32_t>(pointers.size());
        // The record is declared with room for two pointers and is really variable length:
        // write the pointer array through its address, not through the declared array.
        auto* slots = reinterpret_cast<vst2::VstEvent**>(list.data() + offsetof(vst2::VstEvents, events));
        for (size_t i = 0; i < pointers.size(); ++i)
            slots[i] = pointers[i];
        effect->dispatcher(effect, vst2::effProcessEvents, 0, 0, events, 0.0f);

        const long delivered = processBlock(frames);
        if (frames <= 0) {
            kept += queued;
            if (delivered != 0)
                fail("a block of no frames delivered events", delivered, frames);
            continue;
        }
        if (delivered != kept + queued)
            fail("MIDI events delivered differ from those due", delivered, kept + queued);
        kept = 0;
    }
    if (kept > 0 && processBlock(1) != kept)
        fail("the events kept from blocks of no frames were not delivered", fuzz::block.delivered, kept);
    return 0;
}

}  // namespace fuzz
