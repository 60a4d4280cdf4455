// VantoreParamKnob: user turns write and automate, the 75 ms read-back follows the plug-in
// without echoing it, repaints happen only on a change, and paint shows the right frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugins/synth/gui/KnobFilmstrip.h"
#include "tests/synth_gui/GuiTestSupport.h"

namespace synth_gui_test {

namespace {

// A left-button mouse gesture on a knob, delivered as JUCE delivers it from the window.
class Mouse {
public:
    explicit Mouse(juce::Component& target) : c(target) {}

    void press(juce::Point<float> at)
    {
        downAt = at;
        downTime = juce::Time::getCurrentTime();
        c.mouseDown(event(at, false));
    }
    void dragTo(juce::Point<float> at) { c.mouseDrag(event(at, true)); }
    void release(juce::Point<float> at) { c.mouseUp(event(at, true)); }

private:
    juce::MouseEvent event(juce::Point<float> at, bool dragged)
    {
        using S = juce::MouseInputSource;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), S::defaultPressure,
                                S::defaultOrientation, S::defaultRotation, S::defaultTiltX, S::defaultTiltY, &c, &c,
                                juce::Time::getCurrentTime(), downAt, downTime, 1, dragged);
    }

    juce::Component& c;
    juce::Point<float> downAt;
    juce::Time downTime;
};

const juce::Point<float> kCentre(20.0f, 20.0f);

}  // namespace

