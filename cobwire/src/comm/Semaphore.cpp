#include "cobwire/Semaphore.h"

#include <chrono>

namespace Korvane::Cobwire {

void Semaphore::Signal()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSignalled.store(1);
    mCondition.notify_all();
}

bool Semaphore::Wait(uint32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // 2^32 ms is about 50 days: far from the clock's limits, no saturation
    // needed; single waits are still cut into pieces of at most ten days.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    constexpr auto kMaxPiece = std::chrono::hours(24 * 10);

    std::unique_lock<std::mutex> lock(mMutex);
    bool signalled = true;
    while (mSignalled.load() != 1)
    {
        const auto now = Clock::now();
        if (now >= deadline)
        {
            signalled = false;
            break;
        }
        const auto piece = deadline - now < kMaxPiece ? deadline : now + kMaxPiece;
        mCondition.wait_until(lock, piece);
    }
    mSignalled.exchange(0);
    return signalled;
}

} // namespace Korvane::Cobwire
