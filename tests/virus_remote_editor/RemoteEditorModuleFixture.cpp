/*
 * Drives a plug-in module that is loaded once per suite, while the test plays host and synthesizer
 * around it. SetUpTestSuite finds the module's MIDI bus and alert log through two exported
 * symbols, and SetUp empties both for each test because the whole suite shares them. A test makes
 * an instance, passes it to connect so that its ports open, injects messages, and calls settle
 * before judging the automation they caused.
 */
#include "tests/virus_remote_editor/RemoteEditorModuleFixture.h"

#include "tests/support/VirusTestData.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace virus_remote_editor_test {

std::unique_ptr<host_test::PluginLibrary> RemoteEditorModule::library;
support_test::MemoryMidiBus* RemoteEditorModule::bus = nullptr;
TestAlertLog* RemoteEditorModule::alerts = nullptr;

namespace {

constexpr uint8_t kMarkerValue = 0x55;  // the marker change's value: 85/127 on row 239

}  // namespace

Bytes stateChunk(const std::string& in, const std::string& out, int32_t part, const Bytes& dump, uint32_t marker)
{
    return support_test::remoteEditorChunk(in, out, part, dump, marker);
}

uint8_t dumpPattern(size_t pos)
{
    // The mask keeps each value below 0x80, as data bytes inside a SysEx message must be. Position
    // 9 gives 9 * 37 + 11 = 344, masked to 88. Since 37 is odd, 128 consecutive positions hold 128
    // different values, so a shifted dump does not compare equal.
    return static_cast<uint8_t>((pos * 37 + 11) & 0x7F);
}

Bytes makeDump(size_t size, int part)
{
    return support_test::singleDump(static_cast<uint8_t>(part), size, dumpPattern);
}

Message sequencerMode()
{
    return support_test::sequencerMode();
}

Message parameterChange(uint8_t command, uint8_t part, uint8_t offset, uint8_t value)
{
    return support_test::parameterChange(command, part, offset, value);
}

std::string hex(const std::vector<unsigned char>& bytes)
{
    std::string text;
    // Two hex digits, a space and the terminator fill the four chars exactly.
    char piece[4];
    for (unsigned char b : bytes) {
        std::snprintf(piece, sizeof(piece), "%02X ", b);
        text += piece;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

void RemoteEditorModule::SetUpTestSuite()
{
    std::string error;
    library = host_test::PluginLibrary::open(host_test::testPluginPath("KivoVirusTiMem"), &error);
    ASSERT_TRUE(library) << error;
    // Both lookups are checked before either pointer is assigned. A failed ASSERT returns early
    // and leaves bus null, which SetUp tests before it touches bus or alerts.
    auto busFunction =
        reinterpret_cast<support_test::TestMidiBusFunction>(library->symbol(support_test::kTestMidiBusSymbol));
    auto alertFunction = reinterpret_cast<TestAlertLogFunction>(library->symbol(kTestAlertLogSymbol));
    ASSERT_NE(busFunction, nullptr);
    ASSERT_NE(alertFunction, nullptr);
    bus = busFunction();
    alerts = alertFunction();
}

void RemoteEditorModule::TearDownTestSuite()
{
    // Both pointers came from the module, so they are cleared before it is released.
    bus = nullptr;
    alerts = nullptr;
    library.reset();
}

void RemoteEditorModule::SetUp()
{
    ASSERT_NE(bus, nullptr);
    bus->reset();
    alerts->clear();
    inPort = bus->addInputPort(kInName);
    outPort = bus->addOutputPort(kOutName);
}

void RemoteEditorModule::TearDown()
{
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so bus can still be null here.
    if (bus)
        bus->setDeliveryHook({});
}

std::unique_ptr<host_test::PluginInstance> RemoteEditorModule::newInstance()
{
    auto fx = library->instantiate();
    if (fx)
        fx->startLikeHost();
    return fx;
}

void RemoteEditorModule::connect(host_test::PluginInstance& fx, int part)
{
    fx.setChunk(stateChunk(kInName, kOutName, part, {}));
    ASSERT_TRUE(client(true).open);
    ASSERT_TRUE(client(false).open);
    clearSent();
    fx.clearRecords();
}

std::vector<Message> RemoteEditorModule::sent() const
{
    return bus->sentMessages(outPort);
}

void RemoteEditorModule::clearSent()
{
    bus->clearSentMessages(outPort);
}

void RemoteEditorModule::synthSends(const Message& message)
{
    EXPECT_EQ(bus->inject(inPort, message), 1) << hex(message);
}

std::vector<host_test::AutomateCall> RemoteEditorModule::settle(host_test::PluginInstance& fx, int timeoutMs)
{
    synthSends(parameterChange(0x6E, 0, 74, kMarkerValue));  // row 239, dist_tone
    // The comparison below is exact, so this must yield the very float the plug-in reports: 85 *
    // (1/127), about 0.669. A different rounding would leave the marker unrecognised until the
    // timeout.
    const float markerValue = static_cast<float>(kMarkerValue) * (1.0f / 127.0f);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto calls = fx.automateCalls();
        // Only the last record is tested, so the marker must be the final automation. Records are
        // not cleared on entry: calls made before settle are in the answer too.
        if (!calls.empty() && calls.back().index == 239 && calls.back().value == markerValue) {
            calls.pop_back();
            fx.clearRecords();
            return calls;
        }
        // On timeout the calls seen so far are returned and the records stay uncleared.
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the plug-in did not handle its MIDI input within " << timeoutMs << " ms";
            return calls;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

support_test::MemoryMidiBus::ClientInfo RemoteEditorModule::client(bool input) const
{
    // Later matches overwrite earlier ones, so the last in the bus's order wins; without a match
    // the default-constructed value is returned.
    support_test::MemoryMidiBus::ClientInfo found;
    for (const auto& c : bus->clients())
        if (c.input == input)
            found = c;
    return found;
}

}  // namespace virus_remote_editor_test
