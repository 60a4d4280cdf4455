// Odd parameter values from a host (NaN, infinities, values just or far outside 0..1, -0.0) on
// every parameter of the three deliverables that have parameters. What a plug-in answers must
// lie in 0..1, and a project saved after such a value must reload into the state the user
// heard: a fresh instance given the chunk renders sample for sample what the saving instance
// renders.
//
// KivoVirusTi renders no audio, and its chunk holds ports, part and patch, not the 240 values
// (they live in the synthesizer, which sends them back as a dump). For it the meaningful
// checks are what the host is answered and what the synthesizer is sent: the answer is the
// clamped value (or the one before, for a NaN), the synthesizer gets exactly that value's
// 7-bit form, the chunk stays as it was, and a fresh instance given it sends the synthesizer
// the same bytes as the saving instance does.
#include <cmath>
#include <limits>

#include "tests/reliability/AbuseSupport.h"
#include "tests/support/MemoryMidiBus.h"

namespace reliability_test {
namespace {

constexpr int kBlock = 512;
constexpr int kBlocks = 6;

struct OddValue {
    const char* label;
    float value;
    float taken;  // what the plug-in should hold afterwards: 0, 1, or NaN for "unchanged"
};

const OddValue kOddValues[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()},
    {"+inf", std::numeric_limits<float>::infinity(), 1.0f},
    {"-inf", -std::numeric_limits<float>::infinity(), 0.0f},
    {"-1", -1.0f, 0.0f},
    {"2", 2.0f, 1.0f},
    {"one step above 1", std::nextafter(1.0f, 2.0f), 1.0f},
    {"-0.0", -0.0f, 0.0f},
};

// A note from frame 0 over noise: the synthesizer sounds it, the crusher crushes the noise.
std::vector<float> render(host_test::PluginInstance& fx)
{
    std::vector<float> out;
    fx.sendEvents({host_test::noteOn(0, 0, 60, 100), host_test::noteOn(100, 0, 67, 90)});
    for (int b = 0; b < kBlocks; ++b) {
        if (b == kBlocks - 2)
            fx.sendEvents({host_test::noteOff(0, 0, 60, 0), host_test::noteOff(0, 0, 67, 0)});
        fillNoise(fx, kBlock, static_cast<uint32_t>(b + 11));
        fx.process(kBlock);
        for (int c = 0; c < 2; ++c)
            out.insert(out.end(), fx.output(c).begin(), fx.output(c).begin() + kBlock);
    }
    return out;
}

class AudioParameterRange : public ::testing::TestWithParam<Deliverable> {};

TEST_P(AudioParameterRange, OddValuesAreAnsweredWithinRangeAndReloadAsTheySound)
{
    const Deliverable& d = GetParam();
    auto probe = startInstance(d);
    ASSERT_TRUE(probe);
    const int n = probe->numParams();
    ASSERT_GT(n, 0);
    for (int index = 0; index < n; ++index) {
        for (const OddValue& odd : kOddValues) {
            SCOPED_TRACE(testing::Message() << "parameter " << index << " = " << odd.label);
            auto saver = startInstance(d);
            ASSERT_TRUE(saver);
            const float before = saver->getParameter(index);
            saver->setParameter(index, odd.value);
            const float answer = saver->getParameter(index);
            ASSERT_TRUE(answer >= 0.0f && answer <= 1.0f) << "answered " << answer;
            if (std::isnan(odd.taken)) {
                ASSERT_EQ(answer, before) << "a NaN changed the value";
            } else {
                ASSERT_NEAR(answer, odd.taken, 1e-6f);
            }

            auto fresh = startInstance(d);
            ASSERT_TRUE(fresh);
            ASSERT_EQ(fresh->setChunk(saver->getChunk()), 1);
            ASSERT_EQ(fresh->getParameter(index), answer) << "the reloaded project holds another value";
            const long at = firstDifference(render(*saver), render(*fresh));
            ASSERT_EQ(at, -1) << "the reloaded project sounds different from sample " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WithParameters, AudioParameterRange,
                         ::testing::ValuesIn(deliverablesNamed({"KivoFelmar", "KivoCrusher"})), deliverableName);

// The value a parameter message carries: the third byte of a controller message, the byte
// before F7 of a parameter change.
int sentValue(const std::vector<unsigned char>& message)
{
    if (message.size() == 3)
        return message[2];
    return message.size() >= 2 ? message[message.size() - 2] : -1;
}

TEST(RemoteEditorParameterRange, OddValuesAreStoredAnsweredAndSentAsTheirClampedValue)
{
    const Deliverable d = deliverablesNamed({"KivoVirusTi"}).at(0);
    support_test::MemoryMidiBus* b = bus(d);
    ASSERT_NE(b, nullptr);
    const int out = busOutPort(d);
    auto fx = startInstance(d);
    ASSERT_TRUE(fx);
    ASSERT_EQ(fx->setChunk(remoteEditorChunk(kInPortName, kOutPortName, 2, virusDump(524, 2, "OddValues"))), 1);
    const Bytes saved = fx->getChunk();
    const int n = fx->numParams();
    ASSERT_EQ(n, 240);

    for (const OddValue& odd : kOddValues) {
        SCOPED_TRACE(odd.label);
        for (int index = 0; index < n; ++index) {
            SCOPED_TRACE(testing::Message() << "parameter " << index);
            fx->setParameter(index, 0.5f);  // 7-bit 64: every odd value but NaN moves it
            b->clearSentMessages(out);
            fx->setParameter(index, odd.value);
            const float answer = fx->getParameter(index);
            const auto sent = b->sentMessages(out);
            if (std::isnan(odd.taken)) {
                ASSERT_EQ(answer, 0.5f) << "a NaN changed the value";
                ASSERT_TRUE(sent.empty()) << "a NaN reached the synthesizer";
                continue;
            }
            ASSERT_EQ(answer, odd.taken);
            ASSERT_EQ(sent.size(), 1u);
            ASSERT_EQ(sentValue(sent[0]), odd.taken == 1.0f ? 127 : 0) << "the synthesizer holds another value";
            ASSERT_EQ(fx->text(vst2::effGetParamDisplay, index).text(), odd.taken == 1.0f ? "1" : "0");
        }
        EXPECT_EQ(fx->getChunk(), saved) << "parameter values changed the chunk";

        auto fresh = startInstance(d);
        ASSERT_TRUE(fresh);
        b->clearSentMessages(out);
        ASSERT_EQ(fresh->setChunk(saved), 1);
        const auto freshSent = b->sentMessages(out);
        b->clearSentMessages(out);
        ASSERT_EQ(fx->setChunk(saved), 1);
        EXPECT_FALSE(freshSent.empty()) << "the reload sent the synthesizer nothing";
        EXPECT_EQ(freshSent, b->sentMessages(out)) << "the reload sends the synthesizer other bytes";
        EXPECT_EQ(fresh->getChunk(), saved);
    }
}

}  // namespace
}  // namespace reliability_test
