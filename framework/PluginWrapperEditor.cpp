// placeholder until the editor embedding lands
#include "framework/PluginWrapper.h"

namespace VANTORE {
intptr_t PluginWrapper::getEditorRect(vst2::ERect** rectOut)
{
    if (rectOut != nullptr)
        *rectOut = nullptr;
    return 0;
}
void PluginWrapper::openEditor(void*) {}
void PluginWrapper::closeEditor() {}
void PluginWrapper::createEditorWrapper() {}
}  // namespace VANTORE
