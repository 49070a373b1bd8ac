#include "ThreadCpuTime.h"

#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace Korvane::Platform {

namespace {
// System time of one thread of this process in microseconds, from field 15
// (stime, clock ticks) of its stat file; false when the file cannot be read.
bool ReadKernelTimeUs(pid_t threadId, uint64_t& kernelUs)
{
    const std::string path = "/proc/self/task/" + std::to_string(threadId) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    char line[1024] = {};
    const size_t read = std::fread(line, 1, sizeof(line) - 1, file);
    std::fclose(file);
    line[read] = '\0';
    // The command name (field 2) may hold spaces and parentheses: the fields
    // that follow start after its last closing parenthesis.
    const char* rest = std::strrchr(line, ')');
    if (rest == nullptr)
        return false;
    unsigned long long userTicks = 0;
    unsigned long long systemTicks = 0;
    // Fields 3 to 13 are skipped, 14 is utime and 15 stime.
    if (std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &userTicks, &systemTicks) !=
        2)
        return false;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return false;
    kernelUs = static_cast<uint64_t>(systemTicks) * 1000000u / static_cast<uint64_t>(ticksPerSecond);
    return true;
}
} // namespace

ThreadCpuHandle OpenCurrentThreadCpuHandle()
{
    ThreadCpuHandle handle;
    handle.valid = ::pthread_getcpuclockid(::pthread_self(), &handle.clock) == 0;
    handle.threadId = static_cast<pid_t>(::syscall(SYS_gettid));
    return handle;
}

void CloseThreadCpuHandle(ThreadCpuHandle& handle)
{
    handle.valid = false;
    handle.hasLast = false;
    handle.lastUserUs = 0;
    handle.lastKernelUs = 0;
}

bool GetThreadCpuTimes(ThreadCpuHandle& handle, uint64_t& userUs, uint64_t& kernelUs)
{
    userUs = 0;
    kernelUs = 0;
    if (!handle.valid)
        return false;
    timespec ts{};
    if (::clock_gettime(handle.clock, &ts) != 0)
    {
        // The thread has ended: its final times are the last ones read.
        if (!handle.hasLast)
            return false;
        userUs = handle.lastUserUs;
        kernelUs = handle.lastKernelUs;
        return true;
    }
    const uint64_t totalUs =
        static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
    uint64_t systemUs = 0;
    if (!ReadKernelTimeUs(handle.threadId, systemUs))
        systemUs = 0;
    // The stat file counts in clock ticks while the clock is exact: the
    // kernel share never exceeds the total.
    kernelUs = systemUs < totalUs ? systemUs : totalUs;
    userUs = totalUs - kernelUs;
    handle.hasLast = true;
    handle.lastUserUs = userUs;
    handle.lastKernelUs = kernelUs;
    return true;
}

} // namespace Korvane::Platform
