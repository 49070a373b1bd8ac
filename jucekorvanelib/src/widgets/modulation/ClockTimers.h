#pragma once
// The due times, on the action clock, of a toolkit timer's numbered one-shot
// timers. The owner starts and stops its timers here: a start also runs the
// toolkit's timer of that id, whose expiry calls the owner's callback, and
// the callback first asks `Due` whether the timer is due by the clock (a
// toolkit count that ends before the clock's waits out the rest). A test
// that drives the clock moves it and calls `PollTimers`.
#include <array>
#include <cstdint>
#include <functional>

namespace Korvane::JuceKorvaneLib {

class ClockTimers
{
public:
    static constexpr int kCount = 5;

    // `start(id, ms)` runs the owner's toolkit timer `id` for ms (at least
    // 1), `stop(id)` stops it, and `callback(id)` is the owner's timer
    // callback.
    ClockTimers(std::function<void(int, int)> start, std::function<void(int)> stop,
                std::function<void(int)> callback);
    ClockTimers(const ClockTimers&) = delete;
    ClockTimers& operator=(const ClockTimers&) = delete;

    // A running timer restarts; ids outside 0..kCount-1 are ignored.
    void Start(int id, int ms);
    void Stop(int id);
    bool IsRunning(int id) const;
    // Asked first by the owner's callback: true when timer `id` runs and is
    // due by the clock. Otherwise the toolkit timer of a running one waits
    // out the rest, and that of a stopped one stops.
    bool Due(int id);
    // Calls the owner's callback, in id order, for every timer due by the
    // clock; the callback stops it or starts it again.
    void PollTimers();

private:
    std::function<void(int, int)> mStart;
    std::function<void(int)> mStop;
    std::function<void(int)> mCallback;
    std::array<int64_t, kCount> mDeadlines{};
    std::array<bool, kCount> mRunning{};
};

}  // namespace Korvane::JuceKorvaneLib
