/*
 * Reads the value from the knob at call time; the listener keeps none itself.
 */
#include "plugins/virus_remote_editor/gui/KnobParamMapper.h"

#include "plugins/virus_remote_editor/KivoVirusTi.h"

void KnobParamMapper::knobValueChanged(VANTORE::KnobComponent* knob)
{
    plugin->setParameterInternal(index, true, true, knob->getValue());
}
