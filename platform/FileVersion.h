#pragma once
// Version resources of files.
//
// Linux decision: ELF files carry no version resource, so ReadFileVersionWords
// answers false (no fixed file information). The text form of a version held
// in the two 32-bit words of such a resource is FormatFileVersion:
// (ms >> 16) & 0xFF . ms & 0xFF . ls >> 16 . ls & 0xFFFF.
#include <cstdint>
#include <string>

namespace Korvane::Platform {

bool ReadFileVersionWords(const std::string& path, uint32_t& mostSignificant, uint32_t& leastSignificant);
std::string FormatFileVersion(uint32_t mostSignificant, uint32_t leastSignificant);

} // namespace Korvane::Platform
