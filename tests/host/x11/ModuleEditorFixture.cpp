/*
 * Loads a plug-in module for a test, starts an instance if asked, looks up test hooks the module
 * exports by symbol name, and fails the test on X errors counted by the end of TearDown.
 */
#include "tests/host/x11/ModuleEditorFixture.h"

#include "tests/support/MessageThreadFence.h"

namespace host_test::x11 {

void ModuleEditorTest::loadModule(const std::string& path, bool startInstance)
{
    std::string error;
    library = PluginLibrary::open(path, &error);
    // ASSERT_NE returns from loadModule only; the calling test goes on.
    ASSERT_NE(library, nullptr) << error;
    if (startInstance) {
        instance = library->instantiate();
        ASSERT_NE(instance, nullptr);
        instance->startLikeHost(44100.0f, 512);
    }
    // Errors from loading and starting are dropped; TearDown judges what follows.
    HostDisplay::resetErrors();
}

void ModuleEditorTest::TearDown()
{
    // Closed before the count is read, so errors raised while closing are included.
    if (instance != nullptr && instance->isOpen())
        instance->close();
    EXPECT_EQ(HostDisplay::errorCount(), 0) << "last X error: " << HostDisplay::lastError();
}

support_test::MemoryMidiBus* ModuleEditorTest::memoryBus()
{
    auto busOf =
        library ? reinterpret_cast<support_test::TestMidiBusFunction>(library->symbol(support_test::kTestMidiBusSymbol))
                : nullptr;
    EXPECT_NE(busOf, nullptr) << "the module exports no in-memory MIDI bus";
    return busOf != nullptr ? busOf() : nullptr;
}

bool ModuleEditorTest::fenceMessageThread(int timeoutMs)
{
    auto fence =
        library
            ? reinterpret_cast<support_test::MessageFenceFunction>(library->symbol(support_test::kMessageFenceSymbol))
            : nullptr;
    // False when there is no library or no such symbol, as well as when the fence itself answers
    // false.
    return fence != nullptr && fence(timeoutMs);
}

}  // namespace host_test::x11
