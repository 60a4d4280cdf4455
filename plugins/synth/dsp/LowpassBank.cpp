/*
 * Turns the per-voice active flags into lane masks and hands them with the slice to a kernel,
 * which walks the voices one register at a time. For each group with an active voice it glides the
 * filter 1 lanes, then the filter 2 lanes, then runs both sets of biquads. That order matters,
 * because the biquads read the per-sample coefficients the glides have just left in the lane
 * arrays. Idle lanes that share a register with active ones are computed too, and a mask puts
 * their state back.
 */
#include "plugins/synth/dsp/LowpassBank.h"

#include "plugins/synth/dsp/CpuFeatures.h"

#pragma GCC diagnostic ignored "-Wpsabi"  // see FloatLanes.h

namespace felmar {

namespace {

using Lanes = LowpassBank::Lanes;
using Slice = LowpassBank::Slice;
constexpr int kVoices = LowpassBank::kVoices;

// Pass 1, one register's worth of lanes from `first` on: targets, glide and coefficients of each
// sample. Lanes that do not run compute on whatever their slice columns hold; their state is
// put back afterwards, and their dirty flags must not make the others compute coefficients.
template <class V, class M>
KIVO_LANES_INLINE void glideLanes(Lanes& l, const Slice& slice, int count, int first, M runs)
{
    V targetCutoff = loadLanes<V>(l.targetCutoff + first);
    V targetQ = loadLanes<V>(l.targetQ + first);
    LowpassGlide<V> before;
    before.cutoff = loadLanes<V>(l.cutoff + first);
    before.q = loadLanes<V>(l.q + first);
    before.b1 = loadLanes<V>(l.b1 + first);
    before.a1 = loadLanes<V>(l.a1 + first);
    before.a2 = loadLanes<V>(l.a2 + first);
    before.dirty = loadLanes<M>(l.dirty + first);
    LowpassGlide<V> g = before;
    // Only the working copy is masked: before.dirty keeps an idle lane's flag, so a glide
    // interrupted in mid-course goes on updating its coefficients when the voice runs again.
    g.dirty = both(g.dirty, runs);
    for (int i = 0; i < count; ++i) {
        const M accepted = both(loadLanes<M>(slice.accepted[i] + first), runs);
        if (anyLane(accepted)) {
            targetCutoff = select(accepted, loadLanes<V>(slice.targetCutoff[i] + first), targetCutoff);
            targetQ = select(accepted, loadLanes<V>(slice.targetQ[i] + first), targetQ);
            // Set ahead of the step, so the coefficients of this very sample already follow the
            // new target: from 22,000 Hz towards 12,000 Hz, they are computed for 20,000 Hz.
            g.dirty = g.dirty | accepted;
        }
        g.step(targetCutoff, targetQ);
        // Stored even when nothing changed, since the second pass reads a row for each sample.
        storeLanes(l.sliceB1[i] + first, g.b1);
        storeLanes(l.sliceA1[i] + first, g.a1);
        storeLanes(l.sliceA2[i] + first, g.a2);
    }
    // The loop worked on local copies, so the arrays still hold the targets from before the slice,
    // and idle lanes get those back.
    storeLanes(l.targetCutoff + first, select(runs, targetCutoff, loadLanes<V>(l.targetCutoff + first)));
    storeLanes(l.targetQ + first, select(runs, targetQ, loadLanes<V>(l.targetQ + first)));
    storeLanes(l.cutoff + first, select(runs, g.cutoff, before.cutoff));
    storeLanes(l.q + first, select(runs, g.q, before.q));
    storeLanes(l.b1 + first, select(runs, g.b1, before.b1));
    storeLanes(l.a1 + first, select(runs, g.a1, before.a1));
    storeLanes(l.a2 + first, select(runs, g.a2, before.a2));
    storeLanes(l.dirty + first, select(runs, g.dirty, before.dirty));
}

template <class V>
KIVO_LANES_INLINE LowpassBiquad<V> loadBiquad(const Lanes& l, int first)
{
    // Aggregate initialisation: the order must match the member order of LowpassBiquad.
    return {loadLanes<V>(l.x1 + first), loadLanes<V>(l.x2 + first), loadLanes<V>(l.y1 + first),
            loadLanes<V>(l.y2 + first)};
}

template <class V, class M>
KIVO_LANES_INLINE void storeBiquad(Lanes& l, int first, const LowpassBiquad<V>& b, const LowpassBiquad<V>& before,
                                   M runs)
{
    storeLanes(l.x1 + first, select(runs, b.x1, before.x1));
    storeLanes(l.x2 + first, select(runs, b.x2, before.x2));
    storeLanes(l.y1 + first, select(runs, b.y1, before.y1));
    storeLanes(l.y2 + first, select(runs, b.y2, before.y2));
}

// Pass 2: the biquads of filter 1 and filter 2 of the same voices in one loop, two independent
// chains that overlap; they share the voices' input.
template <class V, class M>
KIVO_LANES_INLINE void filterLanes(Lanes& l, Slice& slice, int count, int voice, M runs)
{
    const int second = kVoices + voice;
    const LowpassBiquad<V> before1 = loadBiquad<V>(l, voice);
    const LowpassBiquad<V> before2 = loadBiquad<V>(l, second);
    LowpassBiquad<V> f1 = before1, f2 = before2;
    for (int i = 0; i < count; ++i) {
        const V x = loadLanes<V>(slice.input[i] + voice);
        // Outputs are not masked. An idle voice's column gets whatever its lane computed, or keeps
        // its old content if its whole group was skipped, so only the columns of active voices
        // carry meaning.
        storeLanes(slice.output[i] + voice,
                   f1.step(x, loadLanes<V>(l.sliceB1[i] + voice), loadLanes<V>(l.sliceA1[i] + voice),
                           loadLanes<V>(l.sliceA2[i] + voice)));
        storeLanes(slice.output[i] + second,
                   f2.step(x, loadLanes<V>(l.sliceB1[i] + second), loadLanes<V>(l.sliceA1[i] + second),
                           loadLanes<V>(l.sliceA2[i] + second)));
    }
    storeBiquad(l, voice, f1, before1, runs);
    storeBiquad(l, second, f2, before2, runs);
}

// Inlined into each kernel, so it is compiled once per instruction set, with the lane type that
// fills one of its registers. Filter 1 and filter 2 of a voice have the same active flag.
template <class V>
KIVO_LANES_INLINE void runLanes(Lanes& l, Slice& slice, int count, const int32_t* active)
{
    using M = typename LaneTraits<V>::Mask;
    constexpr int kWidth = LaneTraits<V>::kWidth;
    // With only voice 9 active, the eight-lane kernel skips voices 0..7 and runs lanes 8..15 and
    // 24..31; the four-lane one runs just 8..11 and 24..27. The width must divide kVoices, or a
    // group would reach from filter 1 lanes into filter 2 lanes.
    for (int voice = 0; voice < kVoices; voice += kWidth) {
        const M runs = loadLanes<M>(active + voice);
        if (!anyLane(runs))
            continue;
        glideLanes<V>(l, slice, count, voice, runs);
        glideLanes<V>(l, slice, count, kVoices + voice, runs);
        filterLanes<V>(l, slice, count, voice, runs);
    }
}

void runBaseline(Lanes& lanes, Slice& slice, int count, const int32_t* active)
{
    runLanes<Float4>(lanes, slice, count, active);
}

// Executing this on a CPU without AVX raises an illegal-instruction fault, so the kernel has to be
// chosen at run time.
__attribute__((target("avx"))) void runAvx(Lanes& lanes, Slice& slice, int count, const int32_t* active)
{
    runLanes<Float8>(lanes, slice, count, active);
}

constexpr KernelChoice<LowpassBank::Kernel> kKernels{runBaseline, runAvx};

}  // namespace

LowpassBank::LowpassBank() : lanes(), kernel(kKernels.chosen())
{
    // The start values come from the one-filter types themselves, so the bank follows any change
    // to their resets. LowpassTarget resets itself on construction; the other two have to be told.
    LowpassTarget target;
    LowpassGlide<float> glide;
    glide.reset();
    LowpassBiquad<float> biquad;
    biquad.reset();
    for (int lane = 0; lane < kLanes; ++lane) {
        lanes.targetCutoff[lane] = target.getTargetCutoff();
        lanes.targetQ[lane] = target.getTargetQ();
        lanes.cutoff[lane] = glide.cutoff;
        lanes.q[lane] = glide.q;
        lanes.b1[lane] = glide.b1;
        lanes.a1[lane] = glide.a1;
        lanes.a2[lane] = glide.a2;
        // Masks are applied bitwise, so a set flag needs all its bits: a 1 would let through only
        // the lowest bit of a float.
        lanes.dirty[lane] = glide.dirty ? -1 : 0;
        lanes.x1[lane] = biquad.x1;
        lanes.x2[lane] = biquad.x2;
        lanes.y1[lane] = biquad.y1;
        lanes.y2[lane] = biquad.y2;
    }
}

void LowpassBank::process(Slice& slice, int count, const bool active[kVoices])
{
    alignas(32) int32_t runs[kLanes];
    // Both filters of a voice get the same flag: voice 3 sets entries 3 and 19.
    for (int v = 0; v < kVoices; ++v)
        runs[v] = runs[kVoices + v] = active[v] ? -1 : 0;
    kernel(lanes, slice, count, runs);
}

LowpassBank::Kernel LowpassBank::baselineKernel()
{
    return kKernels.baseline;
}

LowpassBank::Kernel LowpassBank::avxKernel()
{
    return kKernels.avxWhereSupported();
}

}  // namespace felmar
