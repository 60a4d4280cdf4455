// The leaky integrators of the synthesizer's saw and pulse oscillators run side by side: lane v
// is oscillator 1 of voice v, lane 16 + v its oscillator 2.
//
// Why: a saw or pulse sample is its impulse-train value plus the last sample times the leak, a
// chain of a multiplication and an addition from one sample to the next. One oscillator at a
// time, the CPU waits on that chain on every sample; 32 chains interleaved keep it busy. Each
// lane computes exactly what WaveForm::render computes (the same operations in double precision,
// rounded to float at the end).
//
// For each slice the voices hand in the impulse-train values (WaveForm::readImpulses) and the
// integrator of each saw or pulse (load), integrate runs every lane, and the voices take the
// outputs and the integrator state back (outputOf). Lanes whose oscillator plays the sine are
// computed on stale values and not read. Nothing allocates; everything runs on the audio thread.
#pragma once

#include "plugins/synth/dsp/LaneLayout.h"
#include "plugins/synth/dsp/WaveForm.h"

namespace felmar {

class OscillatorBank : public LaneLayout {
public:
    struct Lanes {
        alignas(32) double output[kLanes];
        alignas(32) double leak[kLanes];
        alignas(32) double dc[kLanes];
        alignas(32) double scale[kLanes];
        alignas(32) double impulses[kMaxSlice][kLanes];
    };

    // Integrates `count` samples (1..kMaxSlice) of every lane into out[i][lane].
    using Kernel = void (*)(Lanes& lanes, float (*out)[kLanes], int count);

    OscillatorBank();

    // [audio thread] Where a lane's impulses go: one value per sample, kLanes apart.
    double* impulsesOf(int lane) { return &lanes.impulses[0][lane]; }
    void load(int lane, const WaveForm::Integrator& integrator);
    // [audio thread] After integrate: the state to hand back to the waveform.
    double outputOf(int lane) const { return lanes.output[lane]; }
    void integrate(float out[kMaxSlice][kLanes], int count) { kernel(lanes, out, count); }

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
