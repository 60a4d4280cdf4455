// KivoVirus through the VST 2 ABI: the test-only module KivoVirusMem.so (the deliverable's
// objects on the in-memory MIDI bus) in the test host, plus the deliverable itself.
#include <unistd.h>

#include <chrono>
#include <future>

#include "tests/virus_librarian/LibrarianTestSupport.h"

namespace virus_librarian_test {
namespace {

using Operation = support_test::MemoryMidiBus::Operation;

// The alert texts are compared character for character, line breaks included, so a change of
// wording in the plug-in has to be repeated here.
const std::string kInputLines =
    "KivoVirus: Could not open MIDI input device. Virus TI Synth must not be opened by the host! "
    "Patch receiving will be disabled.\nError: MidiInAlsa::openPort: ALSA error making port connection.\n";
const std::string kOutputLines =
    "KivoVirus: Could not open MIDI output device. Virus TI Synth must not be opened by the host! "
    "All communication with the Virus will be disabled.\nError: MidiOutAlsa::openPort: ALSA error making port "
    "connection.\n";
const std::string kSendError = "MidiOutAlsa::sendMessage: error sending MIDI message to port.";
// Built from kSendError, which therefore has to stay defined above it: globals of one source file
// are initialised from top to bottom.
const std::string kSequencerLines =
    "KivoVirus: Error while setting the synth into sequencer mode.\nError: " + kSendError + "\n";

// Drops the thread recorded with each alert and keeps the order, so that a whole sequence of
// alerts can be compared in one expectation.
std::vector<std::string> texts(const std::vector<RecordedAlert>& alerts)
{
    std::vector<std::string> result;
    for (const RecordedAlert& alert : alerts)
        result.push_back(alert.text);
    return result;
}

const support_test::MemoryMidiBus::ClientInfo*
findClient(const std::vector<support_test::MemoryMidiBus::ClientInfo>& clients, bool input)
{
    // Walks backwards because a test may have made several instances on the same bus. The pointer
    // returned points into the caller's vector, so callers keep the result of bus->clients() in a
    // local variable for as long as they use it; null means no client of that kind.
    for (auto it = clients.rbegin(); it != clients.rend(); ++it)  // the newest client of its kind
        if (it->input == input)
            return &*it;
    return nullptr;
}

class Librarian : public LibrarianModule {};

// ---- the record and the empty audio path ------------------------------------------------------

TEST_F(Librarian, RecordAnswersAndSilentProcessing)
{
    auto fx = makeInstance();
    ASSERT_TRUE(fx);
    vst2::AEffect* e = fx->effect();
    // 0x131 is 0x100 + 0x20 + 0x10 + 0x01, in VST 2 terms a synthesizer that keeps its state in
    // chunks, processes by replacing and has an editor.
    EXPECT_EQ(e->flags, 0x131);
    // Compares the identifier as it lies in memory, byte by byte, so the expectation holds the
    // stored order and not the way the number would be written.
    const auto* id = reinterpret_cast<const uint8_t*>(&e->uniqueID);
    EXPECT_EQ((Bytes{id[0], id[1], id[2], id[3]}), (Bytes{0x40, 0x37, 0x2A, 0x30}));
    EXPECT_EQ(e->numParams, 0);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    // Opcodes 45 and 48 ask for the effect name and the product name; both give the same text.
    EXPECT_EQ(fx->text(45).text(), "KivoVirus");
    EXPECT_EQ(fx->text(48).text(), "KivoVirus");

    // Opcode 13 asks for the editor's rectangle. The plug-in hands out a pointer to its own
    // rectangle, and the size is taken as a difference so that the origin does not matter.
    vst2::ERect* rect = nullptr;
    EXPECT_EQ(fx->dispatch(13, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 400);
    EXPECT_EQ(rect->bottom - rect->top, 500);

    // Notes with an open output port: nothing is played, nothing goes to the synthesizer, the
    // output buffers keep what the host had in them.
    openPorts(e);
    // Opening the output has already sent the sequencer mode message; without clearing it the
    // check for an empty bus at the end would fail.
    bus->clearSentMessages(outPort);
    fx->fillInput(0.5f);
    // The output is filled with a value unlike the input's 0.5 and unlike silence, so copying the
    // input through and writing zeros would both be noticed.
    fx->fillOutput(0.25f);
    fx->sendEvents(
        {host_test::noteOn(0, 0, 60, 100), host_test::pitchBend(10, 0, 0, 64), host_test::noteOff(20, 0, 60, 0)});
    fx->process(64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(fx->output(ch)[static_cast<size_t>(i)], 0.25f) << "channel " << ch << " frame " << i;
    EXPECT_TRUE(sent().empty());
}

TEST_F(Librarian, FreshInstanceHasClosedPortsSendsNothingAndWritesTheEmptyChunk)
{
    auto fx = makeInstance();
    ASSERT_TRUE(fx);
    const auto clients = bus->clients();
    const auto* in = findClient(clients, true);
    const auto* out = findClient(clients, false);
    ASSERT_TRUE(in && out);
    EXPECT_EQ(in->clientName, "RtMidi Input Client");
    EXPECT_EQ(in->queueSizeLimit, 100u);
    // The callback is installed at construction, before any port is open.
    EXPECT_TRUE(in->hasCallback);
    EXPECT_FALSE(in->open);
    EXPECT_EQ(out->clientName, "RtMidi Output Client");
    EXPECT_FALSE(out->open);
    EXPECT_FALSE(api->isInputPortOpen(fx->effect()));
    EXPECT_FALSE(api->isOutputPortOpen(fx->effect()));
    EXPECT_TRUE(sent().empty());

    // Four magic bytes and version 2, then nothing but zero lengths: 16 slots and 2 names at 4
    // bytes each make 72, and 5 + 72 = 77.
    Bytes expected = {0x4E, 0x7B, 0x91, 0xC2, 0x02};
    expected.resize(77, 0x00);
    EXPECT_EQ(fx->getChunk(), expected);
    // The argument of the chunk request makes no difference: both forms give the complete state.
    EXPECT_EQ(fx->getChunk(1), expected);
    EXPECT_TRUE(alerts.all().empty());
}

// The deliverable on RtMidi: on a machine without an ALSA sequencer the MIDI clients cannot be
// made, the plug-in's construction fails and the entry point answers null (nothing is left
// behind, a later try behaves the same); with a sequencer it makes an instance.
TEST_F(Librarian, DeliverableEntryPointFollowsWhetherAnAlsaClientCanBeMade)
{
    std::string error;
    auto deliverable = host_test::PluginLibrary::open(host_test::deliverablePath("KivoVirus"), &error);
    ASSERT_TRUE(deliverable) << error;
    EXPECT_TRUE(deliverable->hasVSTPluginMain());
    EXPECT_TRUE(deliverable->hasMain());
    // The hooks the tests use to reach the bus and the plug-in's inside belong to the test module
    // alone and must not be exported by the deliverable.
    EXPECT_EQ(deliverable->symbol(support_test::kTestMidiBusSymbol), nullptr);
    EXPECT_EQ(deliverable->symbol(kTestApiSymbol), nullptr);
    // Asks for read and write permission, not just for the file: a sequencer device this user may
    // not open is as good as none.
    const bool haveSequencer = access("/dev/snd/seq", R_OK | W_OK) == 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto fx = deliverable->instantiate();
        EXPECT_EQ(fx != nullptr, haveSequencer) << "attempt " << attempt;
        if (fx) {
            EXPECT_EQ(fx->effect()->flags, 0x131);
            fx->close();
        }
    }
}

// The same through the in-memory bus: when either client cannot be made the entry point answers
// null, the client made before it is released again, and the next instance is made normally.
TEST_F(Librarian, AMidiClientThatCannotBeMadeLeavesNoInstance)
{
    for (Operation op : {Operation::CreateInput, Operation::CreateOutput}) {
        // Counted anew in each pass, so the check does not depend on what the pass before left on
        // the bus. A failed attempt has to bring the count back to this number, a successful one
        // adds an input and an output client.
        const size_t clientsBefore = bus->clients().size();
        bus->setFailure(op, 1);
        EXPECT_EQ(library->instantiate(), nullptr);
        EXPECT_EQ(bus->clients().size(), clientsBefore);
        auto fx = makeInstance();
        ASSERT_TRUE(fx);
        EXPECT_EQ(bus->clients().size(), clientsBefore + 2);
    }
}

// ---- send, download, upload ---------------------------------------------------------------------

TEST_F(Librarian, SendPassesOnlySystemExclusiveMessages)
{
    auto fx = makeInstance();
    openPorts(fx->effect());
    bus->clearSentMessages(outPort);
    api->send(fx->effect(), dumpRequest(3));
    // A note-on is no System Exclusive message and is dropped without an error, and the empty
    // message after it has no first byte to look at. The one request sent before them is all that
    // may reach the bus.
    api->send(fx->effect(), {0x90, 0x3C, 0x64});
    api->send(fx->effect(), {});
    EXPECT_EQ(sent(), (std::vector<std::vector<unsigned char>>{toMessage(dumpRequest(3))}));
}

TEST_F(Librarian, DownloadSendsTheRequestOrAlertsWhenSendingThrows)
{
    auto fx = makeInstance();
    vst2::AEffect* e = fx->effect();
    EXPECT_TRUE(api->download(e, 3));  // no output port open: true, reaches no one
    EXPECT_TRUE(sent().empty());

    openPorts(e);
    bus->clearSentMessages(outPort);
    for (uint8_t slot : {0, 3, 15})
        EXPECT_TRUE(api->download(e, slot));
    EXPECT_EQ(sent(), (std::vector<std::vector<unsigned char>>{toMessage(dumpRequest(0)), toMessage(dumpRequest(3)),
                                                               toMessage(dumpRequest(15))}));
    EXPECT_TRUE(alerts.all().empty());

    // Arms a single failure. The error of the backend must not leave download(): it is turned into
    // the result false and an alert.
    bus->setFailure(Operation::Send, 1);
    EXPECT_FALSE(api->download(e, 4));
    // The alert is posted to another thread, so it may not be there yet when download() returns;
    // reading the list without waiting would be a race.
    ASSERT_TRUE(alerts.waitFor(1));
    const auto shown = alerts.all();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "KivoVirus: Could not download patch.\nError: " + kSendError + "\n");
    EXPECT_NE(shown[0].thread, std::this_thread::get_id()) << "alerts are shown on the message thread";
}

TEST_F(Librarian, UploadSendsTheSlotToItsPartChangingOnlyByteEight)
{
    auto fx = makeInstance();
    vst2::AEffect* e = fx->effect();
    openPorts(e);
    bus->clearSentMessages(outPort);

    PatchCopy patch;
    // A dump made for part 7 is put into slot 2 on purpose: only then does the rewritten part byte
    // differ from the stored one.
    patch.sysex = makeDump(0x07, 524, "Lead");
    patch.name = "Lead";
    patch.number = 7;
    api->setPatch(e, 2, patch);
    EXPECT_TRUE(api->upload(e, 2));
    ASSERT_EQ(sent().size(), 1u);
    // The expected message is a copy with byte 8 turned from 0x07 into 0x02. The check of the slot
    // further down makes sure that upload() also worked on a copy.
    Bytes expected = patch.sysex;
    expected[8] = 0x02;
    EXPECT_EQ(sent()[0], toMessage(expected));
    EXPECT_EQ(api->getPatch(e, 2).sysex, patch.sysex) << "the slot itself is unchanged";

    // Empty slot, and one of 8 bytes: false, nothing sent, no alert. Exactly 9 bytes: sent.
    EXPECT_FALSE(api->upload(e, 5));
    // The part byte has index 8, so nine bytes are the least that can be addressed to a part. With
    // eight bytes there is nothing to rewrite and upload() refuses.
    patch.sysex = Bytes{0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0xF7};
    api->setPatch(e, 6, patch);
    EXPECT_FALSE(api->upload(e, 6));
    // The ninth byte is now the one at index 8, so even this closing 0xF7 is overwritten with the
    // slot number, as the check for 0x07 shows.
    patch.sysex.push_back(0xF7);
    api->setPatch(e, 7, patch);
    EXPECT_TRUE(api->upload(e, 7));
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[1][8], 0x07);

