// The in-memory bus reached through a loaded test-only module, as the Virus tools' tests reach
// their twins: dlopen, kivoTestMidiBus, VSTPluginMain, then play the synthesizer.
#include "framework/vst2.h"
#include "tests/support/MemoryMidiBus.h"
#include "virus/VirusMessages.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace virus_test {
namespace {

using Bytes = std::vector<unsigned char>;
using vst2::AEffect;
using vst2::HostCallback;

// A minimal host: it reports VST 2.4 when asked for its version and answers 0 to other requests.
intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == 1 ? 2400 : 0;  // audioMasterVersion
}

class VirusBusModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW makes an unresolved symbol fail here, where dlerror can name it, rather than at
        // a later call; RTLD_LOCAL keeps the module's symbols out of the lookups of other
        // libraries.
        handle = dlopen(KIVO_TEST_PLUGIN_DIR "/KivoVirusBusProbe.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto busFunction =
            reinterpret_cast<support_test::TestMidiBusFunction>(dlsym(handle, support_test::kTestMidiBusSymbol));
        ASSERT_NE(busFunction, nullptr);
        bus = busFunction();
        ASSERT_NE(bus, nullptr);
        // The module stays mapped between tests, and its bus with it, so ports or messages from an
        // earlier test have to be cleared.
        bus->reset();
    }
    // GoogleTest calls this even when an assertion in SetUp has failed, so both pointers may still
    // be null.
    void TearDown() override
    {
        if (bus)
            bus->reset();
        // The module stays mapped (-z nodelete); closing our handle is still correct.
        if (handle)
            dlclose(handle);
    }

    // Null means either that the entry point was not found or that it refused to create the
    // effect.
    AEffect* open()
    {
        using Main = AEffect* (*)(HostCallback);
        auto entry = reinterpret_cast<Main>(dlsym(handle, "VSTPluginMain"));
        return entry ? entry(&hostCallback) : nullptr;
    }
    void close(AEffect* effect) { effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f); }

    void* handle = nullptr;
    support_test::MemoryMidiBus* bus = nullptr;
};

TEST_F(VirusBusModule, ExportsOnlyTheEntryPointsAndTheBus)
{
    EXPECT_NE(dlsym(handle, "VSTPluginMain"), nullptr);
    EXPECT_NE(dlsym(handle, "main"), nullptr);
    EXPECT_NE(dlsym(handle, "kivoTestMidiBus"), nullptr);
    // These are the mangled names of virus::midiBackend(), virus::memoryMidiBus() and
    // traceLog(const char*, ...), internals that must stay hidden in the module.
    EXPECT_EQ(dlsym(handle, "_ZN5virus11midiBackendEv"), nullptr);
    EXPECT_EQ(dlsym(handle, "_ZN5virus13memoryMidiBusEv"), nullptr);
    EXPECT_EQ(dlsym(handle, "_Z8traceLogPKcz"), nullptr);
}

TEST_F(VirusBusModule, TheTestPlaysTheSynthesizerForAPlugInInsideTheModule)
{
    // The ports exist before open() because the plug-in sends its first message to the synthesizer
    // without further prompting.
    const int fromSynth = bus->addInputPort("Virus TI Synth");
    const int toSynth = bus->addOutputPort("Virus TI Synth");
    AEffect* effect = open();
    ASSERT_NE(effect, nullptr);

    const auto clients = bus->clients();
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(clients[0].clientName, "RtMidi Input Client");
    EXPECT_EQ(clients[0].portName, "RtMidi Input");
    EXPECT_EQ(clients[1].clientName, "RtMidi Output Client");
    EXPECT_EQ(clients[1].portName, "RtMidi Output");
    ASSERT_TRUE(bus->waitForSentMessages(toSynth, 1, 5000));
    EXPECT_EQ(bus->sentMessages(toSynth)[0], sequencerModeMessage());

    // A dump split over two messages is reassembled by the module's parser and sent back to part 4.
    Bytes dump(524, 0x11);
    std::copy(std::begin(VirusSysexHeader), std::end(VirusSysexHeader), dump.begin());
    dump[6] = 0x10;
    dump[8] = 3;
    dump.back() = 0xF7;
    // The first 300 bytes lack the closing F7 and the remaining 224 start in the filler, so
    // neither piece is a complete dump by itself.
    bus->inject(fromSynth, Bytes(dump.begin(), dump.begin() + 300));
    bus->inject(fromSynth, Bytes(dump.begin() + 300, dump.end()));
    bus->inject(fromSynth, {0xF8});  // clock: dropped by ignoreTypes
    // Sent last as a marker: had the clock byte been passed on, it would sit at sent[2] in place
    // of this controller message.
    bus->inject(fromSynth, {0xB2, 0x28, 0x7F});
    ASSERT_TRUE(bus->waitForSentMessages(toSynth, 3, 5000));
    const auto sent = bus->sentMessages(toSynth);
    // Only byte 8 may differ, 3 going in and 4 coming out; comparing the whole dump also catches
    // lost or reordered bytes at the join.
    Bytes expected = dump;
    expected[8] = 4;
    EXPECT_EQ(sent[1], expected);
    EXPECT_EQ(sent[2], (Bytes{0xB2, 0x28, 0x7F}));

    close(effect);
    EXPECT_TRUE(bus->clients().empty()) << "closing the plug-in released its ports";
}

TEST_F(VirusBusModule, ClientCreationFailureMakesTheEntryPointAnswerNull)
{
    // Armed before open(), since the plug-in creates its MIDI clients while it is being opened.
    // The empty client list afterwards shows that the failed start left none behind.
    bus->setFailure(support_test::MemoryMidiBus::Operation::CreateInput, 1);
    EXPECT_EQ(open(), nullptr) << "as on a machine without an ALSA sequencer";
    EXPECT_TRUE(bus->clients().empty());
}

}  // namespace
}  // namespace virus_test
