#pragma once
// Bounded polling wait of the tests: true as soon as the condition holds,
// false when it still does not hold once the limit has passed. Tests wait for
// events that other threads or processes cause; the limit is generous and is
// never a speed check.
#include <chrono>
#include <thread>

namespace Korvane::TestSupport {

template <typename F>
bool WaitFor(F&& condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000),
             std::chrono::milliseconds step = std::chrono::milliseconds(2))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(step);
    }
    return condition();
}

} // namespace Korvane::TestSupport
