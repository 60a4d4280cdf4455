// KivoVirus as a plain object on a scripted MIDI backend of this test binary: for what the
// in-memory bus cannot stage, an error on exactly the n-th message sent.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>

#include "plugins/virus_librarian/KivoVirus.h"
#include "tests/support/VirusTestData.h"
#include "virus/MidiPort.h"

namespace virus_librarian_test {
namespace {

using Bytes = std::vector<uint8_t>;

// One input port "In" and one output port "Out"; the output records what is sent and throws on
// the send numbered `failAt` (counted from 1 since the last arm()).
struct Script {
    std::mutex mutex;
    std::vector<std::vector<unsigned char>> sent;
    int sends = 0;
    int failAt = 0;
    void arm(int n)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        sent.clear();
        sends = 0;
        failAt = n;
    }
};
Script script;

class ScriptedInput : public virus::MidiInputPort {
public:
    unsigned int getPortCount() override { return 1; }
    std::string getPortName(unsigned int) override { return "In"; }
    void openPort(unsigned int, const std::string&) override { open = true; }
    void closePort() override { open = false; }
    bool isPortOpen() const override { return open; }
    void ignoreTypes(bool, bool, bool) override {}
    void setCallback(virus::MidiInputCallback, void*) override {}
    void cancelCallback() override {}
    bool open = false;
};

class ScriptedOutput : public virus::MidiOutputPort {
public:
    unsigned int getPortCount() override { return 1; }
    std::string getPortName(unsigned int) override { return "Out"; }
    void openPort(unsigned int, const std::string&) override { open = true; }
    void closePort() override { open = false; }
    bool isPortOpen() const override { return open; }
    void sendMessage(const std::vector<unsigned char>* message) override
    {
        const std::lock_guard<std::mutex> guard(script.mutex);
        if (++script.sends == script.failAt)
            throw std::runtime_error("scripted send failure");
        if (open)
            script.sent.push_back(*message);
    }
    bool open = false;
};

class ScriptedBackend : public virus::MidiBackend {
public:
    std::unique_ptr<virus::MidiInputPort> createInput(const std::string&, unsigned int) override
    {
        return std::make_unique<ScriptedInput>();
    }
    std::unique_ptr<virus::MidiOutputPort> createOutput(const std::string&) override
    {
        return std::make_unique<ScriptedOutput>();
    }
};

Bytes dump(uint8_t part)
{
    return support_test::singleDump(static_cast<uint8_t>(0x30 + part), support_test::kDumpSize,
                                    support_test::filledWith(0x22));
}

Bytes restoreChunk()
{
    std::vector<Bytes> dumps;
    for (uint8_t i = 0; i < 16; ++i)
        dumps.push_back(dump(i));
    return support_test::librarianChunk(2, dumps, "In", "Out");
}

TEST(LibrarianClass, AnErrorOnTheThirdDumpEndsTheRestoreWithTheLockReleased)
{
    KivoVirus plugin;
    // Sends: sequencer mode from the reopening, sequencer mode from the restore, dumps 0, 1, 2.
    script.arm(5);
    EXPECT_THROW(plugin.setChunk(restoreChunk()), std::runtime_error);
    {
        const std::lock_guard<std::mutex> guard(script.mutex);
        ASSERT_EQ(script.sent.size(), 4u);
        EXPECT_EQ(script.sent[2][8], 0) << "dump 0 went to part 0";
        EXPECT_EQ(script.sent[3][8], 1);
    }
    // The slots and names already restored stay; the ports stay as reopened.
    EXPECT_EQ(plugin.getPatch(15).sysex, dump(15));
    EXPECT_EQ(plugin.getInputPortName(), "In");
    EXPECT_TRUE(plugin.isOutputPortOpen());

    // Another thread gets the lock at once, and sending works again.
    auto other = std::async(std::launch::async, [&] { return plugin.getChunk(); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(other.get(), restoreChunk());
    script.arm(0);
    EXPECT_TRUE(plugin.upload(3));
    const std::lock_guard<std::mutex> guard(script.mutex);
    ASSERT_EQ(script.sent.size(), 1u);
    EXPECT_EQ(script.sent[0][8], 3);
}

}  // namespace
}  // namespace virus_librarian_test

// The plug-in's file registers its factory when loaded; this binary has no framework to take it.
bool VANTORE::registerPluginFactory(VANTORE::PluginFactory)
{
    return true;
}

virus::MidiBackend& virus::midiBackend()
{
    static virus_librarian_test::ScriptedBackend backend;
    return backend;
}
