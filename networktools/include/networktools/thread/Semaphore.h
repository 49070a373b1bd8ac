#pragma once
// Binary semaphore of the network code: timed waits, several signals before a
// wait count as one, every wait leaves it unsignalled (also after a
// time-out). The device-protocol library has a semaphore of the same design
// for its own code; the network code does not share it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Korvane::Pilozen::Utils {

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

} // namespace Korvane::Pilozen::Utils
