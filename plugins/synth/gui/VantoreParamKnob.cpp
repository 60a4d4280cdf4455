#include "plugins/synth/gui/VantoreParamKnob.h"

#include <cmath>

#include "plugins/synth/FelmarPlugin.h"
#include "plugins/synth/gui/KnobFilmstrip.h"

VantoreParamKnob::VantoreParamKnob(FelmarPlugin* pluginIn, VANTORE::IHost* hostIn, int index)
    : juce::Slider("Slider"), parameterIndex(index), plugin(pluginIn), host(hostIn)
{
    setRange(0.0, 1.0, 0.0);
    // By name: JUCE 7 renumbered the slider styles, the old numeric value is another style now.
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 20, 20);
    // Not used by paint below, but set so that any drawing the look-and-feel does (JUCE 7's
    // default look is dark) uses the knob's own colours.
    setColour(juce::Slider::backgroundColourId, juce::Colour(0xffffffff));
    setColour(juce::Slider::rotarySliderFillColourId, juce::Colour(0xff0064c5));
    setColour(juce::Slider::rotarySliderOutlineColourId, juce::Colour(0xff888888));
    addListener(this);
    startTimer(kRefreshIntervalMs);
}

VantoreParamKnob::~VantoreParamKnob()
{
    stopTimer();
    removeListener(this);
}

void VantoreParamKnob::paint(juce::Graphics& g)
{
    using namespace felmar;
    const int frame = knobFrameForValue(getValue());
    g.drawImage(knobFilmstripImage(), 4, 5, kKnobFrameSize, kKnobFrameSize, 0, kKnobFrameSize * frame, kKnobFrameSize,
                kKnobFrameSize, false);
}

void VantoreParamKnob::sliderValueChanged(juce::Slider*)
{
    const float value = static_cast<float>(getValue());
    plugin->setParameter(parameterIndex, value);
    host->automate(parameterIndex, value);
}

void VantoreParamKnob::timerCallback()
{
    const float value = plugin->getParameter(parameterIndex);
    // JUCE limits the value to 0..1 but lets NaN through, and NaN never compares equal, so a
    // NaN parameter would repaint the knob on every tick: show it as 0. The stored value is
    // left alone either way; only a user turn writes.
    setValue(std::isnan(value) ? 0.0 : static_cast<double>(value), juce::dontSendNotification);
}
