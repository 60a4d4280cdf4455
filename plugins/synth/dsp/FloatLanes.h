// Four or eight floats (or two or four doubles) processed as one value (GCC vector extensions:
// one SSE2 or one AVX register), and the few operations the synthesizer's per-sample code needs
// on them, each also defined for a plain float so one template serves a single filter and a bank
// of them.
//
// Only element-wise IEEE operations are used (add, subtract, multiply, divide, compare, bitwise
// select; no fused multiply-add, no approximate reciprocal): a lane computes exactly what the
// same template computes on a float, with AVX, with SSE2 or without either.
//
// The vector width must match the instruction set the code is compiled for: GCC lowers an
// eight-float compare without AVX to one scalar compare per lane.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include <xmmintrin.h>

// Vectors of eight floats travel by value only between always-inlined functions, so the
// calling-convention difference GCC warns about (AVX or not) never reaches a call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

#define KIVO_LANES_INLINE inline __attribute__((always_inline))

namespace felmar {

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Mask4 __attribute__((vector_size(16)));  // -1 (all bits set) or 0 per lane
typedef float Float8 __attribute__((vector_size(32)));
typedef int32_t Mask8 __attribute__((vector_size(32)));
// Doubles, for the oscillators' integrators, and the floats they round to.
typedef double Double2 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));
typedef float Float2 __attribute__((vector_size(8)));

// For a lane type: what its comparisons answer.
template <class V>
struct LaneTraits;
template <>
struct LaneTraits<float> {
    using Mask = bool;
    static constexpr int kWidth = 1;
};
template <>
struct LaneTraits<Float4> {
    using Mask = Mask4;
    static constexpr int kWidth = 4;
};
template <>
struct LaneTraits<Float8> {
    using Mask = Mask8;
    static constexpr int kWidth = 8;
};

template <class V>
KIVO_LANES_INLINE V splat(float x)
{
    if constexpr (LaneTraits<V>::kWidth == 1)
        return x;
    else
        return V{} + x;
}

KIVO_LANES_INLINE float select(bool m, float a, float b)
{
    return m ? a : b;
}

// Bitwise rather than the vector ?: operator: for a condition that is not known to be all ones
// or zero, GCC tests every lane one by one where the instruction set lacks a wide integer
// compare.
template <class V, class M>
KIVO_LANES_INLINE V select(M m, V a, V b)
{
    return reinterpret_cast<V>((reinterpret_cast<M>(a) & m) | (reinterpret_cast<M>(b) & ~m));
}

KIVO_LANES_INLINE Mask8 select(Mask8 m, Mask8 a, Mask8 b)
{
    return (a & m) | (b & ~m);
}

KIVO_LANES_INLINE Mask4 select(Mask4 m, Mask4 a, Mask4 b)
{
    return (a & m) | (b & ~m);
}

// a where m is set, else +0.
KIVO_LANES_INLINE float keepIf(bool m, float a)
{
    return m ? a : 0.0f;
}

KIVO_LANES_INLINE int32_t keepIf(bool m, int32_t a)
{
    return m ? a : 0;
}

template <class V, class M>
KIVO_LANES_INLINE V keepIf(M m, V a)
{
    return reinterpret_cast<V>(reinterpret_cast<M>(a) & m);
}

// The bits of a and b together: with values from keepIf under masks that exclude each other, the
// one value whose mask is set (+0 where none is).
KIVO_LANES_INLINE float merge(float a, float b)
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    x |= y;
    std::memcpy(&a, &x, sizeof a);
    return a;
}

template <class V>
KIVO_LANES_INLINE V merge(V a, V b)
{
    using M = typename LaneTraits<V>::Mask;
    return reinterpret_cast<V>(reinterpret_cast<M>(a) | reinterpret_cast<M>(b));
}

// -a where m is set, else a.
KIVO_LANES_INLINE float negateIf(bool m, float a)
{
    return m ? -a : a;
}

template <class V, class M>
KIVO_LANES_INLINE V negateIf(M m, V a)
{
    return reinterpret_cast<V>(reinterpret_cast<M>(a) ^ (m & static_cast<int32_t>(0x80000000u)));
}

// All lanes set.
KIVO_LANES_INLINE bool allLanes(bool m)
{
    return m;
}

KIVO_LANES_INLINE bool allLanes(Mask4 m)
{
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) == 0xf;
}

KIVO_LANES_INLINE bool allLanes(Mask8 m)
{
    const Mask4 low = __builtin_shufflevector(m, m, 0, 1, 2, 3);
    const Mask4 high = __builtin_shufflevector(m, m, 4, 5, 6, 7);
    return allLanes(low & high);
}

KIVO_LANES_INLINE float absolute(float x)
{
    return std::fabs(x);
}

template <class V>
KIVO_LANES_INLINE V absolute(V x)
{
    using M = typename LaneTraits<V>::Mask;
    return reinterpret_cast<V>(reinterpret_cast<M>(x) & 0x7fffffff);
}

KIVO_LANES_INLINE bool both(bool a, bool b)
{
    return a && b;
}

template <class M>
KIVO_LANES_INLINE M both(M a, M b)
{
    return a & b;
}

KIVO_LANES_INLINE bool either(bool a, bool b)
{
    return a || b;
}

template <class M>
KIVO_LANES_INLINE M either(M a, M b)
{
    return a | b;
}

KIVO_LANES_INLINE bool notLane(bool a)
{
    return !a;
}

template <class M>
KIVO_LANES_INLINE M notLane(M a)
{
    return ~a;
}

KIVO_LANES_INLINE bool butNot(bool a, bool b)
{
    return a && !b;
}

template <class M>
KIVO_LANES_INLINE M butNot(M a, M b)
{
    return a & ~b;
}

KIVO_LANES_INLINE bool anyLane(bool m)
{
    return m;
}

KIVO_LANES_INLINE bool anyLane(Mask4 m)
{
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) != 0;
}

KIVO_LANES_INLINE bool anyLane(Mask8 m)
{
    const Mask4 low = __builtin_shufflevector(m, m, 0, 1, 2, 3);
    const Mask4 high = __builtin_shufflevector(m, m, 4, 5, 6, 7);
    return anyLane(low | high);
}

// x limited to -1..1, for finite x. Written as ?: on a comparison, which the compiler turns into
// minimum and maximum instructions.
KIVO_LANES_INLINE float clampUnit(float x)
{
    x = x > 1.0f ? 1.0f : x;
    return x < -1.0f ? -1.0f : x;
}

template <class V>
KIVO_LANES_INLINE V clampUnit(V x)
{
    const V one = splat<V>(1.0f), minusOne = splat<V>(-1.0f);
    x = x > one ? one : x;
    return x < minusOne ? minusOne : x;
}

// Loads and stores of a whole vector at any alignment.
template <class V, class T>
KIVO_LANES_INLINE V loadLanes(const T* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V, class T>
KIVO_LANES_INLINE void storeLanes(T* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

}  // namespace felmar

#pragma GCC diagnostic pop
