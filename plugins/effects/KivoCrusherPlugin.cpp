/*
 * Adapts the crusher to the plug-in interface: audio goes straight to it, and parameters are
 * converted between the host's 0..1 and the ranges in effects::crusherParameters. The crusher
 * holds the only copy of each value, so getParameter recomputes the normalised one on every call.
 */
#include "plugins/effects/KivoCrusherPlugin.h"

#include "framework/ParameterValue.h"

namespace {

// Set by the library's static initialiser together with the factory registration; every
// parameter bound reads it.
int crusherParameterCount = 0;

bool isParameterIndex(int index)
{
    // The cast folds both bounds into one comparison: -1 becomes 4294967295 and is rejected.
    return static_cast<unsigned>(index) < static_cast<unsigned>(crusherParameterCount);
}

VANTORE::IPlugin* createPlugin(VANTORE::IHost*)
{
    return new KivoCrusherPlugin();
}

bool registerCrusher()
{
    // Until this runs the count is 0 and every index is refused, so it is set before the factory
    // is registered.
    crusherParameterCount = effects::kCrusherParameterCount;
    return VANTORE::registerPluginFactory(createPlugin);
}

[[maybe_unused]] const bool registered = registerCrusher();

}  // namespace

void KivoCrusherPlugin::setSampleRate(float sampleRate)
{
    crusher.setSampleRate(sampleRate);
}

void KivoCrusherPlugin::process(float** inputs, float** outputs, long sampleFrames)
{
    crusher.process(inputs[0], inputs[1], outputs[0], outputs[1], sampleFrames);
}

void KivoCrusherPlugin::getUniqueId(char id[4])
{
    id[0] = 0x40;
    id[1] = 0x5F;
    id[2] = 0x72;
    id[3] = 0x55;
}

int KivoCrusherPlugin::getNumParameters()
{
    return crusherParameterCount;
}

std::string KivoCrusherPlugin::getParameterName(int index)
{
    if (!isParameterIndex(index))
        return "";
    return effects::crusherParameters[index].name;
}

float KivoCrusherPlugin::getParameter(int index)
{
    if (!isParameterIndex(index))
        return 0.0f;
    const CrusherParameter& p = effects::crusherParameters[index];
    // Inverse of the mapping in setParameter: in a range of 2 to 10, a value of 4 answers 0.25.
    return (crusher.value(index) - p.min) / (p.max - p.min);
}

std::string KivoCrusherPlugin::getParameterText(int index)
{
    if (!isParameterIndex(index))
        return "";
    return effects::crusherParameters[index].display(crusher.value(index));
}

void KivoCrusherPlugin::setParameter(int index, float normalised)
{
    float clamped = 0.0f;
    if (!isParameterIndex(index) || !VANTORE::takeNormalised(normalised, clamped))
        return;
    const CrusherParameter& p = effects::crusherParameters[index];
    crusher.setValue(index, clamped * (p.max - p.min) + p.min);
}
