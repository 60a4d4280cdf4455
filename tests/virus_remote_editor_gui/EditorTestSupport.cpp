/*
 * Builds a plug-in and its editor inside the test process and pumps the JUCE message loop from the
 * test's own thread. Posted work runs only while one of the loop helpers is pumping, so a test
 * must pump before it checks anything that arrives by message. SetUp prepares the shared bus and
 * alert log before it creates the plug-in; openPorts and makeEditor then add what a test needs.
 * EditorControls and knobOf find widgets by walking child components, so they depend on the order
 * in which the editor adds them.
 */
#include "tests/virus_remote_editor_gui/EditorTestSupport.h"

#include "tests/support/VirusTestData.h"
#include <filesystem>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace virus_remote_editor_gui_test {

Bytes makeDump(uint8_t part, size_t size, const std::string& name)
{
    return support_test::singleDump(
        part, size, [](size_t i) { return static_cast<uint8_t>((i * 7) & 0x7F); }, name);
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators copy raw bytes without skipping whitespace. A file that cannot be
    // opened gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

bool runLoopUntil(const std::function<bool()>& done, int limitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(limitMs);
    // The condition is tested before the clock, so one that already holds succeeds without running
    // any message.
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

void drainMessages()
{
    // Each round posts a fence behind everything queued so far and runs until it came up.
    for (int round = 0; round < 4; ++round) {
        // The flag is shared with the callback because runLoopUntil can time out first; a late
        // callback then still writes to live memory. A message posted by another lands behind the
        // current fence and is caught by the next round, so four rounds cover chains four messages
        // deep.
        auto reached = std::make_shared<bool>(false);
        juce::MessageManager::callAsync([reached] { *reached = true; });
        runLoopUntil([&] { return *reached; });
    }
}

void runLoopFor(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

void RecordingHost::automate(int index, float value)
{
    const std::lock_guard<std::mutex> guard(mutex);
    calls.emplace_back(index, value);
}

std::vector<std::pair<int, float>> RecordingHost::automations()
{
    // Returns a copy made under the lock, so the caller can walk it while automate adds more.
    const std::lock_guard<std::mutex> guard(mutex);
    return calls;
}

void RecordingHost::clear()
{
    const std::lock_guard<std::mutex> guard(mutex);
    calls.clear();
}

EditorControls::EditorControls(KivoVirusTiEditor& editor)
{
    // Looks at direct children only. The pointers are borrowed from the editor and must not be
    // used after it is deleted.
    for (auto* child : editor.getChildren()) {
        if (auto* field = dynamic_cast<juce::TextEditor*>(child))
            nameField = field;
        else if (auto* b = dynamic_cast<juce::TextButton*>(child))
            buttons.push_back(b);
        else if (auto* box = dynamic_cast<juce::ComboBox*>(child))
            boxes.push_back(box);
        else if (auto* label = dynamic_cast<juce::DrawableText*>(child))
            labels.push_back(label);
        else if (auto* t = dynamic_cast<juce::TabbedComponent*>(child))
            tabs = t;
    }
}

juce::TextButton* EditorControls::button(const juce::String& text) const
{
    for (auto* b : buttons)
        if (b->getButtonText() == text)
            return b;
    return nullptr;
}

VANTORE::KnobComponent* knobOf(KivoVirusTiEditor& editor, int index)
{
    const EditorControls c(editor);
    if (c.tabs == nullptr)
        return nullptr;
    // Index 130 is page 2, knob 2, which is child 4 because each knob is followed by its label. An
    // index past the last page or knob ends in null.
    auto* page = c.tabs->getTabContentComponent(index / 64);
    if (page == nullptr)
        return nullptr;
    // Children in the order made: knob, label, knob, label, ...
    return dynamic_cast<VANTORE::KnobComponent*>(page->getChildComponent(2 * (index % 64)));
}

void MouseScript::press(juce::Point<float> at)
{
    // Later events carry this position and time as their drag origin, so press must come before
    // dragTo and release.
    downAt = at;
    downTime = juce::Time::getCurrentTime();
    c.mouseDown(event(at, false));
}

void MouseScript::dragTo(juce::Point<float> at)
{
    c.mouseDrag(event(at, true));
}

void MouseScript::release(juce::Point<float> at)
{
    // Marked as dragged, so JUCE treats the release as the end of a drag and not as a click, even
    // if dragTo was never called.
    c.mouseUp(event(at, true));
}

juce::MouseEvent MouseScript::event(juce::Point<float> at, bool dragged)
{
    using S = juce::MouseInputSource;
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), S::defaultPressure,
                            S::defaultOrientation, S::defaultRotation, S::defaultTiltX, S::defaultTiltY, &c, &c,
                            juce::Time::getCurrentTime(), downAt, downTime, 1, dragged);
}

void EditorTest::SetUp()
{
    bus = &support_test::memoryMidiBus();
    bus->reset();
    inPort = bus->addInputPort(kInName);
    outPort = bus->addOutputPort(kOutName);
    alerts = kivoVirusTiTestAlerts();
    alerts->clear();
    plugin = std::make_unique<KivoVirusTi>(&host);
    // The process id and test name keep test processes running side by side out of each other's
    // files.
    scratch = std::filesystem::temp_directory_path().string() + "/kivo-remote-gui-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    juce::File(scratch).deleteRecursively();
    juce::File(scratch).createDirectory();
}

void EditorTest::TearDown()
{
    // The editor holds a raw pointer to the plug-in, so it goes first. The plug-in outlives the
    // drain, so messages still queued run while it exists.
    editor.reset();
    drainMessages();  // posted alerts and notifications of this test end here
    plugin.reset();
    juce::File(scratch).deleteRecursively();
}

void EditorTest::openPorts(bool input, bool output)
{
    if (input)
        plugin->setInputPortName(kInName);
    if (output)
        plugin->setOutputPortName(kOutName);
    // Also checks that a direction not asked for stayed closed.
    ASSERT_EQ(plugin->isInputPortOpen(), input);
    ASSERT_EQ(plugin->isOutputPortOpen(), output);
    // Drained before clearing, so that messages posted while opening cannot add records
    // afterwards.
    drainMessages();
    clearSent();
    host.clear();
}

void EditorTest::makeEditor()
{
    auto chooser = std::make_shared<support_test::ScriptedFileChooser>();
    chooser->answer = [this](juce::File& chosen) {
        ++chooserCalls;
        // Read at each call, so a test may set or change chooserAnswer after makeEditor. An unset
        // function counts as a cancel, and cancelled calls are counted too.
        const std::string path = chooserAnswer ? chooserAnswer() : std::string();
        if (path.empty())
            return false;
        chosen = juce::File(path);
        return true;
    };
    // If an editor already exists, the new one is built before the old one is destroyed.
    editor = std::make_unique<KivoVirusTiEditor>(plugin.get(), chooser);
}

std::vector<Message> EditorTest::sent()
{
    return bus->sentMessages(outPort);
}

void EditorTest::clearSent()
{
    bus->clearSentMessages(outPort);
}

std::vector<std::string> EditorTest::alertTexts()
{
    std::vector<std::string> texts;
    // Holds only alerts already delivered, so pump the loop first.
    for (const auto& a : alerts->delivered())
        texts.push_back(a.text);
    return texts;
}

std::string EditorTest::scratchPath(const std::string& name) const
{
    return scratch + "/" + name;
}

}  // namespace virus_remote_editor_gui_test
