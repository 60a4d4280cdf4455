// The state chunk: the generic ParameterChunk bytes, short and long chunks, the plug-in's own
// chunk, and what opcode 24 does with the pointers and sizes a host may hand it.
#include <cmath>
#include <cstring>

#include "tests/framework/RecorderFixture.h"

namespace framework_test {
namespace {

// Checks both directions of the state chunk: what the plug-in side hands out and what it does with
// bytes coming back. makeWith configures the parameters, makes an instance and clears the log, so
// that sets() shows just the setParameter calls caused by a test. Without an own chunk, the bytes
// hold four per parameter, in index order. After ownChunk, the plug-in's bytes pass through
// unchanged and the parameters are left alone.
class ParameterChunkTest : public RecorderTest {
protected:
    host_test::PluginInstance* makeWith(std::vector<float> values)
    {
        withParameters(static_cast<int>(values.size()), values);
        auto* fx = make();
        // A fatal assertion cannot be used in a function that returns a value, so the callers
        // check the pointer again.
        EXPECT_NE(fx, nullptr);
        control->clearLog();
        return fx;
    }
    void ownChunk(std::vector<uint8_t> bytes)
    {
        std::lock_guard<std::mutex> guard(control->lock);
        // Also takes effect on an instance that already exists;
        // SizeZeroGivesAnEmptyOwnChunkAndChangesNoParameter relies on this.
        control->usesOwnChunk = true;
        control->ownChunk = std::move(bytes);
    }
    std::vector<Call> sets() { return callsOf(control->snapshot(), Op::SetParameter); }
};

TEST_F(ParameterChunkTest, ValuesAreWrittenAsLittleEndianTimes2To32)
{
    // 2^-9 * 2^32 is 2^23, or 0x00800000, which gives these bytes lowest first.
    const float tiny = std::ldexp(1.0f, -9);  // 2^-9: 00 00 80 00
    // Covers the edges of the range: negative values give 0, while 1, anything above it and NaN
    // give the largest entry, as 2^32 itself does not fit in four bytes.
    auto* fx = makeWith({0.0f, 0.25f, 0.5f, 1.0f, 1.5f, -0.2f, std::nanf(""), 0.75f, tiny, 1e-12f,
                         std::nextafter(1.0f, 0.0f), -INFINITY, INFINITY});
    ASSERT_NE(fx, nullptr);
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x00, 0x00,  // 0
        0x00, 0x00, 0x00, 0x40,  // 0.25
        0x00, 0x00, 0x00, 0x80,  // 0.5
        0xFF, 0xFF, 0xFF, 0xFF,  // 1
        0xFF, 0xFF, 0xFF, 0xFF,  // 1.5
        0x00, 0x00, 0x00, 0x00,  // -0.2
        0xFF, 0xFF, 0xFF, 0xFF,  // NaN
        0x00, 0x00, 0x00, 0xC0,  // 0.75
        0x00, 0x00, 0x80, 0x00,  // 2^-9
        0x00, 0x00, 0x00, 0x00,  // 1e-12 truncates to 0
        0x00, 0xFF, 0xFF, 0xFF,  // largest float below 1: (1 - 2^-24) * 2^32
        0x00, 0x00, 0x00, 0x00,  // -inf
        0xFF, 0xFF, 0xFF, 0xFF,  // +inf
    };
    EXPECT_EQ(fx->getChunk(0), expected);
    // Bank and program requests get the same bytes.
    EXPECT_EQ(fx->getChunk(1), expected);
}

TEST_F(ParameterChunkTest, ReadingSetsEachWholeEntryAndIgnoresTheRest)
{
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        std::vector<float> expected;  // values passed to setParameter 0, 1, ...
    } cases[] = {
        {"FF FF FF FF is exactly 1", {0xFF, 0xFF, 0xFF, 0xFF}, {1.0f}},
        {"all five",
         {0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0x80, 0, 0, 0, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF},
         {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"6 bytes set parameter 0 only", {0, 0, 0, 0x80, 0x12, 0x34}, {0.5f}},
        {"3 bytes set nothing", {0xFF, 0xFF, 0xFF}, {}},
        {"longer than 4 x n: extra ignored",
         {0, 0, 0, 0x40, 0, 0, 0, 0x40, 0, 0, 0, 0x40, 0, 0, 0, 0x40, 0, 0, 0, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 1},
         {0.25f, 0.25f, 0.25f, 0.25f, 0.25f}},
        {"empty", {}, {}},
    };
    // 0.9 occurs in no case, so it cannot be mistaken for a restored value.
    auto* fx = makeWith({0.9f, 0.9f, 0.9f, 0.9f, 0.9f});
    ASSERT_NE(fx, nullptr);
    for (const auto& c : cases) {
        control->clearLog();
        // The answer is 1 even when the chunk is too short to set anything.
        EXPECT_EQ(fx->setChunk(c.bytes), 1) << c.label;
        const auto s = sets();
        // The count comes first: it catches both a partial entry that was applied and a write past
        // the last parameter.
        ASSERT_EQ(s.size(), c.expected.size()) << c.label;
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].a, int(i)) << c.label;
            EXPECT_EQ(s[i].value, c.expected[i]) << c.label << " parameter " << i;
        }
    }
}

