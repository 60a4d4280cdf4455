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
    startBoth(effects::triggerLoopLength(note, currentTempo(), currentRate()));
}

void KivoTriggerEffect::getUniqueId(char id[4])
{
    id[0] = 0x40;
    id[1] = 0x2D;
    id[2] = 0x46;
    id[3] = 0x24;
}
