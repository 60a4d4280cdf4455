// Resonant second-order low-pass whose cutoff and Q glide toward their targets (20 % of the
// remaining distance per sample). Cutoff and resonance arrive in the synthesizer's 0..100 units
// and map to 550..22,000 Hz and Q 0.1..40 by power laws; the coefficients assume a fixed
// 44,100 Hz whatever the host's rate. The gain at the cutoff is Q/2, a property of this
// coefficient set that existing patches are voiced for.
//
// A filter has two halves that the synthesizer runs apart: LowpassTarget, the per-voice control
// side (cut and resonance to target Hz and Q), and the per-sample side (LowpassGlide: cutoff and
// Q glide, coefficients; LowpassBiquad), written once as templates over one filter (float) or
// several side by side (Float4, Float8).
// The voices run the targets; their 32 per-sample halves run side by side in a LowpassBank.
// Lowpass joins the two halves into one filter.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "plugins/synth/dsp/Filter.h"
#include "plugins/synth/dsp/FloatLanes.h"
#include "plugins/synth/dsp/LowpassCoefficients.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // see FloatLanes.h

namespace felmar {

class LowpassTarget {
public:
    LowpassTarget() { reset(); }

    // [audio thread, per sample] New targets when cut or resonance moved by more than 0.01 since
    // the last accepted change; answers whether they did. Both are limited to 0..100; NaN keeps
    // the last accepted value.
    bool set(float cut, float resonance);
    void reset();

    float getTargetCutoff() const { return targetCutoff; }
    float getTargetQ() const { return targetQ; }
    // The arguments of the last set call: set with these again changes nothing.
    float getLastArgumentCut() const { return lastArgumentCut; }
    float getLastArgumentResonance() const { return lastArgumentResonance; }

private:
    // The rare path, out of line.
    void accept(float cut, float resonance);

    float targetCutoff;
    float targetQ;
    float minCutoff;
    float minQ;
    float cutoffExponent;
    float qExponent;
    float lastCut;
    float lastResonance;
    // The targets are the powers of lastCut and lastResonance (not yet after reset: 22,000 Hz
    // and Q 1 come from no setting).
    bool targetsFollowLast;
    // The arguments of the last set call (NaN after reset: no call yet).
    float lastArgumentCut;
    float lastArgumentResonance;
};

// Per sample for each of a voice's two filters: defined here so the voice's loop inlines it.
inline bool LowpassTarget::set(float cut, float resonance)
{
    // The voice calls this every sample, mostly with the arguments of the sample before: those
    // cannot be accepted again (an accepted change made them the last accepted values; a
    // refused one left everything as it was), so they return at once.
    if (cut == lastArgumentCut && resonance == lastArgumentResonance)
        return false;
    lastArgumentCut = cut;
    lastArgumentResonance = resonance;
    // A NaN target (from a NaN modulation amount) would poison the smoothed cutoff for good.
    if (std::isnan(cut))
        cut = lastCut;
    if (std::isnan(resonance))
        resonance = lastResonance;
    cut = std::max(std::min(cut, 100.0f), 0.0f);
    resonance = std::max(std::min(resonance, 100.0f), 0.0f);
    if (std::fabs(static_cast<double>(cut) - lastCut) > 0.01 ||
        std::fabs(static_cast<double>(resonance) - lastResonance) > 0.01) {
        accept(cut, resonance);
        return true;
    }
    return false;
}

// The per-sample half of one filter (V = float) or of four or eight side by side (Float4,
// Float8), in two parts that a bank runs as two passes over a slice: LowpassGlide moves cutoff
// and Q toward their targets and keeps the coefficients in step, LowpassBiquad filters with them.
template <class V>
struct LowpassGlide {
    using M = typename LaneTraits<V>::Mask;

    V cutoff;      // smoothed, Hz
    V q;           // smoothed
    V b1, a1, a2;  // coefficients; b0 = b2 = b1 / 2
    M dirty;       // coefficients follow the smoothed cutoff and Q

