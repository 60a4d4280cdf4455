// Counts heap allocations and mutex locks made on one thread while counting is switched on.
// The bench executable defines malloc & co. and pthread_mutex_lock itself (exported, so they
// interpose on every call a dlopen'ed plug-in makes); only calls on a thread whose counting flag
// is set are counted, so the plug-ins' own message threads do not blur the figure.
#pragma once

#include <cstdint>

namespace effects_bench {

struct Counts {
    uint64_t allocations = 0;  // malloc, calloc, realloc, aligned allocations (operator new too)
    uint64_t locks = 0;        // pthread_mutex_lock / trylock
};

// [one thread] Starts counting on the calling thread from zero.
void startCounting();
// [same thread] Stops counting and answers what was counted since startCounting.
Counts stopCounting();

}  // namespace effects_bench
