/*
 * Registers the gate and, at each note-on, turns note, tempo and sample rate into timing for
 * startBoth.
 */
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
