// Framework costs, measured through built modules and the test host:
//  - idle: CPU of the threads each loaded module adds (its message thread) over a window in
//    which an instance is loaded and nothing is processed, from /proc/self/task/<tid>/schedstat;
//  - instance creation and close: median time of the first instance (message thread start
//    included), a further instance, a close that is not the last, and the last close;
//  - event path: processing cost of a 512-frame block with 0, 16 and 128 MIDI events through a
//    plug-in that does nothing, and the cost per event.
// Prints markdown tables. Figures mean something in Release builds only.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/TestHost.h"

namespace framework_bench {
namespace {

using Clock = std::chrono::steady_clock;
using host_test::PluginInstance;
using host_test::PluginLibrary;

// Takes a copy because sorting reorders it. An even count averages the two middle values, so {1,
// 2, 3, 10} gives 2.5; an empty vector gives 0 instead of an out-of-range read.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::set<int> threadSet()
{
    const auto ids = host_test::processThreadIds();
    return std::set<int>(ids.begin(), ids.end());
}

// Turns "/a/KivoGate.so" into "KivoGate". Without a slash, npos + 1 wraps to 0 and the whole path
// is kept; without a dot, the second substr keeps everything.
std::string baseName(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') + 1);
    return name.substr(0, name.rfind('.'));
}

// --- idle -------------------------------------------------------------------------------------

struct IdleModule {
    std::string name;
    // Declared before the instance so that it is destroyed after it: the instance's code lives in
    // this library.
    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<PluginInstance> instance;
    std::vector<int> threads;  // threads that appeared when the instance was made
    long long cpuStart = 0;
};

// Sums the CPU time used so far by the given threads. The result is a running total, so callers
// subtract two readings. A reading of zero or below adds nothing.
long long cpuOf(const std::vector<int>& threads)
{
    long long sum = 0;
    for (int tid : threads) {
        const long long ns = host_test::threadCpuNanoseconds(tid);
        if (ns > 0)
            sum += ns;
    }
    return sum;
}

// Loads every module first, then watches them all over one shared window, so each row covers the
// same stretch of time. Modules that fail to open or to instantiate are reported and left out.
void benchIdle(double seconds, const std::vector<std::string>& paths)
{
    std::vector<IdleModule> modules;
    for (const auto& path : paths) {
        IdleModule m;
        m.name = baseName(path);
        std::string error;
        m.library = PluginLibrary::open(path, &error);
        if (!m.library) {
            std::fprintf(stderr, "skipping %s: %s\n", path.c_str(), error.c_str());
            continue;
        }
        // Taken after the library is open and with earlier modules still running, so their threads
        // are already in the set and are not charged to this module.
        const auto before = threadSet();
        m.instance = m.library->instantiate();
        if (!m.instance) {
            std::fprintf(stderr, "skipping %s: no instance\n", path.c_str());
            continue;
        }
        m.instance->startLikeHost(44100.0f, 512);
        m.instance->process(512);  // one block, then idle
        // Gives threads started by the instance time to appear and settle before they are listed.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int tid : threadSet())
            if (!before.count(tid))
                m.threads.push_back(tid);
        modules.push_back(std::move(m));
    }
    // The baseline is read only once all modules are up, which keeps the CPU spent on loading and
    // on the first block out of the idle figure.
    for (auto& m : modules)
        m.cpuStart = cpuOf(m.threads);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // The window is measured, not assumed, because sleep_for may last longer than asked.
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("\n### Idle cost (instance loaded, not processing, no editor; %.1f s)\n\n", wall);
    std::printf("| module | threads added | CPU of those threads | %% of one core |\n");
    std::printf("|---|---:|---:|---:|\n");
    for (auto& m : modules) {
        // Nanoseconds to milliseconds. With 5 ms of CPU over a 10 s window, the last column shows
        // 100 * 5 / 1000 / 10 = 0.05 %.
        const double cpuMs = double(cpuOf(m.threads) - m.cpuStart) / 1e6;
        std::printf("| %s | %zu | %.2f ms | %.4f %% |\n", m.name.c_str(), m.threads.size(), cpuMs,
                    100.0 * cpuMs / 1000.0 / wall);
    }
    // Closing waits until the whole table is printed, so no module's shutdown falls into another's
    // reading.
    for (auto& m : modules)
        m.instance->close();
}

// --- creation and close -------------------------------------------------------------------------

void benchLifecycle(const std::string& path, int rounds)
{
    // Stays open across all rounds, so the timings cover instances only and not the loading of the
    // library.
    auto library = PluginLibrary::open(path);
    if (!library) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return;
    }
    std::vector<double> first, further, close, lastClose;
    for (int r = 0; r < rounds; ++r) {
        auto t = Clock::now();
        // Both instances of the previous round have been closed by now, so this one is again the
        // first.
        auto a = library->instantiate();
        first.push_back(microsecondsSince(t));
        t = Clock::now();
        auto b = library->instantiate();
        further.push_back(microsecondsSince(t));
        // Checked after both timings are taken, so the check is in neither. A failure drops the
        // whole table.
        if (!a || !b) {
            std::fprintf(stderr, "instantiation failed\n");
            return;
        }
        t = Clock::now();
        // The further instance closes while the first is still open; that makes the next close the
        // last one.
        b->closeRaw();
        close.push_back(microsecondsSince(t));
        t = Clock::now();
        a->closeRaw();
        lastClose.push_back(microsecondsSince(t));
    }
    std::printf("\n### Instance creation and close (%s, median of %d)\n\n", baseName(path).c_str(), rounds);
    std::printf("| step | median | min | max |\n|---|---:|---:|---:|\n");
    // Dereferences min_element and max_element, so each vector needs at least one sample, which
    // means rounds must be 1 or more.
    const auto row = [](const char* label, const std::vector<double>& v) {
        std::printf("| %s | %.1f us | %.1f us | %.1f us |\n", label, median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
    };
    row("first instance (starts the message thread)", first);
    row("further instance", further);
    row("close, not the last", close);
    row("last close (stops the message thread)", lastClose);
}

// --- event path ---------------------------------------------------------------------------------

void benchEvents(const std::string& path)
{
    // A library that does not open and an instance that is not made both end up as a null fx,
    // handled by the one check below.
    auto library = PluginLibrary::open(path);
    auto fx = library ? library->instantiate() : nullptr;
    if (!fx) {
        std::fprintf(stderr, "cannot instantiate %s\n", path.c_str());
        return;
    }
    constexpr int kFrames = 512;
    fx->setTempo(120.0);
    fx->startLikeHost(44100.0f, kFrames);
    fx->setRecording(false);
    vst2::AEffect* effect = fx->effect();
    float** in = fx->inputPointers();
    float** out = fx->outputPointers();

    const int counts[] = {0, 16, 128};
    double perBlock[3] = {};
    for (int c = 0; c < 3; ++c) {
        const int n = counts[c];
        host_test::EventList list;
        for (int i = 0; i < n; ++i) {
            // Spreads the events evenly over the block: 16 events fall 32 frames apart, 128 events
            // 4 apart with the last at 508, so every offset stays below 512. The max only guards
            // the divisor.
            const int delta = i * kFrames / std::max(n, 1);
            list.add(i % 2 ? host_test::noteOff(delta, 0, 60 + i % 12, 0)
                           : host_test::noteOn(delta, 0, 60 + i % 12, 100));
        }
        // The list is built once and sent again with every block, so building it is not timed. It
        // must outlive the lambda's calls.
        vst2::VstEvents* events = list.get();
        const auto block = [&] {
            // The empty case skips the dispatcher call as well, so the cost per event worked out
            // later includes a share of that call.
            if (n > 0)
                effect->dispatcher(effect, vst2::effProcessEvents, 0, 0, events, 0.0f);
            effect->processReplacing(effect, in, out, kFrames);
        };
        // Untimed blocks that warm up caches and branch prediction before the first repetition.
        for (int i = 0; i < 2000; ++i)
            block();
        std::vector<double> reps;
        constexpr int kBlocks = 20000;
        // Each repetition is a mean over 20,000 blocks, which makes the clock reads negligible;
        // the median of the nine then discards repetitions disturbed by other load.
        for (int r = 0; r < 9; ++r) {
            const auto t = Clock::now();
            for (int i = 0; i < kBlocks; ++i)
                block();
            reps.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t).count() / kBlocks);
        }
        perBlock[c] = median(reps);
    }
    fx->close();

