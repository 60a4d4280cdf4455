// The framework's editor embedding seen from a host: opcodes 13, 14 and 15 on the test module,
// the X windows that appear inside the host's window, their pixels, and the order in which
// editors and plug-ins are deleted.
#include <algorithm>

#include "tests/editor/EditorTestFixture.h"

namespace editor_test {
namespace {

using host_test::x11::EditorSession;
using host_test::x11::HostWindow;
using host_test::x11::Rect;
using host_test::x11::Rgb;
namespace x11 = host_test::x11;

// Position is relative to the host's window. The size is the one the editor starts with, so the
// resize test builds its own rectangles instead.
constexpr Rect kEditorAtOrigin{0, 0, kEditorWidth, kEditorHeight};
// A point of the panel well away from the knob.
constexpr int kPanelX = 150, kPanelY = 40;

// Only whole lines match: looking for "editor-created 1" does not count "editor-created 12".
int countLines(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// "editor-created 3" for instance 3.
std::string event(const char* what, int instanceId)
{
    return std::string(what) + " " + std::to_string(instanceId);
}

// A host asks for the rectangle first, to size the window it then passes to effEditOpen, so the
// answer cannot depend on an open editor.
TEST_F(EditorTest, RectangleComesFromTheEditorSizeBeforeAnyEditorExists)
{
    auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->effect()->flags & vst2::effFlagsHasEditor, vst2::effFlagsHasEditor);

    intptr_t answer = 0;
    const auto rect = x11::editorRect(instance->effect(), &answer);
    EXPECT_EQ(answer, 1);
    // Must stop the test when empty, because the lines below dereference rect.
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    // An ERect holds edges, not a size: bottom and right equal height and width only because top
    // and left are 0.
    EXPECT_EQ(rect->bottom, kEditorHeight);
    EXPECT_EQ(rect->right, kEditorWidth);
    EXPECT_EQ(countLines(log(), event("editor-created", state(instance->effect()).instanceId)), 0)
        << "opcode 13 must not make an editor";
    EXPECT_EQ(state(instance->effect()).editorOpen, 0);
}

TEST_F(EditorTest, PluginWithoutEditorAnswersNoRectangleAndOpensNothing)
{
    // Set before instantiate(), since the editor flag is checked on the instance made next.
    setHasEditorProc(0);
    auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    vst2::AEffect* fx = instance->effect();
    EXPECT_EQ(fx->flags & vst2::effFlagsHasEditor, 0);

    vst2::ERect sentinel{};
    // Starting from a valid address makes the check meaningful: a pointer that was null from the
    // start would pass even if the opcode never wrote to it.
    vst2::ERect* rect = &sentinel;  // must be overwritten with null
    EXPECT_EQ(fx->dispatcher(fx, vst2::effEditGetRect, 0, 0, &rect, 0.0f), 0);
    EXPECT_EQ(rect, nullptr);

    HostWindow window(kEditorWidth, kEditorHeight);
    // Open and close answer 1 even with no editor to show, so the answers prove nothing here; the
    // log, the child list and the pixel below do.
    EXPECT_EQ(x11::openEditor(fx, window), 1);
    EXPECT_EQ(x11::closeEditor(fx), 1);
    // Compares the whole log rather than counting one line, so an editor that was made and deleted
    // again in between would also fail.
    EXPECT_EQ(log(), std::vector<std::string>{event("plugin-created", state(fx).instanceId)});
    EXPECT_TRUE(window.children().empty());
    EXPECT_EQ(window.pixel(kPanelX, kPanelY), HostWindow::kBackground);
}

TEST_F(EditorTest, OpenPutsExactlyOneWindowAtTheOriginShowingTheEditor)
{
    auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    EditorSession editor(instance->effect());
    ASSERT_EQ(editor.openAnswer(), 1);
    // The open call can return before the message thread has painted, so no pixel is read until
    // the drawing has been seen.
    ASSERT_TRUE(editor.waitUntilDrawn()) << "editor never painted its window";

    const HostWindow& window = editor.window();
    ASSERT_EQ(window.children().size(), 1u);
    // The plug-in placed its component at (7, 9); inside the host's window it sits at (0, 0).
    EXPECT_EQ(window.geometry(window.onlyChild()), kEditorAtOrigin);
    const KivoEditorTestState s = state(instance->effect());
    EXPECT_EQ(s.editorX, 0);
    EXPECT_EQ(s.editorY, 0);

    // One capture serves all the pixel checks below, so they describe the same moment.
    const x11::Image shot = window.capture();
    const Rgb panel = toRgb(instanceColour(s.instanceId));
    // The four corners show that the panel fills the window to its last pixel, at width - 1 and
    // height - 1; an offset or a wrong size would leave another colour in at least one of them.
    for (const auto& [x, y] : {std::pair{0, 0},
                               {kEditorWidth - 1, 0},
                               {0, kEditorHeight - 1},
                               {kEditorWidth - 1, kEditorHeight - 1},
                               {kPanelX, kPanelY}})
        EXPECT_EQ(shot.at(x, y), panel) << "at (" << x << ", " << y << ")";
    // All but the knob's square is the panel colour.
    EXPECT_GE(shot.count(panel), kEditorWidth * kEditorHeight - 14 * 14);
    EXPECT_FALSE(window.saveScreenshot("editor-test-panel").empty());
}

TEST_F(EditorTest, OpenWithoutWindowOpensNothing)
{
    auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    // The opcode still answers 1 when no window is given, so the log and the editorOpen state have
    // to show that nothing was made.
    EXPECT_EQ(x11::openEditorWithoutWindow(instance->effect()), 1);
    EXPECT_EQ(countLines(log(), event("editor-created", state(instance->effect()).instanceId)), 0);
    EXPECT_EQ(state(instance->effect()).editorOpen, 0);
    EXPECT_EQ(x11::closeEditor(instance->effect()), 1);
    // TearDown checks that no X error was raised on the way.
}

TEST_F(EditorTest, SecondOpenDeletesTheFirstEditorBeforeMakingTheNext)
{
    auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.waitUntilDrawn());
    // Kept to tell the second editor's window from the first one's, as both appear in the same
    // host window.
    const unsigned long first = editor.window().onlyChild();

