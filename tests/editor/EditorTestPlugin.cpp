// KivoEditorTest.so: a test-only plug-in whose editor is a plain coloured panel with one knob,
// so the framework's editor embedding can be checked pixel by pixel in a real X server. The
// exported kivoEditorTest* functions (EditorTestProbe.h) let tests look inside.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "framework/IHost.h"
#include "framework/KnobComponent.h"
#include "framework/PluginWrapper.h"
#include "framework/juce/JuceHeader.h"
#include "tests/editor/EditorTestProbe.h"
#include "tests/support/StubPlugin.h"

namespace editor_test {
namespace {

// --- the event log ---------------------------------------------------------------------------

std::mutex logLock;
// Guarded by logLock; holds one newline-terminated line per event, oldest first.
std::string eventLog;

void logEvent(const char* what, int id)
{
    // Keeps a concurrent reader or writer from meeting a half-appended line.
    const std::lock_guard<std::mutex> lock(logLock);
    eventLog += std::string(what) + " " + std::to_string(id) + "\n";
}

// Never reset, so ids stay distinct for as long as the module is loaded, and log lines of
// different instances cannot be confused.
std::atomic<int> nextInstanceId{1};
// Read once per plug-in, in its constructor.
std::atomic<bool> instancesHaveEditor{true};
std::atomic<int> staleCallbacks{0};

// Editors alive right now; touched only on the message thread or under its lock.
std::set<const void*> liveEditors;

// --- the knob: counts what it is asked to do ----------------------------------------------------

class CountingKnob : public VANTORE::KnobComponent {
public:
    using VANTORE::KnobComponent::KnobComponent;
    void mouseDrag(const juce::MouseEvent& event) override
    {
        // Counted before the base class handles the event, so drags that leave the value unchanged
        // count too.
        ++dragEvents;
        VANTORE::KnobComponent::mouseDrag(event);
    }
    void paint(juce::Graphics& g) override
    {
        ++paints;
        VANTORE::KnobComponent::paint(g);
    }
    int dragEvents = 0;
    int paints = 0;
};

// The editor holds a reference to the plug-in and the plug-in a pointer to the editor, so one of
// them has to be named ahead.
class EditorTestPlugin;

// --- the editor ------------------------------------------------------------------------------

class TestEditor : public juce::Component,
                   private juce::Timer,
                   private juce::AsyncUpdater,
                   private VANTORE::KnobListener {
public:
    TestEditor(EditorTestPlugin& owner, int instanceId);
    ~TestEditor() override;

    void paint(juce::Graphics& g) override
    {
        // The knob is not opaque, so each of its repaints paints the panel behind it, clipped to
        // the knob; a paint for any other reason (an expose, a colour change) covers more.
        if (knob.getBounds().contains(g.getClipBounds()))
            ++knobRepaints;
        g.fillAll(colour);
    }
    void setColour(juce::Colour c)
    {
        // The new colour reaches the screen with a later paint, which is why tests wait for the
        // pixel after calling this.
        colour = c;
        repaint();
    }
    CountingKnob& getKnob() { return knob; }
    int listenerCalls = 0;
    int knobRepaints = 0;
    int timerTicks = 0;
    int asyncUpdates = 0;

private:
    // A timer and an async update that keep firing while the editor is open: if the framework
    // let either run after the editor is gone, staleCallbacks would count it.
    void timerCallback() override
    {
        // Looks up the address before using any member, so a late call is counted and not treated
        // as a tick.
        if (liveEditors.count(this) == 0) {
            ++staleCallbacks;
            return;
        }
        ++timerTicks;
        // JUCE merges triggers that arrive while an update is pending, so asyncUpdates may stay
        // below timerTicks.
        triggerAsyncUpdate();
    }
    void handleAsyncUpdate() override
    {
        if (liveEditors.count(this) == 0) {
            ++staleCallbacks;
            return;
        }
        ++asyncUpdates;
    }
    void knobValueChanged(VANTORE::KnobComponent*) override { ++listenerCalls; }

    // The plug-in must outlive the editor, because the destructor still reads plugin.editor.
    EditorTestPlugin& plugin;
    const int id;
    juce::Colour colour;
    // Registers the editor as the knob's listener. Being a member, the knob is destroyed before
    // the Component base it is a child of, and JUCE then takes it out of its parent.
    CountingKnob knob{this};
};

// --- the plug-in -----------------------------------------------------------------------------

class EditorTestPlugin : public support_test::StubPlugin {
public:
    EditorTestPlugin()
        : StubPlugin("KivoEditorTest", "Kedt"), id(nextInstanceId++), withEditor(instancesHaveEditor.load())
    {
        logEvent("plugin-created", id);
    }
    ~EditorTestPlugin() override { logEvent("plugin-deleted", id); }

    void process(float**, float** outputs, long frames) override
    {
        std::fill(outputs[0], outputs[0] + frames, 0.0f);
        std::fill(outputs[1], outputs[1] + frames, 0.0f);
    }
    bool hasEditor() override { return withEditor; }
    void getEditorSize(int* width, int* height) override
    {
        *width = kEditorWidth;
        *height = kEditorHeight;
    }
    juce::Component* createEditor() override
    {
        if (!withEditor)
            return nullptr;
        return new TestEditor(*this, id);
    }

