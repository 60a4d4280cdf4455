// State chunks as hosts and project files hand them over: saved, restored into a fresh instance
// and saved again must give the same bytes for every deliverable; every prefix of a real chunk,
// every other deliverable's chunk and random bytes are restored without a crash and without an
// exception reaching the host, and leave an instance that still works.
#include "tests/reliability/AbuseSupport.h"

namespace reliability_test {
namespace {

class StateAbuse : public ::testing::TestWithParam<Deliverable> {};

TEST_P(StateAbuse, SaveRestoreIntoAFreshInstanceAndSaveAgainIsByteIdentical)
{
    const Deliverable& d = GetParam();
    auto first = startInstance(d);
    ASSERT_TRUE(first);
    giveVariedState(d, *first, 42);
    const Bytes saved = first->getChunk();
    if (d.virusTool || first->numParams() > 0) {
        ASSERT_FALSE(saved.empty()) << d.name;
    }

    auto fresh = startInstance(d);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->setChunk(saved), 1);
    const Bytes again = fresh->getChunk();
    EXPECT_EQ(again, saved) << d.name << ": " << saved.size() << " bytes saved, " << again.size()
                            << " after the round trip";
    // And a second restore of what came back is stable as well.
    ASSERT_EQ(fresh->setChunk(again), 1);
    EXPECT_EQ(fresh->getChunk(), saved) << d.name;
    expectStillWorks(d, *fresh, "the round trip");
}

TEST_P(StateAbuse, EveryPrefixOfARealChunkIsRestoredWithoutHarm)
{
    const Deliverable& d = GetParam();
    auto donor = startInstance(d);
    ASSERT_TRUE(donor);
    giveVariedState(d, *donor, 7);
    const Bytes full = donor->getChunk();
    auto fx = startInstance(d);
    ASSERT_TRUE(fx);
    // Byte by byte near the fields that matter (the first 600 bytes hold names, lengths and the
    // first dump), then in strides through long chunks.
    for (size_t len = 0; len <= full.size(); len += (len < 600 ? 1 : 97)) {
        const Bytes prefix(full.begin(), full.begin() + static_cast<long>(len));
        ASSERT_EQ(fx->setChunk(prefix), 1) << d.name << " prefix of " << len << " bytes";
        (void)fx->getChunk();
    }
    expectStillWorks(d, *fx, "truncated chunks");
}

TEST_P(StateAbuse, ForeignAndRandomChunksAreRestoredWithoutHarm)
{
    const Deliverable& d = GetParam();
    auto fx = startInstance(d);
    ASSERT_TRUE(fx);
    for (const Deliverable& other : deliverables()) {
        auto donor = startInstance(other);
        ASSERT_TRUE(donor);
        giveVariedState(other, *donor, 3);
        EXPECT_EQ(fx->setChunk(donor->getChunk()), 1) << other.name << "'s chunk into " << d.name;
    }
    Random rng(99);
    std::uniform_int_distribution<int> length(0, 3000);
    for (int i = 0; i < 200; ++i) {
        Bytes junk(static_cast<size_t>(length(rng)));
        for (auto& b : junk)
            b = static_cast<uint8_t>(rng());
        // Half of them start like a real chunk, so the readers get past their first checks; the
        // librarian's alternate between its two versions (i = 1, 5, 9 ... version 1; 3, 7 ... 2).
        if (i % 2 == 1) {
            Bytes head;
            if (std::string(d.name) == "KivoVirus")
                head = {0x4E, 0x7B, 0x91, 0xC2, static_cast<uint8_t>(1 + (i / 2) % 2)};
            else if (std::string(d.name) == "KivoVirusTi")
                head = {'I', 0, 'O', 0};
            junk.insert(junk.begin(), head.begin(), head.end());
        }
        EXPECT_EQ(fx->setChunk(junk), 1) << "random chunk " << i;
    }
    // The host's null pointer with a size, and a negative size: refused, not read.
    fx->setChunkRaw(nullptr, 100);
    fx->setChunkRaw(nullptr, -1);
    expectStillWorks(d, *fx, "foreign and random chunks");
}

INSTANTIATE_TEST_SUITE_P(Deliverables, StateAbuse, ::testing::ValuesIn(deliverables()), deliverableName);

}  // namespace
}  // namespace reliability_test
