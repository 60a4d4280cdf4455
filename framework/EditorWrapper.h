// The JUCE component that holds a plug-in's editor component inside the host's window.
//
// Model: PluginWrapper owns the EditorWrapper; the EditorWrapper owns exactly one child, the
// component the plug-in's createEditor made; the host owns the window both live in. The wrapper
// is the component that goes on the desktop (its peer is the X window reparented into the
// host's window); the editor component only ever sits at (0, 0) inside it, and the wrapper
// takes the editor's size whenever the editor changes it, so the X window follows.
//
// Threads: made, shown and deleted by a host thread under JUCE's message-manager lock
// (PluginWrapperEditor.cpp); painted and resized on the shared message thread.
#pragma once

#include "framework/juce/JuceHeader.h"

namespace VANTORE {

class EditorWrapper : public juce::Component, public juce::AsyncUpdater {
public:
    EditorWrapper() = default;
    // Deletes the editor component first (before the peer and this component go), so the
    // editor never outlives the window it draws into. Pending async updates are cancelled by
    // ~AsyncUpdater, so nothing queued for this wrapper runs after it is gone.
    ~EditorWrapper() override;

    EditorWrapper(const EditorWrapper&) = delete;
    EditorWrapper& operator=(const EditorWrapper&) = delete;

    // Draws nothing: the editor component is opaque and covers the whole wrapper.
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    // The editor component always fills the wrapper.
    void resized() override;
    // An editor that resizes itself: pin it to (0, 0) and take its size.
    void childBoundsChanged(juce::Component* child) override;
    // [message thread] Runs after every paint pass: hands JUCE the X events that the paint's
    // round trips left in Xlib's queue (see dispatchQueuedXEvents).
    void handleAsyncUpdate() override;
};

// [message thread] Dispatches the X events that Xlib has already read off JUCE's connection.
//
// JUCE 7 quirk: JUCE reads X events only when its connection's socket polls readable. Any round
// trip on that display (XGetGeometry when a window is resized, XSync when one is destroyed,
// the check for XShm completions before a repaint) reads whatever the server sent meanwhile
// into Xlib's queue, and leaves the socket quiet: those events (exposes, pointer motion, XShm
// completions) then wait until the next unrelated X event arrives, so an editor stops
// repainting or following the mouse until the user moves it. Cheap when nothing is queued.
void dispatchQueuedXEvents();

}  // namespace VANTORE
