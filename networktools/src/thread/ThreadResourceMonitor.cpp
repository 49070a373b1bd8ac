/*
 * Samples the CPU time, stack size and process working set for registered threads from one shared
 * worker. Start takes a baseline on the thread to be measured and registers the monitor; in each
 * round the worker stores a sample in the monitor's ring buffer and passes it to the sample hook.
 * Stop unregisters the monitor and gives the summary hook the averages and maxima of the samples
 * still held. The registry keeps raw pointers, so a monitor has to be unregistered before it goes.
 */
#include "networktools/thread/ThreadResourceMonitor.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "basictools/SystemTools.h"
#include "networktools/thread/Semaphore.h"
#include "platform/WorkingSet.h"

namespace Korvane::Pilozen::Utils {

namespace {
int64_t SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t WallNow100ns()
{
    // Counted in 100 ns ticks from the system_clock epoch. This clock can be set, so intervals are
    // measured with SteadyNowNs instead.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() /
           100;
}

// Stack size of the calling thread, or 0.
uint64_t CurrentStackSize()
{
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) != 0)
        return 0;
    size_t size = 0;
    void* address = nullptr;
    const bool ok = ::pthread_attr_getstack(&attr, &address, &size) == 0;
    ::pthread_attr_destroy(&attr);
    return ok ? size : 0;
}

std::mutex gHookMutex;
SampleCallback gSampleCallback;
SummaryCallback gSummaryCallback;

SampleCallback GetSampleHook()
{
    // The copy is called after this lock is released, so a hook may itself replace the hooks; one
    // replaced meanwhile can still be called once more.
    std::lock_guard<std::mutex> lock(gHookMutex);
    return gSampleCallback;
}
SummaryCallback GetSummaryHook()
{
    std::lock_guard<std::mutex> lock(gHookMutex);
    return gSummaryCallback;
}

// All started monitors of the process and the one worker that samples them.
class ThreadMonitoringRegistry
{
public:
    static ThreadMonitoringRegistry& Instance()
    {
        // kept until the process ends: monitors of static objects may stop late
        static auto* registry = new ThreadMonitoringRegistry;
        return *registry;
    }

    void Register(ThreadResourceMonitor* monitor)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const bool idle = mMonitors.empty() && !mRunning.load();
        mMonitors.push_back(monitor);
        if (idle)
        {
            if (mWorker.joinable())
                mWorker.join(); // a worker that ended on its own
            mRunning.store(true);
            // A worker still being joined by a Stop on another thread sees
            // that it is no longer the current one and ends.
            const uint64_t generation = mGeneration.fetch_add(1) + 1;
            try
            {
                mWorker = std::thread([this, generation] { Run(generation); });
            }
            catch (...)
            {
                mRunning.store(false);
                // Undoes the registration, so the list keeps no pointer to a monitor whose Start
                // has failed.
                mMonitors.pop_back();
                throw;
            }
        }
        else
            mWake.Signal(); // a shorter period takes effect at once
    }

    void Unregister(ThreadResourceMonitor* monitor)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mMonitors.erase(std::remove(mMonitors.begin(), mMonitors.end(), monitor), mMonitors.end());
        // The exchange lets only one caller take the worker over. It is moved out and joined
        // without the mutex, because the worker needs that mutex to finish its round.
        if (mMonitors.empty() && mRunning.exchange(false))
        {
            std::thread worker = std::move(mWorker);
            lock.unlock();
            mWake.Signal();
            if (worker.get_id() == std::this_thread::get_id())
            {
                // stopped from a sample hook: the worker cannot join itself
                worker.detach();
                throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
            }
            worker.join();
        }
    }

    bool IsRunning() const { return mRunning.load(); }

