// VANTORE::KnobComponent in a real editor window: its drawing, and vertical drags through the
// real pointer (XTest), as a user makes them.
#include <cmath>
#include <limits>

#include "tests/editor/EditorTestFixture.h"

namespace editor_test {
namespace {

using host_test::x11::EditorSession;
using host_test::x11::HostWindow;
using host_test::x11::Rgb;
namespace x11 = host_test::x11;

constexpr Rgb kKnobGrey{128, 128, 128};
constexpr Rgb kLineWhite{255, 255, 255};
constexpr int kTolerance = 24;  // anti-aliased line edges
constexpr int kCentreX = kKnobX + 7, kCentreY = kKnobY + 7;

// Points inside the knob (relative to its corner) that the line covers at one value and leaves
// grey at the others: straight up at 0.5, lower left at 0, lower right at 1.
struct Probe {
    int x, y;
};
constexpr Probe kUp{7, 3};
constexpr Probe kLowerLeft{4, 10};
constexpr Probe kLowerRight{10, 10};

Rgb knobPixel(const HostWindow& window, Probe p)
{
    return window.pixel(kKnobX + p.x, kKnobY + p.y);
}

bool waitForKnobPixel(const HostWindow& window, Probe p, Rgb expected)
{
    return window.waitForPixel(kKnobX + p.x, kKnobY + p.y, expected, kTolerance);
}

// The value a drag of `pixelsUp` from a press at `start` gives, computed as the knob does.
float dragged(float start, int pixelsUp)
{
    const float v = start + static_cast<float>(pixelsUp) * 0.005f;
    return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v);
}

class KnobTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        if (HasFatalFailure())
            return;
        instance = instantiate();
        ASSERT_NE(instance, nullptr);
        editor = std::make_unique<EditorSession>(instance->effect());
        ASSERT_TRUE(editor->waitUntilDrawn());
    }
    void TearDown() override
    {
        editor.reset();
        instance.reset();
        EditorTest::TearDown();
    }

    KivoEditorTestState knob() const { return state(instance->effect()); }
    // Waits until the editor has handled the pointer events sent so far (the knob has seen
    // `drags` drag events in all, and a release has cleared its dragging flag) and has painted
    // what they changed (no new paint for a quarter of a second).
    KivoEditorTestState settle(int drags, bool released = false) const
    {
        KivoEditorTestState last = knob();
        x11::waitUntil([&] {
            last = knob();
            return last.knobDragEvents >= drags && (!released || last.knobDragging == 0);
        });
        int quietPolls = 0;
        x11::waitUntil(
            [&] {
                const KivoEditorTestState now = knob();
                quietPolls = now.knobPaints == last.knobPaints ? quietPolls + 1 : 0;
                last = now;
                return quietPolls >= 5;
            },
            3000, 50);
        return last;
    }

    std::unique_ptr<host_test::PluginInstance> instance;
    std::unique_ptr<EditorSession> editor;
};

TEST_F(KnobTest, NewKnobHasValueOneHalfAndPointsStraightUp)
{
    EXPECT_EQ(knob().knobValue, 0.5f);
    const HostWindow& window = editor->window();
    EXPECT_TRUE(knobPixel(window, kUp).near(kLineWhite, kTolerance)) << knobPixel(window, kUp);
    EXPECT_TRUE(knobPixel(window, {7, 11}).near(kKnobGrey, 4)) << knobPixel(window, {7, 11});
    EXPECT_TRUE(knobPixel(window, kLowerLeft).near(kKnobGrey, 4)) << knobPixel(window, kLowerLeft);
    EXPECT_TRUE(knobPixel(window, kLowerRight).near(kKnobGrey, 4)) << knobPixel(window, kLowerRight);
    window.saveScreenshot("knob-one-half");
}

