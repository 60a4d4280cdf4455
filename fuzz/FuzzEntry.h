// What every fuzz target defines for libFuzzer. The two entry functions libFuzzer calls must stand
// at global scope with C linkage; FuzzEntry.cpp, linked into every target, is the only place they
// are written, and passes each call on to the target's own code in namespace fuzz.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Once, before the first input (LLVMFuzzerInitialize); answers 0.
int initialize();
// One input (LLVMFuzzerTestOneInput); answers 0. A failed check aborts, so libFuzzer keeps the input.
int testOneInput(const uint8_t* data, size_t size);

}  // namespace fuzz
