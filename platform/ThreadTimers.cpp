/*
 * Runs periodic callbacks on the thread that started them, without any thread of its own. Timers
 * of all threads share one map under a mutex; DispatchThreadTimers first collects the calling
 * thread's due ids and then runs them one at a time. The mutex is released before a callback runs,
 * so callbacks may start and stop timers.
 */
#include "platform/ThreadTimers.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Korvane::Platform {
namespace {

using Clock = std::chrono::steady_clock;

struct ThreadTimer
{
    std::thread::id owner;
    std::chrono::milliseconds interval;
    Clock::time_point due;
    std::shared_ptr<std::function<void()>> callback;
};

struct Registry
{
    std::mutex lock;
    // Ordered by id, which is the order of starting.
    std::map<ThreadTimerId, ThreadTimer> timers;
    // Starts at 1 because 0 is StartThreadTimer's answer for a refused timer.
    ThreadTimerId next = 1;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

ThreadTimerId StartThreadTimer(std::uint32_t intervalMilliseconds, std::function<void()> callback)
{
    if (intervalMilliseconds == 0 || !callback)
        return 0;
    Registry& registry = TheRegistry();
    const std::chrono::milliseconds interval(intervalMilliseconds);
    std::lock_guard<std::mutex> lock(registry.lock);
    const ThreadTimerId id = registry.next++;
    registry.timers.emplace(id, ThreadTimer{std::this_thread::get_id(), interval, Clock::now() + interval,
                                            std::make_shared<std::function<void()>>(std::move(callback))});
    return id;
}

void StopThreadTimer(ThreadTimerId id)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.lock);
    registry.timers.erase(id);
}

int DispatchThreadTimers()
{
    Registry& registry = TheRegistry();
    const std::thread::id self = std::this_thread::get_id();
    // Ids are collected rather than iterators, because a callback may erase map entries. Timers
    // started by a callback wait for a later dispatch.
    std::vector<ThreadTimerId> due;
    {
        std::lock_guard<std::mutex> lock(registry.lock);
        const Clock::time_point now = Clock::now();
        for (const auto& [id, timer] : registry.timers)
            if (timer.owner == self && timer.due <= now)
                due.push_back(id);
    }
    int ran = 0;
    for (ThreadTimerId id : due)
    {
        std::shared_ptr<std::function<void()>> callback;
        {
            std::lock_guard<std::mutex> lock(registry.lock);
            auto it = registry.timers.find(id);
            // Stopped by an earlier callback of this dispatch.
            if (it == registry.timers.end())
                continue;
            // Advanced before the callback runs. With a 100 ms interval, a timer due at 1000 and
            // dispatched at 1350 is next due at 1450; the missed calls are dropped.
            it->second.due = std::max(it->second.due + it->second.interval, Clock::now() + it->second.interval);
            // Sharing ownership keeps the function alive when the callback stops its own timer.
            callback = it->second.callback;
        }
        (*callback)();
        ++ran;
    }
    return ran;
}

} // namespace Korvane::Platform
