#pragma once
// Helpers of the USB layer's tests: a bounded wait for a condition and a
// recorder of transport events.
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "cobwire/IComm.h"

namespace Korvane::USB::Testing {

// Polls pred every 2 ms for at most ms milliseconds.
template <typename Pred>
bool WaitFor(Pred pred, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

struct EventRecorder : IEventListener<Cobwire::EventComm>
{
    std::mutex mutex;
    std::vector<Cobwire::EventComm> seen;

    void OnEvent(const Cobwire::EventComm& e) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(e);
    }
    int Count(int32_t kind)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& e : seen)
            n += e.mKind == kind;
        return n;
    }
    uint8_t LastVersion()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.empty() ? 0 : seen.back().mVersion;
    }
};

} // namespace Korvane::USB::Testing
