#pragma once
// A periodic message-thread timer whose ticks fall due on the ActionClock: a
// callback that comes before the tick's time waits for the rest, so tests
// drive the ticks by moving the clock and calling timerCallback, and never
// wait for real time.
#include <algorithm>
#include <cstdint>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/ActionClock.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class ClockedTimer : public juce::Timer
{
public:
    // Ticks every `periodMs` from now on (a running timer restarts).
    void StartTicking(int periodMs)
    {
        mPeriodMs = std::max(1, periodMs);
        mDueNs = ActionClock::NowNs() + int64_t{mPeriodMs} * 1000000;
        startTimer(mPeriodMs);
    }
    void StopTicking()
    {
        stopTimer();
        mPeriodMs = 0;
    }
    bool IsTicking() const { return isTimerRunning(); }
    // The period of the running timer; 0 when stopped.
    int GetTickPeriodMs() const { return isTimerRunning() ? mPeriodMs : 0; }

    void timerCallback() final
    {
        if (const int64_t left = mDueNs - ActionClock::NowNs(); left > 0)
        {
            startTimer(std::max(1, static_cast<int>(left / 1000000)));
            return;
        }
        mDueNs = ActionClock::NowNs() + int64_t{mPeriodMs} * 1000000;
        if (isTimerRunning() && getTimerInterval() != mPeriodMs)
            startTimer(mPeriodMs);
        OnTick();
    }

protected:
    // One due tick; may stop or restart the timer.
    virtual void OnTick() = 0;

private:
    int mPeriodMs = 0;
    int64_t mDueNs = 0;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
