// KivoFelmar's factory and its registration, which runs when the library is loaded, before the
// host calls the entry point.
#include "framework/IPlugin.h"
#include "plugins/synth/FelmarPlugin.h"

namespace {

// [host thread, inside the entry point] The framework owns the result.
VANTORE::IPlugin* createPlugin(VANTORE::IHost* host)
{
    return new FelmarPlugin(host);
}

const bool registered = VANTORE::registerPluginFactory(createPlugin);

}  // namespace