    EXPECT_EQ(x11::openEditor(instance->effect(), editor.window()), 1);
    const int id = state(instance->effect()).instanceId;
    // The order is the point: if the new editor were made before the old one went, the two
    // "editor-created" lines would stand next to each other.
    const std::vector<std::string> expected{event("plugin-created", id), event("editor-created", id),
                                            event("editor-deleted", id), event("editor-created", id)};
    EXPECT_EQ(log(), expected);
    // The log can be complete before the X server shows the change, so this polls. The child has
    // to be non-zero as well as different, or the gap between the two windows would pass as the
    // new one.
    ASSERT_TRUE(x11::waitUntil([&] {
        const unsigned long child = editor.window().onlyChild();
        return child != 0 && child != first;
    })) << "the first editor's window is still there";
    EXPECT_TRUE(editor.waitUntilDrawn());
    EXPECT_EQ(editor.window().geometry(editor.window().onlyChild()), kEditorAtOrigin);
}

TEST_F(EditorTest, CloseRemovesTheEditorWindowAndASecondCloseDoesNothing)
{
    auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.waitUntilDrawn());

    EXPECT_EQ(editor.close(), 1);
    EXPECT_TRUE(editor.window().waitForChildCount(0));
    EXPECT_TRUE(editor.window().waitForPixel(kPanelX, kPanelY, HostWindow::kBackground));
    // Snapshot for the second close, which has to leave the log exactly as it is.
    const auto afterFirstClose = log();
    // back() on an empty vector is undefined, hence ASSERT and not EXPECT.
    ASSERT_FALSE(afterFirstClose.empty());
    EXPECT_EQ(afterFirstClose.back(), event("editor-deleted", state(instance->effect()).instanceId));
    EXPECT_EQ(state(instance->effect()).editorOpen, 0);

    EXPECT_EQ(x11::closeEditor(instance->effect()), 1);
    EXPECT_EQ(log(), afterFirstClose);
}

