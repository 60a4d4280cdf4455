// Proves the test host against Linux VST 2 plug-ins that nobody here wrote (Debian's amsynth and
// DPF plug-in packages): if our host mishandled the ABI, these would crash or stay silent, so a
// framework test that passes through this host is not passing because host and framework share
// the same mistake.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <unistd.h>

#include "tests/host/TestHost.h"

namespace host_test {
namespace {

struct ThirdPartyCase {
    const char* path;
    const char* entry;  // the entry the library exports ("VSTPluginMain" preferred)
    bool synth;         // makes sound from a note with silent input
    // First parameter the chunk round trip is checked from. amsynth writes an empty preset name
    // as "<name> " and its reader then swallows the next token, the first parameter, into the
    // name: its own quirk, not the host's.
    int stateCheckedFrom = 0;
};

const ThirdPartyCase kCases[] = {
    {"/usr/lib/vst/amsynth_vst.so", "VSTPluginMain", true, 1},
    {"/usr/lib/vst/Kars-vst.so", "main", true},
    {"/usr/lib/vst/Nekobi-vst.so", "main", true},
    {"/usr/lib/vst/3BandEQ-vst.so", "main", false},
    {"/usr/lib/vst/3BandSplitter-vst.so", "main", false},
    {"/usr/lib/vst/AmplitudeImposer-vst.so", "main", false},
    {"/usr/lib/vst/CycleShifter-vst.so", "main", false},
    {"/usr/lib/vst/MVerb-vst.so", "main", false},
    {"/usr/lib/vst/MaBitcrush-vst.so", "main", false},
    {"/usr/lib/vst/MaFreeverb-vst.so", "main", false},
    {"/usr/lib/vst/MaGigaverb-vst.so", "main", false},
    {"/usr/lib/vst/MaPitchshift-vst.so", "main", false},
    {"/usr/lib/vst/PingPongPan-vst.so", "main", false},
    {"/usr/lib/vst/SoulForce-vst.so", "main", false},
    {"/usr/lib/vst/ProM.vst/ProM.so", "main", false},
    {"/usr/lib/vst/glBars-vst.so", "main", false},
};

// amsynth's chunk reader runs strlen over the bytes it is given, so it relies on a NUL after
// them (which its own getChunk buffer has); real hosts keep such slack after stored chunks too.
constexpr size_t kChunkPadding = 16;

class ThirdPartyPlugin : public ::testing::TestWithParam<ThirdPartyCase> {};

double energy(const std::vector<float>& samples, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return sum;
}

bool allFinite(const std::vector<float>& samples)
{
    for (float s : samples)
        if (!std::isfinite(s))
            return false;
    return true;
}

TEST_P(ThirdPartyPlugin, LoadsDescribesProcessesKeepsStateAndCloses)
{
    const ThirdPartyCase& c = GetParam();
    if (access(c.path, R_OK) != 0)
        GTEST_SKIP() << c.path << " is not installed (scripts/setup.sh --test installs it)";

    std::string error;
    auto lib = PluginLibrary::open(c.path, &error);
    ASSERT_TRUE(lib) << error;
    EXPECT_STREQ(lib->preferredEntryName(), c.entry);

    host_test::clearUnattributedCalls();
    auto fx = lib->instantiate();
    ASSERT_TRUE(fx) << "entry point answered null";
    // Callbacks made inside the entry point, before its record was known (DPF asks the host
    // version with a null AEffect*), are credited to the instance being made.
    EXPECT_TRUE(host_test::unattributedCalls().empty());
    if (std::string(c.entry) == "main") {
        EXPECT_GE(fx->hostCallCount(1), 1) << "DPF asks audioMasterVersion while it is made";
    }
    vst2::AEffect* effect = fx->effect();
    ASSERT_EQ(effect->magic, vst2::kEffectMagic);
    ASSERT_NE(effect->processReplacing, nullptr);
    EXPECT_GE(effect->numOutputs, 1);
    fx->setTempo(120.0);
    fx->startLikeHost(44100.0f, 512);

    // Describe: names via 45/47/48 and the parameters.
    const std::string effectName = fx->text(vst2::effGetEffectName).text();
    const std::string vendor = fx->text(vst2::effGetVendorString).text();
    const std::string product = fx->text(vst2::effGetProductString).text();
    EXPECT_FALSE(effectName.empty() && product.empty()) << "the plug-in names itself somehow";
    ASSERT_GE(effect->numParams, 0);
    for (int i = 0; i < effect->numParams; ++i) {
        const float v = fx->getParameter(i);
        EXPECT_TRUE(std::isfinite(v)) << "parameter " << i;
        (void)fx->text(vst2::effGetParamName, i);
    }
    RecordProperty("plugin_names", effectName + " / " + vendor + " / " + product);

    // Audio (and for synths, MIDI) through processReplacing in 512-frame blocks.
    const int total = 44100 / 2;
    std::array<std::vector<float>, 2> source;
    for (auto& ch : source) {
        ch.resize(total);
        for (int i = 0; i < total; ++i)
            ch[static_cast<size_t>(i)] = c.synth ? 0.0f : 0.5f * float(std::sin(2.0 * M_PI * 440.0 * i / 44100.0));
    }
    if (c.synth) {
        fx->sendEvents({host_test::noteOn(0, 0, 60, 100)});  // answers differ between plug-ins
    }
    auto rendered = fx->processFrames(total, 512, &source);
    ASSERT_EQ(rendered[0].size(), size_t(total));
    EXPECT_TRUE(allFinite(rendered[0]) && allFinite(rendered[1]));
    EXPECT_GT(energy(rendered[0]) + energy(rendered[1]), 1e-3) << "no sound came through";
    if (c.synth) {
        fx->sendEvents({host_test::noteOff(0, 0, 60, 0)});
        fx->processFrames(4096, 512);
    }

    // State: the chunk goes out; every parameter moved afterwards comes back when it is handed
    // in again. (Bytes are not compared: amsynth rewrites its preset name on a round trip.)
    if (effect->flags & vst2::effFlagsProgramChunks) {
        const std::vector<uint8_t> saved = fx->getChunk(0);
        ASSERT_FALSE(saved.empty()) << "announces chunks but gives none";
        std::vector<float> before;
        for (int i = 0; i < effect->numParams; ++i)
            before.push_back(fx->getParameter(i));
        for (int i = 0; i < effect->numParams; ++i)
            fx->setParameter(i, before[static_cast<size_t>(i)] > 0.5f ? 0.1f : 0.9f);
        fx->setChunk(saved, 0, kChunkPadding);
        for (int i = c.stateCheckedFrom; i < effect->numParams; ++i)
            EXPECT_NEAR(fx->getParameter(i), before[static_cast<size_t>(i)], 1e-3) << "parameter " << i;
    }

    fx->close();
    EXPECT_FALSE(fx->isOpen());
}

INSTANTIATE_TEST_SUITE_P(Debian, ThirdPartyPlugin, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ThirdPartyCase>& info) {
                             std::string name = info.param.path;
                             name = name.substr(name.rfind('/') + 1);
                             std::string out;
                             for (char ch : name.substr(0, name.find('.')))
                                 out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return out;
                         });

// amsynth keeps its patch in a chunk: a parameter changed after saving comes back on restore,
// and a second instance restored from the chunk renders the same note identically.
TEST(ThirdPartyPluginState, AmsynthChunkRestoresParametersAcrossInstances)
{
    const char* path = "/usr/lib/vst/amsynth_vst.so";
    if (access(path, R_OK) != 0)
        GTEST_SKIP() << "amsynth is not installed";
    auto lib = PluginLibrary::open(path);
    ASSERT_TRUE(lib);
    auto a = lib->instantiate();
    ASSERT_TRUE(a);
    a->startLikeHost();
    ASSERT_GT(a->numParams(), 3);
    ASSERT_TRUE(a->effect()->flags & vst2::effFlagsProgramChunks);

    a->setParameter(1, 0.123f);
    const float kept = a->getParameter(1);
    const std::vector<uint8_t> saved = a->getChunk();
    ASSERT_FALSE(saved.empty());
    a->setParameter(1, 0.9f);
    ASSERT_NE(a->getParameter(1), kept);
    a->setChunk(saved, 0, kChunkPadding);  // amsynth answers 0 whatever happens
    EXPECT_NEAR(a->getParameter(1), kept, 1e-4);

    auto b = lib->instantiate();
    ASSERT_TRUE(b);
    ASSERT_NE(a->effect(), b->effect());
    b->startLikeHost();
    b->setChunk(saved, 0, kChunkPadding);
    EXPECT_NEAR(b->getParameter(1), kept, 1e-4);

    // Both instances play one note from the same state: same samples (amsynth has no
    // randomness in its default voice), so the host kept the two instances apart.
    a->sendEvents({host_test::noteOn(0, 0, 64, 100)});
    b->sendEvents({host_test::noteOn(0, 0, 64, 100)});
    auto ra = a->processFrames(8192, 512);
    auto rb = b->processFrames(8192, 512);
    EXPECT_GT(energy(ra[0]), 1e-3);
    EXPECT_EQ(ra[0], rb[0]);
    a->close();
    b->close();
}

}  // namespace
}  // namespace host_test
