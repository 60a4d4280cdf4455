// Which kernels the synthesizer's lane code runs (its three banks and the voices' own steps,
// VoiceLanes): AVX where the CPU running the plug-in has it, else the SSE2 baseline. Each picks
// its kernels when it is made, through KernelChoice, so the rule is written once.
#pragma once

namespace felmar {

// True when the CPU and the operating system support AVX (the system saves the upper halves of
// the vector registers); false on CPUs with SSE2 only.
bool cpuHasAvx();

// cpuHasAvx, unless the baseline has been forced.
bool useAvxKernels();

// For tests, which check that both kernels give the same bits: from now on useAvxKernels answers
// false (true: answers what the CPU offers again). Banks made earlier keep their kernels.
void forceBaselineKernels(bool force);

// One step's two kernels, the same arithmetic compiled for each instruction set; both give the
// same bits.
template <class Kernel>
struct KernelChoice {
    Kernel baseline;  // SSE2, which every x86-64 CPU has
    Kernel avx;       // compiled with target("avx"): never run on a CPU without it

    // [any thread] The kernel a bank (or VoiceLanes) made now runs, and keeps.
    Kernel chosen() const { return useAvxKernels() ? avx : baseline; }
    // [any thread] The AVX kernel where this CPU has AVX, else null: what the tests compare the
    // baseline with.
    Kernel avxWhereSupported() const { return cpuHasAvx() ? avx : nullptr; }
};

}  // namespace felmar
