#include "updatemanager/scanner/ProductModel.h"

#include <system_error>

#include <boost/filesystem.hpp>

#include "platform/PathConversion.h"
#include "updatemanager/Constants.h"

namespace Korvane::UpdateManager {

namespace {

// A 16-bit part: decimal, an optional leading "+", a leading "-" giving the
// value modulo 65536.
bool ParsePart(const std::string& part, uint64_t& out)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-'))
    {
        negative = part[i] == '-';
        ++i;
    }
    if (i == part.size())
        return false;
    uint64_t v = 0;
    for (; i < part.size(); ++i)
    {
        const char c = part[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        if (v > 65535)
            return false;
    }
    out = negative ? ((65536 - v) & 0xFFFF) : v;
    return true;
}

} // namespace

uint64_t VersionToNumber(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() < 2)
        return 0;
    uint64_t result = 0;
    for (std::size_t i = 0; i < 4; ++i)
    {
        uint64_t v = 0;
        if (i < parts.size() && !ParsePart(parts[i], v))
            return 0;
        result = (result << 16) | v;
    }
    return result;
}

void ProductModel::UpdateUninstallerState()
{
    uninstallerIndex = 0;
    uninstallerFound = false;
    if (uninstallers.empty() || installedVersion == kVersionNotInstalled)
        return;
    if (!uninstallerMinVersion.empty() && VersionToNumber(installedVersion) < VersionToNumber(uninstallerMinVersion))
        return;
    for (std::size_t i = 0; i < uninstallers.size(); ++i)
    {
        // A path that cannot be examined (access denied and the like) counts
        // as not there.
        boost::system::error_code ec;
        const auto st = boost::filesystem::symlink_status(Platform::ToNativePath(uninstallers[i]), ec);
        if (!ec && boost::filesystem::exists(st))
        {
            uninstallerFound = true;
            uninstallerIndex = i;
            return;
        }
    }
}

} // namespace Korvane::UpdateManager
