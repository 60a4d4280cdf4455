// What the CPU running the plug-in offers, asked once: the signal banks pick their kernels by it.
#pragma once

// True when the CPU and the operating system support AVX (the system saves the upper halves of
// the vector registers); false on CPUs with SSE2 only.
bool cpuHasAvx();
