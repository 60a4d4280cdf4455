#include "virus/VirusPatch.h"

#include "virus/FileIo.h"
#include "virus/VirusMessages.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace virus {

bool writeWholeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    ok = std::fflush(file) == 0 && ok;
    // fclose must run whatever happened before; its failure (deferred write errors) counts too.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace virus

VirusPatch::VirusPatch() {}

VirusPatch::~VirusPatch() {}

std::string VirusPatch::getName() const
{
    return name;
}

void VirusPatch::setSysex(const uint8_t* data, unsigned length)
{
    if (length == 0) {
        // The editors show this for an empty import; the old bytes stay.
        name = "<none>";
        return;
    }
    sysex.assign(data, data + length);
    if (length >= kShortestFullDump) {
        number = data[virus::kDumpPartPosition];
        const char* nameBytes = reinterpret_cast<const char*>(data + kNamePosition);
        const void* nul = std::memchr(nameBytes, 0, kNameLength);
        const size_t nameLength = nul ? static_cast<size_t>(static_cast<const char*>(nul) - nameBytes) : kNameLength;
        name.assign(nameBytes, nameLength);
    }
}

void VirusPatch::setSysex(const std::vector<uint8_t>& data)
{
    if (!data.empty())
        setSysex(data.data(), static_cast<unsigned>(data.size()));
}

bool VirusPatch::saveRaw(const std::string& path) const
{
    return virus::writeWholeFile(path, sysex.data(), sysex.size());
}

bool VirusPatch::loadRaw(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Files are read into a zero-filled buffer of the read limit; anything beyond it is ignored.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kRawReadLimit]());
    const size_t got = std::fread(buffer.get(), 1, kRawReadLimit, file);
    // A path that opens but cannot be read (a directory, an I/O error) is a failure, not an
    // empty file: the record stays as it was.
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed)
        return false;
    setSysex(buffer.get(), static_cast<unsigned>(got));
    return true;
}
