// The deliverable itself, with RtMidi on the ALSA sequencer. Without a sequencer (/dev/snd/seq)
// RtMidi cannot make its clients: the entry point must then answer null and leave nothing behind.
#include <unistd.h>

#include "tests/host/TestHost.h"
#include <gtest/gtest.h>

namespace virus_remote_editor_test {
namespace {

TEST(VirusRemoteEditorDeliverable, WithoutAnAlsaSequencerTheEntryPointAnswersNull)
{
    if (access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    std::string error;
    auto library = host_test::PluginLibrary::open(host_test::deliverablePath("KivoVirusTi"), &error);
    ASSERT_TRUE(library) << error;
    EXPECT_TRUE(library->hasVSTPluginMain());
    EXPECT_TRUE(library->hasMain());
    host_test::clearUnattributedCalls();

    EXPECT_EQ(library->instantiate(host_test::PluginLibrary::Entry::VSTPluginMain), nullptr);
    host_test::settleRuntimeThreads();
    const auto threadsAfterFirst = host_test::processThreadIds();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(library->instantiate(host_test::PluginLibrary::Entry::VSTPluginMain), nullptr);
        EXPECT_EQ(library->instantiate(host_test::PluginLibrary::Entry::Main), nullptr);
    }
    // No instance, no thread and no host call per attempt.
    const auto left = host_test::threadsLeftSince(threadsAfterFirst);
    EXPECT_TRUE(left.empty()) << "threads left behind: " << host_test::describeThreads(left);
    EXPECT_TRUE(host_test::unattributedCalls().empty());
}

}  // namespace
}  // namespace virus_remote_editor_test
