/*
 * Gives each window test a fresh plug-in, an emptied MIDI bus, a recording alert sink and its own
 * temporary folder, and takes them down again. Work posted to the message thread runs only while a
 * helper here pumps the loop, so results are read after a drain. The port helpers build on each
 * other: ports must exist on the bus before the plug-in is pointed at them, and incoming data
 * needs the input open.
 */
#include "tests/virus_librarian_gui/VirusEditorTestSupport.h"

#include "tests/support/VirusTestData.h"

#include <unistd.h>

#include <algorithm>

#include "virus/tools/ErrorAlert.h"

namespace virus_librarian_gui_test {

Bytes makeDump(uint8_t part, size_t size, const std::string& name, uint8_t fill)
{
    return support_test::singleDump(part, size, support_test::filledWith(fill), name);
}

Bytes readFile(const juce::File& file)
{
    juce::MemoryBlock block;
    // An unreadable file and an empty one both come back as no bytes, so a test that must tell
    // them apart has to check existence itself.
    if (!file.loadFileAsData(block))
        return {};
    const auto* data = static_cast<const uint8_t*>(block.getData());
    return Bytes(data, data + block.getSize());
}

void writeFile(const juce::File& file, const Bytes& bytes)
{
    file.deleteFile();
    // JUCE's replaceWithData deletes the file when given zero bytes, so an empty file has to be
    // made with create().
    if (bytes.empty()) {
        ASSERT_TRUE(file.create().wasOk());
    } else {
        ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
    }
}

bool runLoopUntil(const std::function<bool()>& done, int limitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(limitMs);
    // The condition is tested before the time limit, so one that already holds succeeds without
    // running any messages, even with a limit of 0.
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    }
    return true;
}

void drainMessages()
{
    // Messages run in the order they were posted: when the fence has run, so has all before it.
    auto fence = std::make_shared<bool>(false);
    // The lambda shares ownership of the flag: if the wait times out, the message can still run
    // later without writing to a dead local.
    juce::MessageManager::callAsync([fence] { *fence = true; });
    ASSERT_TRUE(runLoopUntil([fence] { return *fence; }));
}

void WindowTest::SetUp()
{
    bus.reset();
    // Installed before the plug-in is built, so alerts raised during its construction are recorded
    // too.
    virus::setAlertPresenter(&WindowTest::recordAlert, this);
    // Named by process and test: ctest runs the tests of this binary in parallel processes.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getChildFile("kivo-librarian-gui-" + juce::String(static_cast<int>(getpid())) + "-" +
                               info->test_suite_name() + "-" + info->name());
    folder.deleteRecursively();
    ASSERT_TRUE(folder.createDirectory().wasOk());
    plugin = std::make_unique<KivoVirus>();
}

void WindowTest::TearDown()
{
    window.reset();  // the framework deletes the window before the plug-in
    plugin.reset();
    drainMessages();  // posted alerts and refreshes of this test run now, not in the next one
    // From here on the presenter no longer holds a pointer to this fixture, which is about to be
    // destroyed.
    virus::setAlertPresenter(nullptr, nullptr);
    folder.deleteRecursively();
}

void WindowTest::recordAlert(const char* text, void* self)
{
    static_cast<WindowTest*>(self)->alerts.push_back(text);
}

std::vector<std::string> WindowTest::pluginAlerts()
{
    drainMessages();
    return alerts;
}

void WindowTest::addPorts()
{
    inPort = bus.addInputPort(kInName);
    outPort = bus.addOutputPort(kOutName);
}

void WindowTest::openPluginPorts()
{
    plugin->setInputPortName(kInName);
    plugin->setOutputPortName(kOutName);
    ASSERT_TRUE(plugin->isInputPortOpen());
    ASSERT_TRUE(plugin->isOutputPortOpen());
    // Opening the output itself sends the sequencer mode message; dropping it leaves just what the
    // test causes.
    bus.clearSentMessages(outPort);
}

void WindowTest::makeWindow()
{
    window = std::make_unique<VirusEditor>(plugin.get(), dialogs);
}

juce::Image WindowTest::paintWindow()
{
    juce::Image image(juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
    juce::Graphics g(image);
    window->paintEntireComponent(g, false);
    return image;
}

void WindowTest::receiveFromSynth(const Bytes& bytes)
{
    ASSERT_EQ(bus.inject(inPort, std::vector<unsigned char>(bytes.begin(), bytes.end())), 1);
    // Delivery must finish before the drain: the other way round, the fence could run before the
    // refresh was even posted.
    ASSERT_TRUE(bus.waitUntilDelivered(3000));
    drainMessages();
}

}  // namespace virus_librarian_gui_test
