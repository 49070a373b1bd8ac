/*
 * Calls a callback at a fixed interval from a platform thread timer until stop or destruction, and
 * refuses a null callback or zero interval.
 */
#include "vst3support/Timer.h"

namespace Steinberg {

Timer* Timer::create(ITimerCallback* callback, uint32 intervalMilliseconds)
{
    if (callback == nullptr || intervalMilliseconds == 0)
        return nullptr;
    return new Timer(callback, intervalMilliseconds);
}

Timer::Timer(ITimerCallback* callback, uint32 intervalMilliseconds) : mCallback(callback)
{
    mId = Korvane::Platform::StartThreadTimer(intervalMilliseconds, [this] { mCallback->onTimer(this); });
}

Timer::~Timer()
{
    stop();
}

void Timer::stop()
{
    // Zero marks a stopped timer, so repeated stops do nothing.
    if (mId == 0)
        return;
    Korvane::Platform::StopThreadTimer(mId);
    mId = 0;
}

} // namespace Steinberg
