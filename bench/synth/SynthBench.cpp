// CPU cost of KivoFelmar as a host runs it: dlopen, entry point, a 16-note chord held for 20 s
// at 44,100 Hz rendered by processReplacing in 512-frame blocks, on the default patch and on a
// heavy one (both oscillators, both filters with resonance, envelope and LFO on the cutoff so
// the filters recompute every sample, LFO on the pitch, delay). Debian's amsynth VST renders the
// same notes in the same test host in the same run, on its own default patch and on a heavy one
// (both oscillators, resonant filter with envelope and LFO, reverb, distortion).
//
// Printed per subject: process CPU seconds (all threads, so a plug-in's helper threads count),
// nanoseconds per voice-sample (CPU / (16 voices x frames)), the real-time factor (audio
// seconds per CPU second) and the ratio to amsynth on the same kind of patch. Every subject runs
// kRounds times, interleaved; the best round counts.
//
//   synth_bench [amsynth_vst.so]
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

namespace {

constexpr float kSampleRate = 44100.0f;
constexpr int kBlock = 512;
constexpr int kSeconds = 20;
constexpr int kFrames = kSeconds * 44100;
constexpr int kVoices = 16;
constexpr int kRounds = 5;

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int parameterIndex(testhost::PluginInstance& fx, const std::string& name)
{
    for (int i = 0; i < fx.numParams(); ++i)
        if (fx.text(8, i).text() == name)
            return i;
    return -1;
}

using Patch = std::vector<std::pair<const char*, float>>;

// KivoFelmar, normalised values by parameter name.
const Patch kFelmarHeavy = {
    {"Osc1.Shape", 0.5f},   {"Osc2.Shape", 1.0f},    {"Osc2.Vol", 0.5f},     {"Osc2.Pitch", 31.0f / 48.0f},
    {"Flt1.Cut", 0.3f},     {"Flt1.Res", 0.6f},      {"Flt2.Cut", 0.6f},     {"Flt2.Res", 0.3f},
    {"Flt.Balance", 0.5f},  {"Eg1.ToFlt", 0.7f},     {"Eg2.ToFlt", 0.6f},    {"Eg2.ToVol", 0.75f},
    {"Eg1.Attack", 0.1f},   {"Eg1.Decay", 0.5f},     {"Eg1.Sustain", 0.5f},  {"Lfo1.Shape", 0.3f},
    {"Lfo1.Clock", 0.66f},  {"Lfo1.ToFilter", 0.3f}, {"Lfo1.ToPitch", 0.55f},
};

const Patch kAmsynthHeavy = {
    {"osc1_waveform", 0.25f},    {"osc_mix", 0.5f},          {"filter_resonance", 0.5f},
    {"filter_env_amount", 0.8f}, {"filter_attack", 0.2f},    {"filter_decay", 0.3f},
    {"filter_sustain", 0.5f},    {"filter_cutoff", 0.5f},    {"lfo_freq", 0.3f},
    {"filter_mod_amount", 0.7f}, {"freq_mod_amount", 0.55f}, {"reverb_wet", 0.5f},
    {"reverb_roomsize", 0.5f},   {"distortion_crunch", 0.3f},
};

struct Subject {
    std::string label;
    testhost::PluginLibrary* library;
    const Patch* patch;  // null: the plug-in's default patch
    double bestCpu = 1e300;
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
        chord.push_back(testhost::noteOn(0, 0, 41 + 2 * n, 100));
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

}  // namespace

int main(int argc, char** argv)
{
    const std::string peerPath = argc > 1 ? argv[1] : KIVO_PEER_AMSYNTH;
    std::string error;
    auto felmar = testhost::PluginLibrary::open(testhost::deliverablePath("KivoFelmar"), &error);
    if (!felmar) {
        std::fprintf(stderr, "KivoFelmar.so does not load: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<testhost::PluginLibrary> amsynth;
    if (!peerPath.empty())
        amsynth = testhost::PluginLibrary::open(peerPath, &error);
    if (!amsynth)
        std::fprintf(stderr, "amsynth not loaded (%s); install Debian's amsynth for the comparison\n",
                     peerPath.empty() ? "not found at configure time" : error.c_str());

    std::vector<Subject> subjects;
    subjects.push_back({"KivoFelmar default", felmar.get(), nullptr});
    subjects.push_back({"KivoFelmar heavy", felmar.get(), &kFelmarHeavy});
    if (amsynth) {
        subjects.push_back({"amsynth default", amsynth.get(), nullptr});
        subjects.push_back({"amsynth heavy", amsynth.get(), &kAmsynthHeavy});
    }

    for (int round = 0; round < kRounds; ++round) {
        for (Subject& s : subjects) {
            const double cpu = renderOnce(s);
            if (cpu >= 0.0) {
                s.ok = true;
                s.bestCpu = std::min(s.bestCpu, cpu);
            }
        }
    }

    std::printf("%d-note chord held for %d s at %.0f Hz, %d-frame blocks, best of %d rounds\n", kVoices,
                kSeconds, kSampleRate, kBlock, kRounds);
    if (amsynth)
        std::printf("amsynth: %s, polyphony from ~/.config/amsynth/config: %s\n", peerPath.c_str(),
                    amsynthPolyphony().c_str());
    std::printf("\n| subject | CPU s | ns per voice-sample | real-time factor | CPU vs amsynth | output RMS (last 1 s) |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (size_t i = 0; i < subjects.size(); ++i) {
        const Subject& s = subjects[i];
        if (!s.ok) {
            std::printf("| %s | failed | | | | |\n", s.label.c_str());
            continue;
        }
        const double nsPerVoiceSample = s.bestCpu * 1e9 / (static_cast<double>(kVoices) * kFrames);
        const double realTime = kSeconds / s.bestCpu;
        std::string ratio = "-";
        // KivoFelmar default against amsynth default, heavy against heavy.
        if (i < 2 && subjects.size() == 4 && subjects[i + 2].ok) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", s.bestCpu / subjects[i + 2].bestCpu);
            ratio = text;
        }
        std::printf("| %s | %.3f | %.1f | %.0f | %s | %.3f (%.3f) |\n", s.label.c_str(), s.bestCpu,
                    nsPerVoiceSample, realTime, ratio.c_str(), s.rms, s.tailRms);
    }
    return 0;
}