TEST_F(KnobTest, DragFollowsTheDistanceFromThePressPointAndReportsEveryDragEvent)
{
    const HostWindow& window = editor->window();
    // Every motion event moves the pointer (steps of at least one pixel), so each one reaches the
    // knob as one drag event; `drags` counts them.
    int drags = 0;
    window.press(kCentreX, kCentreY);
    KivoEditorTestState s = settle(drags);
    EXPECT_EQ(s.knobDragging, 1);

    // 50 and then 100 pixels up: 0.75, then 1.0, one listener call per drag event.
    window.moveBy(0, -50, 10);
    s = settle(drags += 10);
    EXPECT_EQ(s.knobDragEvents, drags);
    EXPECT_FLOAT_EQ(s.knobValue, dragged(0.5f, 50));
    EXPECT_EQ(s.knobListenerCalls, s.knobDragEvents);

    window.moveBy(0, -50, 10);
    s = settle(drags += 10);
    EXPECT_EQ(s.knobValue, 1.0f);
    EXPECT_EQ(s.knobListenerCalls, s.knobDragEvents);
    EXPECT_TRUE(waitForKnobPixel(window, kLowerRight, kLineWhite)) << "line not at the lower right";
    EXPECT_TRUE(knobPixel(window, kUp).near(kKnobGrey, 4));
    window.saveScreenshot("knob-one");

    // On beyond the top: the listener hears every event, the knob does not repaint.
    const int repaintsAtTop = s.knobRepaints;
    window.moveBy(0, -50, 10);
    s = settle(drags += 10);
    EXPECT_EQ(s.knobValue, 1.0f);
    EXPECT_EQ(s.knobDragEvents, drags);
    EXPECT_EQ(s.knobListenerCalls, s.knobDragEvents);
    EXPECT_EQ(s.knobRepaints, repaintsAtTop) << "repainted without a change of value";

    // Back down to 50 pixels above the press point (150 up, then back to 50): 0.75.
    window.moveBy(0, 100, 10);
    s = settle(drags += 10);
    EXPECT_FLOAT_EQ(s.knobValue, dragged(0.5f, 50));
    EXPECT_GT(s.knobRepaints, repaintsAtTop);

    // A value set from elsewhere while dragging holds only until the next drag event.
    ASSERT_EQ(setKnobValueProc(instance->effect(), 0.1f), 1);
    EXPECT_EQ(knob().knobValue, 0.1f);
    EXPECT_EQ(knob().knobDragging, 1);
    window.moveBy(0, -10, 1);
    s = settle(drags += 1);
    EXPECT_FLOAT_EQ(s.knobValue, dragged(0.5f, 60));

    window.release();
    s = settle(drags, true);
    EXPECT_EQ(s.knobDragging, 0);
    EXPECT_FLOAT_EQ(s.knobValue, dragged(0.5f, 60));
    EXPECT_EQ(s.knobListenerCalls, s.knobDragEvents);

    // A new press starts from the current value.
    window.drag(kCentreX, kCentreY, 0, 40, 8);
    s = settle(drags += 8, true);
    EXPECT_FLOAT_EQ(s.knobValue, dragged(dragged(0.5f, 60), -40));
    EXPECT_EQ(s.knobDragEvents, drags);
    EXPECT_EQ(s.knobListenerCalls, s.knobDragEvents);
}

TEST_F(KnobTest, SetValueLimitsToTheRangeIgnoresNaNAndNeverCallsTheListener)
{
    struct Case {
        const char* label;
        float in;
        float stored;
    };
    const Case cases[] = {
        {"1.7", 1.7f, 1.0f},
        {"0.25", 0.25f, 0.25f},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0.25f},  // keeps the previous value
        {"-3", -3.0f, 0.0f},
        {"NaN at 0", std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(setKnobValueProc(instance->effect(), c.in), 1);
        const KivoEditorTestState s = knob();
        EXPECT_FALSE(std::isnan(s.knobValue));
        EXPECT_EQ(s.knobValue, c.stored);
        EXPECT_EQ(s.knobListenerCalls, 0);
    }
    // setValue repaints: at 0 the line points to the lower left; the top and the lower right
    // are grey again.
    const HostWindow& window = editor->window();
    EXPECT_TRUE(waitForKnobPixel(window, kLowerLeft, kLineWhite)) << knobPixel(window, kLowerLeft);
    EXPECT_TRUE(knobPixel(window, kUp).near(kKnobGrey, 4)) << knobPixel(window, kUp);
    EXPECT_TRUE(knobPixel(window, kLowerRight).near(kKnobGrey, 4)) << knobPixel(window, kLowerRight);
}

}  // namespace
}  // namespace editor_test
