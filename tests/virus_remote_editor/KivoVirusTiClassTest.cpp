// What the editor reaches of KivoVirusTi and the host does not: the port-name setters, the
// open-port queries, patch request and send. The class runs on the in-memory MIDI bus with a
// recording host.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/IHost.h"
#include "framework/juce/JuceHeader.h"
#include "plugins/virus_remote_editor/KivoVirusTi.h"
#include "tests/support/MemoryMidiBus.h"
#include "virus/tools/ErrorAlert.h"

namespace virus_remote_editor_test {
namespace {

// Alerts as the message thread (this test's thread, with the headless main) presents them.
std::mutex alertMutex;
// Grows by one entry per presented alert and is guarded by alertMutex. SetUp empties it, so a test
// sees just its own alerts.
std::vector<std::string> alertTexts;

void recordAlert(const char* text, void*)
{
    const std::lock_guard<std::mutex> guard(alertMutex);
    alertTexts.push_back(text);
}

// Pumps this thread's message loop for 20 ms so that queued alerts reach recordAlert, then returns
// a copy. The lock is taken after the pumping because recordAlert locks the same non-recursive
// mutex on this thread.
std::vector<std::string> deliveredAlerts()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    const std::lock_guard<std::mutex> guard(alertMutex);
    return alertTexts;
}

using Message = std::vector<unsigned char>;

// The complete message expected on the output each time its port opens, compared byte for byte.
const Message kSequencerMode = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x73, 0x00, 0x7A, 0x01, 0xF7};

// Stands in for the host: it drops outgoing MIDI and keeps the automation calls in the order they
// arrive, under a mutex.
class RecordingHost : public VANTORE::IHost {
public:
    void sendMidi(const uint8_t*, size_t) override {}
    void automate(int index, float value) override
    {
        const std::lock_guard<std::mutex> guard(mutex);
        calls.emplace_back(index, value);
    }
    std::vector<std::pair<int, float>> automations()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return calls;
    }

private:
    std::mutex mutex;
    std::vector<std::pair<int, float>> calls;
};

class RemoteEditorClass : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bus is shared between tests, so it is reset before the ports are added and before
        // the plug-in is built on it.
        bus.reset();
        virus::setAlertPresenter(&recordAlert, nullptr);
        {
            const std::lock_guard<std::mutex> guard(alertMutex);
            alertTexts.clear();
        }
        inPort = bus.addInputPort("In");
        outPort = bus.addOutputPort("Out");
        plugin = std::make_unique<KivoVirusTi>(&host);
    }

    // Without a break the last match wins, so this gives the newest client listed for that
    // direction, or a default-constructed one if there is none.
    support_test::MemoryMidiBus::ClientInfo client(bool input)
    {
        support_test::MemoryMidiBus::ClientInfo found;
        for (const auto& c : bus.clients())
            if (c.input == input)
                found = c;
        return found;
    }

    support_test::MemoryMidiBus& bus = support_test::memoryMidiBus();
    // Declared before plugin, which holds its address: members are destroyed in reverse order, so
    // the plug-in goes first.
    RecordingHost host;
    std::unique_ptr<KivoVirusTi> plugin;
    int inPort = -1, outPort = -1;
};

TEST_F(RemoteEditorClass, NameSettersReopenOnlyForANewName)
{
    EXPECT_FALSE(plugin->isInputPortOpen());
    EXPECT_FALSE(plugin->isOutputPortOpen());
    EXPECT_EQ(plugin->findPort(true), -1) << "empty stored name";

    plugin->setOutputPortName("Out");
    EXPECT_TRUE(plugin->isOutputPortOpen());
    EXPECT_FALSE(plugin->isInputPortOpen());
    EXPECT_EQ(bus.sentMessages(outPort), std::vector<Message>{kSequencerMode});
    const int outputClient = client(false).clientId;

    // The stored name again: no port is closed, nothing is sent.
    bus.clearSentMessages(outPort);
    bus.setFailure(support_test::MemoryMidiBus::Operation::OpenOutput, -1);  // a reopen would now fail
    plugin->setOutputPortName("Out");
    // The failure has to be lifted here, because the input name set below reopens the output too.
    bus.setFailure(support_test::MemoryMidiBus::Operation::OpenOutput, 0);
    EXPECT_TRUE(plugin->isOutputPortOpen());
    EXPECT_TRUE(bus.sentMessages(outPort).empty());

    // A new input name reopens the output as well and sends sequencer mode again.
    plugin->setInputPortName("In");
    EXPECT_TRUE(plugin->isInputPortOpen());
    EXPECT_TRUE(plugin->isOutputPortOpen());
    // Each direction counts its ports from 0, so "In" and "Out" both have index 0.
    EXPECT_EQ(plugin->findPort(true), 0);
    EXPECT_EQ(plugin->findPort(false), 0);
    // The log was cleared above, so exactly one message means exactly one reopening.
    EXPECT_EQ(bus.sentMessages(outPort), std::vector<Message>{kSequencerMode});
    EXPECT_EQ(client(false).clientId, outputClient) << "the same client, its port reopened";
    EXPECT_TRUE(deliveredAlerts().empty());

    // A name that is gone closes the port; an empty name as well.
    plugin->setInputPortName("Gone");
    EXPECT_FALSE(plugin->isInputPortOpen());
    plugin->setOutputPortName("");
    EXPECT_FALSE(plugin->isOutputPortOpen());
    EXPECT_TRUE(host.automations().empty());
}

