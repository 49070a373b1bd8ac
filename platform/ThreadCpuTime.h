#pragma once
// CPU time of one thread, readable from any thread of the process.
//
// Linux decisions: a handle is the thread's CPU-time clock from
// pthread_getcpuclockid together with its kernel thread id, both taken on the
// thread itself. The clock gives the thread's total CPU time to the
// nanosecond; the kernel-mode share comes from the system time that
// /proc/self/task/<tid>/stat reports (in clock ticks), and the user time is
// the rest. When the stat file cannot be read, the whole time counts as user
// time. Once the thread has ended its clock can no longer be read: the times
// read last through the handle are given again, so the samples of an ended
// thread repeat its final times.
#include <cstdint>
#include <ctime>
#include <sys/types.h>

namespace Korvane::Platform {

struct ThreadCpuHandle
{
    clockid_t clock{};
    pid_t threadId = 0;
    bool valid = false;
    // The last times read through this handle, given again once the thread
    // has ended.
    bool hasLast = false;
    uint64_t lastUserUs = 0;
    uint64_t lastKernelUs = 0;
};

// The calling thread's CPU clock; invalid when the system refuses it.
ThreadCpuHandle OpenCurrentThreadCpuHandle();
void CloseThreadCpuHandle(ThreadCpuHandle& handle);

// User and kernel CPU time in microseconds; false when the handle is invalid
// or the thread's times were never readable.
bool GetThreadCpuTimes(ThreadCpuHandle& handle, uint64_t& userUs, uint64_t& kernelUs);

} // namespace Korvane::Platform