    // A failing send: false and the upload alert (the fence's own alert follows it).
    bus->setFailure(Operation::Send, 1);
    EXPECT_FALSE(api->upload(e, 2));
    // The fence provokes a failing download of its own and waits for that alert. Its number is the
    // count of alerts expected before it. Since alerts keep their order, the fence's text in
    // second place proves that the upload raised exactly one.
    fenceMessageThread(e, 1);
    EXPECT_EQ(texts(alerts.all()),
              (std::vector<std::string>{"KivoVirus: Could not upload patch.\nError: " + kSendError + "\n",
                                        "KivoVirus: Could not download patch.\nError: " + kSendError + "\n"}));
}

// ---- received dumps -----------------------------------------------------------------------------

TEST_F(Librarian, ReceivedDumpsAreFiledByTheirPartByteWithOneStdoutLineEach)
{
    auto fx = makeInstance();
    vst2::AEffect* e = fx->effect();
    openPorts(e);
    const auto before = fx->getChunk();

    StdoutCapture capture;
    // Out of range parts first: nothing changes and nothing is printed.
    for (uint8_t part : {0x10, 0x7F, 0xF7})
        bus->inject(inPort, toMessage(makeDump(part, 524, "Nope")));
    // Messages are delivered on the bus's input thread; the state and the captured output mean
    // something only once the queue has been worked off.
    ASSERT_TRUE(bus->waitUntilDelivered(kWaitMs));
    EXPECT_EQ(fx->getChunk(), before);
    EXPECT_EQ(countLines(capture.finish(), "RefreshAllEditors"), 0);

    StdoutCapture filed;
    // A request for slot 3 answered by a dump for part 5 lands in slot 5; every part is kept,
    // whether asked for or not.
    api->download(e, 3);
    // Sent from part 15 down to 0 and each with its own filler byte, so that filing by order of
    // arrival, or mixing up two dumps, could not pass.
    for (int part = 15; part >= 0; --part)
        bus->inject(inPort, toMessage(makeDump(static_cast<uint8_t>(part), 524, "P" + std::to_string(part),
                                               static_cast<uint8_t>(0x20 + part))));
    ASSERT_TRUE(bus->waitUntilDelivered(kWaitMs));
    EXPECT_EQ(countLines(filed.finish(), "RefreshAllEditors"), 16);
    for (int part = 0; part < 16; ++part) {
        const PatchCopy slot = api->getPatch(e, part);
        EXPECT_EQ(slot.sysex, makeDump(static_cast<uint8_t>(part), 524, "P" + std::to_string(part),
                                       static_cast<uint8_t>(0x20 + part)))
            << "slot " << part;
        EXPECT_EQ(slot.name, "P" + std::to_string(part));
        EXPECT_EQ(slot.number, part);
    }

    // A short dump replaces the slot whole: the received record names nothing.
    StdoutCapture shortDump;
    // Slot 4 holds the full dump named P4 from the loop above. 100 bytes do not reach as far as a
    // name, so the old name and number must go too: an empty name and -1, not P4 and 4.
    bus->inject(inPort, toMessage(makeDump(4, 100)));
    ASSERT_TRUE(bus->waitUntilDelivered(kWaitMs));
    EXPECT_EQ(countLines(shortDump.finish(), "RefreshAllEditors"), 1);
    EXPECT_EQ(api->getPatch(e, 4).sysex, makeDump(4, 100));
    EXPECT_EQ(api->getPatch(e, 4).name, "");
    EXPECT_EQ(api->getPatch(e, 4).number, -1);
}

// ---- ports --------------------------------------------------------------------------------------

struct PortCase {
    const char* label;
    std::string inputName;
    std::string outputName;
    bool inputOpens;
    bool outputOpens;
};

TEST_F(Librarian, ReopenPortsOpensWhatItFindsByName)
{
    // Input names are looked up among the inputs and output names among the outputs, and a name
    // has to match exactly. An empty name is no wildcard that takes the first port.
    const PortCase cases[] = {
        {"both names found", kInName, kOutName, true, true},
        {"input name only among the outputs", kOutName, kOutName, false, true},
        {"output name matches nothing", kInName, "No Such Port", true, false},
        {"empty names match no named port", "", "", false, false},
        {"names differing in case or a trailing space", "virus ti in", "Virus TI Out ", false, false},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Run again by hand so that a case does not start from the ports and alerts of the case
        // before it.
        SetUp();
        // With more than one input on the bus the plug-in has to find the port by name; taking a
        // fixed index would not do.
        bus->addInputPort("Other In");
        auto fx = makeInstance();
        vst2::AEffect* e = fx->effect();
        api->setInputPortName(e, c.inputName);
        // Either setter reopens both ports. Clearing between the two calls leaves only what the
        // second one sent, by which time both names are in place.
        bus->clearSentMessages(outPort);
        api->setOutputPortName(e, c.outputName);
        EXPECT_EQ(api->isInputPortOpen(e), c.inputOpens);
        EXPECT_EQ(api->isOutputPortOpen(e), c.outputOpens);
        EXPECT_EQ(api->getInputPortName(e), c.inputName);
        EXPECT_EQ(api->getOutputPortName(e), c.outputName);
        const auto clients = bus->clients();
        const auto* in = findClient(clients, true);
        const auto* out = findClient(clients, false);
        ASSERT_TRUE(in && out);
        if (c.inputOpens) {
            EXPECT_EQ(in->port, inPort);
            EXPECT_EQ(in->portName, "RtMidi Input");
            // RtMidi's input leaves out System Exclusive, timing and active sensing messages
            // unless told otherwise. The first kind must be let in, or no dump would ever arrive;
            // the other two stay out.
            EXPECT_FALSE(in->ignoreSysex);
            EXPECT_TRUE(in->ignoreTime);
            EXPECT_TRUE(in->ignoreSense);
        }
        if (c.outputOpens) {
            EXPECT_EQ(out->port, outPort);
            EXPECT_EQ(out->portName, "RtMidi Output");
            // One message and no more: the reopening sends sequencer mode, but a change of port
            // name does not upload any slot.
            EXPECT_EQ(sent(), (std::vector<std::vector<unsigned char>>{toMessage(sequencerMode())}));
        } else {
            EXPECT_TRUE(sent().empty());
        }
        // Closed before the alerts are looked at, so that an alert raised while closing would
        // count as well.
        fx->close();
        EXPECT_TRUE(alerts.all().empty()) << "an unmatched name is not an error";
    }
}

TEST_F(Librarian, PortNamesThatAreNotUtf8OpenAndComeBackByteForByte)
{
    // Neither name is valid UTF-8: 0xE9 would have to be followed by continuation bytes but a
    // space comes, and 0x80 is a continuation byte with nothing before it. A conversion anywhere
    // on the way would change or lose these bytes.
    const std::string latin1Out = "Caf\xE9 Out";  // 43 61 66 E9 20 4F 75 74
    const std::string loneByte = "a\x80z";
    const int out = bus->addOutputPort(latin1Out);
    const int in = bus->addInputPort(loneByte);
    auto first = makeInstance();
    api->setInputPortName(first->effect(), loneByte);
    api->setOutputPortName(first->effect(), latin1Out);
    const Bytes saved = first->getChunk();
    // The length fields count bytes, not characters: 3 for the input name and 8 for the output
    // name.
    EXPECT_EQ(saved, buildChunk(2, std::vector<Bytes>(16), loneByte, latin1Out));
    first->close();

    // What the first instance sent when its output opened is dropped here, so the first message
    // found later must come from the restore.
    bus->clearSentMessages(out);
    auto second = makeInstance();
    EXPECT_EQ(second->setChunk(saved), 1);
    const auto clients = bus->clients();
    const auto* input = findClient(clients, true);
    const auto* output = findClient(clients, false);
    ASSERT_TRUE(input && output);
    EXPECT_EQ(input->port, in) << "reopened on the port of those bytes after the restore";
    EXPECT_EQ(output->port, out);
    EXPECT_EQ(bus->sentMessages(out).front(), toMessage(sequencerMode()));
    EXPECT_EQ(api->getOutputPortName(second->effect()), latin1Out);
    EXPECT_EQ(second->getChunk(), saved);
    second->close();
    EXPECT_TRUE(alerts.all().empty());
}

TEST_F(Librarian, EverySetterCallReopensBothPortsAndResendsSequencerMode)
{
    auto fx = makeInstance();
    vst2::AEffect* e = fx->effect();
    openPorts(e);
    bus->clearSentMessages(outPort);
    api->setInputPortName(e, kInName);  // unchanged name
    api->setOutputPortName(e, kOutName);
    // Two calls, two messages: a setter does not compare the new name with the old one, and the
    // input's setter reopens the output as well.
    EXPECT_EQ(sent(),
              (std::vector<std::vector<unsigned char>>{toMessage(sequencerMode()), toMessage(sequencerMode())}));
    EXPECT_TRUE(api->isInputPortOpen(e));

    // A port that vanished is closed by the next reopening; one that came back is opened again.
    bus->removePort(inPort);
    // The output's setter is called with the name it already has, merely to cause a reopening; it
    // is the input that changes state.
    api->setOutputPortName(e, kOutName);
    EXPECT_FALSE(api->isInputPortOpen(e));
    // The port that came back may have another number, so the fixture's inPort has to follow it
    // for later use.
    inPort = bus->addInputPort(kInName);
    api->setOutputPortName(e, kOutName);
    EXPECT_TRUE(api->isInputPortOpen(e));
}

struct AlertCase {
    const char* label;
    std::vector<Operation> failures;  // one failure each
    // The alert texts in the order they are shown, without the one the fence adds.
    std::vector<std::string> expected;
    bool outputOpen;
};

TEST_F(Librarian, ReopenFailuresRaiseTheirAlertTextsInOrder)
{
    // A failing input raises an alert at once, and its lines are also collected for the alert at
    // the end of the reopening. Hence the input alone gives the same text twice, while input and
    // output together give the input's lines first and then both in one alert. The output and the
    // sequencer mode go into the closing alert only. A failed sequencer mode message leaves the
    // output open.
    const AlertCase cases[] = {
        {"input fails", {Operation::OpenInput}, {kInputLines, kInputLines}, true},
        {"output fails", {Operation::OpenOutput}, {kOutputLines}, false},
        {"input and output fail",
         {Operation::OpenInput, Operation::OpenOutput},
         {kInputLines, kInputLines + kOutputLines},
         false},
        {"sequencer mode fails", {Operation::Send}, {kSequencerLines}, true},
        {"input and sequencer mode fail",
         {Operation::OpenInput, Operation::Send},
         {kInputLines, kInputLines + kSequencerLines},
         true},
    };
    for (const AlertCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        auto fx = makeInstance();
        vst2::AEffect* e = fx->effect();
        api->setInputPortName(e, kInName);  // the input alone opens; no output yet, no send
        api->setOutputPortName(e, "");
        ASSERT_TRUE(api->isInputPortOpen(e));
        // Armed only now, after the input has opened successfully, so that the failures meet the
        // one reopening under test.
        for (Operation op : c.failures)
            bus->setFailure(op, 1);
        api->setOutputPortName(e, kOutName);
        ASSERT_TRUE(alerts.waitFor(c.expected.size()));
        // An alert too many would have been posted before the fence's own and would show up in the
        // list, so the comparison below also proves that nothing else was raised.
        fenceMessageThread(e, c.expected.size());
        std::vector<std::string> expected = c.expected;
        expected.push_back("KivoVirus: Could not download patch.\nError: " + kSendError + "\n");  // the fence
        EXPECT_EQ(texts(alerts.all()), expected);
        EXPECT_EQ(api->isOutputPortOpen(e), c.outputOpen);
        // Looks at the first failure alone, so a case in which the input fails has to list
        // OpenInput first.
        EXPECT_EQ(api->isInputPortOpen(e), c.failures[0] != Operation::OpenInput);
        fx->close();
    }
}

// ---- state chunk --------------------------------------------------------------------------------

TEST_F(Librarian, ChunkOfOneTenByteDumpAndShortNamesIsTheNinetyByteExample)
{
    auto fx = makeInstance();
    vst2::AEffect* e = fx->effect();
    PatchCopy patch;
    patch.sysex = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0x00, 0x00, 0xF7};
    api->setPatch(e, 0, patch);
    api->setInputPortName(e, "A");
    api->setOutputPortName(e, "BC");

