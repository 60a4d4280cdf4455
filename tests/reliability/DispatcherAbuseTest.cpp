// Every dispatcher opcode 0..80 and a few far outside, with the index, value, pointer and float
// arguments a careless host sends, on every deliverable. The instance must answer each call,
// never crash or throw into the host, and still work afterwards.
//
// Pointer arguments: null (the careless case) and a zeroed 4 KiB buffer (enough for every text
// answer and pointer variable). Opcodes whose pointer is not a buffer are held to what a host
// can pass them: 14 (a host X window) only gets null here, the X rig tests real windows; 24
// (set chunk) reads `value` bytes, so with the buffer it gets sizes that fit it, and with null
// any size. Opcode 1 (close) is left to the end.
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/reliability/AbuseSupport.h"

namespace reliability_test {
namespace {

class DispatcherAbuse : public ::testing::TestWithParam<Deliverable> {};

std::vector<int32_t> opcodes()
{
    std::vector<int32_t> ops;
    for (int32_t op = 0; op <= 80; ++op)
        if (op != vst2::effClose)
            ops.push_back(op);
    for (int32_t op :
         {81, 100, 255, 1000, 65535, 65536, 65537, 0x7FFFFFFF, -1, -65536, std::numeric_limits<int32_t>::min()})
        ops.push_back(op);
    return ops;
}

TEST_P(DispatcherAbuse, EveryOpcodeWithCarelessArgumentsIsAnsweredAndLeavesAWorkingInstance)
{
    const Deliverable& d = GetParam();
    auto fx = startInstance(d);
    ASSERT_TRUE(fx);
    const int n = fx->numParams();
    const int32_t indexes[] = {
        0, -1, n, n + 1, 1 << 30, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    const intptr_t values[] = {0, 1, -1, 16, intptr_t(1) << 40, std::numeric_limits<intptr_t>::min()};
    const float opts[] = {
        0.0f, -1.0f, 44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f};
    alignas(16) static thread_local uint8_t buffer[4096];

    long calls = 0;
    for (int32_t op : opcodes()) {
        for (int32_t index : indexes) {
            for (intptr_t value : values) {
                for (float opt : opts) {
                    for (int withBuffer = 0; withBuffer < 2; ++withBuffer) {
                        void* ptr = withBuffer ? buffer : nullptr;
                        if (op == vst2::effEditOpen && ptr != nullptr)
                            continue;
                        intptr_t v = value;
                        if (op == vst2::effSetChunk && ptr != nullptr && (v < 0 || v > 4096))
                            v = 4096;
                        std::memset(buffer, 0, sizeof(buffer));
                        fx->dispatch(op, index, v, ptr, opt);
                        ++calls;
                    }
                }
            }
        }
        // Rate and tempo back to sane values: what follows checks the instance, not the last
        // absurd rate (ProcessingAbuse covers those).
        fx->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        fx->dispatch(vst2::effMainsChanged, 0, 1);
        fillNoise(*fx, 64);
        fx->process(64);
        if (d.renders) {
            EXPECT_EQ(firstNonFinite(*fx, 64), -1)
                << d.name << ": after opcode " << op << " (" << vst2::opcodeName(op) << ")";
        }
    }
    RecordProperty("dispatcherCalls", static_cast<int>(calls));
    expectStillWorks(d, *fx, "the opcode sweep");
    EXPECT_EQ(fx->closeRaw(), 1);
}

// Text opcodes get buffers pre-filled with a pattern: whatever the index, the answer is
// terminated within 16 bytes and nothing beyond byte 15 is touched.
TEST_P(DispatcherAbuse, TextAnswersStayInsideSixteenBytesForAnyIndex)
{
    const Deliverable& d = GetParam();
    auto fx = startInstance(d);
    ASSERT_TRUE(fx);
    const int n = fx->numParams();
    for (int32_t op : {vst2::effGetProgramName, vst2::effGetParamLabel, vst2::effGetParamDisplay, vst2::effGetParamName,
                       vst2::effGetEffectName, vst2::effGetProductString}) {
        for (int32_t index : {-1, 0, n - 1, n, 1 << 30, std::numeric_limits<int32_t>::min()}) {
            const auto answer = fx->text(op, index, 0xA5);
            SCOPED_TRACE(std::string(d.name) + " opcode " + std::to_string(op) + " index " + std::to_string(index));
            EXPECT_EQ(answer.bytes[15], 0);
            for (size_t i = 16; i < answer.bytes.size(); ++i) {
                ASSERT_EQ(answer.bytes[i], 0xA5) << "byte " << i << " written";
            }
        }
    }
}

// The record's own parameter functions with indexes outside the table: a write changes nothing,
// a read answers 0.
TEST_P(DispatcherAbuse, ParameterCallbacksIgnoreIndexesOutsideTheTable)
{
    const Deliverable& d = GetParam();
    auto fx = startInstance(d);
    ASSERT_TRUE(fx);
    const int n = fx->numParams();
    vst2::AEffect* e = fx->effect();
    for (int32_t index :
         {-1, n, n + 7, 1 << 30, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        e->setParameter(e, index, 0.5f);
        EXPECT_EQ(e->getParameter(e, index), 0.0f) << d.name << " index " << index;
    }
    expectStillWorks(d, *fx, "out-of-range parameter calls");
}

INSTANTIATE_TEST_SUITE_P(Deliverables, DispatcherAbuse, ::testing::ValuesIn(deliverables()), deliverableName);

}  // namespace
}  // namespace reliability_test