TEST_F(ParameterChunkTest, RoundTripKeepsValuesFrom2ToTheMinus9UpTo1)
{
    std::vector<float> values;
    // The odd factor gives values that use many mantissa bits. A float has 24 of them, so from
    // 2^-9 up the lowest is worth at least 2^-32 and nothing is cut off when scaling by 2^32.
    // Below that, bits could be lost.
    for (float x = std::ldexp(1.0f, -9); x < 1.0f; x *= 1.37f)
        values.push_back(x);
    values.push_back(0.1f);
    values.push_back(0.333333f);
    values.push_back(1.0f);
    auto* a = makeWith(values);
    ASSERT_NE(a, nullptr);
    const auto bytes = a->getChunk();
    ASSERT_EQ(bytes.size(), 4 * values.size());
    auto* b = make();  // same configuration: same parameter count
    ASSERT_NE(b, nullptr);
    control->clearLog();
    // Exact equality includes 1.0, which is stored as FF FF FF FF and read back as exactly 1.
    b->setChunk(bytes);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(b->getParameter(int(i)), values[i]) << "parameter " << i;
}

TEST_F(ParameterChunkTest, PluginWithoutParametersHasAnEmptyChunkAndIgnoresEveryChunk)
{
    auto* fx = makeWith({});
    ASSERT_NE(fx, nullptr);
    // A non-null start value that is never dereferenced; with size 0 only the returned size is
    // checked.
    void* data = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(fx->getChunkRaw(&data), 0);
    EXPECT_EQ(fx->setChunk({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), 1);
    EXPECT_TRUE(sets().empty());
}

TEST_F(ParameterChunkTest, OwnChunkGoesOutAndComesBackAsTheBytes)
{
    ownChunk({'s', 't', 'a', 't', 'e', 0, 0xFF});
    auto* fx = makeWith({0.5f, 0.5f});
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->getChunk(0), (std::vector<uint8_t>{'s', 't', 'a', 't', 'e', 0, 0xFF}));
    EXPECT_EQ(fx->getChunk(1), (std::vector<uint8_t>{'s', 't', 'a', 't', 'e', 0, 0xFF}));
    EXPECT_EQ(fx->setChunk({9, 8, 7}), 1);
    const auto received = callsOf(control->snapshot(), Op::SetChunk);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_TRUE(sets().empty()) << "an own chunk is not read as parameters";
    // Getting the chunk must not read the parameters either.
    EXPECT_TRUE(callsOf(control->snapshot(), Op::GetParameter).empty());
}

