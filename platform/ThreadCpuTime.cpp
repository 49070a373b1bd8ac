#include "ThreadCpuTime.h"

#include <pthread.h>

namespace Korvane::Platform {

ThreadCpuHandle OpenCurrentThreadCpuHandle()
{
    ThreadCpuHandle handle;
    handle.valid = ::pthread_getcpuclockid(::pthread_self(), &handle.clock) == 0;
    return handle;
}

void CloseThreadCpuHandle(ThreadCpuHandle& handle)
{
    handle.valid = false;
}

bool GetThreadCpuTimes(const ThreadCpuHandle& handle, uint64_t& userUs, uint64_t& kernelUs)
{
    userUs = 0;
    kernelUs = 0;
    if (!handle.valid)
        return false;
    timespec ts{};
    if (::clock_gettime(handle.clock, &ts) != 0)
        return false;
    userUs = static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
    return true;
}

} // namespace Korvane::Platform
