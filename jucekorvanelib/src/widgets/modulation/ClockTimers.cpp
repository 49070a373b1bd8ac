#include "jucekorvanelib/widgets/modulation/ClockTimers.h"

#include "jucekorvanelib/DeclarativeUI/ActionClock.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr int64_t kNanosPerMs = 1000000;
}

ClockTimers::ClockTimers() = default;

ClockTimers::~ClockTimers()
{
    mPoller.stopTimer();
}

void ClockTimers::startTimer(int id, int ms)
{
    if (id < 0 || id >= kCount)
        return;
    const auto i = static_cast<std::size_t>(id);
    mDeadlines[i] = DeclarativeUI::ActionClock::NowNs() + static_cast<int64_t>(ms < 0 ? 0 : ms) * kNanosPerMs;
    mRunning[i] = true;
    UpdatePoller();
}

void ClockTimers::stopTimer(int id)
{
    if (id < 0 || id >= kCount)
        return;
    mRunning[static_cast<std::size_t>(id)] = false;
    UpdatePoller();
}

bool ClockTimers::isTimerRunning(int id) const
{
    return id >= 0 && id < kCount && mRunning[static_cast<std::size_t>(id)];
}

void ClockTimers::PollTimers()
{
    for (int id = 0; id < kCount; ++id) {
        const auto i = static_cast<std::size_t>(id);
        if (!mRunning[i] || DeclarativeUI::ActionClock::NowNs() < mDeadlines[i])
            continue;
        mRunning[i] = false;
        timerCallback(id);
    }
    UpdatePoller();
}

void ClockTimers::UpdatePoller()
{
    bool any = false;
    for (bool r : mRunning)
        any = any || r;
    if (any && !mPoller.isTimerRunning())
        mPoller.startTimer(kPollMs);
    else if (!any && mPoller.isTimerRunning())
        mPoller.stopTimer();
}

}  // namespace Korvane::JuceKorvaneLib
