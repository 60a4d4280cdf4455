// The synthesizer editor's only control: a 40 x 40 rotary knob bound to one FelmarPlugin
// parameter, drawn from the shared knob filmstrip.
//
// A user turn writes the normalised value into the plug-in and then tells the host (automate),
// so the host records automation of a value the engine already has. Every 75 ms the knob reads
// the parameter back and shows it without notifying anyone, so host automation and restored
// chunks appear on the knob and are never echoed back to the host.
//
// Threads: everything runs on the shared message thread, except the constructor, which runs
// inside createEditor on the host's thread under JUCE's message-manager lock.
#pragma once

#include "framework/IHost.h"
#include "framework/juce/JuceHeader.h"

class FelmarPlugin;

class VantoreParamKnob : public juce::Slider, public juce::Slider::Listener, public juce::Timer {
public:
    static constexpr int kRefreshIntervalMs = 75;

    // Neither pointer is owned; both outlive the knob (the framework deletes the editor before
    // the plug-in). The window sets the bounds (40 x 40) afterwards.
    VantoreParamKnob(FelmarPlugin* plugin, VANTORE::IHost* host, int parameterIndex);
    // Stops the timer and leaves the listener list first, so no callback reaches the plug-in
    // once the knob is going.
    ~VantoreParamKnob() override;

    // [message thread] Frame trunc(value * 64), limited to the strip, drawn unscaled at (4, 5);
    // the rest stays transparent so the window's plate shows through.
    void paint(juce::Graphics& g) override;
    // [message thread] A user change of the value: setParameter, then automate, same value.
    void sliderValueChanged(juce::Slider* slider) override;
    // [message thread, every 75 ms] Shows the plug-in's value; JUCE repaints only on a change.
    void timerCallback() override;

    int getParameterIndex() const { return parameterIndex; }

private:
    int parameterIndex;
    FelmarPlugin* plugin;
    VANTORE::IHost* host;

    JUCE_DECLARE_NON_COPYABLE(VantoreParamKnob)
};
