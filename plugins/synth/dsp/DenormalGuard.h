// Flushes subnormal floats to zero for the lifetime of the object and restores the caller's
// floating-point control word afterwards.
//
// Why: an envelope held at sustain 0, a filter fed silence and the decaying delay line settle in
// subnormal numbers (the envelope's x * 0.9 smoother even gets stuck at the smallest one), and
// many x86 CPUs take a microcode assist on every such operation. FTZ + DAZ only changes results
// whose magnitude lies below FLT_MIN (1.18e-38); the host's own mode comes back on return, so the
// host never sees our setting.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace felmar {

#if defined(__SSE__) || defined(__x86_64__)
class DenormalGuard {
public:
    DenormalGuard() : saved(_mm_getcsr()) { _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero); }
    ~DenormalGuard() { _mm_setcsr(saved); }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned saved;
};
#else
class DenormalGuard {
public:
    DenormalGuard() {}
};
#endif

}  // namespace felmar
