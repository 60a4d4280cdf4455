// JUCE's X11 declarations (XWindowSystem, X11Symbols) and its internal event-loop entry.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "framework/EditorWrapper.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace VANTORE {

EditorWrapper::~EditorWrapper()
{
    // A plain juce::Component does not delete its children.
    deleteAllChildren();
}

void EditorWrapper::paint(juce::Graphics&) {}

// [message thread] Each paint pass asks for one async update, which comes round once the paint
// is done and empties Xlib's event queue: painting makes round trips on the display (XShm
// completion checks) that read events ahead, and nothing else would wake JUCE for them.
void EditorWrapper::paintOverChildren(juce::Graphics&)
{
    triggerAsyncUpdate();
}

void EditorWrapper::resized()
{
    if (auto* child = getChildComponent(0))
        child->setBounds(0, 0, getWidth(), getHeight());
}

void EditorWrapper::childBoundsChanged(juce::Component* child)
{
    if (child == nullptr)
        return;
    child->setTopLeftPosition(0, 0);
    setSize(child->getWidth(), child->getHeight());
}

void EditorWrapper::handleAsyncUpdate()
{
    dispatchQueuedXEvents();
}

void dispatchQueuedXEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr)
        return;
    auto* display = windowSystem->getDisplay();
    if (display == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    int connection = -1;
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        if (x11->xEventsQueued(display, QueuedAlready) == 0)
            return;
        connection = x11->xConnectionNumber(display);
    }
    // JUCE's own callback for its connection: it takes events while XPending says there are any.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(connection);
}

}  // namespace VANTORE
