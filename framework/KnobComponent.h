// A 14 x 14 pixel rotary knob: its value 0..1 follows vertical mouse drags (200 pixels span the
// whole range, up raises it) and every drag event is reported to one listener.
//
// Threads: everything runs on the shared message thread (painting, mouse events, and the
// owner's setValue from its timers and handlers).
#pragma once

#include "framework/juce/JuceHeader.h"

namespace VANTORE {

class KnobComponent;

class KnobListener {
public:
    // [message thread] Called on every drag event, after the knob has taken its new value
    // (also when the value did not change, e.g. when dragging on past a limit).
    virtual void knobValueChanged(KnobComponent* knob) = 0;

protected:
    // Never deleted through this interface.
    ~KnobListener() = default;
};

class KnobComponent : public juce::Component {
public:
    static constexpr int kSize = 14;

    // `listener` is not owned and may be null. The knob starts at value 0.5 with bounds
    // (0, 0, 14, 14); the owner places it.
    explicit KnobComponent(KnobListener* listener);
    ~KnobComponent() override = default;

    KnobComponent(const KnobComponent&) = delete;
    KnobComponent& operator=(const KnobComponent&) = delete;

    bool isDragging() const { return dragging; }
    // Limits v to 0..1 and repaints when the value changes; never calls the listener. A NaN is
    // ignored, so the value always stays within 0..1. While a drag is in progress the next drag
    // event sets the value again from the press point.
    void setValue(float v);
    float getValue() const { return value; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    float value = 0.5f;
    float dragStartValue = 0.5f;
    bool dragging = false;
    KnobListener* listener = nullptr;
};

}  // namespace VANTORE
