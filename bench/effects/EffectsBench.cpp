// CPU per frame of KivoCrusher, KivoTrigger and KivoGate as a host runs them (dlopen, entry point,
// processReplacing in 512-frame blocks over 10 s of stereo noise at 44,100 Hz), side by side with
// a copy loop over the same buffers (the floor) and Debian's MaBitcrush VST (a peer), with the
// heap allocations and mutex locks counted on the processing thread.
//
// The bench drives the plug-ins with its own host callback, which answers the tempo request from
// a static record without allocating or locking, so every counted allocation or lock is the
// plug-in's. Each subject runs `kRounds` times, interleaved; the best round counts.
//
//   effects_bench [--cached] [peer.so]   (peer defaults to the path found at configure time;
//   --cached reuses the first 8,192 frames of the buffers so that memory traffic drops out)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/vst2.h"
#include "tests/host/TestHost.h"
#include "tests/support/AllocationCounter.h"

namespace effects_bench {
namespace {

constexpr float kSampleRate = 44100.0f;
constexpr int kBlock = 512;
constexpr int kFrames = 10 * 44100;
constexpr int kRounds = 21;

vst2::VstTimeInfo timeInfo{};

intptr_t benchHostCallback(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    switch (opcode) {
    case 1: return 2400;  // audioMasterVersion
    case vst2::audioMasterWantMidi: return 1;
    case vst2::audioMasterGetTime: return reinterpret_cast<intptr_t>(&timeInfo);
    case 16: return static_cast<intptr_t>(kSampleRate);  // audioMasterGetSampleRate
    case 17: return kBlock;                              // audioMasterGetBlockSize
    default: return 0;
    }
}

struct Buffers {
    std::vector<std::vector<float>> in, out;
    explicit Buffers(int channels) : in(static_cast<size_t>(channels)), out(static_cast<size_t>(channels))
    {
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        for (auto& ch : in) {
            ch.resize(kFrames);
            for (float& x : ch)
                x = dist(rng);
        }
        for (auto& ch : out)
            ch.assign(kFrames, 0.0f);
    }
};

struct Result {
    double bestNs = 1e300;
    support_test::AllocationCounts counts;
};

// One subject: something that renders the whole buffer once in 512-frame blocks.
struct Subject {
    std::string label;
    std::function<void(std::vector<float*>&, std::vector<float*>&, int)> block;  // pointers, frames
    std::function<void()> beforeRun;                                             // e.g. send a note (not timed)
    int channels = 2;
    Result result;
};

// 0: the whole 10 s buffers stream through memory; otherwise each block reuses the first
// `window` frames, so the data stay in cache and the figures show compute cost alone.
int window = 0;

double runOnce(Subject& s, Buffers& b)
{
    std::vector<float*> ins(static_cast<size_t>(s.channels)), outs(static_cast<size_t>(s.channels));
    if (s.beforeRun)
        s.beforeRun();
    support_test::startCounting();
    const auto t0 = std::chrono::steady_clock::now();
    for (int pos = 0; pos < kFrames; pos += kBlock) {
        const int n = std::min(kBlock, kFrames - pos);
        const int at = window > 0 ? pos % window : pos;
        for (int c = 0; c < s.channels; ++c) {
            ins[static_cast<size_t>(c)] = b.in[static_cast<size_t>(c % 2)].data() + at;
            outs[static_cast<size_t>(c)] = b.out[static_cast<size_t>(c % 2)].data() + at;
        }
        s.block(ins, outs, n);
    }
    const auto t1 = std::chrono::steady_clock::now();
    const support_test::AllocationCounts counts = support_test::stopCounting();
    s.result.counts.allocations = std::max(s.result.counts.allocations, counts.allocations);
    s.result.counts.locks = std::max(s.result.counts.locks, counts.locks);
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// A loaded plug-in instance driven with the bench's own callback.
struct LoadedPlugin {
    std::unique_ptr<host_test::PluginLibrary> library;
    vst2::AEffect* fx = nullptr;

    bool load(const std::string& path)
    {
        std::string error;
        library = host_test::PluginLibrary::open(path, &error);
        if (!library) {
            std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), error.c_str());
            return false;
        }
        using Entry = vst2::AEffect* (*)(vst2::audioMasterCallback);
        auto entry = reinterpret_cast<Entry>(library->symbol(library->preferredEntryName()));
        fx = entry ? entry(&benchHostCallback) : nullptr;
        if (!fx) {
            std::fprintf(stderr, "%s answered no instance\n", path.c_str());
            return false;
        }
        fx->dispatcher(fx, vst2::effOpen, 0, 0, nullptr, 0.0f);
        fx->dispatcher(fx, vst2::effSetSampleRate, 0, 0, nullptr, kSampleRate);
        fx->dispatcher(fx, vst2::effSetBlockSize, 0, kBlock, nullptr, 0.0f);
        fx->dispatcher(fx, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
        return true;
    }
    ~LoadedPlugin()
    {
        if (fx) {
            fx->dispatcher(fx, vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
            fx->dispatcher(fx, vst2::effClose, 0, 0, nullptr, 0.0f);
        }
    }
    int channels() const { return std::max(2, std::max(fx->numInputs, fx->numOutputs)); }
};

Subject pluginSubject(const std::string& label, LoadedPlugin& p, int note)
{
    Subject s;
    s.label = label;
    s.channels = p.channels();
    vst2::AEffect* fx = p.fx;
    s.block = [fx](std::vector<float*>& ins, std::vector<float*>& outs, int n) {
        fx->processReplacing(fx, ins.data(), outs.data(), n);
    };
    if (note >= 0) {
        // A note-on at the first frame of the run, queued before the (timed) first block.
        auto list =
            std::make_shared<host_test::EventList>(std::vector<vst2::VstMidiEvent>{host_test::noteOn(0, 0, note, 100)});
        s.beforeRun = [fx, list] { fx->dispatcher(fx, vst2::effProcessEvents, 0, 0, list->get(), 0.0f); };
    }
    return s;
}

int run(int argc, char** argv)
{
    timeInfo.tempo = 120.0;
    timeInfo.sampleRate = kSampleRate;
    timeInfo.flags = static_cast<int32_t>(vst2::kVstTempoValid);
    support_test::startCounting();  // resolves the real mutex functions before any plug-in runs
    support_test::stopCounting();

    std::string peerPath = KIVO_PEER_BITCRUSHER;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cached") == 0)
            window = 16 * kBlock;
        else
            peerPath = argv[i];
    }
    // One instance per subject: a note sent to one must not keep sounding in another.
    LoadedPlugin crusher, crusherSlow, trigger, triggerHeld, gate, gateHeld, peer;
    // Instantiating allocates inside the .so (plug-in object, wrapper, record): counting it shows
    // that the interposed allocator and lock really see the plug-ins' calls.
    support_test::startCounting();
    const bool crusherLoaded = crusher.load(host_test::deliverablePath("KivoCrusher"));
    const support_test::AllocationCounts creation = support_test::stopCounting();
    if (crusherLoaded && (creation.allocations == 0 || creation.locks == 0)) {
        std::fprintf(stderr, "counter sees no allocation or lock while instantiating: not interposed\n");
        return 3;
    }
    if (!crusherLoaded || !crusherSlow.load(host_test::deliverablePath("KivoCrusher")) ||
        !trigger.load(host_test::deliverablePath("KivoTrigger")) ||
        !triggerHeld.load(host_test::deliverablePath("KivoTrigger")) ||
        !gate.load(host_test::deliverablePath("KivoGate")) || !gateHeld.load(host_test::deliverablePath("KivoGate")))
        return 1;
    const bool havePeer = !peerPath.empty() && peer.load(peerPath);

    std::vector<Subject> subjects;
    {
        Subject copy;
        copy.label = "copy loop (floor)";
        copy.block = [](std::vector<float*>& ins, std::vector<float*>& outs, int n) {
            for (size_t c = 0; c < 2; ++c)
                std::memcpy(outs[c], ins[c], sizeof(float) * static_cast<size_t>(n));
        };
        subjects.push_back(copy);
    }
    subjects.push_back(pluginSubject("KivoCrusher (defaults)", crusher, -1));
    // PostFilt 0 puts the smoothing pole at 0.937: the slowest-decaying response, so the most
    // correction work per block.
    crusherSlow.fx->setParameter(crusherSlow.fx, 3, 0.0f);
    subjects.push_back(pluginSubject("KivoCrusher (PostFilt 0)", crusherSlow, -1));
    subjects.push_back(pluginSubject("KivoTrigger (no note)", trigger, -1));
    subjects.push_back(pluginSubject("KivoTrigger (note 60 held)", triggerHeld, 60));
    subjects.push_back(pluginSubject("KivoGate (no note)", gate, -1));
    subjects.push_back(pluginSubject("KivoGate (note 60 held)", gateHeld, 60));
    if (havePeer)
        subjects.push_back(pluginSubject("MaBitcrush (peer, defaults)", peer, -1));

    Buffers buffers(2);
    double checksum = 0.0;
    for (int round = 0; round < kRounds; ++round) {
        for (Subject& s : subjects) {
            const double ns = runOnce(s, buffers);
            if (round > 0)
                s.result.bestNs = std::min(s.result.bestNs, ns);  // round 0 warms up
            checksum += buffers.out[0][static_cast<size_t>(kFrames / 2)];
        }
    }

    const double floorNs = subjects[0].result.bestNs / kFrames;
    const double peerNs = havePeer ? subjects.back().result.bestNs / kFrames : 0.0;
    std::printf("%d frames of stereo noise at %.0f Hz in %d-frame blocks, best of %d rounds%s\n\n", kFrames,
                static_cast<double>(kSampleRate), kBlock, kRounds - 1,
                window > 0 ? " (cached: blocks reuse the first 8,192 frames)" : "");
    std::printf("(counter check: instantiating KivoCrusher made %llu allocations and %llu locks)\n\n",
                static_cast<unsigned long long>(creation.allocations), static_cast<unsigned long long>(creation.locks));
    std::printf("| subject | ns/frame | x copy loop | x peer | allocations | mutex locks |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const Subject& s : subjects) {
        const double ns = s.result.bestNs / kFrames;
        char peerRatio[32] = "-";
        if (havePeer)
            std::snprintf(peerRatio, sizeof peerRatio, "%.2f", ns / peerNs);
        std::printf("| %s | %.2f | %.2f | %s | %llu | %llu |\n", s.label.c_str(), ns, ns / floorNs, peerRatio,
                    static_cast<unsigned long long>(s.result.counts.allocations),
                    static_cast<unsigned long long>(s.result.counts.locks));
    }
    if (!havePeer)
        std::printf("\n(peer not found: install dpf-plugins-vst or pass its .so)\n");
    std::printf("\n(checksum %g)\n", checksum);

    bool clean = true;
    for (size_t i = 1; i < subjects.size(); ++i) {
        const bool ours = subjects[i].label.rfind("Kivo", 0) == 0;
        if (ours && (subjects[i].result.counts.allocations || subjects[i].result.counts.locks))
            clean = false;
    }
    // The target: the crusher at its defaults below 0.8 of the peer's CPU on the same buffers.
    const double crusherNs = subjects[1].result.bestNs / kFrames;
    std::printf("crusher below 0.8x peer: %s; our effects allocation- and lock-free: %s\n",
                havePeer ? (crusherNs < 0.8 * peerNs ? "yes" : "NO") : "n/a", clean ? "yes" : "NO");
    return clean ? 0 : 2;
}

}  // namespace
}  // namespace effects_bench

int main(int argc, char** argv)
{
    return effects_bench::run(argc, argv);
}
