#include "FileVersion.h"

#include <atomic>

namespace Korvane::Platform {

namespace {
std::atomic<const SimulatedFileVersions*> gSimulatedVersions{nullptr};
} // namespace

void SetSimulatedFileVersions(const SimulatedFileVersions* table)
{
    gSimulatedVersions.store(table);
}

bool ReadFileVersionWords(const std::string& path, uint32_t& mostSignificant, uint32_t& leastSignificant)
{
    const SimulatedFileVersions* table = gSimulatedVersions.load();
    if (table == nullptr)
        return false;
    const auto it = table->words.find(path);
    if (it == table->words.end())
        return false;
    mostSignificant = it->second.first;
    leastSignificant = it->second.second;
    return true;
}

std::string FormatFileVersion(uint32_t ms, uint32_t ls)
{
    return std::to_string((ms >> 16) & 0xFFu) + "." + std::to_string(ms & 0xFFu) + "." +
           std::to_string((ls >> 16) & 0xFFFFu) + "." + std::to_string(ls & 0xFFFFu);
}

} // namespace Korvane::Platform
