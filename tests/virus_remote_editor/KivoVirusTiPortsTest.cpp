// Port lookup by name, reopening after a restore, the sequencer-mode message and the alert that
// reports failed ports.
#include "tests/virus_remote_editor/RemoteEditorModuleFixture.h"

namespace virus_remote_editor_test {
namespace {

using PortsTest = RemoteEditorModule;

const char* const kInputFailure = "KivoVirusTi: Could not open MIDI input device. Patch receiving will be disabled.\n"
                                  "Error: MidiInAlsa::openPort: ALSA error making port connection.\n";
const char* const kOutputFailure =
    "KivoVirusTi: Could not open MIDI output device. All communication with the Virus will be disabled.\n"
    "Error: MidiOutAlsa::openPort: ALSA error making port connection.\n";

TEST_F(PortsTest, PortsAreFoundByExactNameFirstOfEqualNamesAndPerDirection)
{
    const int secondIn = bus->addInputPort(kInName);       // same name, later: never chosen
    const int spaced = bus->addInputPort("Virus TI In ");  // differs by a trailing blank
    const int upper = bus->addOutputPort("VIRUS TI OUT");
    auto fx = newInstance();
    ASSERT_TRUE(fx);

    struct Case {
        const char* label;
        std::string in, out;
        int inPort, outPort;  // -1: stays closed
    };
    const Case cases[] = {
        {"both by name", kInName, kOutName, inPort, outPort},
        {"equal names: the first", kInName, "", inPort, -1},
        {"trailing blank is a different name", "Virus TI In ", "VIRUS TI OUT", spaced, upper},
        {"case matters", "virus ti in", "virus ti out", -1, -1},
        {"an output name is no input", kOutName, kInName, -1, -1},
        {"empty names open nothing", "", "", -1, -1},
    };
    (void)secondIn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fx->setChunk(stateChunk(c.in, c.out, 0, {}));
        const auto in = client(true), out = client(false);
        EXPECT_EQ(in.open, c.inPort != -1);
        EXPECT_EQ(out.open, c.outPort != -1);
        if (in.open) {
            EXPECT_EQ(in.port, c.inPort);
            EXPECT_EQ(in.portName, "RtMidi Input");
            // System Exclusive is received; timing and active sensing are dropped.
            EXPECT_FALSE(in.ignoreSysex);
            EXPECT_TRUE(in.ignoreTime);
            EXPECT_TRUE(in.ignoreSense);
            EXPECT_TRUE(in.hasCallback);
        }
        if (out.open) {
            EXPECT_EQ(out.port, c.outPort);
            EXPECT_EQ(out.portName, "RtMidi Output");
        }
    }
    const auto in = client(true);
    EXPECT_EQ(in.clientName, "RtMidi Input Client");
    EXPECT_EQ(in.queueSizeLimit, 100u);
    EXPECT_EQ(client(false).clientName, "RtMidi Output Client");
}

TEST_F(PortsTest, EveryRestoreReopensBothPortsAndSendsSequencerModeWhenTheOutputOpens)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    EXPECT_FALSE(client(true).open) << "no port opens before a restore";
    EXPECT_FALSE(client(false).open);
    EXPECT_TRUE(sent().empty());

    const Bytes chunk = stateChunk(kInName, kOutName, 0, {});
    for (int i = 0; i < 3; ++i)
        fx->setChunk(chunk);
    auto out = sent();
    ASSERT_EQ(out.size(), 3u);
    for (const auto& m : out)
        EXPECT_EQ(m, sequencerMode());

    // A port that vanished is closed by the next restore; the one that is left reopens.
    bus->removePort(outPort);
    clearSent();
    fx->setChunk(chunk);
    EXPECT_FALSE(client(false).open);
    EXPECT_TRUE(client(true).open);
    // It comes back under its name: found again.
    outPort = bus->addOutputPort(kOutName);
    fx->setChunk(chunk);
    EXPECT_TRUE(client(false).open);
    out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], sequencerMode());
}

TEST_F(PortsTest, FailuresOfOneReopeningShowOneAlertInputLinesFirst)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    const Bytes chunk = stateChunk(kInName, kOutName, 0, {});

    // A reopening without failure shows nothing; alerts keep their order, so the first one
    // delivered below is the first one raised.
    fx->setChunk(chunk);
    bus->setFailure(support_test::MemoryMidiBus::Operation::OpenInput, 1);
    bus->setFailure(support_test::MemoryMidiBus::Operation::OpenOutput, 1);
    fx->setChunk(chunk);
    ASSERT_TRUE(alerts->waitForDelivered(1, kWaitMs));
    auto shown = alerts->delivered();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, std::string(kInputFailure) + kOutputFailure);
    EXPECT_TRUE(shown[0].onMessageThread);
    EXPECT_FALSE(client(true).open);
    EXPECT_FALSE(client(false).open);
    EXPECT_TRUE(sent().size() == 1u) << "only the first, successful reopening sent sequencer mode";

    // Input alone fails: the output still opens and the synthesizer is set into sequencer mode.
    alerts->clear();
    clearSent();
    bus->setFailure(support_test::MemoryMidiBus::Operation::OpenInput, 1);
    fx->setChunk(chunk);
    ASSERT_TRUE(alerts->waitForDelivered(1, kWaitMs));
    EXPECT_EQ(alerts->delivered()[0].text, kInputFailure);
    EXPECT_TRUE(client(false).open);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0], sequencerMode());

    // A failed send (here the sequencer-mode message) is traced only: no alert, and the patch
    // that follows still goes out.
    alerts->clear();
    clearSent();
    const Bytes dump = makeDump(20, 0);
    bus->setFailure(support_test::MemoryMidiBus::Operation::Send, 1);
    fx->setChunk(stateChunk(kInName, kOutName, 0, dump));
    bus->setFailure(support_test::MemoryMidiBus::Operation::OpenOutput, 1);
    fx->setChunk(stateChunk(kInName, kOutName, 0, dump));  // raises the next alert: a barrier
    ASSERT_TRUE(alerts->waitForDelivered(1, kWaitMs));
    shown = alerts->delivered();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kOutputFailure);
    const auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], Message(dump.begin(), dump.end()));
}

TEST_F(PortsTest, AnAlertOutlivesThePlugInThatRaisedIt)
{
    auto keeper = newInstance();  // keeps the module's message thread running
    ASSERT_TRUE(keeper);
    for (int i = 0; i < 5; ++i) {
        auto fx = newInstance();
        ASSERT_TRUE(fx);
        bus->setFailure(support_test::MemoryMidiBus::Operation::OpenOutput, 1);
        fx->setChunk(stateChunk("", kOutName, 0, {}));
        fx->close();  // before the message thread had a chance to show it
    }
    ASSERT_TRUE(alerts->waitForDelivered(5, kWaitMs));
    for (const auto& a : alerts->delivered())
        EXPECT_EQ(a.text, kOutputFailure);
}

}  // namespace
}  // namespace virus_remote_editor_test
