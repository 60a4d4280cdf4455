// Shared fixture of the librarian's .so-level tests: KivoVirusMem.so loaded once in the test
// host, its in-memory MIDI bus (the test plays the ALSA sequencer and the synthesizer), the
// module's test API (the window's operations), recorded alerts and captured standard output.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/TestHost.h"
#include "tests/support/MemoryMidiBus.h"
#include "tests/support/VirusTestData.h"
#include "tests/virus_librarian/LibrarianTestApi.h"

namespace virus_librarian_test {

using Bytes = std::vector<uint8_t>;

inline constexpr int kWaitMs = 5000;

// F0 00 20 33 01 10 10 00 <part> ... F7, `size` bytes; a full dump (524) carries `name` at 249.
Bytes makeDump(uint8_t part, size_t size = 524, const std::string& name = "", uint8_t fill = 0x11);
Bytes sequencerMode();
Bytes dumpRequest(uint8_t part);
std::vector<unsigned char> toMessage(const Bytes& bytes);

// A LibrarianChunk built by hand: magic, version, then each slot's length and bytes; version 2
// adds the two names.
Bytes buildChunk(uint8_t version, const std::vector<Bytes>& dumps, const std::string& in = "",
                 const std::string& out = "");
void appendBigEndian(Bytes& chunk, uint32_t value);

// Every alert text the module raised, with the thread it was shown on.
struct RecordedAlert {
    std::string text;
    std::thread::id thread;
};

class AlertLog {
public:
    static void record(const char* text, void* self);
    std::vector<RecordedAlert> all();
    // Waits until `count` alerts were shown.
    bool waitFor(size_t count, int timeoutMs = kWaitMs);
    void clear();
    // While held, the recorder blocks the module's message thread (to hold posted work back).
    void hold();
    void release();

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<RecordedAlert> alerts;
    bool holding = false;
};

// Redirects file descriptor 1 into a temporary file while alive.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    // Stops the capture (once) and answers what was written.
    std::string finish();

private:
    int saved = -1;
    std::string path;
    bool done = false;
    std::string text;
};

int countLines(const std::string& text, const std::string& line);

class LibrarianModule : public ::testing::Test {
public:
    static void SetUpTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // A new instance, started as a host starts it.
    std::unique_ptr<host_test::PluginInstance> makeInstance();
    // Adds the usual ports and points the instance at them through its setters.
    void openPorts(vst2::AEffect* effect);
    // Posts an alert through the module and waits for it: everything posted to the message
    // thread before has run when this returns. `alertsBefore`: how many the test raised so far.
    void fenceMessageThread(vst2::AEffect* effect, size_t alertsBefore);
    std::vector<std::vector<unsigned char>> sent() { return bus->sentMessages(outPort); }

    static std::unique_ptr<host_test::PluginLibrary> library;
    static support_test::MemoryMidiBus* bus;
    static LibrarianTestApi* api;
    static AlertLog alerts;

    int inPort = -1;   // "Virus TI In" among the input ports
    int outPort = -1;  // "Virus TI Out" among the output ports
};

using support_test::kInName;
using support_test::kOutName;

}  // namespace virus_librarian_test
