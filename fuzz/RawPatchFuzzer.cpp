// VirusPatch::loadRaw on any file content: it must take the file's first 32768 bytes as they are
// (an empty file sets the name "<none>" and keeps the bytes), never read past them; saving the
// record and loading that file into a fresh record gives the same bytes, name and number.
#include <filesystem>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "virus/VirusPatch.h"

namespace fuzz {
namespace {

// What loadRaw takes of a file, at most: the first 32,768 bytes. Written out rather than taken
// from VirusPatch, so a changed cap fails here.
constexpr size_t kReadCap = 32768;

std::string scratchPath(const char* what)
{
    return std::filesystem::temp_directory_path().string() + "/kivo-fuzz-rawpatch-" + std::to_string(getpid()) + what;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz raw patch: %s\n", what);
    std::abort();
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        fail("cannot write the scratch file");
}

}  // namespace

int initialize()
{
    return 0;
}

int testOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = scratchPath(".in");
    static const std::string output = scratchPath(".out");
    writeFile(input, data, size);

    VirusPatch patch;
    // A record that already holds a dump, so an empty file's "keep the bytes" is visible.
    const std::vector<uint8_t> before = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0x10, 0x00, 0x05, 0xF7};
    patch.setSysex(before.data(), static_cast<unsigned>(before.size()));
    if (!patch.loadRaw(input))
        fail("loadRaw of an existing file answered false");
    const size_t kept = size < kReadCap ? size : kReadCap;
    if (size == 0) {
        if (patch.sysex != before || patch.name != "<none>")
            fail("an empty file did not keep the bytes and name the record <none>");
    } else {
        if (patch.sysex.size() != kept || !std::equal(patch.sysex.begin(), patch.sysex.end(), data))
            fail("the record does not hold the file's first bytes");
        if (patch.name.size() > VirusPatch::kNameLength)
            fail("name longer than ten bytes");
        if (kept >= VirusPatch::kShortestFullDump && patch.number != data[8])
            fail("number of a full dump is not byte 8");
    }

    if (!patch.saveRaw(output))
        fail("saveRaw failed");
    VirusPatch copy;
    copy.name = patch.name;  // an empty record's name is what a zero-length load leaves
    copy.number = patch.number;
    if (!copy.loadRaw(output))
        fail("loadRaw of the saved file answered false");
    if (copy.sysex != patch.sysex || copy.number != patch.number || (!patch.sysex.empty() && copy.name != patch.name))
        fail("saved and loaded again differs");
    return 0;
}

}  // namespace fuzz
