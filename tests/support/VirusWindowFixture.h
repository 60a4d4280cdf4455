// The fixture of the Virus tools' window tests in a real X server: the tool's test-only module
// (the deliverable's objects on the in-memory MIDI bus) loaded the way a host loads it, the bus
// emptied and given one input and one output port named as a Virus TI names them (kInName and
// kOutName, VirusTestData.h), and one instance started as a host starts it. After every test,
// ModuleEditorTest checks that nothing raised an X error.
//
//   class MyWindowTest : public support_test::VirusWindowTest {
//       void SetUp() override { startOnTheBus("KivoVirusTiMem"); }
//   };
#pragma once

#include <gtest/gtest.h>

#include "tests/host/TestHost.h"
#include "tests/host/x11/ModuleEditorFixture.h"
#include "tests/support/MemoryMidiBus.h"
#include "tests/support/VirusTestData.h"

namespace support_test {

class VirusWindowTest : public host_test::x11::ModuleEditorTest {
protected:
    // Loads the test-only module `module` (a name in the test plug-in folder), adds the two ports
    // to its emptied bus and starts `instance` at 44.1 kHz in 512-frame blocks. A fatal failure
    // when the module, its bus or the instance is missing.
    void startOnTheBus(const char* module)
    {
        loadModule(host_test::testPluginPath(module), false);
        bus = memoryBus();
        ASSERT_NE(bus, nullptr);
        bus->reset();
        inPort = bus->addInputPort(kInName);
        outPort = bus->addOutputPort(kOutName);
        instance = library->instantiate();
        ASSERT_NE(instance, nullptr);
        instance->startLikeHost(44100.0f, 512);
    }

    MemoryMidiBus* bus = nullptr;
    int inPort = -1;
    int outPort = -1;
};

}  // namespace support_test
