#pragma once
// A periodic timer for hosts: create starts it, and its callback's onTimer
// runs every interval on the timer's own thread until stop or the last
// release. The SDK copy we build on has no timer, and this system has no
// windowless system timer, so each timer has a worker thread.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/source/fobject.h"

namespace Steinberg {

class Timer;

class ITimerCallback
{
public:
    virtual ~ITimerCallback() = default;
    virtual void onTimer(Timer* timer) = 0;
};

class Timer : public FObject
{
public:
    // Null when the callback is null, the interval is 0 or no thread can be
    // started. The caller holds the one reference.
    static Timer* create(ITimerCallback* callback, uint32 intervalMilliseconds);
    ~Timer() override;

    // Waits for a running onTimer to return, unless called from it; no call
    // starts after stop returns.
    void stop();

private:
    Timer(ITimerCallback* callback, uint32 intervalMilliseconds);
    void run();

    ITimerCallback* mCallback;
    uint32 mInterval;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopped = false;
    std::thread mThread;
};

} // namespace Steinberg