    // Magic bytes, version 2 and slot 0's length of ten, most significant byte first. The sizes
    // add up as 9 + 10 for the dump + 60 for fifteen empty slots + 11 for the names = 90.
    Bytes expected = {0x4E, 0x7B, 0x91, 0xC2, 0x02, 0x00, 0x00, 0x00, 0x0A};
    expected.insert(expected.end(), patch.sysex.begin(), patch.sysex.end());
    expected.resize(expected.size() + 15 * 4, 0x00);
    const Bytes names = {0x00, 0x00, 0x00, 0x01, 0x41, 0x00, 0x00, 0x00, 0x02, 0x42, 0x43};
    expected.insert(expected.end(), names.begin(), names.end());
    ASSERT_EQ(expected.size(), 90u);
    EXPECT_EQ(fx->getChunk(), expected);
}

TEST_F(Librarian, ChunkRoundTripIntoASecondInstanceRestoresDumpsNamesAndResendsAll)
{
    auto first = makeInstance();
    PatchCopy full;
    // The patch's name and number are left unset here; what the second instance shows for slot 9
    // must have been read out of the dump's bytes.
    full.sysex = makeDump(9, 524, "Pad 9");
    api->setPatch(first->effect(), 9, full);
    PatchCopy shortOne;
    shortOne.sysex = makeDump(1, 30);
    api->setPatch(first->effect(), 1, shortOne);
    // Besides opening the ports this sets their names, which is how they get into the chunk.
    openPorts(first->effect());
    const Bytes chunk = first->getChunk();
    first->close();

    auto second = makeInstance();
    vst2::AEffect* e = second->effect();
    // Construction and the first instance have no part in what follows; from here on the bus
    // records the restore alone.
    bus->clearSentMessages(outPort);
    EXPECT_EQ(second->setChunk(chunk), 1);
    EXPECT_EQ(second->getChunk(), chunk);
    EXPECT_EQ(api->getInputPortName(e), kInName);
    EXPECT_EQ(api->getOutputPortName(e), kOutName);
    EXPECT_TRUE(api->isInputPortOpen(e));
    EXPECT_TRUE(api->isOutputPortOpen(e));
    const PatchCopy nine = api->getPatch(e, 9);
    EXPECT_EQ(nine.name, "Pad 9");
    EXPECT_EQ(nine.number, 9);
    EXPECT_EQ(api->getPatch(e, 1).sysex, shortOne.sysex);
    EXPECT_EQ(api->getPatch(e, 1).name, "") << "a short dump names nothing";
    for (int slot : {0, 2, 15}) {
        const PatchCopy empty = api->getPatch(e, slot);
        EXPECT_TRUE(empty.sysex.empty());
        EXPECT_EQ(empty.name, "<none>");
        EXPECT_EQ(empty.number, -1);
    }
    // Sequencer mode twice (reopening, then the restore itself), then the two slots with bytes.
    Bytes nineOut = full.sysex;
    // Slots go out in ascending order, so 1 comes before 9, and empty slots are skipped. Both
    // dumps were made for the part of the slot they sit in, so rewriting byte 8 changes nothing
    // and they can be compared as stored.
    EXPECT_EQ(sent(), (std::vector<std::vector<unsigned char>>{toMessage(sequencerMode()), toMessage(sequencerMode()),
                                                               toMessage(shortOne.sysex), toMessage(nineOut)}));
}

