#include "plugins/effects/KivoGateEffect.h"

namespace {

VANTORE::IPlugin* createPlugin(VANTORE::IHost*)
{
    return new KivoGateEffect();
}

[[maybe_unused]] const bool registered = VANTORE::registerPluginFactory(createPlugin);

}  // namespace

void KivoGateEffect::noteOn(int, int note, int)
{
    const effects::GateTiming timing =
        effects::gateTimingForNote(note, tempo.load(std::memory_order_relaxed), rate.load(std::memory_order_relaxed));
    gates[0].start(timing);
    gates[1].start(timing);
}

void KivoGateEffect::noteOff(int, int, int)
{
    gates[0].stop();
    gates[1].stop();
}

void KivoGateEffect::process(float** inputs, float** outputs, long sampleFrames)
{
    const float* in0 = inputs[0];
    const float* in1 = inputs[1];
    float* out0 = outputs[0];
    float* out1 = outputs[1];
    for (long i = 0; i < sampleFrames; ++i) {
        out0[i] = gates[0].tick(in0[i]);
        out1[i] = gates[1].tick(in1[i]);
    }
}

void KivoGateEffect::getUniqueId(char id[4])
{
    id[0] = 0x40;
    id[1] = 0x62;
    id[2] = 0x38;
    id[3] = 0x5E;
}
