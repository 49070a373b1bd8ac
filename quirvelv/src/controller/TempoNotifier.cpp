/*
 * Forwards changes of one tempo parameter to a callback as a tempo value. The constructor
 * registers the object with the controller and the destructor takes it out again, so the
 * controller must outlive it. In between, OnParamChanged filters the changes and converts them
 * through TempoOf.
 */
#include "TempoNotifier.h"

#include <algorithm>

#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/actions/IActionController.h"

namespace Korvane {

TempoNotifier::TempoNotifier(WrapperLib::IActionController* controller, uint32_t tempoParamId, Sender send)
    : IParamAction(controller), mTempoParamId(tempoParamId), mSend(std::move(send))
{
    mController->RegisterForAction(mTempoParamId, this);
}

TempoNotifier::~TempoNotifier()
{
    mController->UnregisterForAction(mTempoParamId, this);
}

float TempoNotifier::TempoOf(const WrapperLib::ParamDescriptor& descriptor, float value)
{
    const auto count = static_cast<int64_t>(descriptor.GetItemList().mNames.size());
    int64_t step = 0;
    // With 4 names and a minimum of 1200, a value of 0.5 gives step 2 and a tempo of 120.2. A
    // value of 1.0 would give step 4, past the last item, so it is held at 3.
    if (count > 0)
        step = std::clamp<int64_t>(static_cast<int64_t>(static_cast<float>(count) * value), 0, count - 1);
    return (static_cast<float>(step) + descriptor.mMapping.min) * 0.1f;
}

void TempoNotifier::OnParamChanged(uint32_t id, const WrapperLib::ParamValue& value, int32_t source)
{
    if (id != mTempoParamId || source == WrapperLib::ActionSource::kSampleProcessorPath || !value.IsFloat())
        return;
    const WrapperLib::ParamDescriptor descriptor = mController->GetParamDescriptor(id);
    if (mSend)
        mSend(TempoOf(descriptor, value.GetFloat()));
}

} // namespace Korvane
