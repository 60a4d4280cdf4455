// What a host learns about each effect from its record, texts and state chunk.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/effects/EffectHost.h"

namespace effects_test {
namespace {

// uniqueId lists the four bytes in the order they lie in memory, which is how the test compares
// them, not as one integer.
struct RecordCase {
    const char* name;
    uint8_t uniqueId[4];
    int numParams;
};

const RecordCase kRecords[] = {
    {"KivoCrusher", {0x40, 0x5F, 0x72, 0x55}, 5},
    {"KivoTrigger", {0x40, 0x2D, 0x46, 0x24}, 0},
    {"KivoGate", {0x40, 0x62, 0x38, 0x5E}, 0},
};

TEST(EffectRecord, NamesIdsFlagsAndChannels)
{
    for (const RecordCase& c : kRecords) {
        SCOPED_TRACE(c.name);
        EffectHost host(c.name);
        vst2::AEffect* fx = host.fx().effect();
        EXPECT_EQ(host.fx().text(vst2::effGetEffectName).text(), c.name);
        EXPECT_EQ(host.fx().text(vst2::effGetProductString).text(), c.name);
        uint8_t id[4];
        std::memcpy(id, &fx->uniqueID, 4);
        EXPECT_EQ(0, std::memcmp(id, c.uniqueId, 4));
        EXPECT_EQ(fx->flags, 0x30);
        EXPECT_EQ(fx->numParams, c.numParams);
        EXPECT_EQ(fx->numInputs, 2);
        EXPECT_EQ(fx->numOutputs, 2);
        EXPECT_EQ(host.fx().getChunk().size(), static_cast<size_t>(4 * c.numParams));
    }
}

TEST(CrusherRecord, ParameterNamesAndTextsAtDefaults)
{
    EffectHost host("KivoCrusher");
    struct Row {
        const char* name;
        const char* text;
    };
    const Row rows[] = {
        {"Clip", "-0\n"}, {"Quant", "1\n"}, {"Rate", "0.5\n"}, {"PostFilt", "0.9\n"}, {"Non-Lin", "0.58\n"},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host.fx().text(vst2::effGetParamName, i).text(), rows[i].name);
        EXPECT_EQ(host.fx().text(vst2::effGetParamDisplay, i).text(), rows[i].text);
    }
    EXPECT_EQ(host.fx().text(vst2::effGetParamName, 5).text(), "");
    EXPECT_EQ(host.fx().text(vst2::effGetParamName, -1).text(), "");
    EXPECT_EQ(host.fx().text(vst2::effGetParamDisplay, 5).text(), "");
}

TEST(CrusherRecord, TextsFollowRealValues)
{
    EffectHost host("KivoCrusher");
    host.fx().setParameter(0, 0.0f);  // Clip 0: -30 dB
    host.fx().setParameter(2, 0.0f);  // Rate at its minimum 0.235
    EXPECT_EQ(host.fx().text(vst2::effGetParamDisplay, 0).text(), "-30\n");
    EXPECT_EQ(host.fx().text(vst2::effGetParamDisplay, 2).text(), "0.235\n");
    EXPECT_FLOAT_EQ(host.fx().getParameter(2), 0.0f);
}

TEST(CrusherRecord, DefaultChunk)
{
    EffectHost host("KivoCrusher");
    const std::vector<uint8_t> expected = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0x00, 0x66, 0x66, 0xE6, 0x00, 0xE1, 0x7A, 0x94,
    };
    EXPECT_EQ(host.fx().getChunk(), expected);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(host.fx().getParameter(i), 1.0f) << i;
}

TEST(CrusherRecord, ChunkRoundTripRestoresSoundAndValues)
{
    const float values[5] = {0.3f, 0.7f, 0.25f, 0.5f, 0.1f};
    EffectHost a("KivoCrusher");
    for (int i = 0; i < 5; ++i)
        a.fx().setParameter(i, values[i]);
    const std::vector<uint8_t> chunk = a.fx().getChunk();
    ASSERT_EQ(chunk.size(), 20u);

    EffectHost b("KivoCrusher");
    EXPECT_EQ(b.fx().setChunk(chunk), 1);
    EXPECT_EQ(b.fx().getChunk(), chunk);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(b.fx().getParameter(i), values[i], 1e-6f) << i;
        EXPECT_EQ(b.fx().text(vst2::effGetParamDisplay, i).text(), a.fx().text(vst2::effGetParamDisplay, i).text())
            << i;
    }
    const auto input = noiseSignal(4096);
    const auto outA = a.render(input);
    const auto outB = b.render(input);
    EXPECT_EQ(outA[0], outB[0]);
    EXPECT_EQ(outA[1], outB[1]);
}

}  // namespace
}  // namespace effects_test
