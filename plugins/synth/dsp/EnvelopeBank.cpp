#include "plugins/synth/dsp/EnvelopeBank.h"

#include "plugins/synth/dsp/CpuFeatures.h"

#pragma GCC diagnostic ignored "-Wpsabi"  // see FloatLanes.h

namespace felmar {

namespace {

// Inlined into each kernel, so it is compiled once per instruction set, with the lane type that
// fills one of its registers. A tick is a chain of dependent operations through the stage, the
// position and the smoother. Four registers' worth of lanes tick together on each sample (the
// whole bank with AVX, half of it with SSE2), so four chains overlap; their changing state
// (output, position, stage) stays in registers, and the rest is read from the lanes each time.
template <class V>
KIVO_LANES_INLINE void tickLanes(EnvelopeBank::Lanes& l, float (*output)[EnvelopeBank::kLanes], int count,
                                 const int32_t* active)
{
    using M = typename LaneTraits<V>::Mask;
    constexpr int kWidth = LaneTraits<V>::kWidth;
    constexpr int kChains = 4;
    for (int first = 0; first < EnvelopeBank::kLanes; first += kChains * kWidth) {
        if (!anyLane(loadLanes<M>(active + first) | loadLanes<M>(active + first + kWidth) |
                     loadLanes<M>(active + first + 2 * kWidth) | loadLanes<M>(active + first + 3 * kWidth)))
            continue;
        V out[kChains], position[kChains], stage[kChains];
        for (int c = 0; c < kChains; ++c) {
            const int lane = first + c * kWidth;
            out[c] = loadLanes<V>(l.output + lane);
            position[c] = loadLanes<V>(l.position + lane);
            stage[c] = loadLanes<V>(l.stage + lane);
        }
        for (int i = 0; i < count; ++i) {
#pragma GCC unroll 4
            for (int c = 0; c < kChains; ++c) {
                const int lane = first + c * kWidth;
                EnvelopeState<V> s;
                s.attackIncrement = loadLanes<V>(l.attackIncrement + lane);
                s.decayIncrement = loadLanes<V>(l.decayIncrement + lane);
                s.releaseIncrement = loadLanes<V>(l.releaseIncrement + lane);
                s.sustainLevel = loadLanes<V>(l.sustainLevel + lane);
                s.gate = loadLanes<M>(l.gate + lane);
                s.output = out[c];
                s.position = position[c];
                s.stage = stage[c];
                storeLanes(output[i] + lane, s.step());
                out[c] = s.output;
                position[c] = s.position;
                stage[c] = s.stage;
            }
        }
        for (int c = 0; c < kChains; ++c) {
            const int lane = first + c * kWidth;
            storeLanes(l.output + lane, out[c]);
            storeLanes(l.position + lane, position[c]);
            storeLanes(l.stage + lane, stage[c]);
        }
    }
}

void tickBaseline(EnvelopeBank::Lanes& lanes, float (*output)[EnvelopeBank::kLanes], int count, const int32_t* active)
{
    tickLanes<Float4>(lanes, output, count, active);
}

__attribute__((target("avx"))) void tickAvx(EnvelopeBank::Lanes& lanes, float (*output)[EnvelopeBank::kLanes],
                                            int count, const int32_t* active)
{
    tickLanes<Float8>(lanes, output, count, active);
}

constexpr KernelChoice<EnvelopeBank::Kernel> kKernels{tickBaseline, tickAvx};

}  // namespace

EnvelopeBank::EnvelopeBank() : lanes(), kernel(kKernels.chosen()) {}

void EnvelopeBank::load(int lane, const EnvelopeState<float>& s)
{
    lanes.attackIncrement[lane] = s.attackIncrement;
    lanes.decayIncrement[lane] = s.decayIncrement;
    lanes.releaseIncrement[lane] = s.releaseIncrement;
    lanes.sustainLevel[lane] = s.sustainLevel;
    lanes.output[lane] = s.output;
    lanes.position[lane] = s.position;
    lanes.gate[lane] = s.gate ? -1 : 0;
    lanes.stage[lane] = static_cast<float>(s.stage);
}

void EnvelopeBank::store(int lane, EnvelopeState<float>& s) const
{
    // A tick changes only these three.
    s.output = lanes.output[lane];
    s.position = lanes.position[lane];
    s.stage = static_cast<int32_t>(lanes.stage[lane]);
}

EnvelopeBank::Kernel EnvelopeBank::baselineKernel()
{
    return kKernels.baseline;
}

EnvelopeBank::Kernel EnvelopeBank::avxKernel()
{
    return kKernels.avxWhereSupported();
}

}  // namespace felmar
