// Parameter writes of any value, through the record's setParameter of one deliverable, and what
// the instance then answers and saves. Every answer of getParameter lies in 0..1, also right
// after a NaN, an infinity or a value far outside; and the project saved after the writes
// reloads as it was: a fresh instance given the chunk answers the same values and, for the
// deliverables that render audio, renders the same block sample for sample.
//
// The one allowance is the chunk's resolution: a value below 2^-9 may come back up to two
// units of 2^-32 lower (see ChunkFuzzer.cpp); the render is compared only when every value came
// back exactly. KivoVirusTi's chunk holds no parameter values (they live in the synthesizer):
// for it the writes must leave the chunk as it was.
//
// Input: records of an index byte i, giving parameter i % (count + 2) - 1 (so -1 and count are
// tried too), and a value: a byte with bit 7 set picks one of the values hosts are known to
// send; otherwise the four bytes from that one on are the value's bits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzHost.h"

namespace fuzz {
namespace {

const float kHostValues[] = {
    std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    -1.0f,
    2.0f,
    1.00000012f,
    -0.0f,
    0.0f,
    1.0f,
    0.5f,
    std::numeric_limits<float>::denorm_min(),
    1e-30f,
    0.99999994f,
    std::numeric_limits<float>::max(),
    1.0f / 3.0f,
    0.001f,
};

[[noreturn]] void fail(const char* what, int index, float expected, float got)
{
    std::fprintf(stderr, "fuzz parameters: %s (parameter %d: %.9g, then %.9g)\n", what, index, expected, got);
    std::abort();
}

float answer(vst2::AEffect* effect, int index)
{
    const float value = effect->getParameter(effect, index);
    if (!(value >= 0.0f && value <= 1.0f))
        fail("an answer outside 0..1", index, 0.0f, value);
    return value;
}

#ifdef KIVO_FUZZ_RENDERS
// Equal, or below 2^-9 and at most two units of 2^-32 lower (the chunk's resolution there).
bool withinTheChunksResolution(float saved, float reloaded)
{
    if (saved == reloaded)
        return true;
    const double unit = 1.0 / 4294967296.0;
    return saved < 1.0f / 512.0f && reloaded <= saved && double(saved) - double(reloaded) <= 2.0 * unit;
}

// The fresh instance holds the saver's values and, when it holds every one exactly, renders
// the same block sample for sample.
void checkReloaded(vst2::AEffect* saver, vst2::AEffect* fresh, const std::vector<uint8_t>&, const std::vector<uint8_t>&)
{
    bool exact = true;
    for (int i = 0; i < saver->numParams; ++i) {
        const float kept = answer(saver, i);
        const float reloaded = answer(fresh, i);
        if (!withinTheChunksResolution(kept, reloaded))
            fail("the reloaded project holds another value", i, kept, reloaded);
        exact = exact && kept == reloaded;
    }
    if (!exact)
        return;
    const std::vector<float> heard = fuzz::renderBlock(saver);
    const std::vector<float> again = fuzz::renderBlock(fresh);
    for (size_t i = 0; i < heard.size(); ++i)
        if (!(heard[i] == again[i]))
            fail("the reloaded project sounds different at sample", static_cast<int>(i), heard[i], again[i]);
}
#else
// The chunk holds no parameter values: the writes left it as it was, and a fresh instance given
// it saves it again; every value either instance answers lies in 0..1.
void checkReloaded(vst2::AEffect* saver, vst2::AEffect* fresh, const std::vector<uint8_t>& before,
                   const std::vector<uint8_t>& saved)
{
    if (saved != before)
        fuzz::fail("parameter writes changed a chunk that holds no parameter values", before, saved);
    for (int i = 0; i < saver->numParams; ++i) {
        (void)answer(saver, i);
        (void)answer(fresh, i);
    }
    const std::vector<uint8_t> again = fuzz::getChunk(fresh);
    if (again != saved)
        fuzz::fail("a fresh instance given the chunk saves another", saved, again);
}
#endif

}  // namespace

int initialize()
{
    fuzz::keepMessageThreadRunning();
    return 0;
}

int testOneInput(const uint8_t* data, size_t size)
{
    vst2::AEffect* saver = fuzz::open();
    const int count = saver->numParams;
    const std::vector<uint8_t> before = fuzz::getChunk(saver);
    size_t pos = 0;
    while (pos < size) {
        const int index = data[pos++] % (count + 2) - 1;
        float value = 0.0f;
        if (pos < size && (data[pos] & 0x80)) {
            value = kHostValues[data[pos++] % (sizeof(kHostValues) / sizeof(kHostValues[0]))];
        } else {
            uint8_t bits[4] = {0, 0, 0, 0};
            for (uint8_t& b : bits)
                b = pos < size ? data[pos++] : 0;
            std::memcpy(&value, bits, sizeof(value));
        }
        saver->setParameter(saver, index, value);
        if (index >= 0 && index < count)
            (void)answer(saver, index);
    }

    const std::vector<uint8_t> saved = fuzz::getChunk(saver);
    vst2::AEffect* fresh = fuzz::open();
    fuzz::setChunk(fresh, saved.data(), saved.size());
    checkReloaded(saver, fresh, before, saved);
    fuzz::close(fresh);
    fuzz::close(saver);
    return 0;
}

}  // namespace fuzz
