// Helpers for the synthesizer editor's component tests.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "framework/IHost.h"
#include "framework/juce/JuceHeader.h"
#include "plugins/synth/FelmarPlugin.h"
#include "plugins/synth/gui/EditorWindow.h"
#include "plugins/synth/gui/VantoreParamKnob.h"

namespace synth_gui_test {

// Records automate calls, and what the plug-in held for that parameter when the host was told
// (a knob must update the plug-in before it tells the host).
class RecordingHost : public VANTORE::IHost {
public:
    struct Call {
        int index;
        float value;
        float pluginValueAtCall;
    };

    void sendMidi(const uint8_t*, size_t) override {}
    void automate(int index, float value) override
    {
        calls.push_back({index, value, plugin != nullptr ? plugin->getParameter(index) : -99.0f});
    }

    FelmarPlugin* plugin = nullptr;
    std::vector<Call> calls;
};

// A plug-in with its recording host, and the editor its createEditor makes (the window factory
// registered by FelmarEditorFactory.cpp, as in the module).
struct EditorFixture {
    EditorFixture() : plugin(std::make_unique<FelmarPlugin>(&host))
    {
        host.plugin = plugin.get();
        std::unique_ptr<juce::Component> editor(plugin->createEditor());
        window.reset(dynamic_cast<EditorWindow*>(editor.get()));
        if (window == nullptr)
            throw std::runtime_error("createEditor made no EditorWindow");
        editor.release();  // now owned by `window`
    }
    ~EditorFixture()
    {
        window.reset();  // the framework deletes the editor before the plug-in
        plugin.reset();
    }

    RecordingHost host;
    std::unique_ptr<FelmarPlugin> plugin;
    std::unique_ptr<EditorWindow> window;
};

inline std::vector<VantoreParamKnob*> knobsOf(juce::Component& window)
{
    std::vector<VantoreParamKnob*> knobs;
    for (auto* child : window.getChildren())
        if (auto* knob = dynamic_cast<VantoreParamKnob*>(child))
            knobs.push_back(knob);
    return knobs;
}

inline VantoreParamKnob* knobFor(juce::Component& window, int parameterIndex)
{
    for (auto* knob : knobsOf(window))
        if (knob->getParameterIndex() == parameterIndex)
            return knob;
    return nullptr;
}

// The component painted as JUCE paints it on screen (itself, then its children), ARGB.
inline juce::Image snapshot(juce::Component& c)
{
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(image);
    c.paintEntireComponent(g, false);
    return image;
}

inline juce::uint32 argbAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

// Runs the message loop until `done` answers true or `limitMs` has passed; answers `done`.
inline bool runLoopUntil(const std::function<bool()>& done, int limitMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(limitMs);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

// Counts the repaints JUCE asks of a component: a component with a cached image reports every
// invalidation to it before passing the repaint on, with or without a window on screen.
class RepaintCounter : public juce::CachedComponentImage {
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }
    void releaseResources() override {}
    int count = 0;
};

}  // namespace synth_gui_test
