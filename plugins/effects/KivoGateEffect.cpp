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
    startBoth(effects::gateTimingForNote(note, currentTempo(), currentRate()));
}

void KivoGateEffect::getUniqueId(char id[4])
{
    id[0] = 0x40;
    id[1] = 0x62;
    id[2] = 0x38;
    id[3] = 0x5E;
}
