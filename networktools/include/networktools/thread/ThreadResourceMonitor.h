#pragma once
// Resource monitor of one thread: every period the process-wide worker
// "thread.monitoring" samples the thread's CPU time, a stack figure and the
// process's working set into a bounded ring of samples. Each sample and the
// final summary go to two optional process-wide hooks.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ThreadCpuTime.h"

namespace Korvane::Pilozen::Utils {

struct ThreadResourceSample
{
    int64_t wallTime = 0;       // 100 ns units since 1970-01-01 UTC
    double cpuLoad = 0.0;       // percent of one processor since the previous sample
    uint64_t userTimeUs = 0;
    uint64_t kernelTimeUs = 0;
    uint64_t stackBytes = 0;    // stack size of the monitored thread
    uint64_t workingSetBytes = 0;
    int64_t userCounter = 0;
};

struct ThreadResourceSummary
{
    double averageCpuLoad = 0.0;
    double maximumCpuLoad = 0.0;
    uint64_t averageStack = 0;
    uint64_t maximumStack = 0;
    uint64_t averageWorkingSet = 0;
    uint64_t maximumWorkingSet = 0;
    bool valid = false;
};

// Ring of the last samples; capacity at least 1.
class SampleHistory
{
public:
    explicit SampleHistory(size_t capacity);
    void Push(const ThreadResourceSample& sample);
    // Newest first.
    std::vector<ThreadResourceSample> Snapshot() const;
    size_t Capacity() const { return mSlots.size(); }

private:
    std::vector<ThreadResourceSample> mSlots;
    size_t mWriteIndex = 0;
    size_t mCount = 0;
    mutable std::mutex mMutex;
};

using SampleCallback = std::function<void(uint64_t threadId, const std::string& description,
                                          const std::string& name, const ThreadResourceSample&)>;
using SummaryCallback = std::function<void(uint64_t threadId, const std::string& description,
                                           const std::string& name, const ThreadResourceSummary&)>;

// Process-wide hooks, empty at start. Install them before monitors start;
// they must not start or stop monitors.
void SetSampleCallback(SampleCallback callback);
void SetSummaryCallback(SummaryCallback callback);

class ThreadResourceMonitor
{
public:
    static constexpr uint32_t kInitialPeriodMs = 5000;
    static constexpr uint32_t kDefaultPeriodMs = 10000;
    static constexpr uint32_t kLongestWaitMs = 5000;

    ThreadResourceMonitor(uint64_t threadId, std::string name, std::string description, size_t capacity);
    virtual ~ThreadResourceMonitor();
    ThreadResourceMonitor(const ThreadResourceMonitor&) = delete;
    ThreadResourceMonitor& operator=(const ThreadResourceMonitor&) = delete;

    // Must be called on the monitored thread. Period 0 means 10,000 ms.
    void Start(uint32_t periodMs);
    // Any thread but the monitoring worker. Delivers the summary.
    void Stop();
    ThreadResourceSample TakeSample();
    ThreadResourceSummary ComputeSummary() const;
    std::vector<ThreadResourceSample> Snapshot() const;

    bool IsRunning() const;
    uint32_t GetPeriodMs() const;
    uint64_t GetThreadId() const;

    // Used by the monitoring worker.
    void RecordSample();

    // Whether the process-wide worker thread currently runs.
    static bool IsWorkerRunning();

private:
    struct MonitorState;
    std::unique_ptr<MonitorState> mState;
    mutable std::mutex mSampleMutex;
};

} // namespace Korvane::Pilozen::Utils
