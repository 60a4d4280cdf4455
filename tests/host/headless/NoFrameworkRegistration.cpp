// For component tests that link a plug-in's own objects without the framework: the plug-in's
// source registers its factory when the program starts, and nothing here takes it.
#include "framework/IPlugin.h"

bool VANTORE::registerPluginFactory(VANTORE::PluginFactory)
{
    return true;
}
