// The AEffect record an instance hands to the host, through the real entry points.
#include <cstring>

#include "tests/framework/RecorderFixture.h"

namespace framework_test {
namespace {

// Makes instances through the module's entry points and checks the AEffect record each one hands
// back, field by field and against the plug-in's call log. The tests write the control block
// before make(), because the plug-in copies its flags, id and parameters while it is constructed.
// What the plug-in was asked then comes back through snapshot(), and numbers ties each entry of
// instances to the number used in that log.
class RecordTest : public RecorderTest {};

TEST_F(RecordTest, FieldsAreSetAsAHostExpectsAndTheRestIsZero)
{
    withParameters(3);
    {
        // This guard's scope must end before make(): the factory and the constructor take the same
        // non-recursive mutex, so still holding it would deadlock.
        std::lock_guard<std::mutex> guard(control->lock);
        control->uniqueId = {{'\x40', '\x24', '\x7B', '\x5D'}};
    }
    auto* fx = make();
    ASSERT_NE(fx, nullptr);
    const vst2::AEffect* e = fx->effect();
    EXPECT_EQ(e->magic, 0x56737450);
    const auto* magicBytes = reinterpret_cast<const uint8_t*>(&e->magic);
    // The low byte comes first, so 0x56737450 lies in memory as 50 74 73 56; the check holds on a
    // little-endian machine.
    EXPECT_EQ(magicBytes[0], 0x50);
    EXPECT_EQ(magicBytes[3], 0x56);
    EXPECT_EQ(e->flags, 0x30);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 3);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_NE(e->dispatcher, nullptr);
    EXPECT_NE(e->process, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->setParameter, nullptr);
    EXPECT_NE(e->getParameter, nullptr);
    EXPECT_NE(e->user, nullptr);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
    EXPECT_EQ(e->resvd1, 0);
    EXPECT_EQ(e->resvd2, 0);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->realQualities, 0);
    EXPECT_EQ(e->offQualities, 0);
    EXPECT_NE(e->object, nullptr);  // the plug-in's own field: the wrapper lives there
    EXPECT_EQ(e->version, 0);
    const char zeros[sizeof(e->future)] = {};
    EXPECT_EQ(std::memcmp(e->future, zeros, sizeof(zeros)), 0);

    // The uniqueID bytes sit in memory in the order getUniqueId wrote them.
    uint8_t id[4];
    // Copied as bytes because an integer compare would depend on byte order: on little-endian
    // these four read as 0x5D7B2440.
    std::memcpy(id, &e->uniqueID, 4);
    EXPECT_EQ(id[0], 0x40);
    EXPECT_EQ(id[1], 0x24);
    EXPECT_EQ(id[2], 0x7B);
    EXPECT_EQ(id[3], 0x5D);
}

TEST_F(RecordTest, EditorAndSynthFlagsFollowThePlugin)
{
    struct Case {
        bool editor, synth;
        // The editor adds 0x01 and the synth 0x100 to the base of 0x30, so both together give
        // 0x131.
        int32_t flags;
    } cases[] = {{false, false, 0x30}, {true, false, 0x31}, {false, true, 0x130}, {true, true, 0x131}};
    for (const auto& c : cases) {
        {
            std::lock_guard<std::mutex> guard(control->lock);
            control->hasEditor = c.editor;
            control->isSynth = c.synth;
        }
        auto* fx = make();
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->effect()->flags, c.flags) << "editor " << c.editor << " synth " << c.synth;
        fx->close();
    }
}

TEST_F(RecordTest, RecordIsFilledFromThePluginInOrderAndNeverAsksTheVendor)
{
    withParameters(2);
    auto* fx = make();
    ASSERT_NE(fx, nullptr);
    std::vector<Op> ops;
    for (const auto& c : control->snapshot())
        ops.push_back(c.op);
    // The whole log is compared, so an extra, missing or reordered call fails the test. SetUp
    // emptied the log beforehand.
    const std::vector<Op> expected = {Op::Construct, Op::GetNumParameters, Op::GetUniqueId, Op::HasEditor, Op::IsSynth};
    EXPECT_EQ(ops, expected);

    // Nothing a host does afterwards asks getVendorName either, including the vendor opcode.
    fx->startLikeHost();
    fx->text(vst2::effGetVendorString);
    fx->text(vst2::effGetEffectName);
    fx->text(vst2::effGetProductString);
    fx->process(64);
    fx->getChunk();
    fx->close();
    EXPECT_TRUE(callsOf(control->snapshot(), Op::GetVendorName).empty());
}

TEST_F(RecordTest, MainAndVSTPluginMainEachMakeANewInstanceWithItsOwnRecord)
{
    ASSERT_TRUE(loaded.library->hasMain());
    ASSERT_TRUE(loaded.library->hasVSTPluginMain());
    make(host_test::PluginLibrary::Entry::Main);
    make(host_test::PluginLibrary::Entry::Main);
    make(host_test::PluginLibrary::Entry::VSTPluginMain);
    // make() stores a null result as well, so each entry is checked before the lines below
    // dereference it.
    for (auto& i : instances)
        ASSERT_TRUE(i);
    EXPECT_NE(instances[0]->effect(), instances[1]->effect());
    EXPECT_NE(instances[1]->effect(), instances[2]->effect());
    EXPECT_EQ(instances[0]->effect()->magic, vst2::kEffectMagic);
    EXPECT_EQ(instances[1]->effect()->flags, instances[2]->effect()->flags);
    EXPECT_EQ(callsOf(control->snapshot(), Op::Construct).size(), 3u);
    EXPECT_EQ(control->alive(), 3);

    // Each record reaches its own plug-in object.
    instances[1]->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 22050.0f);
    const auto rates = callsOf(control->snapshot(), Op::SetSampleRate);
    ASSERT_EQ(rates.size(), 1u);
    // Compared with numbers[1] and not a literal 2, because resetConfig keeps the instance counter
    // and earlier tests in the process may have raised it.
    EXPECT_EQ(rates[0].instance, numbers[1]);
    EXPECT_NE(numbers[0], numbers[1]);
}

}  // namespace
}  // namespace framework_test
