// KivoFelmar's editor in a real X server, through the built plug-in and the host's opcodes:
// the window fills the host's window, the pixels show the plate, panels, bars and the knobs'
// pointers at the parameters' values, a mouse drag on a knob changes the sound of a held note
// and automates the host, and host-side changes (automation, a restored chunk) reach the knobs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "tests/host/x11/ModuleEditorFixture.h"

namespace synth_gui_test {

using host_test::x11::EditorSession;
using host_test::x11::HostWindow;
using host_test::x11::Rgb;
using host_test::x11::waitUntil;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr Rgb kPlate{0x1e, 0x1e, 0x1e};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBlue{0x5f, 0x8b, 0xb6};

struct KnobAt {
    int parameter;
    int x, y;  // the knob's top-left corner in the editor
};

// A knob's frame lies at (4, 5) within its 40 x 40 bounds: the disc centre is at (20, 21).
// The pointer angle, clockwise from straight up, from the light pointer pixels on screen.
double pointerAngle(const HostWindow& window, const KnobAt& knob)
{
    const int cx = knob.x + 20, cy = knob.y + 21;
    const auto image = window.capture({cx - 16, cy - 16, 32, 32});
    double sx = 0.0, sy = 0.0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const Rgb c = image.at(x, y);
            const double dx = x + 0.5 - 16.0, dy = y + 0.5 - 16.0;
            const double r = std::hypot(dx, dy);
            if (r < 4.0 || r > 13.0 || c.r < 180)
                continue;
            sx += (c.r - 180.0) * dx / r;
            sy += (c.r - 180.0) * dy / r;
        }
    if (sx == 0.0 && sy == 0.0)
        return NAN;
    return std::atan2(sx, -sy) * 180.0 / kPi;
}

// The pointer angle of the frame that shows a normalised value.
double frameAngle(double value)
{
    const int frame = value * 64.0 >= 63.0 ? 63 : value > 0.0 ? static_cast<int>(value * 64.0) : 0;
    return -150.0 + frame * 300.0 / 63.0;
}

bool pointsAt(const HostWindow& window, const KnobAt& knob, double value, int timeoutMs = 3000)
{
    return waitUntil([&] { return std::abs(pointerAngle(window, knob) - frameAngle(value)) < 2.0; }, timeoutMs);
}

class FelmarEditorTest : public host_test::x11::ModuleEditorTest {
protected:
    void SetUp() override { loadModule(host_test::deliverablePath("KivoFelmar")); }
};

}  // namespace

TEST_F(FelmarEditorTest, FillsTheHostWindowAndShowsPlatesPanelsBarsAndKnobs)
{
    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.isOpen());
    EXPECT_EQ(editor.openAnswer(), 1);
    ASSERT_EQ(editor.window().width(), 515);
    ASSERT_EQ(editor.window().height(), 480);
    ASSERT_TRUE(editor.waitUntilDrawn())
        << "no editor inside the host window (does FelmarPlugin::createEditor make EditorWindow?)";
    const unsigned long child = editor.window().onlyChild();
    ASSERT_NE(child, 0u);
    EXPECT_EQ(editor.window().geometry(child), (host_test::x11::Rect{0, 0, 515, 480}));

    const struct {
        const char* what;
        int x, y;
        Rgb colour;
    } probes[] = {
        {"knobless PHASE plate of oscillator 1", 236, 52, kPlate},
        {"panel outside plates and bar", 259, 50, kBlack},
        {"oscillator 1 bar left of its first caption", 15, 84, kBlue},
        {"background", 510, 2, kPlate},
        {"title tab", 335, 35, kBlack},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(editor.window().waitForPixel(p.x, p.y, p.colour)) << p.what;

    // Knobs at their parameters' defaults, once the first 75 ms tick has read them.
    const struct {
        const char* name;
        KnobAt knob;
        double value;
    } knobs[] = {
        {"Volume 0.5, almost straight up", {0, 460, 403}, 0.5},
        {"Eg1.ToVol 1, five o'clock", {7, 278, 218}, 1.0},
        {"Eg1.Attack 0, seven o'clock", {2, 16, 217}, 0.0},
        {"Delay.Clock 0.67", {29, 380, 218}, 0.67},
        {"Eg1.Sustain 0.74", {4, 97, 217}, 0.74},
    };
    for (const auto& k : knobs)
        EXPECT_TRUE(pointsAt(editor.window(), k.knob, k.value))
            << k.name << ": pointer at " << pointerAngle(editor.window(), k.knob) << " degrees";

    const std::string path = editor.window().saveScreenshot("KivoFelmar");
    EXPECT_FALSE(path.empty());
}