private:
    // mRunning alone is not enough: Register may have set it again while the old worker is still
    // being joined, and only the generation tells the two apart.
    bool IsCurrent(uint64_t generation) const { return mRunning.load() && mGeneration.load() == generation; }

    void Run(uint64_t generation)
    {
        try
        {
            Korvane::SetCurrentThreadName("thread.monitoring");
        }
        catch (...)
        {
        }
        // A wake only makes the worker look at the periods again: a round of
        // samples is taken when the shortest period has passed since the last
        // round. A signal left over from an earlier worker, or one from a
        // monitor joining, therefore never gives an early sample.
        int64_t lastRoundNs = SteadyNowNs();
        while (IsCurrent(generation))
        {
            uint32_t waitMs = ThreadResourceMonitor::kLongestWaitMs;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                // The shortest period drives all monitors: with periods of 5000 and 1000 ms both
                // are sampled about every 1000 ms, or more often if kLongestWaitMs is smaller.
                for (auto* monitor : mMonitors)
                    waitMs = std::min(waitMs, monitor->GetPeriodMs());
            }
            const int64_t dueNs = lastRoundNs + static_cast<int64_t>(waitMs) * 1000000;
            const int64_t nowNs = SteadyNowNs();
            if (nowNs < dueNs)
            {
                const int64_t leftNs = dueNs - nowNs;
                // Rounded up, so 400,000 ns left waits 1 ms; rounding down would give 0 and spin
                // until the round is due.
                mWake.Wait(static_cast<uint32_t>((leftNs + 999999) / 1000000));
                continue;
            }
            lastRoundNs = nowNs;
            // Held for the whole round, so Unregister cannot return while its monitor is being
            // sampled and the raw pointers stay valid.
            std::lock_guard<std::mutex> lock(mMutex);
            for (auto* monitor : mMonitors)
                if (monitor->IsRunning())
                    monitor->RecordSample();
        }
    }

    std::mutex mMutex;
    std::vector<ThreadResourceMonitor*> mMonitors;
    std::thread mWorker;
    std::atomic<bool> mRunning{false};
    std::atomic<uint64_t> mGeneration{0};
    Semaphore mWake;
};
} // namespace

void SetSampleCallback(SampleCallback callback)
{
    std::lock_guard<std::mutex> lock(gHookMutex);
    gSampleCallback = std::move(callback);
}

void SetSummaryCallback(SummaryCallback callback)
{
    std::lock_guard<std::mutex> lock(gHookMutex);
    gSummaryCallback = std::move(callback);
}

// ---- SampleHistory ----

SampleHistory::SampleHistory(size_t capacity) : mSlots(std::max<size_t>(capacity, 1)) {}

// Overwrites the oldest sample once the ring is full. With 3 slots, pushing A, B, C, D leaves D,
// B, C and mWriteIndex at 1, where the oldest entry is.
void SampleHistory::Push(const ThreadResourceSample& sample)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSlots[mWriteIndex] = sample;
    mWriteIndex = (mWriteIndex + 1) % mSlots.size();
    if (mCount < mSlots.size())
        ++mCount;
}

// Returns the samples newest first. The oldest is at mWriteIndex in a full ring and at 0 before
// that, so D, B, C in the slots is read as B, C, D and reversed to D, C, B.
std::vector<ThreadResourceSample> SampleHistory::Snapshot() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<ThreadResourceSample> out;
    out.reserve(mCount);
    const size_t start = mCount < mSlots.size() ? 0 : mWriteIndex;
    for (size_t i = 0; i < mCount; ++i)
        out.push_back(mSlots[(start + i) % mSlots.size()]);
    std::reverse(out.begin(), out.end());
    return out;
}

// ---- ThreadResourceMonitor ----

struct ThreadResourceMonitor::MonitorState
{
    explicit MonitorState(size_t capacity) : history(capacity) {}
    SampleHistory history;
    // The last values are the starting point of the next load interval; Start and TakeSample
    // change them under mSampleMutex.
    int64_t lastSampleNs = 0;
    uint64_t lastUserUs = 0;
    uint64_t lastKernelUs = 0;
    std::atomic<int64_t> userCounter{0};
    std::atomic<bool> running{false};
    std::atomic<uint32_t> periodMs{kInitialPeriodMs};
    std::string name;
    std::string description;
    uint64_t threadId = 0;
    Platform::ThreadCpuHandle handle;
    uint64_t stackBytes = 0;
};

ThreadResourceMonitor::ThreadResourceMonitor(uint64_t threadId, std::string name, std::string description,
                                             size_t capacity)
    : mState(std::make_unique<MonitorState>(capacity))
{
    mState->threadId = threadId;
    mState->name = std::move(name);
    mState->description = std::move(description);
    mState->lastSampleNs = SteadyNowNs();
}

ThreadResourceMonitor::~ThreadResourceMonitor()
{
    try
    {
        Stop();
    }
    catch (...)
    {
    }
}

bool ThreadResourceMonitor::IsRunning() const { return mState->running.load(); }
uint32_t ThreadResourceMonitor::GetPeriodMs() const { return mState->periodMs.load(); }
uint64_t ThreadResourceMonitor::GetThreadId() const { return mState->threadId; }
bool ThreadResourceMonitor::IsWorkerRunning() { return ThreadMonitoringRegistry::Instance().IsRunning(); }