TEST_F(Librarian, RestoreOfSixteenDumpsSendsSequencerModeTwiceThenEachSlotToItsPart)
{
    auto fx = makeInstance();
    std::vector<Bytes> dumps;
    for (int i = 0; i < 16; ++i)
        dumps.push_back(
            makeDump(static_cast<uint8_t>(0x40 + i), 524, "S" + std::to_string(i), static_cast<uint8_t>(i)));
    // The dumps carry part bytes 0x40 to 0x4F, none of which equals its slot number, so a restore
    // that sent them unchanged would be caught.
    fx->setChunk(buildChunk(2, dumps, kInName, kOutName));
    const auto out = sent();
    ASSERT_EQ(out.size(), 18u);
    EXPECT_EQ(out[0], toMessage(sequencerMode()));
    EXPECT_EQ(out[1], toMessage(sequencerMode()));
    for (int i = 0; i < 16; ++i) {
        Bytes expected = dumps[static_cast<size_t>(i)];
        // Slot 3, for example, keeps 0x43 in its stored dump and as its patch number, but goes out
        // with byte 8 set to 3.
        expected[8] = static_cast<uint8_t>(i);
        EXPECT_EQ(out[static_cast<size_t>(2 + i)], toMessage(expected)) << "slot " << i;
        EXPECT_EQ(api->getPatch(fx->effect(), i).number, 0x40 + i) << "the number comes from the dump";
    }
}

