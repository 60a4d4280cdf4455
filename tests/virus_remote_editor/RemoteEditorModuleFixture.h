// Loads the test-only KivoVirusTi module like a host, plays the ALSA sequencer and the synthesizer
// on its in-memory MIDI bus, and reads the alerts it raised.
//
// Every test starts from an empty bus with two ports the plug-in can open: "Virus TI In" (an
// input port: what the synthesizer sends reaches the plug-in there) and "Virus TI Out" (an output
// port: what the plug-in writes lands there).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/host/TestHost.h"
#include "tests/support/MemoryMidiBus.h"
#include "tests/support/VirusTestData.h"
#include "tests/virus_remote_editor/TestAlertLog.h"

namespace virus_remote_editor_test {

using Bytes = std::vector<uint8_t>;
using Message = std::vector<unsigned char>;

constexpr int kWaitMs = 5000;
using support_test::kInName;
using support_test::kOutName;

// A state chunk built by hand: names, 0 bytes, part, length, dump, end marker.
Bytes stateChunk(const std::string& in, const std::string& out, int32_t part, const Bytes& dump,
                 uint32_t marker = 0x6D2F1B94u);
// A dump of `size` bytes: the Virus header, command 10, byte 8 = part, every later byte derived
// from its position (below 0x80), F7 last.
Bytes makeDump(size_t size, int part);
// Byte `pos` of makeDump's pattern.
uint8_t dumpPattern(size_t pos);
// F0 00 20 33 01 10 73 00 7A 01 F7
Message sequencerMode();
// F0 00 20 33 01 10 cc pp oo vv F7
Message parameterChange(uint8_t command, uint8_t part, uint8_t offset, uint8_t value);
std::string hex(const std::vector<unsigned char>& bytes);

class RemoteEditorModule : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A new instance, started like a host starts it.
    std::unique_ptr<host_test::PluginInstance> newInstance();
    // Restores a chunk naming the two bus ports and `part`, so the ports open, then forgets the
    // traffic that caused (sequencer mode) and the records.
    void connect(host_test::PluginInstance& fx, int part = 0);

    // What the plug-in wrote to "Virus TI Out" since the last clearSent.
    std::vector<Message> sent() const;
    void clearSent();

    // The synthesizer sends a message to the plug-in.
    void synthSends(const Message& message);
    // Waits until every message the synthesizer sent so far has been handled by the plug-in, and
    // answers the automation calls it caused (records are then cleared). Works by sending a marker
    // change for row 239 and waiting for its automation, which the plug-in reports in order.
    std::vector<host_test::AutomateCall> settle(host_test::PluginInstance& fx, int timeoutMs = kWaitMs);

    // The live bus client of the given direction created last (the newest instance's port).
    support_test::MemoryMidiBus::ClientInfo client(bool input) const;

    static std::unique_ptr<host_test::PluginLibrary> library;
    static support_test::MemoryMidiBus* bus;
    static TestAlertLog* alerts;
    int inPort = -1;
    int outPort = -1;
};

}  // namespace virus_remote_editor_test
