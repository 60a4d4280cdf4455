// effSetChunk of one deliverable through its real dispatcher, with any bytes: the restore must
// not crash or read out of bounds, and it must be stable: what the instance saves after the
// restore, restored into a fresh instance, saves as the same bytes again (and restoring it into
// the first instance once more changes nothing either). See sameState for the one allowance.
// After each restore the instance renders a block with a note (finite samples only): a chunk
// that leaves the signal path in a state it cannot render from is a fault too.
//
// Built once per deliverable (fuzz_chunk_<Name>), with the deliverable's own objects linked in;
// the Virus tools on the in-memory MIDI bus, so the ports a chunk names are simply not found.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzHost.h"

namespace fuzz {
namespace {

// Equal bytes; for the deliverables that store ParameterChunk, an entry below 2^-9 (u < 2^23)
// may also come back a unit or two lower: the chunk's truncation to a multiple of 2^-32 and the
// plug-in's float mapping to its own units do not round-trip exactly down there, which the
// chunk format accepts (values from 2^-9 to 1 come back unchanged, those below within 2^-32).
bool sameState(const std::vector<uint8_t>& saved, const std::vector<uint8_t>& again)
{
    if (saved == again)
        return true;
#ifdef KIVO_FUZZ_PARAMETER_CHUNK
    if (saved.size() != again.size() || saved.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < saved.size(); i += 4) {
        uint32_t a = 0, b = 0;
        for (int k = 3; k >= 0; --k) {
            a = (a << 8) | saved[i + static_cast<size_t>(k)];
            b = (b << 8) | again[i + static_cast<size_t>(k)];
        }
        if (a != b && !(a < (1u << 23) && b <= a && a - b <= 2)) {
            std::fprintf(stderr, "fuzz: parameter %zu saved as %u, then as %u\n", i / 4, a, b);
            return false;
        }
    }
    return true;
#else
    return false;
#endif
}

}  // namespace

int initialize()
{
    fuzz::keepMessageThreadRunning();
    return 0;
}

int testOneInput(const uint8_t* data, size_t size)
{
    vst2::AEffect* first = fuzz::open();
    fuzz::setChunk(first, data, size);
    fuzz::renderBlock(first);
    const std::vector<uint8_t> saved = fuzz::getChunk(first);

    vst2::AEffect* fresh = fuzz::open();
    fuzz::setChunk(fresh, saved.data(), saved.size());
    fuzz::renderBlock(fresh);
    const std::vector<uint8_t> again = fuzz::getChunk(fresh);
    if (!sameState(saved, again))
        fuzz::fail("a saved chunk restored into a fresh instance saves differently", saved, again);

    fuzz::setChunk(first, saved.data(), saved.size());
    const std::vector<uint8_t> third = fuzz::getChunk(first);
    if (!sameState(saved, third))
        fuzz::fail("restoring its own saved chunk changed the instance's state", saved, third);

    fuzz::close(fresh);
    fuzz::close(first);
    return 0;
}

}  // namespace fuzz