// What a restore changes depends on how far the chunk reaches; the reference instance holds a
// dump in every slot and open ports, so any reopening or send would show on the bus.
class LibrarianRestore : public LibrarianModule {
protected:
    // Old and new dumps differ in name and filler byte, so each slot tells which one it holds. The
    // bus is cleared after opening the ports, so anything sent later comes from the test. Each run
    // appends sixteen more dumps to fresh: a test that calls SetUp() again has to build its chunks
    // before that.
    void SetUp() override
    {
        LibrarianModule::SetUp();
        fx = makeInstance();
        e = fx->effect();
        for (int i = 0; i < 16; ++i) {
            PatchCopy old;
            old.sysex = makeDump(static_cast<uint8_t>(i), 524, "Old" + std::to_string(i), 0x55);
            old.name = "Old" + std::to_string(i);
            api->setPatch(e, i, old);
        }
        openPorts(e);
        bus->clearSentMessages(outPort);
        for (int i = 0; i < 16; ++i)
            fresh.push_back(makeDump(static_cast<uint8_t>(i), 524, "New" + std::to_string(i), 0x66));
    }
    void TearDown() override
    {
        // The instance goes first, while everything the base fixture provides for it still exists.
        fx.reset();
        LibrarianModule::TearDown();
    }
    // Slots [0, replaced) hold the new dumps, the others the old ones.
    void expectSlotsReplacedUpTo(int replaced)
    {
        // With replaced = 3, slots 0 to 2 must be called New0 to New2 and slots 3 to 15 still Old3
        // to Old15.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(api->getPatch(e, i).name, (i < replaced ? "New" : "Old") + std::to_string(i)) << "slot " << i;
    }
    std::unique_ptr<host_test::PluginInstance> fx;
    // Borrowed from fx, so it is valid only until fx is reset or replaced.
    vst2::AEffect* e = nullptr;
    std::vector<Bytes> fresh;
};

