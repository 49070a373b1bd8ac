#pragma once
// Delays measured on the action clock: a small set of numbered timers, each
// started with a delay in milliseconds and fired once when that much time has
// passed. A toolkit timer polls while any runs; tests move the clock and poll
// themselves.
#include <array>
#include <cstdint>

#include <juce_events/juce_events.h>

namespace Korvane::JuceKorvaneLib {

class ClockTimers
{
public:
    static constexpr int kCount = 5;
    static constexpr int kPollMs = 5;

    ClockTimers();
    virtual ~ClockTimers();
    ClockTimers(const ClockTimers&) = delete;
    ClockTimers& operator=(const ClockTimers&) = delete;

    // A running timer restarts; ids outside 0..kCount-1 are ignored.
    void startTimer(int id, int ms);
    void stopTimer(int id);
    bool isTimerRunning(int id) const;
    // Fires, in id order, every timer whose delay has passed; each is stopped
    // before its callback, which may start it again.
    void PollTimers();

protected:
    virtual void timerCallback(int id) = 0;

private:
    class Poller : public juce::Timer
    {
    public:
        explicit Poller(ClockTimers& owner) : mOwner(owner) {}
        void timerCallback() override { mOwner.PollTimers(); }

    private:
        ClockTimers& mOwner;
    };
    void UpdatePoller();

    std::array<int64_t, kCount> mDeadlines{};
    std::array<bool, kCount> mRunning{};
    Poller mPoller{*this};
};

}  // namespace Korvane::JuceKorvaneLib
