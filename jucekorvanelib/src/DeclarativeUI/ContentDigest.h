#pragma once
// Equal-content test of a file and an in-memory stream by size and MD5 digest
// (the digest only detects equal bytes; nothing here is cryptographic).
#include <cstdint>
#include <istream>
#include <string>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

// MD5 of every byte from the stream's current position to its end, as 32
// lower-case hexadecimal characters.
std::string ComputeStreamMd5(std::istream& input);
// True when the file has expectedSize bytes and the same digest as the
// stream; a file of another size (or none) is never read.
bool FileContentEquals(const std::wstring& filePath, std::istream& input, int64_t expectedSize);

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
