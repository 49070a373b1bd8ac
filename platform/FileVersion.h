#pragma once
// Version resources of files.
//
// Linux decision: ELF files carry no version resource, so ReadFileVersionWords
// answers false (no fixed file information). The text form of a version held
// in the two 32-bit words of such a resource is FormatFileVersion:
// (ms >> 16) & 0xFF . ms & 0xFF . ls >> 16 . ls & 0xFFFF.
//
// Simulated version resources stand in for Windows files where tests select
// them: while a table is installed, a path it holds answers its two words
// (the path exactly as the caller passes it); other paths still answer false.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace Korvane::Platform {

bool ReadFileVersionWords(const std::string& path, uint32_t& mostSignificant, uint32_t& leastSignificant);
std::string FormatFileVersion(uint32_t mostSignificant, uint32_t leastSignificant);

struct SimulatedFileVersions
{
    // path -> (most significant word, least significant word)
    std::map<std::string, std::pair<uint32_t, uint32_t>> words;
};

// Installs `table` (not owned, not changed while installed; null gives the
// Linux behaviour back).
void SetSimulatedFileVersions(const SimulatedFileVersions* table);

} // namespace Korvane::Platform
