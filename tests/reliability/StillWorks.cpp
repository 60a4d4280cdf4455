// expectStillWorks: the check every abuse and host-behaviour test ends with. Finite samples alone
// would pass a synthesizer that went silent or an effect that outputs zeros, so the second half
// gives the instance a sane state again and checks the deliverable's own job, with the figures
// its behaviour is defined by.
#include <algorithm>
#include <cmath>

#include "tests/reliability/AbuseSupport.h"
#include "tests/support/MemoryMidiBus.h"

namespace reliability_test {
namespace {

constexpr int kBlock = 512;
constexpr int kWaitMs = 5000;

double rms(const std::vector<float>& samples, int frames)
{
    double sum = 0.0;
    for (int i = 0; i < frames; ++i)
        sum += double(samples[size_t(i)]) * samples[size_t(i)];
    return std::sqrt(sum / frames);
}

// The state the abuse left: it renders finite samples, answers its name, and its chunk comes back
// byte for byte from a fresh instance.
void expectStateStillUsable(const Deliverable& d, host_test::PluginInstance& fx)
{
    fx.sendEvents({host_test::noteOn(0, 0, 60, 100), host_test::noteOn(5, 0, 67, 90)});
    for (int block = 0; block < 4; ++block) {
        fillNoise(fx, kBlock, static_cast<uint32_t>(block));
        fx.fillOutput(0.0f);
        fx.process(kBlock);
        if (d.renders) {
            const long bad = firstNonFinite(fx, kBlock);
            EXPECT_EQ(bad, -1) << "non-finite output sample at " << bad << " of block " << block;
        }
    }
    fx.sendEvents({host_test::noteOff(0, 0, 60, 0), host_test::noteOff(0, 0, 67, 0)});
    fx.process(64);

    const auto productName = fx.text(vst2::effGetEffectName);
    EXPECT_EQ(productName.answer, 1);
    EXPECT_EQ(productName.bytes[15], 0);
    EXPECT_EQ(productName.text(), d.name);

    const Bytes state = fx.getChunk();
    auto fresh = startInstance(d);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->setChunk(state), 1);
    EXPECT_EQ(fresh->getChunk(), state) << "the chunk does not come back from a fresh instance";
}

// A fresh instance's chunk: the defaults the job checks start from.
Bytes defaultState(const Deliverable& d)
{
    auto fresh = startInstance(d);
    return fresh ? fresh->getChunk() : Bytes{};
}

// Whatever the abuse left sounding ends, as the synthesizer's design has it end: a note-off for
// every note a host may still hold, then the default patch's envelopes run out. The synthesizer
// steals no voice and a chunk restore releases none, so a note-on while all 16 voices are still
// releasing (the abuse's random times let an attack or a decay run for seconds, and both always
// run to their end) gets no voice at all. With the default patch a released voice is free after
// at most 1 ms attack, 0.1 s decay and 1 ms release; a second of audio is ten times that. A voice
// can be active and silent (envelope 2 still decaying, it does not reach the volume by default),
// so silence in the output would not show that the voices are free.
void endWhatTheAbuseLeftSounding(host_test::PluginInstance& fx)
{
    std::vector<vst2::VstMidiEvent> offs;
    for (int note = 0; note < 128; ++note)
        offs.push_back(host_test::noteOff(0, 0, note, 0));
    fx.sendEvents(offs);
    for (int frames = 0; frames < 44100; frames += kBlock) {
        fx.fillInput(0.0f);
        fx.process(kBlock);
    }
}

void expectSynthSounds(host_test::PluginInstance& fx)
{
    endWhatTheAbuseLeftSounding(fx);
    fx.sendEvents({host_test::noteOn(0, 0, 60, 100)});
    double loudest = 0.0;
    for (int block = 0; block < 8; ++block) {
        fx.fillInput(0.0f);
        fx.process(kBlock);
        ASSERT_EQ(firstNonFinite(fx, kBlock), -1);
        loudest = std::max({loudest, rms(fx.output(0), kBlock), rms(fx.output(1), kBlock)});
    }
    EXPECT_GT(loudest, 0.01) << "a held note on the default patch is silent";
    fx.sendEvents({host_test::noteOff(0, 0, 60, 0)});
    fx.process(kBlock);
}

// At the defaults a constant 0.25 on both inputs settles at -0.26934 on both outputs: half the
// sum quantised and inverted (-0.25), shaped by the 0.94624 power law, passed at zero frequency.
void expectCrusherCrushes(host_test::PluginInstance& fx)
{
    for (int block = 0; block < 8; ++block) {
        fx.fillInput(0.25f);
        fx.process(kBlock);
    }
    EXPECT_NEAR(fx.output(0)[kBlock - 1], -0.26934f, 1e-4f);
    EXPECT_EQ(fx.output(0)[kBlock - 1], fx.output(1)[kBlock - 1]) << "the same signal goes to both outputs";
}

// Processes one block of noise with a note-on at `at` (none when at < 0); outputs stay in fx.
void noiseBlock(host_test::PluginInstance& fx, uint32_t seed, int at, int note)
{
    fillNoise(fx, kBlock, seed);
    if (at >= 0)
        fx.sendEvents({host_test::noteOn(at, 0, note, 100)});
    fx.process(kBlock);
}

void expectPassThrough(host_test::PluginInstance& fx, const char* when)
{
    noiseBlock(fx, 31, -1, 0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
            if (fx.output(c)[size_t(i)] != fx.input(c)[size_t(i)]) {
                ADD_FAILURE() << when << ": channel " << c << " frame " << i << " is not the input";
                return;
            }
}

// Note 30 (36 or below) loops the two input samples that follow the note-on.
void expectTriggerLoops(host_test::PluginInstance& fx)
{
    expectPassThrough(fx, "no note held");
    constexpr int at = 100;
    noiseBlock(fx, 32, at, 30);
    for (int c = 0; c < 2; ++c) {
        const float first = fx.input(c)[at], second = fx.input(c)[at + 1];
        EXPECT_NE(first, second);
        for (int i = at; i < kBlock; ++i)
            ASSERT_EQ(fx.output(c)[size_t(i)], (i - at) % 2 == 0 ? first : second) << "channel " << c << " frame " << i;
    }
    fx.sendEvents({host_test::noteOff(0, 0, 30, 0)});
    expectPassThrough(fx, "after the note-off");
}

// A note-on starts a cycle with a fade-in: the first sample 0, the second a tenth of the input.
void expectGateGates(host_test::PluginInstance& fx)
{
    expectPassThrough(fx, "no note held");
    constexpr int at = 100;
    noiseBlock(fx, 33, at, 72);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(fx.output(c)[at], 0.0f) << "channel " << c;
        EXPECT_NEAR(fx.output(c)[at + 1], 0.1f * fx.input(c)[at + 1], 1e-6f) << "channel " << c;
        EXPECT_EQ(fx.output(c)[at - 1], fx.input(c)[at - 1]) << "channel " << c << ", before the note";
    }
    fx.sendEvents({host_test::noteOff(0, 0, 72, 0)});
    expectPassThrough(fx, "after the note-off");
}

bool contains(const std::vector<std::vector<unsigned char>>& messages, const std::vector<unsigned char>& wanted)
{
    return std::find(messages.begin(), messages.end(), wanted) != messages.end();
}

// Given the bus ports and part 4, a host note-on reaches the synthesizer as 94 3C 64; the output
// buffers stay as the host filled them.
void expectRemoteEditorForwardsNotes(const Deliverable& d, host_test::PluginInstance& fx)
{
    support_test::MemoryMidiBus* b = bus(d);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(fx.setChunk(remoteEditorChunk(kInPortName, kOutPortName, 4, virusDump(524, 4, "StillWorks"))), 1);
    b->clearSentMessages(busOutPort(d));
    fx.sendEvents({host_test::noteOn(10, 9, 60, 100)});
    fx.fillOutput(0.5f);
    fx.process(kBlock);
    EXPECT_EQ(fx.output(0)[0], 0.5f);
    EXPECT_EQ(fx.output(1)[kBlock - 1], 0.5f);
    ASSERT_TRUE(b->waitForSentMessages(busOutPort(d), 1, kWaitMs)) << "the note reached no port";
    EXPECT_TRUE(contains(b->sentMessages(busOutPort(d)), {0x94, 0x3C, 0x64})) << "the note did not reach part 4";
}

// A chunk naming the bus ports opens them and sets the synthesizer into sequencer mode; a dump the
// synthesizer sends lands in the chunk.
void expectLibrarianTalksToTheSynth(const Deliverable& d, host_test::PluginInstance& fx)
{
    support_test::MemoryMidiBus* b = bus(d);
    ASSERT_NE(b, nullptr);
    b->clearSentMessages(busOutPort(d));
    EXPECT_EQ(fx.setChunk(librarianChunk({}, kInPortName, kOutPortName)), 1);
    ASSERT_TRUE(b->waitForSentMessages(busOutPort(d), 1, kWaitMs));
    EXPECT_TRUE(
        contains(b->sentMessages(busOutPort(d)), {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x73, 0x00, 0x7A, 0x01, 0xF7}))
        << "no sequencer-mode message";
    const Bytes dump = virusDump(524, 3, "StillWorks");
    ASSERT_GE(b->inject(busInPort(d), std::vector<unsigned char>(dump.begin(), dump.end())), 1)
        << "the librarian's input is not open on the port its chunk names";
    ASSERT_TRUE(b->waitUntilDelivered(kWaitMs));
    const Bytes chunk = fx.getChunk();
    EXPECT_NE(std::search(chunk.begin(), chunk.end(), dump.begin(), dump.end()), chunk.end())
        << "the received dump is not in the chunk";
}

}  // namespace

