// KivoVirus's factory and its registration, which runs when the library is loaded, before the
// host calls the entry point. The one file that knows both the plug-in and its window: it hands
// the window's maker to every new plug-in, so the plug-in never includes its window. It lives
// with the window, in the top layer, because it includes both (scripts/check-layers.sh).
#include "framework/IPlugin.h"
#include "plugins/virus_librarian/KivoVirus.h"
#include "plugins/virus_librarian/gui/VirusEditor.h"

namespace {

// [host GUI thread, message-manager lock held] Answers KivoVirus::createEditor; the framework
// owns the window and deletes it before the plug-in.
juce::Component* makeWindow(KivoVirus& plugin)
{
    return new VirusEditor(&plugin);
}

// [host thread, inside the entry point] The host is not kept: the librarian never calls it.
VANTORE::IPlugin* createPlugin(VANTORE::IHost*)
{
    return new KivoVirus(&makeWindow);
}

const bool registered = VANTORE::registerPluginFactory(createPlugin);

}  // namespace
