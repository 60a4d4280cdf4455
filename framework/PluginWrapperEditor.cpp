// Editor embedding: dispatcher opcodes 13 (rectangle), 14 (open) and 15 (close), and the editor
// step of an instance's teardown.
//
// Every component here belongs to the shared message thread, which paints them and delivers
// their input. A host thread touches them only while it holds JUCE's message-manager lock,
// during which the message thread runs no callback.

// JUCE's X11 declarations (XWindowSystem, X11Symbols): the X window is moved with JUCE's own
// display connection and its run-time loaded Xlib, which no deliverable links.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <cstdint>
#include <memory>

#include "framework/EditorWrapper.h"
#include "framework/PluginWrapper.h"

namespace VANTORE {

namespace {

// [message-manager lock held] Moves the peer's X window to (0, 0) of the host's window and
// flushes, so the server has it in place before the host carries on.
//
// JUCE 7 quirk: a peer made with addToDesktop(0, nullptr) and then reparented still believes
// it is a top-level window: it lands at the host window's screen offset and jumps on every
// resize. The peer is therefore made with the host window as its native parent (JUCE then
// keeps its bounds relative to that window) and reparented only to settle it at (0, 0).
void reparentIntoHostWindow(juce::ComponentPeer& peer, ::Window hostWindow)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = static_cast<::Window>(reinterpret_cast<uintptr_t>(peer.getNativeHandle()));
    if (display == nullptr || window == 0)
        return;
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xReparentWindow(display, window, hostWindow, 0, 0);
    x11->xFlush(display);
}

}  // namespace

// [host GUI thread] No lock and no component: only the plug-in's size.
intptr_t PluginWrapper::getEditorRect(vst2::ERect** rectOut)
{
    if (!plugin->hasEditor()) {
        if (rectOut != nullptr)
            *rectOut = nullptr;
        return 0;
    }
    int width = 0;
    int height = 0;
    plugin->getEditorSize(&width, &height);
    editorRect.top = 0;
    editorRect.left = 0;
    editorRect.bottom = static_cast<int16_t>(height);
    editorRect.right = static_cast<int16_t>(width);
    if (rectOut != nullptr)
        *rectOut = &editorRect;
    return 1;
}

// [host GUI thread] Always ends with a fresh editor when the plug-in makes one: an open one is
// deleted first. The dispatcher answers 1 whatever happens here.
void PluginWrapper::openEditor(void* hostWindow)
{
    // No window, no editor: an X call on window 0 raises an X error, and a host without its own
    // error handler dies of Xlib's default one.
    if (hostWindow == nullptr)
        return;
    // The message thread never came up: there is no loop to own a component.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    const juce::MessageManagerLock lock;
    if (!lock.lockWasGained())
        return;

    delete editor;  // also deletes the old editor component, before the new one is made
    editor = nullptr;

    createEditorWrapper();
    if (editor == nullptr)
        return;

    // Without a display JUCE cannot make a peer (and would go on with window 0).
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr) {
        delete editor;
        editor = nullptr;
        return;
    }

    // With a native parent the wrapper's position is relative to the host's window: (0, 0),
    // whatever position the plug-in gave its component.
    editor->setTopLeftPosition(0, 0);
    editor->addToDesktop(0, hostWindow);
    if (auto* peer = editor->getPeer())
        reparentIntoHostWindow(*peer, static_cast<::Window>(reinterpret_cast<uintptr_t>(hostWindow)));
    editor->setVisible(true);
}

// [host GUI thread; also the teardown, before the plug-in is deleted] Deletes the editor
// wrapper and with it the editor component. The peer's X window is destroyed and synced on
// the way (JUCE's destroyWindow), so the host may destroy its own window right after.
void PluginWrapper::closeEditor()
{
    // Only host threads set `editor`; with none open there is nothing to lock for.
    if (editor == nullptr)
        return;
    const juce::MessageManagerLock lock;
    if (!lock.lockWasGained())
        return;  // no message manager: never reached while an editor exists
    delete editor;
    editor = nullptr;
}

// [message-manager lock held] Makes the editor wrapper around a new editor component; does
// nothing when one exists or the plug-in makes no editor.
void PluginWrapper::createEditorWrapper()
{
    if (editor != nullptr)
        return;
    std::unique_ptr<juce::Component> component(plugin->createEditor());
    if (component == nullptr)
        return;
    component->setOpaque(true);
    component->setVisible(true);

    auto wrapper = std::make_unique<EditorWrapper>();
    wrapper->setOpaque(true);
    wrapper->setBounds(component->getBounds());
    component->setTopLeftPosition(0, 0);
    wrapper->addAndMakeVisible(component.release());  // the wrapper owns it from here
    editor = wrapper.release();
}

}  // namespace VANTORE
