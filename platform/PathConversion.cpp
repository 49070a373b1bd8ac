/*
 * Turns text paths into native Linux ones and queries the file system, where an empty path counts
 * as not existing.
 */
#include "PathConversion.h"

#include <sys/stat.h>

namespace Korvane::Platform {

std::string ToNativePath(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

bool PathExists(std::string_view path)
{
    if (path.empty())
        return false;
    struct stat st;
    return ::stat(ToNativePath(path).c_str(), &st) == 0;
}

} // namespace Korvane::Platform
