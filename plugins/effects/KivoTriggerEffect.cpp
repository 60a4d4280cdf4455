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
