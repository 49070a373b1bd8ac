#include "updatemanager/ZipLimits.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>

#include "basictools/Log.h"
#include "updatemanager/Constants.h"

namespace Korvane::UpdateManager {

uint64_t UnzipLimitBytes(uint64_t zipBytes)
{
    const uint64_t scaled = zipBytes > UINT64_MAX / kMaxUnzipRatio ? UINT64_MAX : zipBytes * kMaxUnzipRatio;
    return std::max<uint64_t>(scaled, kMinUnzipLimitBytes);
}

bool UnpackedSizeWithinLimit(std::istream& in, const Poco::Zip::ZipArchive& archive, const std::string& zipName,
                             const char* logCategory)
{
    std::error_code ec;
    const uint64_t zipSize = std::filesystem::file_size(zipName, ec);
    if (ec)
        return false;
    const uint64_t limit = UnzipLimitBytes(zipSize);
    const auto refuse = [&](uint64_t size, const char* how) {
        CLog::Log(logCategory, kLogError, "Refused zip ", zipName, ": ", size, " unpacked bytes ", how, " where ",
                  limit, " are allowed for its ", zipSize, " bytes");
        return false;
    };
    uint64_t central = 0;
    for (auto it = archive.fileInfoBegin(); it != archive.fileInfoEnd(); ++it)
        central += it->second.getUncompressedSize();
    uint64_t local = 0;
    for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it)
        local += it->second.getUncompressedSize();
    if (std::max(central, local) > limit)
        return refuse(std::max(central, local), "declared");
    uint64_t total = 0;
    char block[8192];
    for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it)
    {
        if (it->second.isDirectory())
            continue;
        in.clear();
        Poco::Zip::ZipInputStream entry(in, it->second);
        while (entry)
        {
            entry.read(block, sizeof block);
            total += static_cast<uint64_t>(entry.gcount());
            if (total > limit)
                return refuse(total, "found");
        }
    }
    return true;
}

} // namespace Korvane::UpdateManager
