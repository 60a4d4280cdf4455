// Which kernels the signal banks run: AVX where the CPU running the plug-in has it, else the SSE2
// baseline. The banks pick theirs when they are made.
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

}  // namespace felmar
