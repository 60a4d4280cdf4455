/*
 * Supplies the host-abuse tests with loaded modules, started instances, test values, rendering
 * checks and state chunks. A table row leads through its loaded file to one shared library, and
 * for the Virus tools on to that module's bus and ports. Libraries and buses sit in maps built on
 * first use under a single mutex. Starting an instance sets up the bus first, then instantiates
 * from the library and runs the host start sequence. Random values and noise depend only on the
 * generator or seed passed in, so threads can each use their own.
 */
#include "tests/reliability/AbuseSupport.h"

#include "tests/support/VirusTestData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "tests/support/MemoryMidiBus.h"

namespace reliability_test {

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be private to this file.
const char* const kInPortName = "Reliability In";
const char* const kOutPortName = "Reliability Out";

const std::vector<Deliverable>& deliverables()
{
    // Built on the first call, so test registration can use it without depending on initialization
    // order between source files.
    static const std::vector<Deliverable> all = {
        {"KivoVirusTi", "KivoVirusTiMem", false, true, true}, {"KivoVirus", "KivoVirusMem", false, true, true},
        {"KivoFelmar", "KivoFelmar", true, true, false},      {"KivoCrusher", "KivoCrusher", true, false, false},
        {"KivoTrigger", "KivoTrigger", true, false, false},   {"KivoGate", "KivoGate", true, false, false},
    };
    return all;
}

std::string deliverableName(const ::testing::TestParamInfo<Deliverable>& info)
{
    // GoogleTest puts this into the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    return info.param.name;
}

std::vector<Deliverable> deliverablesNamed(const std::vector<std::string>& names)
{
    std::vector<Deliverable> chosen;
    // Walking the table rather than the names means an unknown name adds nothing and a repeated
    // one still gives a single row.
    for (const Deliverable& d : deliverables())
        if (std::find(names.begin(), names.end(), d.name) != names.end())
            chosen.push_back(d);
    return chosen;
}

namespace {

// Guards both the library map and the bus map. It is not recursive.
std::mutex librariesLock;

}  // namespace

std::string modulePath(const Deliverable& d)
{
    return d.virusTool ? host_test::testPluginPath(d.loadedFile) : host_test::deliverablePath(d.loadedFile);
}

host_test::PluginLibrary& library(const Deliverable& d)
{
    // Keyed by loaded file. Each library sits behind a unique_ptr, so references handed out stay
    // valid while the map grows.
    static std::map<std::string, std::unique_ptr<host_test::PluginLibrary>> open;
    const std::lock_guard<std::mutex> lock(librariesLock);
    auto& slot = open[d.loadedFile];
    if (!slot) {
        std::string error;
        slot = host_test::PluginLibrary::open(modulePath(d), &error);
        if (!slot) {
            ADD_FAILURE() << d.loadedFile << " does not load: " << error;
            std::abort();  // every later step would dereference it
        }
    }
    return *slot;
}

namespace {

struct ModuleBus {
    support_test::MemoryMidiBus* bus = nullptr;
    int inPort = -1;
    int outPort = -1;
};

// The module's bus with the two reliability ports, made on first use.
ModuleBus moduleBus(const Deliverable& d)
{
    if (!d.virusTool)
        return {};
    static std::map<std::string, ModuleBus> buses;
    // Must come before the lock below: library() takes the same mutex, and calling it with the
    // mutex held would deadlock.
    auto& lib = library(d);
    const std::lock_guard<std::mutex> lock(librariesLock);
    auto& b = buses[d.loadedFile];
    // A null bus marks a module not set up yet. When the symbol is missing it stays null, so the
    // next call looks again and reports the failure again.
    if (b.bus == nullptr) {
        auto get = reinterpret_cast<support_test::TestMidiBusFunction>(lib.symbol(support_test::kTestMidiBusSymbol));
        if (get == nullptr) {
            ADD_FAILURE() << d.loadedFile << " exports no " << support_test::kTestMidiBusSymbol;
            return {};
        }
        b.bus = get();
        b.inPort = b.bus->addInputPort(kInPortName);
        b.outPort = b.bus->addOutputPort(kOutPortName);
    }
    return b;
}

}  // namespace

support_test::MemoryMidiBus* bus(const Deliverable& d)
{
    return moduleBus(d).bus;
}

int busInPort(const Deliverable& d)
{
    return moduleBus(d).inPort;
}

int busOutPort(const Deliverable& d)
{
    return moduleBus(d).outPort;
}

std::unique_ptr<host_test::PluginInstance> startInstance(const Deliverable& d, float rate, int block)
{
    bus(d);  // the ports exist before the instance looks for them
    auto fx = library(d).instantiate();
    EXPECT_TRUE(fx != nullptr) << d.loadedFile << ": the entry point answered null";
    // The expectation above does not end the function, so null is returned here and callers must
    // check for it.
    if (!fx)
        return nullptr;
    fx->setTempo(120.0);
    fx->startLikeHost(rate, block);
    return fx;
}

float nastyFloat(Random& rng)
{
    static const float pool[] = {
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(),
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min(),
        -0.0f,
        0.0f,
        1.0f,
        -1.0f,
        2.0f,
        -0.2f,
        1.0000001f,
        0.99999994f,
        1e30f,
        -1e30f,
        1e-30f,
        0.5f,
        4294967296.0f,
        -4294967296.0f,
    };
    // One draw in four is an ordinary value from 0 to 1; the other three come from the pool.
    std::uniform_int_distribution<int> pick(0, 3);
    if (pick(rng) == 0)
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
    std::uniform_int_distribution<size_t> which(0, sizeof(pool) / sizeof(pool[0]) - 1);
    return pool[which(rng)];
}

float anyFloat(Random& rng)
{
    const uint32_t bits = rng();
    float f;
    // Copying the bytes keeps the bit pattern without breaking the aliasing rules; 0x00000001, for
    // instance, becomes the smallest denormal.
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

void fillNoise(host_test::PluginInstance& fx, int frames, uint32_t seed)
{
    fx.ensureBuffers(frames);
    // One generator runs through channel 0 and then channel 1, so the channels differ, and channel
    // 1 changes with the frame count.
    Random rng(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            fx.input(c)[static_cast<size_t>(i)] = noise(rng);
}

long firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    const size_t common = std::min(a.size(), b.size());
    // Zeros of either sign compare equal here. Lengths 3 and 5 with the same first three samples
    // give 3.
    for (size_t i = 0; i < common; ++i)
        if (!(a[i] == b[i]))
            return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(common);
}

long firstNonFinite(host_test::PluginInstance& fx, int frames)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            if (!std::isfinite(fx.output(c)[static_cast<size_t>(i)]))
                return static_cast<long>(c) * frames + i;
    return -1;
}

Bytes virusDump(size_t size, int part, const std::string& name)
{
    const auto part7 = static_cast<size_t>(part) * 7;
    return support_test::singleDump(
        static_cast<uint8_t>(part), size,
        [part7](size_t i) { return static_cast<uint8_t>((i * 29 + part7 + 3) & 0x7F); }, name, ' ');
}

Bytes remoteEditorChunk(const std::string& in, const std::string& out, int32_t part, const Bytes& dump)
{
    return support_test::remoteEditorChunk(in, out, part, dump);
}

Bytes librarianChunk(const std::vector<Bytes>& slots, const std::string& in, const std::string& out)
{
    return support_test::librarianChunk16(slots, in, out);
}

void giveVariedState(const Deliverable& d, host_test::PluginInstance& fx, uint32_t seed)
{
    Random rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < fx.numParams(); ++i)
        fx.setParameter(i, unit(rng));
    // The chunk goes in after the parameters, so the random writes cannot alter what it restores.
    // Wrapping the name in a string compares text, not pointers.
    if (std::string(d.name) == "KivoVirusTi") {
        fx.setChunk(remoteEditorChunk(kInPortName, kOutPortName, 5, virusDump(524, 5, "Restored 5")));
    } else if (std::string(d.name) == "KivoVirus") {
        std::vector<Bytes> slots;
        // Slots 0, 3 up to 15 get 524 bytes, slots 1, 4 up to 13 get short dumps of 12 to 24
        // bytes, and slots 2, 5 up to 14 stay empty.
        for (int k = 0; k < 16; ++k)
            slots.push_back(
                k % 3 == 2 ? Bytes{}
                           : virusDump(k % 3 == 0 ? 524 : 11 + static_cast<size_t>(k), k, "Slot " + std::to_string(k)));
        fx.setChunk(librarianChunk(slots, kInPortName, kOutPortName));
    }
}

}  // namespace reliability_test
