#pragma once
// CPU time (user and system) that this process has used so far, in seconds:
// the measure of the benchmarks that report a share of one core.
#include <sys/resource.h>

namespace Korvane::TestSupport {

inline double ProcessCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace Korvane::TestSupport
