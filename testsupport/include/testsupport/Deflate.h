#pragma once
// Raw deflate (no zlib or gzip wrapper), as a zip entry of method 8 holds
// it, for the tests that build compressed archives byte by byte.
#include <string>

namespace Korvane::TestSupport {

std::string DeflateRaw(const std::string& data);

} // namespace Korvane::TestSupport
