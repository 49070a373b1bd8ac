/*
 * Reads this process's resident memory, and its peak, from the text files Linux keeps under
 * /proc/self. Nothing is cached: each call opens and parses its file again.
 */
#include "WorkingSet.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace Korvane::Platform {

uint64_t GetProcessWorkingSetBytes()
{
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr)
        return 0;
    unsigned long long size = 0;
    unsigned long long resident = 0;
    // The second field is the resident size in pages; the first is read only to reach it. With
    // 4096-byte pages, 2560 pages give 10485760 bytes.
    const int fields = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    if (fields != 2)
        return 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? resident * static_cast<uint64_t>(page) : 0;
}

bool GetProcessMemoryCounters(uint64_t& currentBytes, uint64_t& peakBytes)
{
    currentBytes = 0;
    peakBytes = 0;
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (file == nullptr)
        return false;
    bool haveCurrent = false;
    bool havePeak = false;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr)
    {
        unsigned long long kilobytes = 0;
        // The kernel reports these values in units of 1024 bytes, so 10240 becomes 10485760.
        if (std::strncmp(line, "VmRSS:", 6) == 0 && std::sscanf(line + 6, "%llu", &kilobytes) == 1)
        {
            currentBytes = kilobytes * 1024u;
            haveCurrent = true;
        }
        else if (std::strncmp(line, "VmHWM:", 6) == 0 && std::sscanf(line + 6, "%llu", &kilobytes) == 1)
        {
            peakBytes = kilobytes * 1024u;
            havePeak = true;
        }
    }
    std::fclose(file);
    if (haveCurrent && havePeak)
        return true;
    // One value without the other counts as failure, so a half-filled pair is cleared.
    currentBytes = 0;
    peakBytes = 0;
    return false;
}

} // namespace Korvane::Platform