TEST_F(LibrarianRestore, MalformedChunksChangeNothingAndSendNothing)
{
    // The names differ from those of the open ports, so a chunk taken over by mistake would also
    // change names and close ports.
    const Bytes good = buildChunk(2, fresh, "x", "y");
    struct Case {
        const char* label;
        Bytes chunk;
    };
    // Four bytes stop before the version. Eight bytes have a whole header but only three of the
    // four bytes of slot 0's length, so there is not one slot to take over.
    std::vector<Case> cases = {{"size 0", {}},
                               {"size 4", Bytes(good.begin(), good.begin() + 4)},
                               {"size 8", Bytes(good.begin(), good.begin() + 8)}};
    // The neighbours of the two known versions, 1 and 2, and the largest value the byte can hold.
    for (uint8_t version : {0, 3, 0xFF}) {
        Bytes c = good;
        c[4] = version;
        cases.push_back({"wrong version", c});
    }
    // One flipped bit in each of the four magic bytes in turn shows that all of them are compared.
    for (int i = 0; i < 4; ++i) {
        Bytes c = good;
        c[static_cast<size_t>(i)] ^= 0x01;
        cases.push_back({"wrong magic byte", c});
    }
    const Bytes before = fx->getChunk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The answer is 1 for a refused chunk too, so it says nothing about success; the unchanged
        // state is the real check.
        EXPECT_EQ(fx->setChunk(c.chunk), 1);
        EXPECT_EQ(fx->getChunk(), before);
        EXPECT_TRUE(sent().empty());
        EXPECT_TRUE(api->isInputPortOpen(e));
    }
}

