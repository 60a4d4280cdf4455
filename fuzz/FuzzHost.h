// The smallest host a fuzz target needs: calls the deliverable's VSTPluginMain (linked into the
// target itself), answers the host callback (no time information, nothing recorded) and wraps the
// dispatcher calls the targets make. One instance is kept open for the whole run so the shared
// message thread is started once, not once per input.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/vst2.h"

extern "C" vst2::AEffect* VSTPluginMain(vst2::audioMasterCallback host);

namespace fuzz {

// A started instance (effOpen, sample rate 44100, block size 512, resume); aborts when the entry
// point answers null, since every input would then test nothing.
vst2::AEffect* open();
void close(vst2::AEffect* effect);
// Keeps one instance alive for the rest of the process (call from fuzz::initialize).
void keepMessageThreadRunning();

std::vector<uint8_t> getChunk(vst2::AEffect* effect);
intptr_t setChunk(vst2::AEffect* effect, const uint8_t* data, size_t size);
// One 512-frame block of noise through processReplacing with a note held from frame 7: whatever
// state a chunk left, the instance renders, and every output sample is finite (aborts if not).
// Answers the block's output, channel 0 then channel 1 (the note-off after it is not in it).
std::vector<float> renderBlock(vst2::AEffect* effect);

// Prints what differs and aborts: libFuzzer keeps the input as a crash.
[[noreturn]] void fail(const char* what, const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual);

}  // namespace fuzz
