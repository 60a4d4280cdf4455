/*
 * Forwards libFuzzer's two C entry points to the target's functions in fuzz.
 */
#include "fuzz/FuzzEntry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::initialize();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::testOneInput(data, size);
}