TEST_F(RemoteEditorClass, PatchRequestAndSendGoToTheSelectedPart)
{
    plugin->setOutputPortName("Out");
    bus.clearSentMessages(outPort);
    EXPECT_FALSE(plugin->sendPatch()) << "an empty current patch sends nothing";
    EXPECT_TRUE(bus.sentMessages(outPort).empty());

    plugin->setPart(3);
    VirusPatch patch;
    // Ends at byte 8, the part byte, which is 0 here. sendPatch has to put the selected part
    // there.
    const uint8_t dump[9] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0x00, 0x00};
    patch.setSysex(dump, 9);
    plugin->setCurrentPatch(patch);
    EXPECT_TRUE(plugin->requestPatch());
    EXPECT_TRUE(plugin->sendPatch());
    const auto sent = bus.sentMessages(outPort);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Message{0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x30, 0x00, 0x03, 0xF7}));
    // Byte 8 went from 0 to 3 and the length stayed 9: no closing 0xF7 is added to a dump that
    // lacks one.
    EXPECT_EQ(sent[1], (Message{0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0x00, 0x03}));
}

TEST_F(RemoteEditorClass, KnobChangesSendAndAutomateWhileHostWritesOnlySend)
{
    plugin->setOutputPortName("Out");
    bus.clearSentMessages(outPort);
    // 0.5 * 127 = 63.5 rounds to 64 (0x40). 0.502 * 127 = 63.75 gives 64 again, and 0.6 * 127 =
    // 76.2 gives 76 (0x4C).
    plugin->setParameterInternal(24, true, true, 0.5f);
    plugin->setParameterInternal(24, true, true, 0.502f);  // same 7-bit value: told, not sent
    plugin->setParameter(24, 0.6f);
    EXPECT_EQ(bus.sentMessages(outPort), (std::vector<Message>{{0xB0, 0x28, 0x40}, {0xB0, 0x28, 0x4C}}));
    const auto calls = host.automations();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(24, 0.5f));
    // The host gets the float as it was passed, not the 7-bit step 64/127, which is about 0.5039.
    // The setParameter write adds no third call.
    EXPECT_EQ(calls[1], std::make_pair(24, 0.502f));
}

TEST(RemoteEditorSevenBit, ConversionRoundsAndClamps)
{
    // The threshold for the first step is half of 1/127: 0.003 * 127 = 0.381 gives 0, while 0.004
    // * 127 = 0.508 gives 1. NaN maps to 0, and huge or infinite values must be clamped before the
    // integer conversion, which is undefined for floats out of range.
    const struct {
        float value;
        int expected;
    } cases[] = {{0.0f, 0},
                 {0.5f, 64},
                 {1.0f, 127},
                 {1.5f, 127},
                 {-0.5f, 0},
                 {0.003f, 0},
                 {0.004f, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 127},
                 {-std::numeric_limits<float>::infinity(), 0},
                 {1e30f, 127}};
    for (const auto& c : cases)
        EXPECT_EQ(KivoVirusTi::toSevenBit(c.value), c.expected) << c.value;
    // Every 7-bit value must survive the trip through float. The product can land just below r,
    // where truncating would give r - 1.
    for (int r = 0; r <= 127; ++r)
        EXPECT_EQ(KivoVirusTi::toSevenBit(static_cast<float>(r) * (1.0f / 127.0f)), r);
}

}  // namespace
}  // namespace virus_remote_editor_test
