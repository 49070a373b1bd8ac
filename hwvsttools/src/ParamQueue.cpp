/*
 * Remembers when the unit last sent each parameter, so that a sender can ask whether a value is
 * too fresh to send back. Recording, asking and the timer's pruning share one map under one mutex,
 * with times in nanoseconds.
 */
#include "ParamQueue.h"

namespace Korvane::HwVstTools {

AntiLoopbackParamEventsMap::AntiLoopbackParamEventsMap()
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer(kPruneIntervalMs);
}

AntiLoopbackParamEventsMap::~AntiLoopbackParamEventsMap()
{
    // Stops the callback before the mutex and the map it uses are destroyed.
    stopTimer();
}

void AntiLoopbackParamEventsMap::timerCallback()
{
    Prune(SteadyNowNs());
}

void AntiLoopbackParamEventsMap::Record(uint32_t localId, int64_t nowNs)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTimes[localId] = nowNs;
}

bool AntiLoopbackParamEventsMap::IsRecent(uint32_t localId, int64_t nowNs)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mTimes.find(localId);
    if (it == mTimes.end())
        return false;
    // Whole milliseconds, fraction dropped: 50.9 ms counts as 50 and is still recent, 51 ms is
    // not.
    const int64_t elapsedMs = (nowNs - it->second) / 1000000;
    if (elapsedMs - kHoldMs < 1)
        return true;
    mTimes.erase(it);
    return false;
}

void AntiLoopbackParamEventsMap::Prune(int64_t nowNs)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mTimes.empty())
        return;
    for (auto it = mTimes.begin(); it != mTimes.end();)
        it = (nowNs - it->second) > kHoldMs * 1000000 ? mTimes.erase(it) : std::next(it);
}

size_t AntiLoopbackParamEventsMap::Size() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTimes.size();
}

} // namespace Korvane::HwVstTools
