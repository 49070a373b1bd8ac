#include "FileVersion.h"

namespace Korvane::Platform {

bool ReadFileVersionWords(const std::string&, uint32_t&, uint32_t&)
{
    return false;
}

std::string FormatFileVersion(uint32_t ms, uint32_t ls)
{
    return std::to_string((ms >> 16) & 0xFFu) + "." + std::to_string(ms & 0xFFu) + "." +
           std::to_string((ls >> 16) & 0xFFFFu) + "." + std::to_string(ls & 0xFFFFu);
}

} // namespace Korvane::Platform
