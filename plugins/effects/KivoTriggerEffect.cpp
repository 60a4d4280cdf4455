#include "plugins/effects/KivoTriggerEffect.h"

namespace {

VANTORE::IPlugin* createPlugin(VANTORE::IHost*)
{
    return new KivoTriggerEffect();
}

[[maybe_unused]] const bool registered = VANTORE::registerPluginFactory(createPlugin);

}  // namespace

void KivoTriggerEffect::noteOn(int, int note, int)
{
    const int32_t length =
        effects::triggerLoopLength(note, tempo.load(std::memory_order_relaxed), rate.load(std::memory_order_relaxed));
    loops[0].start(length);
    loops[1].start(length);
}

void KivoTriggerEffect::noteOff(int, int, int)
{
    loops[0].stop();
    loops[1].stop();
}

void KivoTriggerEffect::process(float** inputs, float** outputs, long sampleFrames)
{
    const float* in0 = inputs[0];
    const float* in1 = inputs[1];
    float* out0 = outputs[0];
    float* out1 = outputs[1];
    for (long i = 0; i < sampleFrames; ++i) {
        out0[i] = loops[0].tick(in0[i]);
        out1[i] = loops[1].tick(in1[i]);
    }
}

void KivoTriggerEffect::getUniqueId(char id[4])
{
    id[0] = 0x40;
    id[1] = 0x2D;
    id[2] = 0x46;
    id[3] = 0x24;
}
