// Whole-file writing for the patch files, with every failure reported: a short write, a failed
// flush or a failed close (where a full disk usually shows up, since stdio buffers) answers false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace virus {

// Creates or truncates `path` and writes `size` bytes. False when the file cannot be opened,
// written or closed; a file that could be opened is left as far as it was written.
bool writeWholeFile(const std::string& path, const uint8_t* data, size_t size);

}  // namespace virus
