#pragma once
// Binary semaphore with timed waits. Several signals before a wait count as
// one; every wait clears the signal, also after a time-out.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Korvane::Cobwire {

class Semaphore
{
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    Semaphore() = default;
    virtual ~Semaphore() = default;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Signal();
    // True when signalled before the time-out; a time-out of 0 only tests.
    bool Wait(uint32_t timeoutMs);

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    std::atomic<int32_t> mSignalled{0};
};

} // namespace Korvane::Cobwire
