// VoiceLanes' kernels (VoiceLanes.h). Lane v of a register is voice v (and for the filters lane
// 16 + v is filter 2 of voice v, as in the banks).
//
// A filter target is asked only on the samples where its arguments differ from the last ones it
// saw (mostly the first sample of a slice, or every sample while an envelope sweeps the cutoff):
// asked with the same arguments it would change nothing.
#include "plugins/synth/dsp/VoiceLanes.h"

#include "plugins/synth/dsp/CpuFeatures.h"
#include "plugins/synth/dsp/FloatLanes.h"

#pragma GCC diagnostic ignored "-Wpsabi"  // see FloatLanes.h

namespace felmar {

namespace {

constexpr int kVoices = VoiceSlice::kVoices;
using Amounts = VoiceSlice::Amounts;

// Takes the voices one register at a time: four groups with Float4, two with Float8. Cutoffs and
// mixes are computed for the whole group, but filter targets are asked voice by voice through
// setFilterArguments, because each keeps its own state. lastCut and sameRes track what the targets
// have seen, so unchanged arguments cost only a comparison.
template <class V>
KIVO_LANES_INLINE void filterInputLanes(Voice* voices, int count, VoiceSlice& slice)
{
    using M = typename LaneTraits<V>::Mask;
    constexpr int kWidth = LaneTraits<V>::kWidth;
    Amounts& a = slice.amounts;
    LowpassBank::Slice& f = slice.filters;
    for (int first = 0; first < kVoices; first += kWidth) {
        const int second = kVoices + first;
        const M active = loadLanes<M>(a.active + first);
        // A group without a sounding voice is skipped whole, and its cells in the slice keep their
        // earlier contents; outputLanes masks those voices out by the same flags.
        if (!anyLane(active))
            continue;
        const V toFilter1 = loadLanes<V>(a.envToFilter1 + first);
        const V toFilter2 = loadLanes<V>(a.envToFilter2 + first);
        const V cutoff1 = loadLanes<V>(a.cutoff + first);
        const V cutoff2 = loadLanes<V>(a.cutoff + second);
        const V res1 = loadLanes<V>(a.resonance + first);
        const V res2 = loadLanes<V>(a.resonance + second);
        const V level1 = loadLanes<V>(a.level1 + first);
        const V level2 = loadLanes<V>(a.level2 + first);
        V lastCut1 = loadLanes<V>(a.lastCut + first);
        V lastCut2 = loadLanes<V>(a.lastCut + second);
        // Resonance changes only with a control update: once asked, a target has seen this one.
        M sameRes1 = res1 == loadLanes<V>(a.lastResonance + first);
        M sameRes2 = res2 == loadLanes<V>(a.lastResonance + second);
        for (int i = 0; i < count; ++i) {
            const V e1 = loadLanes<V>(slice.envelopes[i] + first);
            const V e2 = loadLanes<V>(slice.envelopes[i] + second);
            // Both filters share this envelope offset and differ only in their base cutoff:
            // envelopes at 0.5 and 0 with amounts 40 and 10 give 20, so cutoffs of 60 and 100
            // become 80 and 120.
            const V m = e1 * toFilter1 + toFilter2 * e2;
            const V cut1 = m + cutoff1;
            const V cut2 = m + cutoff2;
            // The NaN that writeAmounts leaves for a primed filter equals nothing, so that filter
            // is asked on the first sample. Lanes of silent voices never ask.
            const M asks1 = butNot(active, both(cut1 == lastCut1, sameRes1));
            const M asks2 = butNot(active, both(cut2 == lastCut2, sameRes2));
            // Cleared before any target is asked: setFilterArguments writes only the lanes that
            // ask, and clearing afterwards would erase its answers.
            storeLanes(f.accepted[i] + first, M{});
            storeLanes(f.accepted[i] + second, M{});
            if (anyLane(either(asks1, asks2))) {
                for (int j = 0; j < kWidth; ++j) {
                    if (asks1[j])
                        voices[first + j].setFilterArguments(first + j, 0, i, cut1[j], res1[j], slice);
                    if (asks2[j])
                        voices[first + j].setFilterArguments(first + j, 1, i, cut2[j], res2[j], slice);
                }
                // Recorded for every lane that asked, even where the target did not accept: asking
                // again with the same arguments would change nothing.
                lastCut1 = select(asks1, cut1, lastCut1);
                lastCut2 = select(asks2, cut2, lastCut2);
                sameRes1 = either(sameRes1, asks1);
                sameRes2 = either(sameRes2, asks2);
            }
            const V o1 = loadLanes<V>(slice.oscillators[i] + first);
            const V o2 = loadLanes<V>(slice.oscillators[i] + second);
            storeLanes(f.input[i] + first, o2 * level2 + o1 * level1);
        }
    }
}

// Works in two passes: first each voice's crossfaded, scaled output goes into contributions, a
// register of voices at a time, then the 16 columns are added to out.
template <class V>
KIVO_LANES_INLINE void outputLanes(int count, VoiceSlice& slice, float* __restrict out)
{
    using M = typename LaneTraits<V>::Mask;
    constexpr int kWidth = LaneTraits<V>::kWidth;
    const Amounts& a = slice.amounts;
    const LowpassBank::Slice& f = slice.filters;
    for (int first = 0; first < kVoices; first += kWidth) {
        const int second = kVoices + first;
        // Silent groups are not skipped here, unlike in filterInputLanes: the sum below reads all
        // 16 columns, so theirs must be overwritten with zeros.
        const M active = loadLanes<M>(a.active + first);
        const V fade = loadLanes<V>(a.fade + first);
        const V toVolume1 = loadLanes<V>(a.envToVolume1 + first);
        const V toVolume2 = loadLanes<V>(a.envToVolume2 + first);
        for (int i = 0; i < count; ++i) {
            // With filter outputs 0.2 and 0.6 and a fade of 0.25, the crossfade is 0.4 * 0.25 +
            // 0.2 = 0.3; an amplitude of 0.5 makes that 0.15.
            const V f1 = loadLanes<V>(f.output[i] + first);
            const V f2 = loadLanes<V>(f.output[i] + second);
            const V e1 = loadLanes<V>(slice.envelopes[i] + first);
            const V e2 = loadLanes<V>(slice.envelopes[i] + second);
            // Silent voices add +0, which changes no sum.
            storeLanes(slice.contributions[i] + first,
                       keepIf(active, ((f2 - f1) * fade + f1) * (e2 * toVolume2 + e1 * toVolume1)));
        }
    }
    // Float addition depends on its order, so the voices are added one after another; adding
    // within registers first would round differently for 4 and 8 lanes. The sum starts from
    // out[i], which keeps what the channel already holds.
    for (int i = 0; i < count; ++i) {
        float sum = out[i];
        for (int v = 0; v < kVoices; ++v)
            sum = sum + slice.contributions[i][v];
        out[i] = sum;
    }
}

void filterInputsBaseline(Voice* voices, int count, VoiceSlice& slice)
{
    filterInputLanes<Float4>(voices, count, slice);
}

__attribute__((target("avx"))) void filterInputsAvx(Voice* voices, int count, VoiceSlice& slice)
{
    filterInputLanes<Float8>(voices, count, slice);
}

void outputsBaseline(int count, VoiceSlice& slice, float* __restrict out)
{
    outputLanes<Float4>(count, slice, out);
}

__attribute__((target("avx"))) void outputsAvx(int count, VoiceSlice& slice, float* __restrict out)
{
    outputLanes<Float8>(count, slice, out);
}

constexpr KernelChoice<VoiceLanes::FilterInputKernel> kFilterInputs{filterInputsBaseline, filterInputsAvx};
constexpr KernelChoice<VoiceLanes::OutputKernel> kOutputs{outputsBaseline, outputsAvx};

}  // namespace

VoiceLanes::VoiceLanes() : filterInputs(kFilterInputs.chosen()), outputs(kOutputs.chosen()) {}

// The amounts are written afresh for each slice, by silent voices too, since their active flag has
// to reach both kernels. This must come before the kernel, which reads the voices' settings only
// from the slice.
void VoiceLanes::renderFilterInputs(Voice (&voices)[kVoices], int count, VoiceSlice& slice) const
{
    for (int v = 0; v < kVoices; ++v)
        voices[v].writeAmounts(v, slice.amounts);
    filterInputs(voices, count, slice);
}

void VoiceLanes::addOutputs(int count, VoiceSlice& slice, float* __restrict out) const
{
    // The amounts were written by renderFilterInputs for this slice.
    outputs(count, slice, out);
}

}  // namespace felmar
