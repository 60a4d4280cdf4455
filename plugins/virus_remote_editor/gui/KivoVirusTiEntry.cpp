// KivoVirusTi's factory and its registration, which runs when the library is loaded, before the
// host calls the entry point. The one file that knows both the plug-in and its window: it hands
// the window's maker to every new plug-in, so the plug-in never includes its editor. It lives
// with the window, in the top layer, because it includes both (scripts/check-layers.sh).
#include "framework/IPlugin.h"
#include "plugins/virus_remote_editor/KivoVirusTi.h"
#include "plugins/virus_remote_editor/gui/KivoVirusTiEditor.h"

namespace {

// [host GUI thread, message-manager lock held] Answers KivoVirusTi::createEditor; the framework
// owns the window and deletes it before the plug-in.
juce::Component* makeEditorWindow(KivoVirusTi& plugin)
{
    return new KivoVirusTiEditor(&plugin);
}

// [host thread, inside the entry point] The framework owns the result.
VANTORE::IPlugin* createPlugin(VANTORE::IHost* host)
{
    return new KivoVirusTi(host, &makeEditorWindow);
}

const bool registered = VANTORE::registerPluginFactory(createPlugin);

}  // namespace
