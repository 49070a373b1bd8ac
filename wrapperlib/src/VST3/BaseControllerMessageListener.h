#pragma once

// The controller's door to the message thread: messages posted from any
// thread are carried out there, and four numbered timers run there.
#include <atomic>
#include <mutex>

#include <juce_events/juce_events.h>

#include "wrapperlib/Params/ParamValue.h"

namespace Korvane::WrapperLib {

class BaseController;

class BaseControllerMessageListener : public juce::MessageListener, public juce::MultiTimer
{
public:
    // A posted unit of work; `kind` selects what handleMessage does.
    class PostMessageToMessageQueue : public juce::Message
    {
    public:
        PostMessageToMessageQueue(int32_t kind, int32_t arg1, int32_t arg2, ParamValue value)
            : mKind(kind), mArg1(arg1), mArg2(arg2), mValue(std::move(value))
        {
            sAlive.fetch_add(1, std::memory_order_relaxed);
        }
        ~PostMessageToMessageQueue() override { sAlive.fetch_sub(1, std::memory_order_relaxed); }
        // The process's messages of this kind posted and not yet handled
        // (a message goes once it was handled, or dropped with its queue).
        static int64_t AliveCount() { return sAlive.load(std::memory_order_relaxed); }
        int32_t mKind = 0;
        int32_t mArg1 = 0;
        int32_t mArg2 = 0;
        ParamValue mValue;
        // A parameter change that its poster made as part of a load
        // (BaseController::ChangesBelongToLoad): applied later, it still is.
        bool mOfLoad = false;

    private:
        static inline std::atomic<int64_t> sAlive{0};
    };

    enum Kind : int32_t
    {
        kSetParamValue = 0,
        kSetParamValueIfChanged = 1,
        kApplyHostState = 2,
        kRenotifyParams = 3,
        kUnsupportedSampleRate = 4,
        kSelectMappingSlot = 5,
        kHostCallBarrier = 6,
        kCheckLatency = 7,
        kMidiBrowserSelection = 8,
        // The host automation kept off the message thread is applied.
        kDrainParamChanges = 9,
        // The host is told to read every parameter value again.
        kAnnounceParamValues = 10
    };

    enum TimerId : int
    {
        kEngineSwapTimer = 0,
        kBrowsedPresetTimer = 1,
        kKeyboardFocusTimer = 2,
        kMapButtonLongPressTimer = 3
    };

    explicit BaseControllerMessageListener(BaseController* controller) : mController(controller) {}
    ~BaseControllerMessageListener() override;

    void handleMessage(const juce::Message& message) override;
    void timerCallback(int timerId) override;

    // Stops delivering to the controller: waits until a message or timer
    // being handled on the message thread is done, then drops every later
    // one. A controller tearing itself down on the host's thread calls it,
    // so that no carried change runs on parameters it is deleting.
    void Close();
    bool IsClosed() const { return mClosed.load(std::memory_order_acquire); }

private:
    BaseController* mController;
    // Held while a message or a timer reaches the controller; recursive, as
    // a handler may run a nested message loop or close the listener itself.
    std::recursive_mutex mDispatch;
    std::atomic<bool> mClosed{false};
};

} // namespace Korvane::WrapperLib
