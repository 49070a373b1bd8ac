#include "RunBlockingJob.h"

#include <atomic>
#include <thread>

#include <juce_events/juce_events.h>

namespace Korvane::HwVstTools {

void RunBlockingJob(const std::function<void()>& job)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || !manager->isThisTheMessageThread())
    {
        job();
        return;
    }
    std::atomic<bool> done{false};
    std::thread worker([&] {
        job();
        done = true;
    });
    while (!done.load())
        manager->runDispatchLoopUntil(100);
    worker.join();
}

} // namespace Korvane::HwVstTools
