#pragma once
// The bound on what a zip archive may unpack to, shared by every reader of
// downloaded archives (the zip releases and the store's pack archives).
#include <cstdint>
#include <istream>
#include <string>

namespace Poco::Zip {
class ZipArchive;
}

namespace Korvane::UpdateManager {

// The most bytes an archive of zipBytes may unpack to: kMaxUnzipRatio times
// its size, and never less than kMinUnzipLimitBytes.
uint64_t UnzipLimitBytes(uint64_t zipBytes);

// The archive's unpacked size against UnzipLimitBytes of the file zipName:
// first as its entries declare it (the central directory's and the local
// headers' declarations both count), then, since a declaration can lie, as
// their data inflates from `in` (the stream archive was read from), each read
// stopped as soon as the total passes the limit. Nothing is written. A
// refusal is logged under logCategory.
bool UnpackedSizeWithinLimit(std::istream& in, const Poco::Zip::ZipArchive& archive, const std::string& zipName,
                             const char* logCategory);

} // namespace Korvane::UpdateManager
