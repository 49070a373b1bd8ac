#pragma once
// Timers that belong to a thread, as a windowless system timer does where the
// host's user-interface thread runs a message loop: a timer's callback runs
// only on the thread that started it, and only when that thread dispatches its
// messages (DispatchThreadTimers). This system has no such message loop, so
// the thread's owner calls DispatchThreadTimers from its idle calls (an AAX
// host's periodic wake-up of its plug-ins on its user-interface thread).
#include <cstdint>
#include <functional>

namespace Korvane::Platform {

using ThreadTimerId = std::uint64_t;

// Starts a timer of the calling thread; its first call is due one interval
// from now. 0 when the interval is 0 or there is no callback.
ThreadTimerId StartThreadTimer(std::uint32_t intervalMilliseconds, std::function<void()> callback);

// No call of the timer starts after this returns. A call running on the
// timer's own thread (the caller itself, from inside the callback) finishes.
void StopThreadTimer(ThreadTimerId id);

// Runs each due timer of the calling thread once, in the order they were
// started; a timer that fell behind runs once and is due again one interval
// later. Answers how many callbacks ran.
int DispatchThreadTimers();

} // namespace Korvane::Platform
