// The deliverable itself, with RtMidi on the ALSA sequencer. Without a sequencer (/dev/snd/seq)
// RtMidi cannot make its clients: the entry point must then answer null and leave nothing behind.
#include <unistd.h>

#include "tests/host/TestHost.h"
#include <gtest/gtest.h>

namespace remote_editor_test {
namespace {

TEST(VirusRemoteEditorDeliverable, WithoutAnAlsaSequencerTheEntryPointAnswersNull)
{
    if (access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    std::string error;
    auto library = testhost::PluginLibrary::open(testhost::deliverablePath("KivoVirusTi"), &error);
    ASSERT_TRUE(library) << error;
    EXPECT_TRUE(library->hasVSTPluginMain());
    EXPECT_TRUE(library->hasMain());
    testhost::clearUnattributedCalls();

    EXPECT_EQ(library->instantiate(testhost::PluginLibrary::Entry::VSTPluginMain), nullptr);
    testhost::settleRuntimeThreads();
    const auto threadsAfterFirst = testhost::processThreadIds();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(library->instantiate(testhost::PluginLibrary::Entry::VSTPluginMain), nullptr);
        EXPECT_EQ(library->instantiate(testhost::PluginLibrary::Entry::Main), nullptr);
    }
    // No instance, no thread and no host call per attempt.
    const auto left = testhost::threadsLeftSince(threadsAfterFirst);
    EXPECT_TRUE(left.empty()) << "threads left behind: " << testhost::describeThreads(left);
    EXPECT_TRUE(testhost::unattributedCalls().empty());
}

}  // namespace
}  // namespace remote_editor_test
