#include "plugins/synth/dsp/OscillatorBank.h"

#include "plugins/synth/dsp/CpuFeatures.h"
#include "plugins/synth/dsp/FloatLanes.h"

#pragma GCC diagnostic ignored "-Wpsabi"  // see FloatLanes.h

namespace felmar {

namespace {

// D holds kWidth doubles, F the kWidth floats they round to. Eight registers' worth of lanes run
// interleaved on each sample (the whole bank with AVX, half of it with SSE2): enough independent
// chains to hide the latency of each, and few enough to stay in registers.
template <class D, class F>
KIVO_LANES_INLINE void integrateLanes(OscillatorBank::Lanes& l, float (*out)[OscillatorBank::kLanes], int count)
{
    constexpr int kWidth = sizeof(D) / sizeof(double);
    constexpr int kChains = 8;
    for (int first = 0; first < OscillatorBank::kLanes; first += kChains * kWidth) {
        D y[kChains];
        for (int c = 0; c < kChains; ++c)
            y[c] = loadLanes<D>(l.output + first + c * kWidth);
        for (int i = 0; i < count; ++i) {
#pragma GCC unroll 8
            for (int c = 0; c < kChains; ++c) {
                const int lane = first + c * kWidth;
                const D v = loadLanes<D>(l.impulses[i] + lane);
                y[c] =
                    (v - loadLanes<D>(l.dc + lane)) * loadLanes<D>(l.scale + lane) + loadLanes<D>(l.leak + lane) * y[c];
                storeLanes(out[i] + lane, __builtin_convertvector(y[c], F));
            }
        }
        for (int c = 0; c < kChains; ++c)
            storeLanes(l.output + first + c * kWidth, y[c]);
    }
}

void integrateBaseline(OscillatorBank::Lanes& lanes, float (*out)[OscillatorBank::kLanes], int count)
{
    integrateLanes<Double2, Float2>(lanes, out, count);
}

__attribute__((target("avx"))) void integrateAvx(OscillatorBank::Lanes& lanes, float (*out)[OscillatorBank::kLanes],
                                                 int count)
{
    integrateLanes<Double4, Float4>(lanes, out, count);
}

constexpr KernelChoice<OscillatorBank::Kernel> kKernels{integrateBaseline, integrateAvx};

}  // namespace

OscillatorBank::OscillatorBank() : lanes(), kernel(kKernels.chosen()) {}

void OscillatorBank::load(int lane, const WaveForm::Integrator& integrator)
{
    lanes.output[lane] = integrator.output;
    lanes.leak[lane] = integrator.leak;
    lanes.dc[lane] = integrator.dc;
    lanes.scale[lane] = integrator.scale;
}

OscillatorBank::Kernel OscillatorBank::baselineKernel()
{
    return kKernels.baseline;
}

OscillatorBank::Kernel OscillatorBank::avxKernel()
{
    return kKernels.avxWhereSupported();
}

}  // namespace felmar