    // After construction and reset: 22,000 Hz, Q 1, all coefficients 0 (silent until a target
    // is accepted).
    void reset()
    {
        cutoff = splat<V>(22000.0f);
        q = splat<V>(1.0f);
        b1 = a1 = a2 = splat<V>(0.0f);
        dirty = M{};
    }

    // One sample's glide toward the targets; while dirty, the coefficients of the glided cutoff
    // and Q, which filter this sample.
    KIVO_LANES_INLINE void step(V targetCutoff, V targetQ)
    {
        const V smoothing = splat<V>(0.2f);
        const V c = (targetCutoff - cutoff) * smoothing + cutoff;
        const V k = (targetQ - q) * smoothing + q;
        if (allLanes(dirty)) {
            lowpassCoefficients(c, k, b1, a1, a2);
        } else if (anyLane(dirty)) {
            V newB1, newA1, newA2;
            lowpassCoefficients(c, k, newB1, newA1, newA2);
            b1 = select(dirty, newB1, b1);
            a1 = select(dirty, newA1, a1);
            a2 = select(dirty, newA2, a2);
        }
        cutoff = c;
        q = k;
        // Within 0.01 of both targets the coefficients of this sample stay until the next
        // accepted change, while cutoff and Q glide on. Close to a target the float difference
        // is exact (the two lie within a factor of two of each other), so comparing it with the
        // float nearest below 0.01 decides as the comparison in double would.
        const V close = splat<V>(0.01f);
        dirty = butNot(dirty, both(absolute(c - targetCutoff) <= close, absolute(k - targetQ) <= close));
    }
};

template <class V>
struct LowpassBiquad {
    V x1, x2;  // the last and the last-but-one input
    V y1, y2;  // the last and the last-but-one output, unclamped

    void reset() { x1 = x2 = y1 = y2 = splat<V>(0.0f); }

    // One filtered sample, clamped to -1..1.
    KIVO_LANES_INLINE V step(V x, V b1, V a1, V a2)
    {
        const V b0 = b1 * splat<V>(0.5f);
        V y = b1 * x1 + b0 * x + b0 * x2 + a1 * y1 + a2 * y2;
        // A non-finite input would otherwise ring in the state for ever.
        const auto finite = absolute(y) <= splat<V>(FLT_MAX);
        x2 = keepIf(finite, x1);
        x1 = keepIf(finite, x);
        y2 = keepIf(finite, y1);
        y = keepIf(finite, y);
        y1 = y;
        return clampUnit(y);
    }
};

}  // namespace felmar

// The plug-in filters through its LowpassBank; this is the bank's one-lane statement, which only
// the tests run (they compare every lane with it, bit for bit).
class Lowpass final : public Filter {
public:
    Lowpass() { reset(); }

    // [audio thread, per sample] See felmar::LowpassTarget::set.
    void setCutoffResonance(float cut, float resonance)
    {
        if (target.set(cut, resonance))
            glide.dirty = true;
    }
    // [audio thread] One filtered sample, clamped to -1..1 (the state keeps the unclamped value).
    float process(float input) override
    {
        glide.step(target.getTargetCutoff(), target.getTargetQ());
        return biquad.step(input, glide.b1, glide.a1, glide.a2);
    }
    void reset()
    {
        target.reset();
        glide.reset();
        biquad.reset();
    }

    // The coefficient set {b0, b1, b2, a1, a2} for a cutoff in Hz and a Q, at 44,100 Hz.
    static void computeCoefficients(float cutoffHz, float q, float out[5]);

    float getTargetCutoff() const { return target.getTargetCutoff(); }
    float getTargetQ() const { return target.getTargetQ(); }
    float getCutoff() const { return glide.cutoff; }
    float getLastOutput() const { return biquad.y1; }

private:
    felmar::LowpassTarget target;
    felmar::LowpassGlide<float> glide;
    felmar::LowpassBiquad<float> biquad;
};

#pragma GCC diagnostic pop
