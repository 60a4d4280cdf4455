#include "plugins/synth/dsp/LowpassBank.h"

#pragma GCC diagnostic ignored "-Wpsabi"  // see FloatLanes.h

namespace {

template <class V>
KIVO_LANES_INLINE LowpassState<V> loadState(const LowpassBank::Lanes& l, int first)
{
    LowpassState<V> s;
    s.cutoff = loadLanes<V>(l.cutoff + first);
    s.q = loadLanes<V>(l.q + first);
    s.x1 = loadLanes<V>(l.x1 + first);
    s.x2 = loadLanes<V>(l.x2 + first);
    s.y1 = loadLanes<V>(l.y1 + first);
    s.y2 = loadLanes<V>(l.y2 + first);
    s.b1 = loadLanes<V>(l.b1 + first);
    s.a1 = loadLanes<V>(l.a1 + first);
    s.a2 = loadLanes<V>(l.a2 + first);
    s.dirty = loadLanes<typename LaneTraits<V>::Mask>(l.dirty + first);
    return s;
}

// Lanes outside `keep` get their values from `before`.
template <class V, class M>
KIVO_LANES_INLINE void storeState(LowpassBank::Lanes& l, int first, const LowpassState<V>& s,
                                  const LowpassState<V>& before, M keep)
{
    storeLanes(l.cutoff + first, select(keep, s.cutoff, before.cutoff));
    storeLanes(l.q + first, select(keep, s.q, before.q));
    storeLanes(l.x1 + first, select(keep, s.x1, before.x1));
    storeLanes(l.x2 + first, select(keep, s.x2, before.x2));
    storeLanes(l.y1 + first, select(keep, s.y1, before.y1));
    storeLanes(l.y2 + first, select(keep, s.y2, before.y2));
    storeLanes(l.b1 + first, select(keep, s.b1, before.b1));
    storeLanes(l.a1 + first, select(keep, s.a1, before.a1));
    storeLanes(l.a2 + first, select(keep, s.a2, before.a2));
    storeLanes(l.dirty + first, select(keep, s.dirty, before.dirty));
}

// Inlined into each kernel, so it is compiled once per instruction set, with the lane type that
// fills one of its registers.
template <class V>
KIVO_LANES_INLINE void runLanes(LowpassBank::Lanes& lanes, LowpassBank::Slice& slice, int count, const int32_t* active)
{
    using M = typename LaneTraits<V>::Mask;
    constexpr int kWidth = LaneTraits<V>::kWidth;
    for (int first = 0; first < LowpassBank::kLanes; first += kWidth) {
        const M runs = loadLanes<M>(active + first);
        if (!anyLane(runs))
            continue;
        const int voice = first % LowpassBank::kVoices;  // both filters of a voice read its mix
        const LowpassState<V> before = loadState<V>(lanes, first);
        LowpassState<V> s = before;
        // Lanes that do not run compute on whatever their slice columns hold; their results are
        // dropped, and their dirty flags must not make the others compute coefficients.
        s.dirty = both(s.dirty, runs);
        for (int i = 0; i < count; ++i) {
            s.dirty = s.dirty | both(loadLanes<M>(slice.accepted[i] + first), runs);
            const V y = s.step(loadLanes<V>(slice.input[i] + voice), loadLanes<V>(slice.targetCutoff[i] + first),
                               loadLanes<V>(slice.targetQ[i] + first));
            storeLanes(slice.output[i] + first, y);
        }
        storeState(lanes, first, s, before, runs);
    }
}

void runBaseline(LowpassBank::Lanes& lanes, LowpassBank::Slice& slice, int count, const int32_t* active)
{
    runLanes<Float4>(lanes, slice, count, active);
}

__attribute__((target("avx"))) void runAvx(LowpassBank::Lanes& lanes, LowpassBank::Slice& slice, int count,
                                           const int32_t* active)
{
    runLanes<Float8>(lanes, slice, count, active);
}

bool cpuHasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

}  // namespace

LowpassBank::LowpassBank() : lanes(), kernel(avxKernel() ? avxKernel() : baselineKernel())
{
    LowpassState<float> reset;
    reset.reset();
    for (int lane = 0; lane < kLanes; ++lane) {
        lanes.cutoff[lane] = reset.cutoff;
        lanes.q[lane] = reset.q;
        lanes.x1[lane] = reset.x1;
        lanes.x2[lane] = reset.x2;
        lanes.y1[lane] = reset.y1;
        lanes.y2[lane] = reset.y2;
        lanes.b1[lane] = reset.b1;
        lanes.a1[lane] = reset.a1;
        lanes.a2[lane] = reset.a2;
        lanes.dirty[lane] = reset.dirty ? -1 : 0;
    }
}

void LowpassBank::process(Slice& slice, int count, const bool active[kVoices])
{
    alignas(32) int32_t runs[kLanes];
    for (int v = 0; v < kVoices; ++v)
        runs[v] = runs[kVoices + v] = active[v] ? -1 : 0;
    kernel(lanes, slice, count, runs);
}

LowpassBank::Kernel LowpassBank::baselineKernel()
{
    return runBaseline;
}

LowpassBank::Kernel LowpassBank::avxKernel()
{
    static const bool hasAvx = cpuHasAvx();
    return hasAvx ? runAvx : nullptr;
}
