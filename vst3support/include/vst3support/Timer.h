#pragma once
// A periodic timer for hosts: create starts it, and its callback's onTimer
// runs every interval until stop or the last release. The SDK copy we build on
// has no timer. Like the windowless system timer it stands for, a timer
// belongs to the thread that created it: onTimer runs on that thread, when it
// dispatches its messages (Korvane::Platform::DispatchThreadTimers).
#include "base/source/fobject.h"
#include "platform/ThreadTimers.h"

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
    // Null when the callback is null or the interval is 0. The caller holds
    // the one reference.
    static Timer* create(ITimerCallback* callback, uint32 intervalMilliseconds);
    ~Timer() override;

    // No call starts after stop returns.
    void stop();

private:
    Timer(ITimerCallback* callback, uint32 intervalMilliseconds);

    ITimerCallback* mCallback;
    Korvane::Platform::ThreadTimerId mId = 0;
};

} // namespace Steinberg
