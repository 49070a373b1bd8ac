#pragma once
// Helpers of the USB layer's tests: the bounded wait and a recorder of
// transport events.
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "cobwire/IComm.h"
#include "testsupport/WaitFor.h"

namespace Korvane::USB::Testing {

using Korvane::TestSupport::WaitFor;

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
