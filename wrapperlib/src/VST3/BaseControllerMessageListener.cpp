#include "VST3/BaseControllerMessageListener.h"

#include "VST3/BaseController.h"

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
    if (mController == nullptr)
        return;
    auto* m = dynamic_cast<const PostMessageToMessageQueue*>(&message);
    if (m == nullptr)
        return;
    mController->HandleControllerMessage(m->mKind, m->mArg1, m->mArg2, m->mValue);
}

void BaseControllerMessageListener::timerCallback(int timerId)
{
    if (mController != nullptr)
        mController->HandleTimer(timerId);
}

} // namespace Korvane::WrapperLib
