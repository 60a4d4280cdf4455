// KivoVirusTi forwards the host's notes and pitch bend to the synthesizer from the audio thread.
// With malloc and snprintf interposed for this whole process (the module's calls included,
// tests/support/AllocationCounter.h), the blocks that forward them allocate nothing and format no
// trace text on that thread: tracing prints nothing, so nothing is built for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/AllocationCounter.h"
#include "tests/virus_remote_editor/RemoteEditorModuleFixture.h"

namespace virus_remote_editor_test {
namespace {

using AudioThread = RemoteEditorModule;

TEST_F(AudioThread, ForwardingNotesAndPitchBendAllocatesAndFormatsNothing)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    connect(*fx, 2);
    // The bus only counts what reaches the port: keeping copies would allocate on this thread.
    bus->setKeepSentMessages(outPort, false);
    fx->setRecording(false);  // the test host's own records would allocate in its callback
    constexpr int kBlocks = 50;
    constexpr int kEventsPerBlock = 12;
    uint64_t allocations = 0, formats = 0;
    for (int block = 0; block < kBlocks; ++block) {
        std::vector<vst2::VstMidiEvent> events;
        for (int i = 0; i < kEventsPerBlock / 3; ++i) {
            events.push_back(host_test::noteOn(i * 8, 0, 60 + i, 100));
            events.push_back(host_test::pitchBend(i * 8 + 2, 0, i, 64));
            events.push_back(host_test::noteOff(i * 8 + 4, 0, 60 + i, 0));
        }
        host_test::EventList list(events);
        fx->sendEvents(list);
        support_test::startCounting();
        fx->process(512);
        const support_test::AllocationCounts counts = support_test::stopCounting();
        allocations += counts.allocations;
        formats += counts.formats;
    }
    EXPECT_EQ(bus->sentCount(outPort), static_cast<size_t>(kBlocks * kEventsPerBlock))
        << "every event reached the synthesizer's port";
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(formats, 0u);

    // The counters work: the same thread, counting around a call that formats and allocates.
    support_test::startCounting();
    char text[8];
    std::snprintf(text, sizeof(text), "%.2X ", 0x90u);
    void* volatile block = std::malloc(16);
    const support_test::AllocationCounts counted = support_test::stopCounting();
    std::free(block);
    EXPECT_EQ(counted.allocations, 1u);
    EXPECT_EQ(counted.formats, 1u);
}

}  // namespace
}  // namespace virus_remote_editor_test
