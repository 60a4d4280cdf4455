// What a test or benchmark sees of the calling thread's heap use, counted by replacements that
// stand in for the C library's and the C++ runtime's own (JUCE and the loaded plug-ins included).
// Two object libraries, one per kind of replacement:
//
//   kivo_test_allocation_counter  malloc and its family, pthread_mutex_lock / trylock and
//                                 snprintf, exported from the executable so they interpose on
//                                 every call a dlopen'ed plug-in makes. Counts only on a thread
//                                 between startCounting and stopCounting, so the plug-ins' own
//                                 threads do not blur the figure. Not in sanitizer builds: their
//                                 runtimes own malloc.
//   kivo_test_live_blocks         operator new and delete: blocks allocated and not yet freed on
//                                 this thread. Works in every build, sanitizers included; a
//                                 component test compares the count before and after building and
//                                 deleting an editor, and a child nobody deletes stays counted.
//
// Why not JUCE's leak detector alone: JUCE compiles it in only when _DEBUG is defined (the Debug
// build here), and it reports once, when the process ends; the live count names the test that
// leaked, in every build.
#pragma once

#include <cstdint>

namespace support_test {

struct AllocationCounts {
    uint64_t allocations = 0;  // malloc, calloc, realloc, aligned allocations (operator new too)
    uint64_t locks = 0;        // pthread_mutex_lock / trylock
    uint64_t formats = 0;      // snprintf, checked or not (a trace line being built)
};

// [one thread] (kivo_test_allocation_counter) Starts counting on the calling thread from zero.
void startCounting();
// [same thread] Stops counting and answers what was counted since startCounting.
AllocationCounts stopCounting();

// (kivo_test_live_blocks) Blocks allocated minus blocks freed through operator new and delete on
// this thread since it started.
long long liveBlocksOnThisThread();

}  // namespace support_test