TEST_F(ParameterChunkTest, SizeZeroGivesAnEmptyOwnChunkAndChangesNoParameter)
{
    auto* fx = makeWith({0.5f, 0.5f});
    ASSERT_NE(fx, nullptr);
    uint8_t bytes[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // If the size were ignored, these bytes would set both parameters to 1.
    EXPECT_EQ(fx->setChunkRaw(bytes, 0), 1);
    EXPECT_EQ(fx->setChunkRaw(nullptr, 0), 1);
    EXPECT_TRUE(sets().empty());

    ownChunk({1, 2, 3, 4});
    EXPECT_EQ(fx->setChunkRaw(bytes, 0), 1);
    const auto received = callsOf(control->snapshot(), Op::SetChunk);
    // Size 0 is still passed on to a plug-in with its own chunk, as one call with no bytes.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].bytes.empty());
}

TEST_F(ParameterChunkTest, SmallerSizeThanTheLastChunkPassesExactlyThatMany)
{
    ownChunk({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    auto* fx = makeWith({});
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->getChunk().size(), 10u);
    uint8_t bytes[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    // Three of the four bytes are announced, so 0xDD must not arrive, nor may the size of 10 from
    // the last chunk be used.
    EXPECT_EQ(fx->setChunkRaw(bytes, 3), 1);
    const auto received = callsOf(control->snapshot(), Op::SetChunk);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
}

TEST_F(ParameterChunkTest, NullPointerWithASizeOrANegativeSizeRestoresNothing)
{
    for (bool own : {false, true}) {
        // The setting stays on, so the second round repeats the checks with a plug-in that has its
        // own chunk.
        if (own)
            ownChunk({1, 2, 3});
        auto* fx = makeWith({0.25f, 0.75f});
        ASSERT_NE(fx, nullptr);
        const auto before = fx->getChunk();
        uint8_t bytes[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        control->clearLog();
        EXPECT_EQ(fx->setChunkRaw(nullptr, 8), 0) << "own " << own;
        EXPECT_EQ(fx->setChunkRaw(nullptr, 1), 0) << "own " << own;
        EXPECT_EQ(fx->setChunkRaw(bytes, -1), 0) << "own " << own;
        // The low 32 bits of the 64-bit minimum are zero, so a size narrowed before the check
        // would pass for an empty chunk.
        EXPECT_EQ(fx->setChunkRaw(bytes, INTPTR_MIN), 0) << "own " << own;
        EXPECT_EQ(fx->setChunkRaw(nullptr, -4), 0) << "own " << own;
        EXPECT_TRUE(sets().empty()) << "own " << own;
        EXPECT_TRUE(callsOf(control->snapshot(), Op::SetChunk).empty()) << "own " << own;
        EXPECT_EQ(fx->getParameter(0), 0.25f);
        EXPECT_EQ(fx->getParameter(1), 0.75f);
        // Comparing the chunk as well covers the own state, which the parameter values do not
        // show.
        EXPECT_EQ(fx->getChunk(), before) << "own " << own;
        fx->close();
    }
}

TEST_F(ParameterChunkTest, HostMayHandBackTheVeryBufferItWasGiven)
{
    // ParameterChunk: the values come back unchanged.
    auto* fx = makeWith({0.25f, 0.5f, 0.125f, 1.0f});
    ASSERT_NE(fx, nullptr);
    void* data = nullptr;
    const intptr_t size = fx->getChunkRaw(&data);
    ASSERT_EQ(size, 16);
    ASSERT_NE(data, nullptr);
    // Source and internal buffer are the same memory here, so the bytes must be read before that
    // buffer is cleared or reused.
    EXPECT_EQ(fx->setChunkRaw(data, size), 1);
    const auto s = sets();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].value, 0.25f);
    EXPECT_EQ(s[1].value, 0.5f);
    EXPECT_EQ(s[2].value, 0.125f);
    EXPECT_EQ(s[3].value, 1.0f);

    // Own chunk: the plug-in receives its own bytes.
    std::vector<uint8_t> state(4096);
    // The pattern runs 3, 10, 17 and so on, and repeats only after 256 bytes, so a shifted or
    // partly overwritten copy differs from the original.
    for (size_t i = 0; i < state.size(); ++i)
        state[i] = uint8_t(i * 7 + 3);
    ownChunk(state);
    data = nullptr;
    const intptr_t ownSize = fx->getChunkRaw(&data);
    ASSERT_EQ(ownSize, 4096);
    // The plug-in's copy must match in full length and content, although the bytes come from the
    // buffer handed out just before.
    EXPECT_EQ(fx->setChunkRaw(data, ownSize), 1);
    const auto received = callsOf(control->snapshot(), Op::SetChunk);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, state);
}

}  // namespace
}  // namespace framework_test
