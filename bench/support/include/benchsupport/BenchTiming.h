#pragma once
// Timing helpers of the frame benchmarks: the calling thread's CPU time and
// how long a run lasts ("QV_BENCH_SECONDS", else the bench's own default).
#include <cstdlib>
#include <ctime>

namespace Korvane::BenchSupport {

// CPU time of the calling thread, in nanoseconds.
inline double ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Seconds a timed run lasts: "QV_BENCH_SECONDS" when it holds a positive
// number, else fallback.
inline double BenchSeconds(double fallback = 5.0)
{
    const char* text = std::getenv("QV_BENCH_SECONDS");
    const double s = text != nullptr ? std::atof(text) : fallback;
    return s > 0 ? s : fallback;
}

}  // namespace Korvane::BenchSupport
