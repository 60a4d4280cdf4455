// The per-sample halves (LowpassGlide, LowpassBiquad) of the 32 low-pass filters of the
// synthesizer's 16 voices, held as arrays and run side by side: lane v is filter 1 of voice v,
// lane 16 + v its filter 2.
//
// Why: a biquad is a chain of dependent multiplications and additions from one sample to the
// next, and the coefficients of a moving cutoff need a sine, a cosine and two divisions per
// sample. One filter at a time the CPU waits on the chain and cannot vectorise across samples;
// eight independent filters fill one AVX register (four an SSE2 one), and their coefficients come
// out of one polynomial evaluation. A slice runs in two passes: the glide and the coefficients
// of every sample first (no chain through the expensive part, so successive samples overlap),
// then the biquads. Each lane computes exactly what a Lowpass computes, with either instruction
// set.
//
// The voices fill a Slice (per sample: their oscillator mix, and for each filter whether a new
// target was accepted and, on those samples, the new targets), process runs every lane of the
// active voices over it, and the voices read back the outputs. Nothing allocates; everything
// runs on the audio thread.
#pragma once

#include <cstdint>

#include "plugins/synth/dsp/LaneLayout.h"
#include "plugins/synth/dsp/Lowpass.h"

namespace felmar {

class LowpassBank : public LaneLayout {
public:
    struct Slice {
        alignas(32) float input[kMaxSlice][kVoices];        // a voice's mix, the input of both its filters
        alignas(32) int32_t accepted[kMaxSlice][kLanes];    // -1: new targets from this sample on
        alignas(32) float targetCutoff[kMaxSlice][kLanes];  // read only where accepted
        alignas(32) float targetQ[kMaxSlice][kLanes];
        alignas(32) float output[kMaxSlice][kLanes];  // clamped to -1..1
    };

    // The per-sample state of every lane, one array per field, and the targets in force.
    struct Lanes {
        alignas(32) float targetCutoff[kLanes];
        alignas(32) float targetQ[kLanes];
        alignas(32) float cutoff[kLanes];
        alignas(32) float q[kLanes];
        alignas(32) float b1[kLanes];
        alignas(32) float a1[kLanes];
        alignas(32) float a2[kLanes];
        alignas(32) int32_t dirty[kLanes];
        alignas(32) float x1[kLanes];
        alignas(32) float x2[kLanes];
        alignas(32) float y1[kLanes];
        alignas(32) float y2[kLanes];
        // The coefficients of each sample of the slice, from the first pass to the second.
        alignas(32) float sliceB1[kMaxSlice][kLanes];
        alignas(32) float sliceA1[kMaxSlice][kLanes];
        alignas(32) float sliceA2[kMaxSlice][kLanes];
    };

    // Runs `count` samples (1..kMaxSlice) of the lanes whose entry in `active` (kLanes entries)
    // is -1; lanes with 0 keep their state.
    using Kernel = void (*)(Lanes& lanes, Slice& slice, int count, const int32_t* active);

    // Every lane as a reset Lowpass; the kernel for this CPU.
    LowpassBank();

    // [audio thread] `count` samples of both filters of every voice whose entry in `active` is
    // true; the other voices' filters keep their state.
    void process(Slice& slice, int count, const bool active[kVoices]);

    // The kernels: the SSE2 baseline, and AVX where this CPU has it (null otherwise). A bank runs
    // the one KernelChoice::chosen picks when it is made (CpuFeatures.h); tests check that they
    // give the same bits.
    static Kernel baselineKernel();
    static Kernel avxKernel();
    void useKernel(Kernel k) { kernel = k; }

    float getCutoff(int lane) const { return lanes.cutoff[lane]; }
    float getLastOutput(int lane) const { return lanes.y1[lane]; }

private:
    Lanes lanes;
    Kernel kernel;
};

}  // namespace felmar
