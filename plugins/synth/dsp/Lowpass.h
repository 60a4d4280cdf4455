// Resonant second-order low-pass whose cutoff and Q glide toward their targets (20 % of the
// remaining distance per sample). Cutoff and resonance arrive in the synthesizer's 0..100 units
// and map to 550..22,000 Hz and Q 0.1..40 by power laws; the coefficients assume a fixed
// 44,100 Hz whatever the host's rate. The gain at the cutoff is Q/2, a property of this
// coefficient set that existing patches are voiced for.
#pragma once

#include <algorithm>
#include <cmath>

#include "plugins/synth/dsp/Filter.h"

class Lowpass final : public Filter {
public:
    Lowpass() { reset(); }

    // [audio thread, per sample] New targets when cut or resonance moved by more than 0.01 since
    // the last accepted change. Both are limited to 0..100; NaN keeps the last accepted value.
    void setCutoffResonance(float cut, float resonance);
    // [audio thread] One filtered sample, clamped to -1..1 (the state keeps the unclamped value).
    float process(float input) override;
    void reset();

    // The coefficient set {b0, b1, b2, a1, a2} for a cutoff in Hz and a Q, at 44,100 Hz.
    static void computeCoefficients(float cutoffHz, float q, float out[5]);

    float getTargetCutoff() const { return targetCutoff; }
    float getTargetQ() const { return targetQ; }
    float getCutoff() const { return cutoff; }
    float getQ() const { return q; }
    float getLastOutput() const { return y1; }

private:
    // The rare paths, out of line: a new target, and coefficients while cutoff or Q glide.
    void acceptTargets(float cut, float resonance);
    void updateCoefficients(float c, float k);

    bool dirty;
    float x1, x2;
    float y1, y2;
    float cutoff;
    float q;
    float targetCutoff;
    float targetQ;
    float minCutoff;
    float minQ;
    float cutoffExponent;
    float qExponent;
    float smoothing;
    float lastCut;
    float lastResonance;
    float b0, b1, b2, a1, a2;
    // The arguments of the last setCutoffResonance call (NaN after reset: no call yet).
    float lastArgumentCut;
    float lastArgumentResonance;
};

// Both run once per sample for each of a voice's two filters: defined here so the voice's
// render loop can inline them.
inline void Lowpass::setCutoffResonance(float cut, float resonance)
{
    // The voice calls this every sample, mostly with the arguments of the sample before: those
    // cannot be accepted again (an accepted change made them the last accepted values; a
    // refused one left everything as it was), so they return at once.
    if (cut == lastArgumentCut && resonance == lastArgumentResonance)
        return;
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
        std::fabs(static_cast<double>(resonance) - lastResonance) > 0.01)
        acceptTargets(cut, resonance);
}

inline float Lowpass::process(float x)
{
    const float c = (targetCutoff - cutoff) * smoothing + cutoff;
    const float k = (targetQ - q) * smoothing + q;
    if (dirty)
        updateCoefficients(c, k);
    float y = b1 * x1 + b0 * x + b2 * x2 + a1 * y1 + a2 * y2;
    if (!std::isfinite(y)) {
        // A non-finite input would otherwise ring in the state for ever.
        x1 = x2 = y1 = y2 = 0.0f;
        y = 0.0f;
    } else {
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
    cutoff = c;
    q = k;
    if (dirty && std::fabs(static_cast<double>(c) - targetCutoff) <= 0.01 &&
        std::fabs(static_cast<double>(k) - targetQ) <= 0.01)
        dirty = false;
    return std::max(std::min(y, 1.0f), -1.0f);
}