    // Shared with the editor, where it selects the panel colour and labels the log lines.
    const int id;
    const bool withEditor;
    TestEditor* editor = nullptr;  // the live editor component, not owned (the framework owns it)
};

TestEditor::TestEditor(EditorTestPlugin& owner, int instanceId) : plugin(owner), id(instanceId)
{
    const Colour c = instanceColour(id);
    colour = juce::Colour(c.r, c.g, c.b);
    // Sets the plug-in's own position on purpose; the tests expect the framework to move the
    // component to (0, 0) when it embeds it.
    setBounds(kEditorX, kEditorY, kEditorWidth, kEditorHeight);
    knob.setTopLeftPosition(kKnobX, kKnobY);
    addAndMakeVisible(knob);
    // Must come before startTimer, or a first tick would find the editor missing from the set and
    // count as stale.
    liveEditors.insert(this);
    plugin.editor = this;
    logEvent("editor-created", id);
    // Every 2 ms, so that ticks are likely to be due around a close and a late one would be
    // noticed.
    startTimer(2);
}

TestEditor::~TestEditor()
{
    // The timer stops before the editor leaves the set, so its own ticks cannot be counted as
    // stale during the deletion.
    stopTimer();
    liveEditors.erase(this);
    // If another editor has already taken the place, its pointer must survive this deletion.
    if (plugin.editor == this)
        plugin.editor = nullptr;
    logEvent("editor-deleted", id);
}

const bool registered = support_test::registerStubFactory<EditorTestPlugin>();

// Gives null for an effect without a wrapper and for a plug-in of another type; the probes turn
// that into the answer 0.
EditorTestPlugin* pluginOf(vst2::AEffect* effect)
{
    auto* wrapper = VANTORE::PluginWrapper::fromEffect(effect);
    return wrapper != nullptr ? dynamic_cast<EditorTestPlugin*>(wrapper->getPlugin()) : nullptr;
}

}  // namespace

// --- the probe (EditorTestProbe.h) --------------------------------------------------------------

// C linkage: exported under these names whatever namespace holds them.
#define KIVO_PROBE extern "C" __attribute__((visibility("default")))

// Returns the full length without the terminator, however much was copied. With a log of 17
// characters and size 5 it copies 4, adds the terminator and returns 17. A null buffer just asks
// for the length.
KIVO_PROBE int kivoEditorTestLog(char* buffer, int size)
{
    const std::lock_guard<std::mutex> lock(logLock);
    if (buffer != nullptr && size > 0) {
        const size_t n = std::min(eventLog.size(), static_cast<size_t>(size - 1));
        std::copy_n(eventLog.data(), n, buffer);
        buffer[n] = '\0';
    }
    return static_cast<int>(eventLog.size());
}

// Clears the log alone; instance ids and the stale-callback count carry on.
KIVO_PROBE void kivoEditorTestClearLog()
{
    const std::lock_guard<std::mutex> lock(logLock);
    eventLog.clear();
}

// Affects plug-ins created after the call, not those that already exist.
KIVO_PROBE void kivoEditorTestSetHasEditor(int hasEditor)
{
    instancesHaveEditor = hasEditor != 0;
}

KIVO_PROBE int kivoEditorTestState(vst2::AEffect* effect, editor_test::KivoEditorTestState* state)
{
    EditorTestPlugin* plugin = pluginOf(effect);
    if (plugin == nullptr || state == nullptr)
        return 0;
    const juce::MessageManagerLock lock;
    *state = editor_test::KivoEditorTestState{};
    state->instanceId = plugin->id;
    if (TestEditor* editor = plugin->editor) {
        state->editorOpen = 1;
        state->editorX = editor->getX();
        state->editorY = editor->getY();
        state->editorWidth = editor->getWidth();
        state->editorHeight = editor->getHeight();
        CountingKnob& knob = editor->getKnob();
        state->knobValue = knob.getValue();
        state->knobDragging = knob.isDragging() ? 1 : 0;
        state->knobDragEvents = knob.dragEvents;
        state->knobListenerCalls = editor->listenerCalls;
        state->knobPaints = knob.paints;
        state->knobRepaints = editor->knobRepaints;
        state->timerTicks = editor->timerTicks;
        state->asyncUpdates = editor->asyncUpdates;
    }
    return 1;
}

KIVO_PROBE int kivoEditorTestResize(vst2::AEffect* effect, int width, int height)
{
    EditorTestPlugin* plugin = pluginOf(effect);
    if (plugin == nullptr)
        return 0;
    const juce::MessageManagerLock lock;
    // Checked under the lock, since the pointer could otherwise be cleared between the check and
    // its use.
    if (plugin->editor == nullptr)
        return 0;
    plugin->editor->setSize(width, height);
    return 1;
}

KIVO_PROBE int kivoEditorTestSetColour(vst2::AEffect* effect, int r, int g, int b)
{
    EditorTestPlugin* plugin = pluginOf(effect);
    if (plugin == nullptr)
        return 0;
    const juce::MessageManagerLock lock;
    if (plugin->editor == nullptr)
        return 0;
    plugin->editor->setColour(
        juce::Colour(static_cast<juce::uint8>(r), static_cast<juce::uint8>(g), static_cast<juce::uint8>(b)));
    return 1;
}

KIVO_PROBE int kivoEditorTestSetKnobValue(vst2::AEffect* effect, float value)
{
    EditorTestPlugin* plugin = pluginOf(effect);
    if (plugin == nullptr)
        return 0;
    const juce::MessageManagerLock lock;
    if (plugin->editor == nullptr)
        return 0;
    // Goes straight to the knob, with no mouse event involved.
    plugin->editor->getKnob().setValue(value);
    return 1;
}

KIVO_PROBE int kivoEditorTestStaleCallbacks()
{
    // Atomic, so it needs no message-manager lock and can be read when no instance is left. The
    // count adds up for as long as the module stays loaded.
    return staleCallbacks.load();
}

}  // namespace editor_test
