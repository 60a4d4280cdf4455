// Fault injection for the two Virus tools on their in-memory MIDI bus: a peer that floods the
// input with 10,000 messages a second, an endless System Exclusive message, ports that vanish
// while traffic flows, and port opens and sends that throw. The tool must keep working (its MIDI
// input keeps being handled, the host's calls return), no host call may block for long (the only
// waits the tools have are short lock holds), and an endless message must not grow memory.
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/reliability/AbuseSupport.h"
#include "tests/support/MemoryMidiBus.h"
#include "tests/support/MessageThreadFence.h"
#include "tests/support/VirusTestData.h"

namespace reliability_test {
namespace {

using Message = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 10000;
// A host call that takes this long is a hang: the tools never wait for anything slower than
// their own lock.
constexpr double kHangSeconds = 2.0;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // quarantined and shadowed memory makes the RSS meaningless
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

Message parameterChange(uint8_t command, uint8_t part, uint8_t offset, uint8_t value)
{
    return support_test::parameterChange(command, part, offset, value);
}

// Message n of the flood: parameter changes on pages A and B of any part, controllers, a note,
// now and then a whole dump, and timing clocks in between. Each is made whole (g++ 12 at -O3
// reports a false -Wnonnull when an empty vector is assigned a braced list).
Message floodMessage(int n, Random& rng)
{
    const auto any = [&rng](uint32_t below) { return static_cast<uint8_t>(rng() % below); };
    switch (n % 5) {
    case 0: {
        const uint8_t part = any(16), offset = any(128);
        return parameterChange(0x70, part, offset, any(128));
    }
    case 1: {
        const uint8_t part = any(16), offset = any(128);
        return parameterChange(0x71, part, offset, any(128));
    }
    case 2: {
        const uint8_t status = static_cast<uint8_t>(0xB0 | any(16)), number = any(128);
        return Message{status, number, any(128)};
    }
    case 3: return Message{0x90, 0x3C, 0x64};
    default:
        if (n % 500 == 4) {
            const Bytes dump = virusDump(524, n % 16, "Flood " + std::to_string(n % 100));
            return Message(dump.begin(), dump.end());
        }
        return Message{0xF8};
    }
}

bool isRemoteEditor(const Deliverable& d)
{
    return std::string(d.name) == "KivoVirusTi";
}

Bytes connectChunk(const Deliverable& d, const std::string& in, const std::string& out)
{
    return isRemoteEditor(d) ? remoteEditorChunk(in, out, 0, {}) : librarianChunk({}, in, out);
}

// Heap bytes in use in the whole process (every module shares the C library's allocator).
long heapInUseKiB()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// Times every host call the test makes, so a hang shows as a failure and not as a timeout.
class TimedHost {
public:
    explicit TimedHost(host_test::PluginInstance& fx) : fx(fx) {}
    template <class F>
    void call(const char* what, F&& f)
    {
        const auto start = Clock::now();
        f(fx);
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        if (s > longest) {
            longest = s;
            longestWhat = what;
        }
    }
    // A round of what a host does while MIDI flows: a parameter write, a state save, a block.
    void busyRound(Random& rng)
    {
        call("setParameter", [&](auto& f) { f.setParameter(static_cast<int>(rng() % 240), (rng() % 128) / 127.0f); });
        call("getChunk", [&](auto& f) { (void)f.getChunk(); });
        call("process", [&](auto& f) { f.process(256); });
    }
    void expectNoHang(const std::string& during) const
    {
        EXPECT_LT(longest, kHangSeconds) << longestWhat << " took " << longest << " s during " << during;
    }

private:
    host_test::PluginInstance& fx;
    double longest = 0.0;
    const char* longestWhat = "";
};

class VirusFaultInjection : public ::testing::TestWithParam<Deliverable> {
protected:
    void SetUp() override
    {
        d = GetParam();
        b = bus(d);
        ASSERT_NE(b, nullptr);
    }
    // Ports of this test only (ids are never reused, names are the test's own).
    void addPorts(const std::string& stem)
    {
        inName = stem + " In";
        outName = stem + " Out";
        inPort = b->addInputPort(inName);
        outPort = b->addOutputPort(outName);
    }
    std::unique_ptr<host_test::PluginInstance> connected()
    {
        auto fx = startInstance(d);
        if (!fx)
            return nullptr;
        EXPECT_EQ(fx->setChunk(connectChunk(d, inName, outName)), 1);
        return fx;
    }
    // The tool still handles its MIDI input: the remote editor reports a parameter change to the
    // host, the librarian files a dump in its slot.
    void expectInputStillHandled(host_test::PluginInstance& fx, const std::string& after)
    {
        SCOPED_TRACE(std::string(d.name) + " after " + after);
        fx.clearRecords();
        const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
        // The probe is sent again every 100 ms: a tool still busy with a backlog may drop it.
        auto nextProbe = Clock::now();
        const auto probeDue = [&] {
            if (Clock::now() < nextProbe)
                return false;
            nextProbe = Clock::now() + std::chrono::milliseconds(100);
            return true;
        };
        if (isRemoteEditor(d)) {
            const float expected = 85.0f / 127.0f;
            for (;;) {
                if (probeDue())
                    b->inject(inPort, parameterChange(0x6E, 0, 74, 0x55));  // row 239
                bool seen = false;
                for (const auto& c : fx.automateCalls())
                    seen = seen || (c.index == 239 && c.value == expected);
                if (seen)
                    return;
                if (Clock::now() > deadline) {
                    ADD_FAILURE() << "a parameter change from the synthesizer was not reported";
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } else {
            const Bytes dump = virusDump(524, 7, "AfterFault");
            for (;;) {
                if (probeDue())
                    b->inject(inPort, Message(dump.begin(), dump.end()));
                const Bytes chunk = fx.getChunk();
                if (std::search(chunk.begin(), chunk.end(), dump.begin(), dump.end()) != chunk.end())
                    return;
                if (Clock::now() > deadline) {
                    ADD_FAILURE() << "a dump from the synthesizer was not filed";
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }

    Deliverable d{};
    support_test::MemoryMidiBus* b = nullptr;
    std::string inName, outName;
    int inPort = -1, outPort = -1;
};

TEST_P(VirusFaultInjection, APeerFloodingTenThousandMessagesASecond)
{
    addPorts("Flood");
    auto fx = connected();
    ASSERT_TRUE(fx);
    std::atomic<bool> done{false};
    std::atomic<int> injected{0};
    std::thread peer([&] {
        Random rng(3);
        const auto start = Clock::now();
        for (int batch = 0; batch < 100; ++batch) {
            for (int i = 0; i < 100; ++i) {
                const int n = batch * 100 + i;
                b->inject(inPort, floodMessage(n, rng));
                ++injected;
            }
            // 100 messages every 10 ms: 10,000 a second.
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (batch + 1)));
        }
        done = true;
    });
    TimedHost host(*fx);
    Random rng(4);
    while (!done.load())
        host.busyRound(rng);
    peer.join();
    EXPECT_EQ(injected.load(), 10000);
    EXPECT_TRUE(b->waitUntilDelivered(kWaitMs)) << "the tool fell behind a 10,000 message/s flood";
    host.expectNoHang("the flood");
    expectInputStillHandled(*fx, "the flood");
    expectStillWorks(d, *fx, "the flood");
}

TEST_P(VirusFaultInjection, AnEndlessSystemExclusiveMessageNeitherGrowsMemoryNorStopsTheInput)
{
    addPorts("Endless");
    auto fx = connected();
    ASSERT_TRUE(fx);
    fx->clearRecords();
    // It starts like a parameter change for row 239 and then never ends: 16 MiB of data bytes in
    // 4 KiB pieces, then an F7 far too late.
    b->inject(inPort, {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x6E, 0x00, 0x4A, 0x11});
    const Message piece(4096, 0x11);
    TimedHost host(*fx);
    Random rng(5);
    long before = 0;
    long peak = 0;
    for (int i = 0; i < 4096; ++i) {
        b->inject(inPort, piece);
        if (i % 64 == 63) {
            ASSERT_TRUE(b->waitUntilDelivered(kWaitMs));
            host.busyRound(rng);
            if (i == 255)
                before = heapInUseKiB();  // after the first MiB: whatever the cap allows is in use
            else if (i > 255)
                peak = std::max(peak, heapInUseKiB());
        }
    }
    const long grown = peak - before;
    b->inject(inPort, {0xF7});
    ASSERT_TRUE(b->waitUntilDelivered(kWaitMs));
    host.expectNoHang("the endless message");
    if (!kSanitized) {
        EXPECT_LT(grown, 8 * 1024) << "heap in use grew by " << grown << " KiB over 15 MiB of one message";
    }
    if (isRemoteEditor(d)) {
        // The over-long message was dropped, not handled as a change of row 239 to 0x11.
        for (const auto& c : fx->automateCalls()) {
            EXPECT_NE(c.index, 239) << "the endless message was taken as a parameter change";
        }
    }
    expectInputStillHandled(*fx, "the endless message");
    expectStillWorks(d, *fx, "the endless message");
}

TEST_P(VirusFaultInjection, PortsVanishingWhileTrafficFlowsAndComingBack)
{
    addPorts("Vanishing");
    auto fx = connected();
    ASSERT_TRUE(fx);
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        Random rng(6);
        while (!stop.load()) {
            b->inject(inPort,
                      parameterChange(0x70, 0, static_cast<uint8_t>(rng() % 128), static_cast<uint8_t>(rng() % 128)));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    TimedHost host(*fx);
    Random rng(7);
    for (int i = 0; i < 50; ++i)
        host.busyRound(rng);
    b->removePort(inPort);
    b->removePort(outPort);
    for (int i = 0; i < 50; ++i)
        host.busyRound(rng);
    // The project names ports that are gone: reopening fails and is reported, nothing throws.
    host.call("setChunk", [&](auto& f) { EXPECT_EQ(f.setChunk(connectChunk(d, inName, outName)), 1); });
    stop = true;
    peer.join();
    host.expectNoHang("vanishing ports");

    // The device comes back under the same names: the next restore opens it again.
    inPort = b->addInputPort(inName);
    outPort = b->addOutputPort(outName);
    ASSERT_EQ(fx->setChunk(connectChunk(d, inName, outName)), 1);
    EXPECT_TRUE(b->waitForSentMessages(outPort, 1, kWaitMs)) << d.name << " sent nothing to the returned port";
    expectInputStillHandled(*fx, "the ports came back");
    expectStillWorks(d, *fx, "vanishing ports");
}

TEST_P(VirusFaultInjection, OpensAndSendsThatThrowNeverReachTheHost)
{
    using Op = support_test::MemoryMidiBus::Operation;
    addPorts("Throwing");
    auto fx = startInstance(d);
    ASSERT_TRUE(fx);
    TimedHost host(*fx);
    Random rng(8);

    b->setFailure(Op::OpenInput, -1);
    b->setFailure(Op::OpenOutput, -1);
    host.call("setChunk", [&](auto& f) { EXPECT_EQ(f.setChunk(connectChunk(d, inName, outName)), 1); });
    b->setFailure(Op::OpenInput, 0);
    b->setFailure(Op::OpenOutput, 0);

    // Ports open, every send throws: parameter writes (the remote editor sends each change) and
    // a restore that sends sixteen patches (the librarian) return normally.
    ASSERT_EQ(fx->setChunk(connectChunk(d, inName, outName)), 1);
    b->setFailure(Op::Send, -1);
    for (int i = 0; i < 200; ++i)
        host.busyRound(rng);
    std::vector<Bytes> slots;
    for (int k = 0; k < 16; ++k)
        slots.push_back(virusDump(524, k));
    const Bytes fullState = isRemoteEditor(d) ? remoteEditorChunk(inName, outName, 3, virusDump(524, 3))
                                              : librarianChunk(slots, inName, outName);
    // The librarian does not catch a failed patch send inside its restore: the dispatcher does,
    // so the answer may be 0 here; what matters is that the call returns.
    host.call("setChunk", [&](auto& f) { (void)f.setChunk(fullState); });
    b->setFailure(Op::Send, 0);

    // New clients that cannot be made: no instance, or one that works without ports.
    b->setFailure(Op::CreateInput, 1);
    b->setFailure(Op::CreateOutput, 1);
    {
        auto another = library(d).instantiate();
        if (another) {
            another->startLikeHost(44100.0f, 256);
            expectStillWorks(d, *another, "failed client creation");
        }
    }
    b->setFailure(Op::CreateInput, 0);
    b->setFailure(Op::CreateOutput, 0);
    host.expectNoHang("throwing ports");

    // Failures over: the same state restores, opens the ports and reaches the synthesizer.
    b->clearSentMessages(outPort);
    ASSERT_EQ(fx->setChunk(fullState), 1);
    EXPECT_TRUE(b->waitForSentMessages(outPort, isRemoteEditor(d) ? 2 : 17, kWaitMs))
        << d.name << " sent " << b->sentMessages(outPort).size() << " messages after the failures";
    expectInputStillHandled(*fx, "throwing ports");
    expectStillWorks(d, *fx, "throwing ports");
}

// The alerts that report port errors, as the deliverables show them (a JUCE alert window posted
// to the message thread), in a host that has no X display: a headless scanner or renderer. The
// alert must be dropped, not crash the host while JUCE lays the window out on no screen.
// KivoVirusTiMemAlerts.so carries the remote editor's real alert code; KivoVirusMem.so shows the
// real window whenever no test recorder is installed.
TEST(VirusFaultInjectionHeadless, PortErrorAlertsWithoutAnXDisplayLeaveTheHostRunning)
{
    // NoDisplay.cpp has pointed DISPLAY at no server, before any module of this process could open one.
    for (const char* module : {"KivoVirusTiMemAlerts", "KivoVirusMem"}) {
        SCOPED_TRACE(module);
        std::string error;
        auto lib = host_test::PluginLibrary::open(host_test::testPluginPath(module), &error);
        ASSERT_TRUE(lib) << error;
        auto fx = lib->instantiate();
        ASSERT_TRUE(fx);
        fx->startLikeHost(44100.0f, 256);
        // Both ports are there but opening them throws, as RtMidi does when ALSA refuses: each
        // restore posts an alert.
        auto getBus =
            reinterpret_cast<support_test::TestMidiBusFunction>(lib->symbol(support_test::kTestMidiBusSymbol));
        ASSERT_NE(getBus, nullptr);
        support_test::MemoryMidiBus* b = getBus();
        b->addInputPort("Headless In");
        b->addOutputPort("Headless Out");
        b->setFailure(support_test::MemoryMidiBus::Operation::OpenInput, -1);
        b->setFailure(support_test::MemoryMidiBus::Operation::OpenOutput, -1);
        const bool remote = std::string(module) == "KivoVirusTiMemAlerts";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fx->setChunk(remote ? remoteEditorChunk("Headless In", "Headless Out", 0, {})
                                          : librarianChunk({}, "Headless In", "Headless Out")),
                      1);
        b->setFailure(support_test::MemoryMidiBus::Operation::OpenInput, 0);
        b->setFailure(support_test::MemoryMidiBus::Operation::OpenOutput, 0);
        // The message thread runs the posted alerts (a crash there ends the process); the fence
        // comes after them. Each restore posts at least one.
        auto fence =
            reinterpret_cast<support_test::MessageFenceFunction>(lib->symbol(support_test::kMessageFenceSymbol));
        auto presented =
            reinterpret_cast<support_test::PresentedAlertsFunction>(lib->symbol(support_test::kPresentedAlertsSymbol));
        ASSERT_NE(fence, nullptr);
        ASSERT_NE(presented, nullptr);
        EXPECT_TRUE(fence(kWaitMs)) << "the message thread ran what was posted to it";
        EXPECT_GE(presented(), 3u) << "the port errors of three restores reached the alert path";
        fx->process(256);
        EXPECT_EQ(fx->text(vst2::effGetEffectName).answer, 1);
        fx->close();
    }
}

std::vector<Deliverable> virusTools()
{
    std::vector<Deliverable> tools;
    for (const auto& d : deliverables())
        if (d.virusTool)
            tools.push_back(d);
    return tools;
}

INSTANTIATE_TEST_SUITE_P(VirusTools, VirusFaultInjection, ::testing::ValuesIn(virusTools()), deliverableName);

}  // namespace
}  // namespace reliability_test
