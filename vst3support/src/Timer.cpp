#include "vst3support/Timer.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace Steinberg {

Timer* Timer::create(ITimerCallback* callback, uint32 intervalMilliseconds)
{
    if (callback == nullptr || intervalMilliseconds == 0)
        return nullptr;
    auto* timer = new Timer(callback, intervalMilliseconds);
    try
    {
        timer->mThread = std::thread([timer] { timer->run(); });
    }
    catch (const std::system_error&)
    {
        timer->release();
        return nullptr;
    }
    return timer;
}

Timer::Timer(ITimerCallback* callback, uint32 intervalMilliseconds)
    : mCallback(callback), mInterval(intervalMilliseconds)
{
}

Timer::~Timer()
{
    stop();
}

void Timer::stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopped = true;
    }
    mWake.notify_all();
    if (!mThread.joinable())
        return;
    if (mThread.get_id() == std::this_thread::get_id())
        mThread.detach();
    else
        mThread.join();
}

void Timer::run()
{
    auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(mInterval);
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mStopped)
    {
        if (mWake.wait_until(lock, due, [this] { return mStopped; }))
            break;
        lock.unlock();
        mCallback->onTimer(this);
        lock.lock();
        // A late call does not make the next ones bunch up.
        due = std::max(due + std::chrono::milliseconds(mInterval), std::chrono::steady_clock::now());
    }
}

} // namespace Steinberg
