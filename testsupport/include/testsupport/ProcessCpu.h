#pragma once
// CPU time (user and system) that this process has used so far, in seconds:
// the measure of the benchmarks that report a share of one core.
#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace Korvane::TestSupport {

inline double ProcessCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Each benchmark iteration sleeps for `span` while the process's threads run
// on; answers the CPU share of one core over the last one, in percent.
// `before()` runs just before each sleep and `after(wallSeconds)` just after
// it, outside the measured CPU time, for figures taken over the same span.
template <class BenchmarkState, class Before, class After>
double IdleCpuPercent(BenchmarkState& state, std::chrono::seconds span, Before before, After after)
{
    double share = 0.0;
    for ([[maybe_unused]] auto _ : state)
    {
        before();
        const double cpuBefore = ProcessCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(span);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        share = (ProcessCpuSeconds() - cpuBefore) / wall * 100.0;
        state.SetIterationTime(wall);
        after(wall);
    }
    return share;
}

template <class BenchmarkState>
double IdleCpuPercent(BenchmarkState& state, std::chrono::seconds span = std::chrono::seconds(10))
{
    return IdleCpuPercent(state, span, [] {}, [](double) {});
}

} // namespace Korvane::TestSupport
