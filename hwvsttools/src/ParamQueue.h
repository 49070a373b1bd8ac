#pragma once
// The lock-free rings between the protocol threads and the parameter
// threads, and the map that keeps a value just received from the unit from
// being sent straight back.
#include <boost/lockfree/spsc_queue.hpp>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "cobwire/DataTypes.h"

namespace Korvane::HwVstTools {

// One parameter value on its way between the plug-in and the unit.
struct ParamEntry
{
    int64_t pushTimeNs = 0;
    Cobwire::DataValue value;
    uint32_t hardwareId = 0;
};

inline constexpr size_t kParamQueueCapacity = 4096;
using ParamQueue = boost::lockfree::spsc_queue<ParamEntry, boost::lockfree::capacity<kParamQueueCapacity>>;

inline int64_t SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Local parameter id -> time the unit last sent it. A parameter counts as
// recent for the hold time after that. Used from the input thread, the
// senders and its own timer on the message thread, which drops stale
// entries every half second, hence its own lock.
class AntiLoopbackParamEventsMap : private juce::Timer
{
public:
    static constexpr int64_t kHoldMs = 50;
    static constexpr int kPruneIntervalMs = 500;

    // The timer runs only where there is a message manager (a first timer
    // started before it exists keeps every timer of the process from ever
    // calling back); without one, IsRecent still drops the stale entries it
    // meets.
    AntiLoopbackParamEventsMap();
    ~AntiLoopbackParamEventsMap() override;

    void Record(uint32_t localId, int64_t nowNs);
    // True within the hold time of the last record; a stale entry is removed.
    bool IsRecent(uint32_t localId, int64_t nowNs);
    // Removes every entry older than the hold time.
    void Prune(int64_t nowNs);
    size_t Size() const;

private:
    void timerCallback() override;

    struct Fnv1a
    {
        size_t operator()(uint32_t id) const
        {
            uint32_t h = 2166136261u;
            for (int i = 0; i < 4; ++i)
            {
                h ^= (id >> (8 * i)) & 0xFFu;
                h *= 16777619u;
            }
            return h;
        }
    };
    mutable std::mutex mMutex;
    std::unordered_map<uint32_t, int64_t, Fnv1a> mTimes;
};

} // namespace Korvane::HwVstTools
