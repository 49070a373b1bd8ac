#pragma once
// CPU time of one thread, readable from any thread of the process.
//
// Linux decisions: a handle is the thread's CPU-time clock from
// pthread_getcpuclockid, taken on the thread itself. The clock gives the
// thread's total CPU time only; it is reported as user time, and kernel time
// is reported as 0. Once the thread has ended, the clock can no longer be
// read and the query fails.
#include <cstdint>
#include <ctime>

namespace Korvane::Platform {

struct ThreadCpuHandle
{
    clockid_t clock{};
    bool valid = false;
};

// The calling thread's CPU clock; invalid when the system refuses it.
ThreadCpuHandle OpenCurrentThreadCpuHandle();
void CloseThreadCpuHandle(ThreadCpuHandle& handle);

// User and kernel CPU time in microseconds; false when the handle is invalid
// or the clock cannot be read.
bool GetThreadCpuTimes(const ThreadCpuHandle& handle, uint64_t& userUs, uint64_t& kernelUs);

} // namespace Korvane::Platform