    std::printf("\n### Event path (512-frame block through a plug-in that does nothing)\n\n");
    std::printf("| events per block | ns per block | ns per event (over the empty block) |\n|---:|---:|---:|\n");
    for (int c = 0; c < 3; ++c) {
        // The zero row is the baseline and has no cost per event, which also avoids dividing by
        // zero. For example, 200 ns empty and 1,000 ns with 16 events give 50 ns per event.
        if (counts[c] == 0)
            std::printf("| 0 | %.0f | - |\n", perBlock[c]);
        else
            std::printf("| %d | %.0f | %.1f |\n", counts[c], perBlock[c], (perBlock[c] - perBlock[0]) / counts[c]);
    }
}

int run(int argc, char** argv)
{
    double idleSeconds = 10.0;
    // Stops one short of the end so that argv[i + 1] is always a real argument; a trailing
    // --idle-seconds without a value is ignored. If the option is repeated, the last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--idle-seconds") == 0)
            idleSeconds = std::atof(argv[i + 1]);

    const std::string nullPlugin = host_test::testPluginPath("KivoBenchNull");
    std::printf("## Framework benchmark\n");
    benchEvents(nullPlugin);
    benchLifecycle(nullPlugin, 25);

    std::vector<std::string> idleModules = {nullPlugin};
    // The name "x" is a placeholder: only the directory part of the path, up to its last slash, is
    // used to list the modules there. They follow the null plug-in in the idle table.
    for (const auto& path :
         host_test::modulesIn(host_test::deliverablePath("x").substr(0, host_test::deliverablePath("x").rfind('/'))))
        idleModules.push_back(path);
    benchIdle(idleSeconds, idleModules);
    return 0;
}

}  // namespace
}  // namespace framework_bench

int main(int argc, char** argv)
{
    return framework_bench::run(argc, argv);
}
