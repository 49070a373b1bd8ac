#pragma once
// Raw deflate (no zlib or gzip wrapper), as a zip entry of method 8 holds
// it, and the CRC-32 of zip entries, for the tests that build archives byte
// by byte.
#include <cstdint>
#include <string>

namespace Korvane::TestSupport {

std::string DeflateRaw(const std::string& data);
// The CRC-32 a zip entry records for data.
uint32_t Crc32(const std::string& data);

} // namespace Korvane::TestSupport