TEST_F(LibrarianRestore, LengthRunningPastTheEndInsideTheSlotsStopsThereWithoutReopening)
{
    const Bytes good = buildChunk(2, fresh, "x", "y");
    // Every full slot takes 4 + 524 = 528 bytes, so this is 5 + 3 * 528 = 1589.
    const size_t slot3 = 5 + 3 * (4 + 524);  // offset of slot 3's length field
    struct Case {
        const char* label;
        Bytes chunk;
        int replaced;
    };
    std::vector<Case> cases;
    // The chunk has 5 + 16 * 528 + 10 = 8463 bytes, of which 6870 follow slot 3's length field.
    // 6871 is the smallest length that does not fit; the other two would be negative if taken as
    // signed.
    const uint32_t onePastTheEnd = static_cast<uint32_t>(good.size() - slot3 - 4 + 1);
    for (uint32_t length : {0xFFFFFFFFu, 0x80000000u, onePastTheEnd}) {
        Bytes c = good;
        for (int b = 0; b < 4; ++b)
            c[slot3 + static_cast<size_t>(b)] = static_cast<uint8_t>(length >> (24 - 8 * b));
        cases.push_back({"slot 3 length", c, 3});
    }
    const size_t slot7 = 5 + 7 * (4 + 524);
    // Ends after 200 of the 524 bytes that slot 7's length announces; the next case leaves only
    // two bytes of the length itself.
    cases.push_back({"cut inside slot 7's bytes",
                     Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(slot7 + 4 + 200)), 7});
    cases.push_back(
        {"cut inside slot 7's length", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(slot7 + 2)), 7});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        EXPECT_EQ(fx->setChunk(c.chunk), 1);
        // A damaged chunk is not undone: the slots before the damage stay replaced, the damaged
        // one and those after it keep their old dumps.
        expectSlotsReplacedUpTo(c.replaced);
        EXPECT_EQ(api->getInputPortName(e), kInName);
        EXPECT_TRUE(sent().empty()) << "nothing reopened or sent";
        // Releases the instance before SetUp() runs again; otherwise it would live on until fx is
        // assigned, after the base fixture has already been set up anew.
        fx.reset();
    }
}