void expectStillWorks(const Deliverable& d, host_test::PluginInstance& fx, const std::string& after)
{
    const std::string product = d.name;
    SCOPED_TRACE(product + " after " + after);
    fx.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    // A tempo the suite uses nowhere else: the framework passes the host's tempo on only when it
    // changes, and an abuse may have set the plug-in's own through the private opcode.
    fx.setTempo(123.0);
    expectStateStillUsable(d, fx);

    if (!d.virusTool) {
        const Bytes defaults = defaultState(d);
        // The effects without parameters have an empty chunk; the others restore their defaults.
        if (!defaults.empty()) {
            EXPECT_EQ(fx.setChunk(defaults), 1);
        }
    }
    if (product == "KivoFelmar")
        expectSynthSounds(fx);
    else if (product == "KivoCrusher")
        expectCrusherCrushes(fx);
    else if (product == "KivoTrigger")
        expectTriggerLoops(fx);
    else if (product == "KivoGate")
        expectGateGates(fx);
    else if (product == "KivoVirusTi")
        expectRemoteEditorForwardsNotes(d, fx);
    else if (product == "KivoVirus")
        expectLibrarianTalksToTheSynth(d, fx);
    else
        ADD_FAILURE() << "no job check for " << product;
}

}  // namespace reliability_test
