#include "plugins/synth/dsp/CpuFeatures.h"

#include <atomic>

namespace felmar {

namespace {

bool askCpu()
{
    // The plug-in's static initialisers may run before libgcc's: initialise the CPU model first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

std::atomic<bool> baselineForced{false};

}  // namespace

bool cpuHasAvx()
{
    static const bool hasAvx = askCpu();
    return hasAvx;
}

bool useAvxKernels()
{
    return cpuHasAvx() && !baselineForced.load(std::memory_order_relaxed);
}

void forceBaselineKernels(bool force)
{
    baselineForced.store(force, std::memory_order_relaxed);
}

}  // namespace felmar
