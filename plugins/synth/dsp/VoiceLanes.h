// The voices' own per-sample steps around the filter bank, for all 16 voices side by side: before
// it, each voice's oscillator mix and the arguments of its filter targets; after it, the
// crossfade of its two filters times its amplitude. The plug-in runs them as one more bank
// between its EnvelopeBank and its LowpassBank (Voice.h tells the order of the steps).
//
// Every lane computes what one voice computes alone, and the voices' outputs are added in voice
// order, so neither the instruction set nor the number of sounding voices changes a bit of the
// result. Nothing allocates; everything runs on the audio thread.
#pragma once

#include "plugins/synth/dsp/LaneLayout.h"
#include "plugins/synth/dsp/Voice.h"

namespace felmar {

class VoiceLanes : public LaneLayout {
public:
    // The kernels for this CPU (KernelChoice, CpuFeatures.h), kept for the object's life.
    VoiceLanes();

    // [audio thread] The filter inputs (the oscillator mix) and filter targets of the next count
    // samples (1..32) of every voice, from the oscillator and envelope outputs in the slice,
    // asking each voice's filter targets where their arguments changed. Inactive voices write
    // nothing.
    void renderFilterInputs(Voice (&voices)[kVoices], int count, VoiceSlice& slice) const;
    // [audio thread] Once the filter bank has run over the slice: adds every active voice's
    // crossfaded filter outputs times its amplitude to out, in voice order.
    void addOutputs(int count, VoiceSlice& slice, float* __restrict out) const;

    using FilterInputKernel = void (*)(Voice* voices, int count, VoiceSlice& slice);
    using OutputKernel = void (*)(int count, VoiceSlice& slice, float* __restrict out);

private:
    FilterInputKernel filterInputs;
    OutputKernel outputs;
};

}  // namespace felmar
