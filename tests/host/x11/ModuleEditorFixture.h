// The fixture of the editor tests that load a plug-in module the way a host does: the module
// opened with dlopen, one instance started like a host starts it, and after every test a check
// that nothing raised an X error on the host's display. For the Virus tools' test-only modules it
// also finds the module's in-memory MIDI bus and message-thread fence.
//
//   class MyTest : public host_test::x11::ModuleEditorTest {
//       void SetUp() override { loadModule(host_test::testPluginPath("KivoVirusTiMem")); }
//   };
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/host/TestHost.h"
#include "tests/host/x11/Desktop.h"
#include "tests/host/x11/EditorSession.h"
#include "tests/host/x11/HostDisplay.h"
#include "tests/host/x11/HostWindow.h"
#include "tests/support/MemoryMidiBus.h"

namespace host_test::x11 {

class ModuleEditorTest : public ::testing::Test {
protected:
    // Opens the module at `path` (a fatal failure when it cannot be); with `startInstance`, makes
    // `instance` and starts it at 44.1 kHz in 512-frame blocks. Clears the X error count.
    void loadModule(const std::string& path, bool startInstance = true);
    // Closes `instance` if it is still open, then expects no X error since loadModule.
    void TearDown() override;

    // The module's in-memory MIDI bus (kivoTestMidiBus), reset; a fatal failure when it has none.
    support_test::MemoryMidiBus* memoryBus();
    // Waits until everything the module posted to its message thread so far has run
    // (kivoTestMessageFence); false when the module has no fence or it did not run in time.
    bool fenceMessageThread(int timeoutMs = 5000);

    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<PluginInstance> instance;
};

}  // namespace host_test::x11
