#include "framework/KnobComponent.h"

#include <cmath>

namespace VANTORE {

namespace {

constexpr float kValuePerPixel = 0.005f;    // 200 pixels span 0..1
constexpr float kSweep = 4.712389f;         // 3/2 pi: 270 degrees of travel
constexpr float kAngleAtZero = 2.3561945f;  // 3/4 pi: lower left (screen y points down)

float limitToUnit(float v)
{
    return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v);
}

}  // namespace

KnobComponent::KnobComponent(KnobListener* knobListener) : listener(knobListener)
{
    setBounds(0, 0, kSize, kSize);
}

void KnobComponent::setValue(float v)
{
    if (std::isnan(v))
        return;
    const float limited = limitToUnit(v);
    if (limited != value) {
        value = limited;
        repaint();
    }
}

void KnobComponent::mouseDown(const juce::MouseEvent&)
{
    dragStartValue = value;
    dragging = true;
}

// The value follows the distance from the press point, not the sum of the movements, so
// going past a limit and coming back lands where the pointer is.
void KnobComponent::mouseDrag(const juce::MouseEvent& event)
{
    const int down = event.getDistanceFromDragStartY();  // positive downwards
    const float next = limitToUnit(dragStartValue + static_cast<float>(-down) * kValuePerPixel);
    if (next != value) {
        value = next;
        repaint();
    }
    if (listener != nullptr)
        listener->knobValueChanged(this);
}

void KnobComponent::mouseUp(const juce::MouseEvent&)
{
    dragging = false;
}

void KnobComponent::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(128, 128, 128));
    g.fillEllipse(0.0f, 0.0f, 14.0f, 14.0f);
    g.setColour(juce::Colour(255, 255, 255));
    const float angle = value * kSweep + kAngleAtZero;
    g.drawLine(7.0f, 7.0f, 7.0f * (std::cos(angle) + 1.0f) + 1.0f, 7.0f * (std::sin(angle) + 1.0f) + 1.0f, 2.0f);
}

}  // namespace VANTORE
