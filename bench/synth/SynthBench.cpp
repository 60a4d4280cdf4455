// CPU cost of KivoFelmar as a host runs it: dlopen, entry point, a 16-note chord held for 20 s
// at 44,100 Hz rendered by processReplacing in 512-frame blocks, on the default patch and on a
// heavy one (both oscillators, both filters with resonance, envelope and LFO on the cutoff so
// the filters recompute every sample, LFO on the pitch, delay). Debian's amsynth VST renders the
// same notes in the same test host in the same run, on its own default patch and on a heavy one
// (both oscillators, resonant filter with envelope and LFO, reverb, distortion).
//
// Printed per subject, for the best and the median round: process CPU seconds (all threads, so a
// plug-in's helper threads count), nanoseconds per voice-sample (CPU / (16 voices x frames)), the
// real-time factor (audio seconds per CPU second) and the ratio to amsynth on the same kind of
// patch (best against best, median against median). Every subject runs kRounds times,
// interleaved, so a burst of load from elsewhere hits all of them alike; the machine's load
// average before and after the run is printed with the table.
//
//   synth_bench [amsynth_vst.so]
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/TestHost.h"
#include "tests/synth/SynthPatches.h"

namespace synth_bench {
namespace {

constexpr float kSampleRate = 44100.0f;
constexpr int kBlock = 512;
constexpr int kSeconds = 20;
constexpr int kFrames = kSeconds * 44100;
constexpr int kVoices = 16;
constexpr int kRounds = 7;

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int parameterIndex(host_test::PluginInstance& fx, const std::string& name)
{
    for (int i = 0; i < fx.numParams(); ++i)
        if (fx.text(8, i).text() == name)
            return i;
    return -1;
}

using Patch = synth_test::NamedPatch;

const Patch kAmsynthHeavy = {
    {"osc1_waveform", 0.25f},  {"osc_mix", 0.5f},           {"filter_resonance", 0.5f}, {"filter_env_amount", 0.8f},
    {"filter_attack", 0.2f},   {"filter_decay", 0.3f},      {"filter_sustain", 0.5f},   {"filter_cutoff", 0.5f},
    {"lfo_freq", 0.3f},        {"filter_mod_amount", 0.7f}, {"freq_mod_amount", 0.55f}, {"reverb_wet", 0.5f},
    {"reverb_roomsize", 0.5f}, {"distortion_crunch", 0.3f},
};

struct Subject {
    std::string label;
    host_test::PluginLibrary* library;
    const Patch* patch;            // null: the plug-in's default patch
    std::vector<double> cpu = {};  // one entry per round
    double rms = 0.0;
    double tailRms = 0.0;
    bool ok = false;
};

// One 20 s render; answers the process CPU seconds it took.
double renderOnce(Subject& s)
{
    auto fx = s.library->instantiate();
    if (!fx)
        return -1.0;
    fx->setTempo(120.0);
    fx->startLikeHost(kSampleRate, kBlock);
    if (s.patch) {
        for (const auto& [name, value] : *s.patch) {
            const int i = parameterIndex(*fx, name);
            if (i < 0)
                std::fprintf(stderr, "%s: no parameter %s\n", s.label.c_str(), name);
            else
                fx->setParameter(i, value);
        }
    }
    std::vector<vst2::VstMidiEvent> chord;
    for (int n = 0; n < kVoices; ++n)
        chord.push_back(host_test::noteOn(0, 0, 41 + 2 * n, 100));
    fx->ensureBuffers(kBlock);
    fx->clearRecords();

    double sum = 0.0, tail = 0.0;
    const double start = processCpuSeconds();
    for (int pos = 0; pos < kFrames; pos += kBlock) {
        if (pos == 0)
            fx->sendEvents(chord);
        const int n = std::min(kBlock, kFrames - pos);
        fx->process(n);
        const float* l = fx->output(0).data();
        for (int i = 0; i < n; ++i) {
            const double x = l[i];
            sum += x * x;
            if (pos >= kFrames - 44100)
                tail += x * x;
        }
    }
    const double cpu = processCpuSeconds() - start;
    s.rms = std::sqrt(sum / kFrames);
    s.tailRms = std::sqrt(tail / 44100.0);
    fx->close();
    return cpu;
}

// amsynth takes its voice count from its configuration file; a run with fewer than 16 voices
// would flatter it, so the bench says what it found.
std::string amsynthPolyphony()
{
    const char* home = std::getenv("HOME");
    std::ifstream config(std::string(home ? home : "") + "/.config/amsynth/config");
    std::string line;
    while (std::getline(config, line)) {
        std::istringstream words(line);
        std::string key, value;
        if (words >> key >> value && key == "polyphony")
            return value;
    }
    return "not set (amsynth's built-in default)";
}

double bestOf(std::vector<double> v)
{
    return *std::min_element(v.begin(), v.end());
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

std::string loadAverage()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return "unknown";
    char text[48];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

int run(int argc, char** argv)
{
    const std::string peerPath = argc > 1 ? argv[1] : KIVO_PEER_AMSYNTH;
    std::string error;
    auto felmar = host_test::PluginLibrary::open(host_test::deliverablePath("KivoFelmar"), &error);
    if (!felmar) {
        std::fprintf(stderr, "KivoFelmar.so does not load: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<host_test::PluginLibrary> amsynth;
    if (!peerPath.empty())
        amsynth = host_test::PluginLibrary::open(peerPath, &error);
    if (!amsynth)
        std::fprintf(stderr, "amsynth not loaded (%s); install Debian's amsynth for the comparison\n",
                     peerPath.empty() ? "not found at configure time" : error.c_str());

    const std::string loadBefore = loadAverage();
    std::vector<Subject> subjects;
    subjects.push_back({"KivoFelmar default", felmar.get(), nullptr});
    subjects.push_back({"KivoFelmar heavy", felmar.get(), &synth_test::kHeavyPatch});
    if (amsynth) {
        subjects.push_back({"amsynth default", amsynth.get(), nullptr});
        subjects.push_back({"amsynth heavy", amsynth.get(), &kAmsynthHeavy});
    }

    for (int round = 0; round < kRounds; ++round) {
        for (Subject& s : subjects) {
            const double cpu = renderOnce(s);
            if (cpu >= 0.0) {
                s.ok = true;
                s.cpu.push_back(cpu);
            }
        }
    }

    std::printf("%d-note chord held for %d s at %.0f Hz, %d-frame blocks, %d interleaved rounds\n", kVoices, kSeconds,
                kSampleRate, kBlock, kRounds);
    std::printf("load average (1, 5, 15 min): before %s, after %s\n", loadBefore.c_str(), loadAverage().c_str());
    if (amsynth)
        std::printf("amsynth: %s, polyphony from ~/.config/amsynth/config: %s\n", peerPath.c_str(),
                    amsynthPolyphony().c_str());
    std::printf(
        "\n| subject | CPU s best / median | ns per voice-sample best / median | real-time factor best / median "
        "| CPU vs amsynth best / median | output RMS (last 1 s) |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (size_t i = 0; i < subjects.size(); ++i) {
        const Subject& s = subjects[i];
        if (!s.ok) {
            std::printf("| %s | failed | | | | |\n", s.label.c_str());
            continue;
        }
        const double best = bestOf(s.cpu), median = medianOf(s.cpu);
        const double voiceSamples = static_cast<double>(kVoices) * kFrames;
        std::string ratio = "-";
        // KivoFelmar default against amsynth default, heavy against heavy.
        if (i < 2 && subjects.size() == 4 && subjects[i + 2].ok) {
            const Subject& peer = subjects[i + 2];
            char text[48];
            std::snprintf(text, sizeof text, "%.2f / %.2f", best / bestOf(peer.cpu), median / medianOf(peer.cpu));
            ratio = text;
        }
        std::printf("| %s | %.3f / %.3f | %.1f / %.1f | %.0f / %.0f | %s | %.3f (%.3f) |\n", s.label.c_str(), best,
                    median, best * 1e9 / voiceSamples, median * 1e9 / voiceSamples, kSeconds / best, kSeconds / median,
                    ratio.c_str(), s.rms, s.tailRms);
    }
    return 0;
}

}  // namespace
}  // namespace synth_bench

int main(int argc, char** argv)
{
    return synth_bench::run(argc, argv);
}
