#pragma once
// Holds one thread of this process back on demand, without any hook in the
// code under test: while held, the thread is in the idle scheduling class
// and confined to one CPU on which competitor threads spin. A single
// competitor is not enough (the scheduler lets a woken idle-class thread
// run as soon as the one busy thread has used its slice); with eight, a
// woken held thread waits some tens of milliseconds at least, and the
// sequence a test runs meanwhile sees it stay where it was. Released, it
// may run on every CPU of the process again and in the normal class (where
// the system allows going back; otherwise it keeps the idle class and runs
// whenever a CPU has nothing else to do). A hold is thus strong, not
// absolute; Release tells whether the thread did stay put. Linux only.
#include <sched.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestWait.h"

namespace Korvane::net::Testing {

// The kernel id of the one thread of this process with the given name; 0
// when there is none or more than one.
inline pid_t ThreadNamed(const std::string& name)
{
    pid_t found = 0;
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
    {
        std::ifstream comm(task.path() / "comm");
        std::string text;
        if (std::getline(comm, text) && text == name)
        {
            found = static_cast<pid_t>(std::atoi(task.path().filename().c_str()));
            ++count;
        }
    }
    return count == 1 ? found : 0;
}

class ThreadHolder
{
public:
    explicit ThreadHolder(pid_t thread) : mThread(thread)
    {
        CPU_ZERO(&mAllowed);
        mValid = mThread > 0 && ::sched_getaffinity(0, sizeof mAllowed, &mAllowed) == 0;
        for (int cpu = 0; mValid && cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &mAllowed))
                mCpu = cpu; // the last one the process may use
        mValid = mValid && mCpu >= 0;
        for (int i = 0; mValid && i < kCompetitors; ++i)
            mCompetitors.emplace_back([this] { Compete(); });
    }
    ~ThreadHolder()
    {
        Release();
        SetState(false, true);
        for (auto& competitor : mCompetitors)
            competitor.join();
    }
    ThreadHolder(const ThreadHolder&) = delete;
    ThreadHolder& operator=(const ThreadHolder&) = delete;

    bool IsValid() const { return mValid; }

    // True once the thread is held (the competitors spin on its CPU).
    bool Hold()
    {
        if (!mValid)
            return false;
        const uint64_t before = mSpins.load();
        SetState(true, false);
        if (!WaitFor([&] { return mSpins.load() > before + 100000; }))
            return false;
        sched_param param{};
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(mCpu, &one);
        const bool held = ::sched_setscheduler(mThread, SCHED_IDLE, &param) == 0 &&
                          ::sched_setaffinity(mThread, sizeof one, &one) == 0;
        mRunsAtHold = RunCount();
        return held;
    }

    // True when the thread has not run at all since Hold (as far as the
    // system's scheduler statistics show).
    bool Release()
    {
        if (!mValid)
            return false;
        const int64_t runs = RunCount();
        ::sched_setaffinity(mThread, sizeof mAllowed, &mAllowed);
        sched_param param{};
        ::sched_setscheduler(mThread, SCHED_OTHER, &param);
        SetState(false, false);
        return runs >= 0 && runs == mRunsAtHold;
    }

private:
    // How many times the thread has been given a CPU; -1 when unknown.
    int64_t RunCount() const
    {
        std::ifstream stat("/proc/self/task/" + std::to_string(mThread) + "/schedstat");
        int64_t runNs = 0, waitNs = 0, runs = -1;
        stat >> runNs >> waitNs >> runs;
        return runs;
    }

    void SetState(bool hold, bool stop)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHold.store(hold);
        mStop.store(stop);
        mChanged.notify_all();
    }

    void Compete()
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(mCpu, &one);
        ::sched_setaffinity(0, sizeof one, &one);
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mChanged.wait(lock, [&] { return mHold.load() || mStop.load(); });
                if (mStop.load())
                    return;
            }
            while (mHold.load() && !mStop.load())
                mSpins.fetch_add(1);
        }
    }

    static constexpr int kCompetitors = 8;
    pid_t mThread;
    cpu_set_t mAllowed;
    int mCpu = -1;
    bool mValid = false;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::atomic<bool> mHold{false};
    std::atomic<bool> mStop{false};
    std::atomic<uint64_t> mSpins{0};
    int64_t mRunsAtHold = -1;
    std::vector<std::thread> mCompetitors;
};

} // namespace Korvane::net::Testing