TEST_F(LibrarianRestore, VersionOneAndShortNameFieldsKeepTheNamesButStillReopenAndSend)
{
    struct Case {
        const char* label;
        Bytes chunk;
        std::string input;
        std::string output;
    };
    Bytes v1 = buildChunk(1, fresh);
    // Under version 2 the added bytes would be an input name of one letter, A. Version 1 ends with
    // slot 15, so they must be ignored.
    Bytes v1Trailing = v1;
    v1Trailing.insert(v1Trailing.end(), {0x00, 0x00, 0x00, 0x01, 0x41});
    Bytes noNames = buildChunk(1, fresh);
    noNames[4] = 2;  // version 2 ending right after slot 15
    // Announces 50 bytes where two follow, so neither name can be read.
    Bytes inputTooLong = noNames;
    appendBigEndian(inputTooLong, 50);
    inputTooLong.insert(inputTooLong.end(), {'A', 'B'});
    // The input name Z is complete and is taken over, although the output name after it cannot be
    // read. Each name stands on its own.
    Bytes outputTooLong = noNames;
    appendBigEndian(outputTooLong, 1);
    outputTooLong.push_back('Z');
    appendBigEndian(outputTooLong, 0xFFFFFFFF);
    const std::vector<Case> cases = {
        {"version 1", v1, kInName, kOutName},
        {"version 1 with bytes after slot 15", v1Trailing, kInName, kOutName},
        {"version 2 without names", noNames, kInName, kOutName},
        {"input name past the end", inputTooLong, kInName, kOutName},
        {"output name past the end", outputTooLong, "Z", kOutName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        EXPECT_EQ(fx->setChunk(c.chunk), 1);
        expectSlotsReplacedUpTo(16);
        EXPECT_EQ(api->getInputPortName(e), c.input);
        EXPECT_EQ(api->getOutputPortName(e), c.output);
        // Z is the name of no port, so in that case the reopening leaves the input closed.
        EXPECT_EQ(api->isInputPortOpen(e), c.input == kInName);
        const auto out = sent();
        // In contrast to a chunk cut inside the slots, all sixteen slots were read here, and that
        // is what decides whether ports are reopened and dumps sent.
        ASSERT_EQ(out.size(), 18u) << "sequencer mode twice and sixteen dumps";
        EXPECT_EQ(out[0], toMessage(sequencerMode()));
        EXPECT_EQ(out[1], toMessage(sequencerMode()));
        fx.reset();
    }
}

TEST_F(LibrarianRestore, WithoutAnOutputPortTheRestoreReachesNoOne)
{
    // The restore's own sequencer-mode message and the dumps go to an output without a port.
    EXPECT_EQ(fx->setChunk(buildChunk(2, fresh, kInName, "Elsewhere")), 1);
    // Sending to a closed output is not an error, so the restore runs to its end and all the slots
    // are filled.
    EXPECT_FALSE(api->isOutputPortOpen(e));
    EXPECT_TRUE(sent().empty());
    expectSlotsReplacedUpTo(16);
}

TEST_F(LibrarianRestore, AnEmptySlotInTheChunkEmptiesAFilledSlot)
{
    std::vector<Bytes> dumps = fresh;
    // Written as a length of zero, which means an empty slot and not one to be left as it is.
    dumps[4].clear();
    EXPECT_EQ(fx->setChunk(buildChunk(2, dumps, kInName, kOutName)), 1);
    const PatchCopy slot = api->getPatch(e, 4);
    EXPECT_TRUE(slot.sysex.empty());
    EXPECT_EQ(slot.name, "<none>");
    EXPECT_EQ(slot.number, -1);
    EXPECT_EQ(fx->getChunk(), buildChunk(2, dumps, kInName, kOutName)) << "saved again as the project holds it";
    const auto out = sent();
    ASSERT_EQ(out.size(), 2u + 15u) << "the emptied slot is not sent";
    for (const auto& message : out)
        EXPECT_NE(message[8], 4) << "nothing went to part 4";
    bus->clearSentMessages(outPort);
    // Nothing of the old dump is left to send: upload() refuses the emptied slot just as it does
    // one that was never filled.
    EXPECT_FALSE(api->upload(e, 4));
    EXPECT_TRUE(sent().empty());
}

TEST_F(LibrarianRestore, ASendErrorEndsTheRestoreAndLeavesTheLockFree)
{
    // -1 makes every send fail until the count is set back to 0. The failure during the reopening
    // is caught there and becomes an alert; the next one, from the restore's own sequencer mode
    // message, ends the restore.
    bus->setFailure(Operation::Send, -1);
    fx->setChunk(buildChunk(2, fresh, kInName, kOutName));  // the dispatcher catches the error
    bus->setFailure(Operation::Send, 0);
    // All slots are filled before the first dump is sent, so a send error costs none of them.
    expectSlotsReplacedUpTo(16);
    EXPECT_TRUE(sent().empty());
    // Another thread can take the plug-in's lock at once.
    auto other = std::async(std::launch::async, [&] { return api->getPatch(e, 0).name; });
    // A lock still held by the ended restore would keep the other thread waiting; the time limit
    // turns that into a failed check.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(other.get(), "New0");
    ASSERT_TRUE(alerts.waitFor(1));
    // One alert only: the error that ended the restore went to the dispatcher and shows no text of
    // its own.
    EXPECT_EQ(texts(alerts.all()), (std::vector<std::string>{kSequencerLines}));
    EXPECT_TRUE(api->upload(e, 0)) << "sending works again";
}

}  // namespace
}  // namespace virus_librarian_test
