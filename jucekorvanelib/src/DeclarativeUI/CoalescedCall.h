#pragma once
// A function run once on the message thread after the message being
// handled: any number of requests before then make one run. Destroyed with
// its owner, it never runs afterwards.
#include <functional>
#include <utility>

#include <juce_events/juce_events.h>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class CoalescedCall : private juce::AsyncUpdater
{
public:
    explicit CoalescedCall(std::function<void()> work) : mWork(std::move(work)) {}
    ~CoalescedCall() override { cancelPendingUpdate(); }
    CoalescedCall(const CoalescedCall&) = delete;
    CoalescedCall& operator=(const CoalescedCall&) = delete;

    void Request() { triggerAsyncUpdate(); }
    bool IsPending() const { return isUpdatePending(); }
    // The requested run happens now, if one is pending.
    void RunIfPending() { handleUpdateNowIfNeeded(); }
    void Cancel() { cancelPendingUpdate(); }

private:
    void handleAsyncUpdate() override
    {
        if (mWork)
            mWork();
    }
    std::function<void()> mWork;
};

} // namespace Korvane::JuceKorvaneLib::DeclarativeUI
