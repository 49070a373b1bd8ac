#pragma once
// Helpers shared by the tests against the simulated unit.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "cobwire/IComm.h"
#include "testsupport/WaitFor.h"

namespace Korvane::UnitSim::Testing {

using Korvane::TestSupport::WaitFor;

struct TransportEvents : IEventListener<Cobwire::EventComm>
{
    void OnEvent(const Cobwire::EventComm& event) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (event.mKind >= 0 && event.mKind < 4)
            ++counts[event.mKind];
        if (event.mHasVersion)
            version = event.mVersion;
    }
    int Count(int kind)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return counts[kind];
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        counts[0] = counts[1] = counts[2] = counts[3] = 0;
        version = 0;
    }
    std::mutex mutex;
    int counts[4] = {0, 0, 0, 0};
    int version = 0;
};

} // namespace Korvane::UnitSim::Testing