TEST(SynthGuiKnob, IsAContinuousVerticalDragRotaryWithoutTextBox)
{
    EditorFixture f;
    VantoreParamKnob* knob = knobFor(*f.window, 0);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getName(), "Slider");
    EXPECT_EQ(knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ(knob->getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ(knob->getMinimum(), 0.0);
    EXPECT_EQ(knob->getMaximum(), 1.0);
    EXPECT_EQ(knob->getInterval(), 0.0);
    EXPECT_EQ(knob->findColour(juce::Slider::backgroundColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ(knob->findColour(juce::Slider::rotarySliderFillColourId).getARGB(), 0xff0064c5u);
    EXPECT_EQ(knob->findColour(juce::Slider::rotarySliderOutlineColourId).getARGB(), 0xff888888u);
    // Until its first tick a knob shows 0, whatever the parameter holds (Volume is 0.5).
    EXPECT_EQ(knob->getValue(), 0.0);
    for (VantoreParamKnob* k : knobsOf(*f.window)) {
        EXPECT_TRUE(k->isTimerRunning());
        EXPECT_EQ(k->getTimerInterval(), 75);
    }
}

TEST(SynthGuiKnob, UserDragSetsThePluginThenAutomatesTheHost)
{
    // Vertical drags of 250 pixels cover the range; horizontal movement does nothing (the
    // vertical-drag rotary style, not the horizontal one the old style number now names).
    const struct {
        int parameter;
        float start;
        float dx, dy;
        float expected;
    } cases[] = {
        {0, 0.0f, 0.0f, -125.0f, 0.5f},    // Volume: up 125 from 0
        {42, 0.0f, 0.0f, -400.0f, 1.0f},   // second Mod.ToPitch: beyond the top stops at 1
        {48, 1.0f, 0.0f, 50.0f, 0.8f},     // Porta: down 50 from 1
        {28, 0.44f, 0.0f, -25.0f, 0.54f},  // Delay.Feedback from its default
        {16, 0.5f, 0.0f, 1000.0f, 0.0f},   // Osc1.Shape: far down stops at 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        EditorFixture f;
        VantoreParamKnob* knob = knobFor(*f.window, c.parameter);
        ASSERT_NE(knob, nullptr);
        f.plugin->setParameter(c.parameter, c.start);
        knob->timerCallback();
        ASSERT_FLOAT_EQ(static_cast<float>(knob->getValue()), c.start);
        ASSERT_TRUE(f.host.calls.empty());

        Mouse mouse(*knob);
        mouse.press(kCentre);
        mouse.dragTo(kCentre + juce::Point<float>(c.dx, c.dy));
        mouse.release(kCentre + juce::Point<float>(c.dx, c.dy));

        EXPECT_NEAR(f.plugin->getParameter(c.parameter), c.expected, 1e-6);
        ASSERT_EQ(f.host.calls.size(), 1u);
        EXPECT_EQ(f.host.calls[0].index, c.parameter);
        EXPECT_FLOAT_EQ(f.host.calls[0].value, f.plugin->getParameter(c.parameter));
        // The plug-in already held the value when the host was told.
        EXPECT_FLOAT_EQ(f.host.calls[0].pluginValueAtCall, f.host.calls[0].value);

        // The next tick reads the same value back and tells nobody.
        knob->timerCallback();
        EXPECT_EQ(f.host.calls.size(), 1u);
    }
}

TEST(SynthGuiKnob, HorizontalDragChangesNothing)
{
    EditorFixture f;
    VantoreParamKnob* knob = knobFor(*f.window, 17);
    ASSERT_NE(knob, nullptr);
    knob->timerCallback();
    Mouse mouse(*knob);
    mouse.press(kCentre);
    mouse.dragTo(kCentre + juce::Point<float>(150.0f, 0.0f));
    mouse.release(kCentre + juce::Point<float>(150.0f, 0.0f));
    EXPECT_FLOAT_EQ(f.plugin->getParameter(17), 0.5f);
    EXPECT_TRUE(f.host.calls.empty());
}

TEST(SynthGuiKnob, TickShowsHostValuesAndRepaintsOnlyOnChange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* label;
        float hostValue;
        float stored;  // what the plug-in takes of it, and the knob shows
    } cases[] = {
        {"in range", 0.25f, 0.25f},
        {"above range", 1.5f, 1.0f},
        {"below range", -0.5f, 0.0f},
        {"NaN keeps the default", nan, 0.5f},
        {"infinite", std::numeric_limits<float>::infinity(), 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EditorFixture f;
        VantoreParamKnob* knob = knobFor(*f.window, 0);
        ASSERT_NE(knob, nullptr);
        knob->setValue(0.7, juce::dontSendNotification);  // a value the case will change
        auto* repaints = new RepaintCounter;
        knob->setCachedComponentImage(repaints);  // the knob owns it
        repaints->count = 0;                      // attaching it repaints once

        f.plugin->setParameter(0, c.hostValue);
        knob->timerCallback();
        EXPECT_EQ(knob->getValue(), c.stored);
        EXPECT_EQ(repaints->count, 1);
        for (int tick = 0; tick < 3; ++tick)
            knob->timerCallback();
        EXPECT_EQ(repaints->count, 1) << "an unchanged value repainted";
        // Shown, never written back.
        EXPECT_EQ(f.plugin->getParameter(0), c.stored);
        EXPECT_TRUE(f.host.calls.empty());
    }
}

TEST(SynthGuiKnob, FollowsTheHostWithinATickOfTheRunningTimer)
{
    EditorFixture f;
    // What a restored chunk does: every parameter set in index order by the host.
    for (int i = 0; i < 49; ++i)
        f.plugin->setParameter(i, static_cast<float>((i * 7) % 50) / 50.0f);
    const auto allShown = [&] {
        for (VantoreParamKnob* knob : knobsOf(*f.window))
            if (static_cast<float>(knob->getValue()) != f.plugin->getParameter(knob->getParameterIndex()))
                return false;
        return true;
    };
    // One 75 ms tick suffices; the limit only keeps a stalled loop from hanging the test.
    EXPECT_TRUE(runLoopUntil(allShown, 2000));
    EXPECT_TRUE(f.host.calls.empty());
}

TEST(SynthGuiKnob, PaintsTheFrameOfItsValueAtFourFive)
{
    const juce::Image strip = felmar::knobFilmstripImage();
    const struct {
        double value;
        int frame;
    } cases[] = {{0.0, 0}, {0.5, 32}, {1.0, 63}, {0.96875, 62}, {0.015625, 1}};
    EditorFixture f;
    VantoreParamKnob* knob = knobFor(*f.window, 4);
    ASSERT_NE(knob, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        knob->setValue(c.value, juce::dontSendNotification);
        const juce::Image shot = snapshot(*knob);
        ASSERT_EQ(shot.getWidth(), 40);
        ASSERT_EQ(shot.getHeight(), 40);
        int mismatches = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inFrame = x >= 4 && x < 36 && y >= 5 && y < 37;
                const juce::uint32 want = inFrame ? strip.getPixelAt(x - 4, 32 * c.frame + y - 5).getARGB() : 0u;
                const juce::uint32 got = argbAt(shot, x, y);
                // Opaque pixels must match exactly; edge pixels may differ by premultiplication.
                const bool same = (want >> 24) == 0 ? (got >> 24) == 0
                                                    : std::abs(int(want >> 24) - int(got >> 24)) <= 1 &&
                                                          std::abs(int(want & 0xff) - int(got & 0xff)) <= 2;
                mismatches += same ? 0 : 1;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace synth_gui_test
