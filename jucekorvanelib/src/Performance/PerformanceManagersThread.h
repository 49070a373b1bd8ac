#pragma once
// The one background thread of the process that drains the queues of every
// performance recorder and refreshes their statistics, once a millisecond.
// It runs while at least one recorder is registered.
#include <atomic>
#include <mutex>
#include <vector>

#include <juce_core/juce_core.h>

#include "jucekorvanelib/debug/PerformanceManager.h"

namespace Korvane::JuceKorvaneLib::Performance {

class PerformanceManagersThread final : public juce::Thread
{
public:
    // Created on first use, destroyed at process exit.
    static PerformanceManagersThread& Instance();

    // Registration and removal wait for the list's mutex; the first
    // registration starts the thread, the last removal stops it and waits.
    void Register(IPerformanceManager* manager);
    void Unregister(IPerformanceManager* manager);

    bool IsRunningLoop() const { return mRunning.load(std::memory_order_acquire); }

    // Holds the list's mutex: while the lock lives the thread drains no
    // recorder (and registration waits), so a caller can drain one itself.
    std::unique_lock<std::mutex> HoldDrains() { return std::unique_lock<std::mutex>(mMutex); }

    void run() override;

private:
    PerformanceManagersThread();
    ~PerformanceManagersThread() override;

    std::atomic<bool> mRunning{false};
    std::mutex mMutex;
    std::vector<IPerformanceManager*> mManagers;
};

} // namespace Korvane::JuceKorvaneLib::Performance
