// The low-pass filter's coefficients from its smoothed cutoff and Q, for one filter (float) or
// several at once (Float4, Float8), with a polynomial sine and cosine that vectorise.
//
// The filters recompute their coefficients on every sample while cutoff or Q glide, which with a
// moving cutoff is most samples of every voice: a library sincosf call per filter and sample was
// a tenth of the synthesizer's time, and it cannot run on eight lanes at once.
#pragma once

#include "plugins/synth/dsp/FloatLanes.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // see FloatLanes.h

namespace felmar {

// sin(w) and cos(w) for w in [0, pi], each within a few float ulps of the true value (the
// synthesizer's tests hold the bound). w is reduced to d, its distance from the nearest of 0,
// pi/2 and pi (|d| <= pi/4), by a two-part subtraction that is exact in its first part; sin(d)
// and cos(d) are minimax polynomials of degree 7 and 8 on [0, pi/4].
template <class V>
KIVO_LANES_INLINE void sinCosHalfTurn(V w, V& sine, V& cosine)
{
    const float kQuarterPi = 0.785398163f;
    const float kThreeQuarterPi = 2.35619449f;
    const float kHalfPiHigh = 1.57079637f;     // pi/2 rounded to float ...
    const float kHalfPiLow = -4.37113900e-8f;  // ... and what that rounding left out

    using M = typename LaneTraits<V>::Mask;
    const M nearPi = w >= splat<V>(kThreeQuarterPi);
    const M nearHalfPi = butNot(w >= splat<V>(kQuarterPi), nearPi);
    // d = w - k pi/2 with k = 0, 1 or 2; k times either part of pi/2 is exact.
    const V k = keepIf(nearHalfPi, splat<V>(1.0f)) + keepIf(nearPi, splat<V>(2.0f));
    const V d = (w - k * splat<V>(kHalfPiHigh)) - k * splat<V>(kHalfPiLow);
    const V z = d * d;
    const V sinD =
        ((splat<V>(-1.95039631e-4f) * z + splat<V>(8.33210095e-3f)) * z + splat<V>(-1.66666547e-1f)) * z * d + d;
    const V cosD = ((splat<V>(2.44331570e-5f) * z + splat<V>(-1.38873163e-3f)) * z + splat<V>(4.16666457e-2f)) * z * z -
                   splat<V>(0.5f) * z + splat<V>(1.0f);
    // sin w = sin d, cos d, -sin d and cos w = cos d, -sin d, -cos d near 0, pi/2 and pi.
    sine = negateIf(nearPi, select(nearHalfPi, cosD, sinD));
    cosine = negateIf(either(nearHalfPi, nearPi), select(nearHalfPi, sinD, cosD));
}

// The set of alpha = sin w / q and v = 1 / (alpha + 1): b1 = (1 - cos w) v, b0 = b2 = b1 / 2
// (exactly: halving commutes with rounding), a1 = 2 cos w v, a2 = (alpha - 1) v. With
// r = 1 / (sin w + q) that is v = q r and a2 = (sin w - q) r: one division rather than two
// dependent ones, the slowest operations here, for results within a rounding of the same.
template <class V>
KIVO_LANES_INLINE void lowpassCoefficients(V cutoffHz, V q, V& b1, V& a1, V& a2)
{
    const V w = splat<V>(0.00014247585f) * cutoffHz;  // 2 pi / 44,100
    V s, co;
    sinCosHalfTurn(w, s, co);
    const V r = splat<V>(1.0f) / (s + q);
    const V v = q * r;
    b1 = (splat<V>(1.0f) - co) * v;
    a1 = splat<V>(2.0f) * co * v;
    a2 = (s - q) * r;
}

}  // namespace felmar

#pragma GCC diagnostic pop
