#include "plugins/synth/dsp/CpuFeatures.h"

namespace {

bool askCpu()
{
    // The plug-in's static initialisers may run before libgcc's: initialise the CPU model first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

}  // namespace

bool cpuHasAvx()
{
    static const bool hasAvx = askCpu();
    return hasAvx;
}
