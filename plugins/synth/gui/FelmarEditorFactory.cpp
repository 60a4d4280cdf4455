// Plugs the editor window into FelmarPlugin. Compiled into the KivoFelmar module among its own
// sources (not through the static library, whose unreferenced objects the linker would drop),
// so the registration below runs whenever the library is loaded, before any createEditor call.
#include "plugins/synth/FelmarPlugin.h"
#include "plugins/synth/gui/EditorWindow.h"

namespace {

// [host GUI thread, message-manager lock held] Answers FelmarPlugin::createEditor; the framework
// owns the window and deletes it before the plug-in.
juce::Component* makeEditorWindow(FelmarPlugin* plugin, VANTORE::IHost* host)
{
    return new EditorWindow(plugin, host);
}

const bool registered = (FelmarPlugin::setEditorFactory(&makeEditorWindow), true);

}  // namespace