// Must be called on the thread to be measured, since the stack size is read from the caller. A
// running monitor ignores the call and keeps its period; 0 selects kDefaultPeriodMs.
void ThreadResourceMonitor::Start(uint32_t periodMs)
{
    if (mState->running.exchange(true))
        return;
    mState->periodMs.store(periodMs == 0 ? kDefaultPeriodMs : periodMs);
    {
        // The baseline is taken before Register, so the first sample covers the time since Start
        // and not the thread's whole CPU time.
        std::lock_guard<std::mutex> lock(mSampleMutex);
        mState->handle = Platform::OpenCurrentThreadCpuHandle();
        mState->stackBytes = CurrentStackSize();
        mState->lastSampleNs = SteadyNowNs();
        if (!Platform::GetThreadCpuTimes(mState->handle, mState->lastUserUs, mState->lastKernelUs))
            mState->lastUserUs = mState->lastKernelUs = 0;
    }
    try
    {
        ThreadMonitoringRegistry::Instance().Register(this);
    }
    catch (...)
    {
        mState->running.store(false);
        throw;
    }
}

// Only the call that clears running does the work; a repeated Stop returns at once. Unregister
// comes before the summary and the closing of the handle, so the worker no longer samples this
// monitor by then.
void ThreadResourceMonitor::Stop()
{
    if (!mState->running.exchange(false))
        return;
    ThreadMonitoringRegistry::Instance().Unregister(this);
    if (auto hook = GetSummaryHook())
        hook(mState->threadId, mState->description, mState->name, ComputeSummary());
    std::lock_guard<std::mutex> lock(mSampleMutex);
    Platform::CloseThreadCpuHandle(mState->handle);
}

// Each call moves the baseline, so cpuLoad covers the time since the previous call. 200,000 us of
// user and 50,000 us of kernel time within 1,000,000 us give 25.0, a percentage of one core.
ThreadResourceSample ThreadResourceMonitor::TakeSample()
{
    ThreadResourceSample sample;
    sample.wallTime = WallNow100ns();
    std::lock_guard<std::mutex> lock(mSampleMutex);
    uint64_t user = 0;
    uint64_t kernel = 0;
    if (!Platform::GetThreadCpuTimes(mState->handle, user, kernel))
        user = kernel = 0;
    const int64_t now = SteadyNowNs();
    const int64_t elapsedUs = (now - mState->lastSampleNs) / 1000;
    // Guards the division: samples less than 1 us apart leave cpuLoad at its default.
    if (elapsedUs >= 1)
    {
        // A counter below its last value counts as 0, as the unsigned difference would wrap to a
        // huge load.
        const uint64_t du = user > mState->lastUserUs ? user - mState->lastUserUs : 0;
        const uint64_t dk = kernel > mState->lastKernelUs ? kernel - mState->lastKernelUs : 0;
        sample.cpuLoad = static_cast<double>(du + dk) / static_cast<double>(elapsedUs) * 100.0;
    }
    mState->lastSampleNs = now;
    mState->lastUserUs = user;
    mState->lastKernelUs = kernel;
    sample.userTimeUs = user;
    sample.kernelTimeUs = kernel;
    sample.stackBytes = mState->stackBytes;
    sample.workingSetBytes = Platform::GetProcessWorkingSetBytes();
    sample.userCounter = mState->userCounter.load();
    return sample;
}

void ThreadResourceMonitor::RecordSample()
{
    const ThreadResourceSample sample = TakeSample();
    mState->history.Push(sample);
    if (auto hook = GetSampleHook())
        hook(mState->threadId, mState->description, mState->name, sample);
}

std::vector<ThreadResourceSample> ThreadResourceMonitor::Snapshot() const
{
    return mState->history.Snapshot();
}

// Covers only the samples still in the ring, so older peaks are lost once they are overwritten.
// Without samples the summary is returned before valid is set.
ThreadResourceSummary ThreadResourceMonitor::ComputeSummary() const
{
    ThreadResourceSummary summary;
    const auto samples = Snapshot();
    if (samples.empty())
        return summary;
    double loadSum = 0.0;
    uint64_t stackSum = 0;
    uint64_t workingSum = 0;
    for (const auto& s : samples)
    {
        loadSum += s.cpuLoad;
        stackSum += s.stackBytes;
        workingSum += s.workingSetBytes;
        summary.maximumCpuLoad = std::max(summary.maximumCpuLoad, s.cpuLoad);
        summary.maximumStack = std::max(summary.maximumStack, s.stackBytes);
        summary.maximumWorkingSet = std::max(summary.maximumWorkingSet, s.workingSetBytes);
    }
    const auto n = samples.size();
    summary.averageCpuLoad = loadSum / static_cast<double>(n);
    summary.averageStack = stackSum / n;
    summary.averageWorkingSet = workingSum / n;
    summary.valid = true;
    return summary;
}

} // namespace Korvane::Pilozen::Utils
