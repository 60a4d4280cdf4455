// What the host learns of KivoVirusTi from its record and text opcodes, and that it renders
// nothing.
#include <cstring>

#include "tests/virus_remote_editor/RemoteEditorModuleFixture.h"

namespace virus_remote_editor_test {
namespace {

using RecordTest = RemoteEditorModule;

TEST_F(RecordTest, RecordAnnouncesAnInstrumentWithEditorAndChunks)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    const vst2::AEffect* e = fx->effect();
    EXPECT_EQ(e->numParams, 240);
    EXPECT_EQ(e->flags, 0x131);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    const uint8_t expectedId[4] = {0x40, 0x24, 0x7B, 0x5D};
    EXPECT_EQ(std::memcmp(&e->uniqueID, expectedId, 4), 0);

    vst2::ERect* rect = nullptr;
    EXPECT_EQ(fx->dispatch(13, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 430);
    EXPECT_EQ(rect->bottom - rect->top, 590);

    EXPECT_EQ(fx->text(45).text(), "KivoVirusTi");
    EXPECT_EQ(fx->text(48).text(), "KivoVirusTi");
}

TEST_F(RecordTest, ParameterNamesComeFromTheTableCutTo15Characters)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    const struct {
        int index;
        const char* name;
    } cases[] = {
        {0, "portamento"},      {8, "osc2_pulse_witdh"},  // 16 characters: the 15 that reach the host
        {24, "filter1_cutoff"}, {94, "arp_type"},        {137, "vel_map_filter1_env_amount"},
        {190, "name0"},         {203, "reverb_mode"},    {239, "dist_tone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const host_test::TextAnswer answer = fx->text(8, c.index);
        EXPECT_EQ(answer.answer, 1);
        EXPECT_EQ(answer.text(), std::string(c.name).substr(0, 15));
        EXPECT_EQ(answer.bytes[15], 0);
    }
}

TEST_F(RecordTest, DisplayTextsUseTheStreamsDefaultFormat)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    connect(*fx);
    for (int i = 0; i < 240; ++i)
        ASSERT_EQ(fx->text(7, i).text(), "0") << i;

    fx->setParameter(24, 0.5f);
    EXPECT_EQ(fx->text(7, 24).text(), "0.5");
    fx->setParameter(25, 1.0f);
    EXPECT_EQ(fx->text(7, 25).text(), "1");
    // Values the synthesizer reports: 64/127, 1/127, and 200/127 from a value above 127 (the parser
    // takes a status byte in data position as data), taken as 1.0.
    synthSends({0xB0, 40, 64});   // row 24
    synthSends({0xB0, 41, 1});    // row 25
    synthSends({0xB0, 42, 200});  // row 26
    settle(*fx);
    EXPECT_EQ(fx->text(7, 24).text(), "0.503937");
    EXPECT_EQ(fx->text(7, 25).text(), "0.00787402");
    EXPECT_EQ(fx->getParameter(26), 1.0f);
    EXPECT_EQ(fx->text(7, 26).text(), "1");
}

TEST_F(RecordTest, ProcessingWritesNothingToTheOutputs)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    connect(*fx);
    fx->ensureBuffers(256);
    fx->fillInput(0.75f);
    fx->fillOutput(-0.25f);
    fx->sendEvents({host_test::noteOn(10, 0, 60, 100), host_test::noteOff(100, 0, 60, 0)});
    fx->process(256);
    fx->processAccumulating(256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(fx->output(ch)[i], -0.25f) << "channel " << ch << " frame " << i;
    EXPECT_EQ(sent().size(), 2u);  // the two notes went to the synthesizer instead
}

}  // namespace
}  // namespace virus_remote_editor_test