TEST_F(EditorTest, EditorThatResizesItselfTakesItsWindowAlongAndStaysAtTheOrigin)
{
    auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    vst2::AEffect* fx = instance->effect();
    EditorSession editor(fx, 400, 300);  // room to grow
    ASSERT_TRUE(editor.waitUntilDrawn());
    const HostWindow& window = editor.window();
    const Rgb panel = toRgb(instanceColour(state(fx).instanceId));

    struct Case {
        int width, height;
    };
    // The steps build on each other: from the starting size to 320 x 200, down to 100 x 80, then
    // back to the starting size. The largest probe outside the editor, (325, 205), still lies
    // within the 400 x 300 host window.
    for (const Case c : {Case{320, 200}, Case{100, 80}, Case{kEditorWidth, kEditorHeight}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ASSERT_EQ(resizeProc(fx, c.width, c.height), 1);
        EXPECT_TRUE(window.waitForChildGeometry({0, 0, c.width, c.height}))
            << "window is " << window.geometry(window.onlyChild());
        // The far corner is the last part a resize reaches: for 320 x 200 it is pixel (319, 199).
        EXPECT_TRUE(window.waitForPixel(c.width - 1, c.height - 1, panel))
            << "the grown part is " << window.pixel(c.width - 1, c.height - 1);
        // Just outside the editor the host's own window shows again.
        EXPECT_TRUE(window.waitForPixel(c.width + 5, c.height + 5, HostWindow::kBackground));
        // Checks the component's own idea of its bounds, which could differ from the X window's
        // geometry tested above.
        const KivoEditorTestState s = state(fx);
        EXPECT_EQ(s.editorX, 0);
        EXPECT_EQ(s.editorY, 0);
        EXPECT_EQ(s.editorWidth, c.width);
        EXPECT_EQ(s.editorHeight, c.height);
        if (c.width == 320)
            window.saveScreenshot("editor-test-grown");
    }
}

TEST_F(EditorTest, ClosingAnInstanceWithItsEditorOpenDeletesTheEditorFirst)
{
    auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    HostWindow window(kEditorWidth, kEditorHeight);
    ASSERT_EQ(x11::openEditor(instance->effect(), window), 1);
    ASSERT_TRUE(window.waitForEditor());
    // Read now, because the effect must not be used once effClose has been dispatched.
    const int id = state(instance->effect()).instanceId;

    EXPECT_EQ(instance->closeRaw(), 1);  // effClose without effEditClose
    // The editor has to go while its plug-in still exists, so "editor-deleted" comes before
    // "plugin-deleted".
    const std::vector<std::string> expected{event("plugin-created", id), event("editor-created", id),
                                            event("editor-deleted", id), event("plugin-deleted", id)};
    EXPECT_EQ(log(), expected);
    // The host's window belongs to the test and outlives the instance, so its child count can
    // still be asked.
    EXPECT_TRUE(window.waitForChildCount(0));
}

TEST_F(EditorTest, FiftyQuickOpenCloseCyclesLeaveNothingBehind)
{
    auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    vst2::AEffect* fx = instance->effect();
    HostWindow window(kEditorWidth, kEditorHeight);
    constexpr int kCycles = 50;
    // Nothing waits for drawing between open and close, so a close may arrive before the editor
    // has painted at all.
    for (int i = 0; i < kCycles; ++i) {
        ASSERT_EQ(x11::openEditor(fx, window), 1) << "cycle " << i;
        ASSERT_EQ(x11::closeEditor(fx), 1) << "cycle " << i;
    }
    const auto lines = log();
    const int id = state(fx).instanceId;
    // Equal counts of 50 mean that each editor made was also deleted; a skipped deletion or an
    // extra creation breaks one of the two.
    EXPECT_EQ(countLines(lines, event("editor-created", id)), kCycles);
    EXPECT_EQ(countLines(lines, event("editor-deleted", id)), kCycles);
    EXPECT_TRUE(window.waitForChildCount(0));

    // And the editor still works afterwards, timers and all.
    ASSERT_EQ(x11::openEditor(fx, window), 1);
    EXPECT_TRUE(window.waitForEditor());
    // JUCE delivers timer callbacks and async updates through its message loop, so waiting for
    // both shows that the loop still serves the plug-in.
    EXPECT_TRUE(x11::waitUntil([&] { return state(fx).timerTicks > 0 && state(fx).asyncUpdates > 0; }))
        << "the editor's timer never ran";
    EXPECT_EQ(x11::closeEditor(fx), 1);
}

TEST_F(EditorTest, EditorOpensAgainAfterTheLastInstanceWasClosedAndANewOneMade)
{
    {
        auto first = instantiate();
        ASSERT_NE(first, nullptr);
        EditorSession editor(first->effect());
        ASSERT_TRUE(editor.waitUntilDrawn());
        editor.close();
        first->closeRaw();  // the last instance: the message thread ends here
    }
    // Made only after the first instance is closed. An overlap would keep one instance alive
    // throughout, and the restart of the message thread would not be tested.
    auto second = instantiate();
    ASSERT_NE(second, nullptr);
    EditorSession editor(second->effect());
    ASSERT_EQ(editor.openAnswer(), 1);
    EXPECT_TRUE(editor.waitUntilDrawn()) << "no editor after the message thread was restarted";
    const KivoEditorTestState s = state(second->effect());
    // The expected colour comes from the second instance's own id, which ties the painted window
    // to this instance.
    EXPECT_EQ(editor.window().pixel(kPanelX, kPanelY), toRgb(instanceColour(s.instanceId)));
    EXPECT_TRUE(x11::waitUntil([&] { return state(second->effect()).timerTicks > 0; }));
}

TEST_F(EditorTest, TwoInstancesRepaintTheirOwnWindowsOnly)
{
    auto a = instantiate();
    auto b = instantiate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EditorSession editorA(a->effect());
    EditorSession editorB(b->effect());
    // Both editors are open and drawn before any colour changes, so later differences come from
    // setColourProc and not from a first paint.
    ASSERT_TRUE(editorA.waitUntilDrawn());
    ASSERT_TRUE(editorB.waitUntilDrawn());
    const Rgb colourA = toRgb(instanceColour(state(a->effect()).instanceId));
    const Rgb colourB = toRgb(instanceColour(state(b->effect()).instanceId));
    // With equal colours a mix-up between the two windows would go unnoticed, so the test stops
    // here.
    ASSERT_NE(colourA, colourB);
    EXPECT_EQ(editorA.window().pixel(kPanelX, kPanelY), colourA);
    EXPECT_EQ(editorB.window().pixel(kPanelX, kPanelY), colourB);

    const Rgb newA{10, 20, 200};
    ASSERT_EQ(setColourProc(a->effect(), newA.r, newA.g, newA.b), 1);
    EXPECT_TRUE(editorA.window().waitForPixel(kPanelX, kPanelY, newA));
    // Read after A's repaint has been seen, so a change that reached the wrong window has had its
    // chance to show.
    EXPECT_EQ(editorB.window().pixel(kPanelX, kPanelY), colourB);

    const Rgb newB{250, 250, 250};
    // The same check in the other direction: A has to keep newA while B is repainted.
    ASSERT_EQ(setColourProc(b->effect(), newB.r, newB.g, newB.b), 1);
    EXPECT_TRUE(editorB.window().waitForPixel(kPanelX, kPanelY, newB));
    EXPECT_EQ(editorA.window().pixel(kPanelX, kPanelY), newA);
    // Allows 14 * 14 = 196 pixels of another colour for the knob; the rest of the panel must have
    // been repainted, not just the probed point.
    EXPECT_GE(editorA.window().capture().count(newA), kEditorWidth * kEditorHeight - 14 * 14);
    // Searches the whole of B's window, so even a small patch of A's colour fails.
    EXPECT_EQ(editorB.window().capture().count(newA), 0);
    editorA.window().saveScreenshot("editor-test-two-instances-a");
    editorB.window().saveScreenshot("editor-test-two-instances-b");
}

}  // namespace
}  // namespace editor_test