TEST_F(FelmarEditorTest, DraggingAKnobChangesTheHeldNoteAndAutomatesTheHost)
{
    // A second instance without an editor renders the same note as the reference.
    auto reference = library->instantiate();
    ASSERT_NE(reference, nullptr);
    reference->startLikeHost(44100.0f, 512);

    for (auto* fx : {instance.get(), reference.get()})
        fx->sendEvents({host_test::noteOn(0, 0, 48, 100)});
    const auto before = instance->processFrames(8192, 512);
    const auto beforeRef = reference->processFrames(8192, 512);
    ASSERT_EQ(before[0], beforeRef[0]) << "the two instances must start identical";

    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.waitUntilDrawn());
    const KnobAt cutoff{24, 380, 310};  // "Flt1.Cut", default 1
    ASSERT_TRUE(pointsAt(editor.window(), cutoff, 1.0));
    instance->clearRecords();

    // 150 pixels down from the knob's centre: 1 - 150 / 250.
    editor.window().drag(cutoff.x + 20, cutoff.y + 20, 0, 150, 15);
    ASSERT_TRUE(waitUntil([&] {
        const auto calls = instance->automateCalls();
        return !calls.empty() && std::abs(calls.back().value - 0.4f) < 1e-4f;
    })) << "the drag did not reach the knob";

    const auto calls = instance->automateCalls();
    float last = 1.0f;
    for (const auto& c : calls) {
        EXPECT_EQ(c.index, 24);
        EXPECT_LE(c.value, last) << "a downward drag only lowers the value";
        last = c.value;
        EXPECT_NE(c.thread, std::this_thread::get_id()) << "knobs automate from the message thread";
    }
    EXPECT_GE(calls.size(), 2u);
    EXPECT_FLOAT_EQ(instance->getParameter(24), calls.back().value);
    EXPECT_TRUE(pointsAt(editor.window(), cutoff, 0.4));

    const auto after = instance->processFrames(8192, 512);
    const auto afterRef = reference->processFrames(8192, 512);
    EXPECT_NE(after[0], afterRef[0]) << "the filter knob did not change the sound";
    // A lower cutoff takes energy out of the saw: the edited instance is quieter.
    double energy = 0.0, energyRef = 0.0;
    for (size_t i = 0; i < after[0].size(); ++i) {
        energy += double(after[0][i]) * after[0][i];
        energyRef += double(afterRef[0][i]) * afterRef[0][i];
    }
    EXPECT_LT(energy, energyRef);
    EXPECT_GT(energy, 0.0);

    editor.window().saveScreenshot("KivoFelmar-after-drag");
    reference->close();
}

TEST_F(FelmarEditorTest, HostAutomationAndRestoredChunksMoveTheKnobsWithoutEcho)
{
    EditorSession editor(instance->effect());
    ASSERT_TRUE(editor.waitUntilDrawn());
    const KnobAt volume{0, 460, 403};
    const KnobAt detune{23, 136, 123};  // "Osc2.Detune", default 0.55
    ASSERT_TRUE(pointsAt(editor.window(), volume, 0.5));
    instance->clearRecords();

    instance->setParameter(0, 1.0f);
    EXPECT_TRUE(pointsAt(editor.window(), volume, 1.0));
    instance->setParameter(0, 1.7f);  // out of range: taken as the end of the scale
    EXPECT_TRUE(pointsAt(editor.window(), volume, 1.0));
    EXPECT_FLOAT_EQ(instance->getParameter(0), 1.0f);

    // A chunk made by another instance with other values.
    auto other = library->instantiate();
    ASSERT_NE(other, nullptr);
    other->setParameter(0, 0.0f);
    other->setParameter(23, 0.25f);
    const std::vector<uint8_t> chunk = other->getChunk();
    ASSERT_EQ(chunk.size(), 196u);
    instance->setChunk(chunk);
    EXPECT_TRUE(pointsAt(editor.window(), volume, 0.0));
    EXPECT_TRUE(pointsAt(editor.window(), detune, 0.25));

    EXPECT_TRUE(instance->automateCalls().empty()) << "a knob echoed a host change";
    other->close();
}

TEST_F(FelmarEditorTest, ClosingAndReopeningLeavesNoStaleKnobs)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        EditorSession editor(instance->effect());
        ASSERT_TRUE(editor.waitUntilDrawn());
        EXPECT_EQ(editor.close(), 1);
        EXPECT_TRUE(editor.window().waitForChildCount(0));
    }
    // Closing the instance with its editor open deletes the knobs before the plug-in: their
    // timers must not run on. The message thread keeps going for other instances.
    auto second = library->instantiate();
    ASSERT_NE(second, nullptr);
    {
        HostWindow window(515, 480);
        ASSERT_EQ(host_test::x11::openEditor(instance->effect(), window), 1);
        ASSERT_TRUE(window.waitForEditor());
        instance->close();
        EXPECT_TRUE(window.waitForChildCount(0));
    }
    // A knob timer still running for a deleted knob would fire within its 75 ms period: let
    // several periods pass before the message thread is put to use again.
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * 75));
    EditorSession editor(second->effect());
    EXPECT_TRUE(editor.waitUntilDrawn()) << "the message thread stopped";
    editor.close();
    second->close();
    EXPECT_TRUE(instance->automateCalls().empty());
}

}  // namespace synth_gui_test
