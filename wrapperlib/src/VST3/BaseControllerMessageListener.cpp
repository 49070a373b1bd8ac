#include "wrapperlib/VST3/BaseControllerMessageListener.h"

#include "wrapperlib/VST3/BaseController.h"

namespace Korvane::WrapperLib {

BaseControllerMessageListener::~BaseControllerMessageListener()
{
    stopTimer(kEngineSwapTimer);
    stopTimer(kBrowsedPresetTimer);
    stopTimer(kKeyboardFocusTimer);
    stopTimer(kMapButtonLongPressTimer);
}

void BaseControllerMessageListener::handleMessage(const juce::Message& message)
{
    std::lock_guard<std::recursive_mutex> dispatch(mDispatch);
    if (mClosed || mController == nullptr)
        return;
    auto* m = dynamic_cast<const PostMessageToMessageQueue*>(&message);
    if (m == nullptr)
        return;
    // The host's automation kept before this message was posted is applied
    // before it, as if every change had travelled in its own message: a
    // barrier or a host state comes after the changes made before it.
    mController->DrainCoalescedChanges();
    ParamValue value = m->mValue;
    switch (m->mKind)
    {
    case kDrainParamChanges:
        break;
    case kSetParamValue:
    case kSetParamValueIfChanged:
        mController->ApplyPostedChange(m->mKind == kSetParamValueIfChanged, m->mArg1, static_cast<uint32_t>(m->mArg2),
                                       value, m->mOfLoad);
        break;
    default:
        mController->HandleControllerMessage(m->mKind, m->mArg1, m->mArg2, value.IsData() ? 0.0f : value.GetFloat());
        break;
    }
}

void BaseControllerMessageListener::timerCallback(int timerId)
{
    std::lock_guard<std::recursive_mutex> dispatch(mDispatch);
    if (!mClosed && mController != nullptr)
        mController->HandleTimer(timerId);
}

void BaseControllerMessageListener::Close()
{
    std::lock_guard<std::recursive_mutex> dispatch(mDispatch);
    mClosed.store(true, std::memory_order_release);
}


} // namespace Korvane::WrapperLib
