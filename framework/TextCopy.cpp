#include <algorithm>
#include <cstring>
#include <string>

#include "framework/PluginWrapper.h"

namespace VANTORE {

void copyTextToHost(const std::string& text, void* buffer)
{
    if (buffer == nullptr)
        return;
    auto* out = static_cast<char*>(buffer);
    // Copy through the NUL or 16 bytes, whichever comes first; the host's bytes after a short
    // text's NUL stay as they were.
    const size_t n = std::min<size_t>(text.size() + 1, 16);
    std::memcpy(out, text.c_str(), n);
    out[15] = 0;
}

}  // namespace VANTORE
