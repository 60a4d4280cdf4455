// Processing as careless hosts do it: blocks of 0, 1, odd and 8,192 frames, events at and
// beyond the block end (and far before its start), sample rates from 8 kHz to 384 kHz and
// absurd ones (0, negative, NaN, infinite, 1 Hz, 1 GHz), processing before any sample rate was
// set. Never a crash; every sample a rendering deliverable writes is finite.
#include <cmath>
#include <limits>

#include "tests/reliability/AbuseSupport.h"

namespace reliability_test {
namespace {

// Feeds each deliverable hostile block lengths, event offsets, sample rates, tempos and call
// orders, and checks after every block that what it rendered is finite. The tests share
// renderWithEvents, which queues events, fills the buffers, processes one block and scans the
// output. One instance lives through a whole test, so state left by one bad value carries into the
// next. Each test ends in expectStillWorks, which sets 44.1 kHz and a normal tempo again before it
// checks the deliverable's own job.
class ProcessingAbuse : public ::testing::TestWithParam<Deliverable> {};

void renderWithEvents(const Deliverable& d, host_test::PluginInstance& fx, int frames, const std::string& what)
{
    // With 64 frames the offsets are 0, 63, 64, 164, the largest int32, -1 and the smallest int32,
    // so the list is deliberately not in time order. With 0 frames some offsets repeat, and none
    // lies inside the block.
    const int32_t lateAndEarly[] = {0,
                                    frames - 1,
                                    frames,
                                    frames + 100,
                                    std::numeric_limits<int32_t>::max(),
                                    -1,
                                    std::numeric_limits<int32_t>::min()};
    std::vector<vst2::VstMidiEvent> events;
    int note = 48;
    for (int32_t delta : lateAndEarly) {
        events.push_back(host_test::noteOn(delta, 0, note, 100));
        events.push_back(host_test::pitchBend(delta, 0, 0x7F, 0x7F));
        // The note-off is an octave below its note-on: notes 48 to 54 start, 36 to 42 are
        // released. The started notes therefore stay held from call to call.
        events.push_back(host_test::noteOff(delta, 0, note - 12, 0));
        ++note;
    }
    fx.sendEvents(events);
    // Zero and negative lengths still get one frame of noise; process below receives the length
    // unchanged.
    fillNoise(fx, std::max(frames, 1));
    // Clearing first keeps a bad sample from an earlier block from being counted against this one.
    fx.fillOutput(0.0f);
    fx.process(frames);
    if (d.renders && frames > 0) {
        const long bad = firstNonFinite(fx, frames);
        EXPECT_EQ(bad, -1) << d.name << ": non-finite sample " << bad << " with " << what;
    }
}

TEST_P(ProcessingAbuse, BlocksOfAnyLengthWithEventsAtAndBeyondTheEnd)
{
    const Deliverable& d = GetParam();
    auto fx = startInstance(d);
    ASSERT_TRUE(fx);
    // Three rounds per length let held notes and other carried-over state meet the same odd length
    // again.
    for (int frames : {0, -1, -4096, 1, 2, 3, 7, 63, 64, 127, 511, 513, 1023, 4097, 8191, 8192})
        for (int repeat = 0; repeat < 3; ++repeat)
            renderWithEvents(d, *fx, frames, std::to_string(frames) + "-frame blocks");
    expectStillWorks(d, *fx, "odd block lengths");
}

TEST_P(ProcessingAbuse, EverySampleRateFromEightToThreeHundredEightyFourKilohertzAndAbsurdOnes)
{
    const Deliverable& d = GetParam();
    auto fx = startInstance(d);
    ASSERT_TRUE(fx);
    const float rates[] = {8000.0f, 11025.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f,
                           192000.0f, 352800.0f, 384000.0f,
                           // what a broken host or a corrupt project sends
                           0.0f, -44100.0f, 1.0f, 1e9f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::denorm_min()};
    for (float rate : rates) {
        fx->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
        for (int frames : {1, 512, 8192})
            renderWithEvents(d, *fx, frames, std::to_string(rate) + " Hz");
    }
    expectStillWorks(d, *fx, "absurd sample rates");
}

TEST_P(ProcessingAbuse, AbsurdHostTemposAreSurvived)
{
    const Deliverable& d = GetParam();
    auto fx = startInstance(d);
    ASSERT_TRUE(fx);
    const double tempos[] = {
        0.0,   -120.0, 1e-6, 1e6, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        1e300, 30.0,   300.0};
    for (double bpm : tempos) {
        fx->setTempo(bpm);
        renderWithEvents(d, *fx, 4096, "tempo " + std::to_string(bpm));
        fx->dispatch(vst2::effPrivateSetTempo, 0, 0, nullptr, static_cast<float>(bpm));
        renderWithEvents(d, *fx, 4096, "private tempo " + std::to_string(bpm));
    }
    fx->setNoTimeInfo();
    renderWithEvents(d, *fx, 512, "no time information");
    expectStillWorks(d, *fx, "absurd tempos");
}

TEST_P(ProcessingAbuse, ProcessingBeforeAnySampleRateOrResume)
{
    const Deliverable& d = GetParam();
    // Instantiated directly instead of through startInstance, so this test sends no set-up calls
    // before the first block.
    auto fx = library(d).instantiate();
    ASSERT_TRUE(fx);
    renderWithEvents(d, *fx, 512, "no sample rate, no effOpen");
    fx->dispatch(vst2::effMainsChanged, 0, 0);  // suspend without resume, as a scanner does
    renderWithEvents(d, *fx, 512, "suspended");
    expectStillWorks(d, *fx, "processing before set-up");
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ProcessingAbuse, ::testing::ValuesIn(deliverables()), deliverableName);

}  // namespace
}  // namespace reliability_test
