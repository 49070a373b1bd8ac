/*
 * Implements a binary semaphore with a timed wait: a signal is remembered until one Wait takes it,
 * and several signals before that Wait count as one.
 */
#include "networktools/thread/Semaphore.h"

#include <chrono>

namespace Korvane::Pilozen::Utils {

void Semaphore::Signal()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSignalled = 1;
    mCondition.notify_all();
}

bool Semaphore::Wait(uint32_t timeoutMs)
{
    // Waited in steps of at most a day, so that no deadline overflows the
    // condition variable's clock arithmetic.
    constexpr uint32_t kStepMs = 24u * 3600u * 1000u;
    std::unique_lock<std::mutex> lock(mMutex);
    const auto start = std::chrono::steady_clock::now();
    while (mSignalled.load() == 0)
    {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        // A time-out of 0 ends here at once, so it only takes a signal that is already there.
        if (waited >= static_cast<int64_t>(timeoutMs))
            break;
        const uint64_t left = static_cast<uint64_t>(timeoutMs) - static_cast<uint64_t>(waited);
        // 25 hours are waited as 86,400,000 ms and then 3,600,000 ms; the loop also absorbs
        // spurious wake-ups.
        mCondition.wait_for(lock, std::chrono::milliseconds(left < kStepMs ? left : kStepMs));
    }
    return mSignalled.exchange(0) == 1;
}

} // namespace Korvane::Pilozen::Utils
