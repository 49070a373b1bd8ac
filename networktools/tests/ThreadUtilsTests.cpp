/*
 * Checks the semaphore, the sample history, the resource monitor and the thread wrapper against
 * real threads and real time. The monitors share process-wide state: the two callbacks and one
 * background worker, which starts with the first running monitor and ends with the last one
 * stopped. A test therefore resets the callbacks it sets and stops its monitors before the next
 * test looks at the worker. Results that arrive from another thread are either polled for with a
 * time limit or read after a join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include "TestWait.h"
#include "networktools/thread/PilozenThread.h"
#include "networktools/thread/Semaphore.h"
#include "networktools/thread/ThreadResourceMonitor.h"
#include "platform/ThreadNames.h"

using namespace Korvane::Pilozen::Utils;

namespace {

using Korvane::net::Testing::WaitFor;

// Clears both process-wide callbacks when a test leaves its scope, also after a failed ASSERT
// returns early. Tests declare it first, so it is destroyed last, after the monitors that could
// still call a callback.
struct HookGuard
{
    ~HookGuard()
    {
        SetSampleCallback({});
        SetSummaryCallback({});
    }
};

} // namespace

TEST(PilozenSemaphore, SignalBeforeWaitIsSeenOnceAndWaitsClearIt)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Signal(); // several signals count as one
    EXPECT_TRUE(semaphore.Wait(1000));
    // The first wait consumed the signal, so this one has to run into its timeout.
    EXPECT_FALSE(semaphore.Wait(10));
    // A timeout of 0 polls the state without blocking.
    EXPECT_FALSE(semaphore.Wait(0));
}

TEST(PilozenSemaphore, SignalFromAnotherThreadWakesAWaiter)
{
    Semaphore semaphore;
    // The delay makes it likely that the main thread is already blocked in Wait when the signal
    // comes. The 5000 ms below is only an upper bound. Should the signal come first, it stays
    // pending and the test still passes.
    std::thread signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        semaphore.Signal();
    });
    EXPECT_TRUE(semaphore.Wait(5000));
    signaller.join();
}

TEST(SampleHistoryTest, KeepsTheLastSamplesNewestFirst)
{
    struct Case
    {
        size_t capacity;
        int pushes;
    };
    // The cases cover overflow, an exact fit, a partly filled history, a single slot and capacity
    // 0. With capacity 100 and 150 pushes, the snapshot holds samples 150 down to 51.
    for (const Case c : {Case{100, 150}, Case{100, 100}, Case{5, 3}, Case{1, 4}, Case{0, 2}})
    {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", pushes " + std::to_string(c.pushes));
        SampleHistory history(c.capacity);
        for (int i = 1; i <= c.pushes; ++i)
        {
            ThreadResourceSample s;
            // The counter serves as a serial number that shows which pushes survived and in what
            // order.
            s.userCounter = i;
            history.Push(s);
        }
        const auto snapshot = history.Snapshot();
        // Capacity 0 is expected to act as 1: two pushes give min(max(0, 1), 2) = 1 entry, the
        // second sample.
        const size_t expected = std::min<size_t>(std::max<size_t>(c.capacity, 1), static_cast<size_t>(c.pushes));
        ASSERT_EQ(snapshot.size(), expected);
        for (size_t i = 0; i < snapshot.size(); ++i)
            EXPECT_EQ(snapshot[i].userCounter, c.pushes - static_cast<int>(i));
    }
}

TEST(ThreadResourceMonitorTest, StopWithoutStartOrTwiceDoesNothing)
{
    HookGuard guard;
    int summaries = 0;
    SetSummaryCallback([&](uint64_t, const std::string&, const std::string&, const ThreadResourceSummary&) {
        ++summaries;
    });
    ThreadResourceMonitor monitor(Korvane::Platform::CurrentThreadId(), "idle", "Idle monitor", 10);
    monitor.Stop();
    EXPECT_EQ(summaries, 0);
    // The period is far longer than the test, so the summary counted below comes from Stop and not
    // from any sampling round.
    monitor.Start(60000);
    monitor.Stop();
    monitor.Stop();
    EXPECT_EQ(summaries, 1);
}

TEST(ThreadResourceMonitorTest, SamplesOfAnEndedThreadRepeatItsFinalTimes)
{
    HookGuard guard;
    // The monitor is built with id 0 and started inside the worker, the thread whose processor
    // times this test follows.
    ThreadResourceMonitor monitor(0, "ended", "Ended thread", 10);
    ThreadResourceSample last;
    pid_t threadId = 0;
    std::thread worker([&] {
        threadId = static_cast<pid_t>(::syscall(SYS_gettid));
        monitor.Start(60000);
        // Spinning for 20 ms gives the thread measurable processor time, which the check for a
        // total above 0 needs. The volatile sink keeps the increments from being optimised away.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        volatile uint64_t sink = 0;
        while (std::chrono::steady_clock::now() < until)
            sink = sink + 1;
        // Taken as the thread's last act, so that hardly any processor time can follow it. The
        // join then makes the sample readable here without a lock.
        last = monitor.TakeSample();
    });
    worker.join();
    // A join returns a little before the system lets the thread go, while
    // its clock may still answer (with the time its exit took).
    const std::string task = "/proc/self/task/" + std::to_string(threadId);
    // The deadline keeps a lingering task from hanging the test; the assertion after the loop
    // tells the two outcomes apart.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::filesystem::exists(task) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_FALSE(std::filesystem::exists(task)) << "the ended thread's task stays";
    ASSERT_GT(last.userTimeUs + last.kernelTimeUs, 0u);
    // The second round shows that the final times are kept, not just reported once.
    for (int i = 0; i < 2; ++i)
    {
        const ThreadResourceSample sample = monitor.TakeSample();
        EXPECT_EQ(sample.userTimeUs, last.userTimeUs);
        EXPECT_EQ(sample.kernelTimeUs, last.kernelTimeUs);
        EXPECT_EQ(sample.cpuLoad, 0.0) << "an ended thread uses no processor time";
    }
    monitor.Stop();
}

TEST(ThreadResourceMonitorTest, PeriodZeroMeansTheDefaultAndAStopBeforeAnySampleGivesAnInvalidSummary)
{
    HookGuard guard;
    ThreadResourceSummary delivered;
    // Filled with the opposite of what is expected, so the checks fail if the callback never
    // delivers a summary.
    delivered.valid = true;
    delivered.averageWorkingSet = 1;
    SetSummaryCallback([&](uint64_t, const std::string&, const std::string& name, const ThreadResourceSummary& s) {
        if (name == "zero")
            delivered = s;
    });
    ThreadResourceMonitor monitor(Korvane::Platform::CurrentThreadId(), "zero", "Zero period", 10);
    monitor.Start(0);
    EXPECT_EQ(monitor.GetPeriodMs(), ThreadResourceMonitor::kDefaultPeriodMs);
    monitor.Stop();
    EXPECT_FALSE(delivered.valid);
    EXPECT_EQ(delivered.averageWorkingSet, 0u);
    EXPECT_EQ(delivered.maximumCpuLoad, 0.0);
}

TEST(ThreadResourceMonitorTest, NeitherAJoiningMonitorNorAnEarlierWorkerGivesAnEarlySample)
{
    HookGuard guard;
    {
        // quick start-stop pairs end workers that may never have waited,
        // leaving their wake signal behind for the next worker
        ThreadResourceMonitor brief(Korvane::Platform::CurrentThreadId(), "brief", "Brief", 10);
        // Each Stop here removes the only running monitor and so ends the worker; each Start needs
        // a new one.
        for (int i = 0; i < 20; ++i)
        {
            brief.Start(60000);
            brief.Stop();
        }
        EXPECT_TRUE(brief.Snapshot().empty());
    }
    ThreadResourceMonitor first(Korvane::Platform::CurrentThreadId(), "first", "First", 10);
    ThreadResourceMonitor second(Korvane::Platform::CurrentThreadId(), "second", "Second", 10);
    first.Start(60000);
    // Gives the worker time to enter its long wait, so that the second Start interrupts a wait
    // already under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    second.Start(60000); // wakes the worker to look at the periods again
    // Leaves time for a wrong early sample to show up before its absence is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // the longest wait is seconds away: no round of samples is due yet
    EXPECT_TRUE(first.Snapshot().empty());
    EXPECT_TRUE(second.Snapshot().empty());
}

TEST(ThreadResourceMonitorTest, WorkerSamplesAtTheShortestPeriodAndEndsWithTheLastMonitor)
{
    HookGuard guard;
    // The sample callback runs on the monitor's worker while the test reads the list, so both
    // sides take this lock.
    std::mutex mutex;
    std::vector<std::string> sampled;
    SetSampleCallback([&](uint64_t, const std::string&, const std::string& name, const ThreadResourceSample&) {
        std::lock_guard<std::mutex> lock(mutex);
        sampled.push_back(name);
    });

    ThreadResourceMonitor slow(Korvane::Platform::CurrentThreadId(), "slow", "Slow", 100);
    ThreadResourceMonitor fast(Korvane::Platform::CurrentThreadId(), "fast", "Fast", 100);
    slow.Start(60000);
    EXPECT_TRUE(ThreadResourceMonitor::IsWorkerRunning());
    // The worker may already be waiting on the 60 s period. This Start has to make it look again,
    // or the wait below would time out.
    fast.Start(20);
    // the 20 ms period drives every monitor, the slow one included
    ASSERT_TRUE(WaitFor([&] { return slow.Snapshot().size() >= 3 && fast.Snapshot().size() >= 3; }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_NE(std::find(sampled.begin(), sampled.end(), "slow"), sampled.end());
    }

    // busy work shows up as CPU time of the monitored (this) thread
    const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    volatile uint64_t sink = 0;
    while (std::chrono::steady_clock::now() < busyUntil)
        sink = sink + 1;
    // The newest sample is the reference, and a later one must exceed it. Both reads rely on the
    // newest-first order.
    const auto before = fast.Snapshot().front().userTimeUs;
    ASSERT_TRUE(WaitFor([&] { return fast.Snapshot().front().userTimeUs > before; }));

    // One copy is checked throughout, because the worker goes on adding samples meanwhile.
    const auto samples = fast.Snapshot();
    for (size_t i = 1; i < samples.size(); ++i)
        EXPECT_GE(samples[i - 1].wallTime, samples[i].wallTime); // newest first
    EXPECT_GT(samples.front().workingSetBytes, 0u);
    EXPECT_GT(samples.front().stackBytes, 0u);
    EXPECT_GE(samples.front().cpuLoad, 0.0);

    const auto summary = fast.ComputeSummary();
    EXPECT_TRUE(summary.valid);
    EXPECT_GE(summary.maximumCpuLoad, summary.averageCpuLoad);
    EXPECT_GE(summary.maximumWorkingSet, summary.averageWorkingSet);

    // The slow monitor is still registered, so the worker must outlive this Stop. The last Stop is
    // checked without polling: the worker has to be gone when it returns.
    fast.Stop();
    EXPECT_TRUE(ThreadResourceMonitor::IsWorkerRunning());
    slow.Stop();
    EXPECT_FALSE(ThreadResourceMonitor::IsWorkerRunning());
    // a later start brings a new worker
    fast.Start(20);
    EXPECT_TRUE(ThreadResourceMonitor::IsWorkerRunning());
    fast.Stop();
    EXPECT_FALSE(ThreadResourceMonitor::IsWorkerRunning());
    EXPECT_GE(fast.Snapshot().size(), samples.size()); // the history survives Stop
}

TEST(PilozenThreadTest, ReportsStartAndTheExceptionThatEndedIt)
{
    struct Case
    {
        std::function<void()> body;
        std::string lastLine;
    };
    // One body throws a standard exception, one throws something else and one returns normally.
    // The empty last line marks the normal return, after which only the start line may exist.
    const std::vector<Case> cases = {
        {[] { throw std::runtime_error("boom"); }, "\U0001F480 Thread 'Worker' caught exception: boom"},
        {[] { throw 42; }, "\U0001F480 Thread 'Worker' caught unknown exception"},
        {[] {}, ""},
    };
    for (const auto& c : cases)
    {
        // The log lines are written on the new thread, so they and their lock are declared before
        // the thread and outlive it.
        std::mutex mutex;
        std::vector<std::string> lines;
        PilozenThread thread("worker.thread", "Worker", [&](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        }, c.body);
        // After the join no more lines can arrive, and the list can be read without the lock.
        thread.Join();
        ASSERT_FALSE(lines.empty());
        // rfind with position 0 matches only at the beginning, which makes this a prefix test; the
        // process and thread ids after it vary.
        EXPECT_EQ(lines.front().rfind("\U0001F9F5 Thread 'Worker' started: PID=", 0), 0u) << lines.front();
        EXPECT_NE(lines.front().find(", TID="), std::string::npos);
        if (c.lastLine.empty())
            EXPECT_EQ(lines.size(), 1u);
        else
        {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines.back(), c.lastLine);
        }
    }
}

TEST(PilozenThreadTest, NamesItselfOnlyWithALogCallback)
{
    std::string withLog;
    std::string withoutLog;
    // Each body reads the name from inside its own thread, since the query answers for the calling
    // thread.
    PilozenThread named("tcp.service.run.long", "Named", [](const std::string&) {},
                        [&] { withLog = Korvane::Platform::GetCurrentThreadName(); });
    named.Join();
    PilozenThread unnamed("other.name", "Unnamed", nullptr,
                          [&] { withoutLog = Korvane::Platform::GetCurrentThreadName(); });
    unnamed.Join();
    EXPECT_EQ(withLog, "tcp.service.run"); // cut to the system's 15 bytes
    EXPECT_NE(withoutLog, "other.name");
}

TEST(PilozenThreadTest, MonitorsItselfOnRequest)
{
    std::atomic<bool> release{false};
    std::unique_ptr<PilozenThread> thread;
    // The body uses the thread pointer, which is assigned only after make_unique returns, when the
    // new thread may already be running. The flag holds the body back until then; without it the
    // body could dereference a null pointer.
    std::atomic<bool> started{false};
    thread = std::make_unique<PilozenThread>("self.monitor", "Self", nullptr, [&] {
        while (!started.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        thread->StartResourceMonitoring(20);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    started.store(true);
    ASSERT_TRUE(WaitFor([&] { return thread->GetMonitor() != nullptr && !thread->GetMonitor()->Snapshot().empty(); }));
    EXPECT_EQ(thread->GetMonitor()->GetPeriodMs(), 20u);
    // Must come before Join, since the body loops until it sees this flag.
    release.store(true);
    thread->Join();
    thread.reset(); // stops the monitor
    EXPECT_FALSE(ThreadResourceMonitor::IsWorkerRunning());
}
