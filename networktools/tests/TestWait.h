#pragma once
// Bounded polling wait of the tests: true as soon as the condition holds,
// false when it still does not hold after the limit.
#include <chrono>
#include <thread>

namespace Korvane::net::Testing {

template <typename F>
bool WaitFor(F condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

} // namespace Korvane::net::Testing
