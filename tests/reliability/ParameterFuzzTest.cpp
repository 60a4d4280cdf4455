// 10,000 random parameter writes, reads and text requests per deliverable, with NaN, infinities,
// negative and huge values and indexes outside the table, interleaved with processing blocks of
// random length and random notes. Every rendered sample must stay finite, every answer within
// 0..1, every text answer terminated, and the state chunk must still come out and go back in.
#include <cmath>

#include "tests/reliability/AbuseSupport.h"

namespace reliability_test {
namespace {

constexpr int kOperations = 10000;

class ParameterFuzz : public ::testing::TestWithParam<Deliverable> {};

TEST_P(ParameterFuzz, RandomWritesReadsAndTextsInterleavedWithProcessingKeepOutputFinite)
{
    const Deliverable& d = GetParam();
    auto fx = startInstance(d);
    ASSERT_TRUE(fx);
    const int n = fx->numParams();
    const uint32_t seed = 0x5EED0000u + static_cast<uint32_t>(n);
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random rng(seed);
    std::uniform_int_distribution<int> op(0, 9);
    std::uniform_int_distribution<int> anyIndex(-3, n + 3);
    std::uniform_int_distribution<int> frames(1, 700);
    std::uniform_int_distribution<int> note(0, 127);
    fx->ensureBuffers(700);
    fillNoise(*fx, 700);

    int processed = 0;
    for (int i = 0; i < kOperations; ++i) {
        const int index = anyIndex(rng);
        switch (op(rng)) {
        case 0:
        case 1:
        case 2:
        case 3: fx->setParameter(index, nastyFloat(rng)); break;
        case 4: fx->setParameter(index, anyFloat(rng)); break;
        case 5: {
            const float answer = fx->getParameter(index);
            ASSERT_TRUE(answer >= 0.0f && answer <= 1.0f) << "parameter " << index << " answered " << answer;
            break;
        }
        case 6: {
            const auto display = fx->text(vst2::effGetParamDisplay, index);
            const auto name = fx->text(vst2::effGetParamName, index);
            ASSERT_EQ(display.bytes[15], 0) << "operation " << i;
            ASSERT_EQ(name.bytes[15], 0) << "operation " << i;
            break;
        }
        case 7:
            fx->sendEvents({host_test::noteOn(frames(rng) % 64, note(rng) % 16, note(rng), 1 + note(rng) % 127),
                            host_test::noteOff(frames(rng), note(rng) % 16, note(rng), 0)});
            break;
        default: {
            const int f = frames(rng);
            fx->fillOutput(0.0f);
            fx->process(f);
            ++processed;
            if (d.renders) {
                const long bad = firstNonFinite(*fx, f);
                ASSERT_EQ(bad, -1) << "non-finite sample " << bad << " after operation " << i;
            }
        }
        }
    }
    RecordProperty("blocks", processed);
    // Parameters as the fuzz left them still save and restore.
    const auto chunk = fx->getChunk();
    EXPECT_EQ(fx->setChunk(chunk), 1);
    expectStillWorks(d, *fx, "the parameter fuzz");
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ParameterFuzz, ::testing::ValuesIn(deliverables()), deliverableName);

}  // namespace
}  // namespace reliability_test
