#pragma once
// A named worker thread that sleeps until it is woken and then runs one pass
// of its work. Push work from any thread, then Wake(); several wakes before
// the worker runs lead to one pass. Stop() lets a waiting worker run one more
// pass, then joins it.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "basictools/SystemTools.h"

namespace Korvane {

class WorkerThread
{
public:
    explicit WorkerThread(std::string name) : mName(std::move(name)) {}
    virtual ~WorkerThread() { Stop(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void Start()
    {
        Stop();
        mStop.store(false);
        mThread = std::thread([this] { Run(); });
    }

    void Stop()
    {
        if (!mThread.joinable())
            return;
        mStop.store(true);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mWake = true;
        }
        mCondition.notify_all();
        mThread.join();
    }

    void Wake()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mWake = true;
        }
        mCondition.notify_all();
    }

protected:
    // One pass of work, on the worker's own thread.
    virtual void Execute() = 0;

private:
    void Run()
    {
        try
        {
            SetCurrentThreadName(mName);
        }
        catch (...)
        {
        }
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock(mMutex);
                if (mStop.load())
                    return;
                mCondition.wait(lock, [this] { return mWake; });
                mWake = false;
            }
            try
            {
                Execute();
            }
            catch (...)
            {
                // A failing pass must not end the worker.
            }
        }
    }

    std::string mName;
    std::thread mThread;
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mWake = false;
    std::atomic<bool> mStop{false};
};

} // namespace Korvane
