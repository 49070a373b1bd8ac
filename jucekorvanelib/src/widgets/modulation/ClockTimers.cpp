/*
 * Keeps a deadline in clock nanoseconds and a running flag for each id, and uses the toolkit's
 * timers only as wake-ups. `Start` records the deadline before it asks for a wake-up; on expiry
 * `Due` compares the deadline with the clock and asks for another while time is left. `PollTimers`
 * reaches the callback from the same two arrays without the toolkit.
 */
#include "jucekorvanelib/widgets/modulation/ClockTimers.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/ActionClock.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr int64_t kNanosPerMs = 1000000;

bool Valid(int id)
{
    return id >= 0 && id < ClockTimers::kCount;
}

// The toolkit's count for that many nanoseconds: whole milliseconds, at
// least 1.
int ToolkitMs(int64_t ns)
{
    // Rounds up, so the count does not end before the remaining time: 1500000 ns gives 2 ms, not
    // 1.
    const int64_t ms = (ns + kNanosPerMs - 1) / kNanosPerMs;
    return static_cast<int>(std::clamp<int64_t>(ms, 1, std::numeric_limits<int>::max()));
}

}  // namespace

ClockTimers::ClockTimers(std::function<void(int, int)> start, std::function<void(int)> stop,
                         std::function<void(int)> callback)
    : mStart(std::move(start)), mStop(std::move(stop)), mCallback(std::move(callback))
{
}

void ClockTimers::Start(int id, int ms)
{
    if (!Valid(id))
        return;
    const auto i = static_cast<std::size_t>(id);
    // A negative time counts as 0 and is due at once. Widening before the multiplication keeps
    // large values from overflowing `int`.
    const int64_t ns = static_cast<int64_t>(std::max(ms, 0)) * kNanosPerMs;
    mDeadlines[i] = DeclarativeUI::ActionClock::NowNs() + ns;
    mRunning[i] = true;
    // Without a message loop the toolkit runs no timer: the clock's owner
    // polls.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        mStart(id, ToolkitMs(ns));
}

void ClockTimers::Stop(int id)
{
    if (!Valid(id))
        return;
    mRunning[static_cast<std::size_t>(id)] = false;
    mStop(id);
}

bool ClockTimers::IsRunning(int id) const
{
    return Valid(id) && mRunning[static_cast<std::size_t>(id)];
}

bool ClockTimers::Due(int id)
{
    if (!IsRunning(id)) {
        if (Valid(id))
            mStop(id);
        return false;
    }
    const int64_t left = mDeadlines[static_cast<std::size_t>(id)] - DeclarativeUI::ActionClock::NowNs();
    if (left > 0) {
        mStart(id, ToolkitMs(left));
        return false;
    }
    // The timer still counts as running here; unless the callback stops or restarts it, the next
    // poll calls it again.
    return true;
}

void ClockTimers::PollTimers()
{
    for (int id = 0; id < kCount; ++id) {
        const auto i = static_cast<std::size_t>(id);
        // Flag and clock are read afresh for each id, so a callback may stop or restart a later
        // timer.
        if (mRunning[i] && DeclarativeUI::ActionClock::NowNs() >= mDeadlines[i])
            mCallback(id);
    }
}

}  // namespace Korvane::JuceKorvaneLib
