// The envelopes of the synthesizer's 16 voices ticked side by side: lane v is envelope 1 of voice
// v, lane 16 + v its envelope 2.
//
// Why: a tick is a handful of operations chained from one sample to the next through the
// smoother (output - target) x 0.9 + target, and a voice ticks its two envelopes on every sample:
// one voice at a time the CPU waits on that chain. Eight envelopes fill one AVX register (four an
// SSE2 one); each lane computes exactly what Envelope::next computes.
//
// The voices keep their envelopes. For each slice the bank copies in the tick state of the
// envelopes of the voices that sound, ticks them and hands back their outputs, and the voices
// take their state back. Nothing allocates; everything runs on the audio thread.
#pragma once

#include <cstdint>

#include "plugins/synth/dsp/Envelope.h"
#include "plugins/synth/dsp/LaneLayout.h"

namespace felmar {

class EnvelopeBank : public LaneLayout {
public:
    // EnvelopeState's fields, one array each.
    struct Lanes {
        alignas(32) float attackIncrement[kLanes];
        alignas(32) float decayIncrement[kLanes];
        alignas(32) float releaseIncrement[kLanes];
        alignas(32) float sustainLevel[kLanes];
        alignas(32) float output[kLanes];
        alignas(32) float position[kLanes];
        alignas(32) int32_t gate[kLanes];  // -1 open, 0 closed
        alignas(32) float stage[kLanes];   // see EnvelopeState
    };

    // Ticks `count` times (1..kMaxSlice) the lanes whose entry in `active` (kLanes entries) is
    // -1, writing output[i][lane] after tick i; other lanes compute on what they hold and must
    // not be read back.
    using Kernel = void (*)(Lanes& lanes, float (*output)[kLanes], int count, const int32_t* active);

    EnvelopeBank();

    // [audio thread] Copies an envelope's tick state into a lane, and back.
    void load(int lane, const EnvelopeState<float>& s);
    void store(int lane, EnvelopeState<float>& s) const;
    // [audio thread]
    void tick(float output[kMaxSlice][kLanes], int count, const int32_t* active)
    {
        kernel(lanes, output, count, active);
    }

    // The kernels: the SSE2 baseline, and AVX where this CPU has it (null otherwise). A bank runs
    // the one KernelChoice::chosen picks when it is made (CpuFeatures.h).
    static Kernel baselineKernel();
    static Kernel avxKernel();
    void useKernel(Kernel k) { kernel = k; }

private:
    Lanes lanes;
    Kernel kernel;
};

}  // namespace felmar
