/*
 * Turns normalized values into item indexes and carries a parameter change from storage to the
 * listeners. SetValue first decides whether the change is pending, then stores the value, runs the
 * OnValueSet hook, and last calls the notifier if the mode asks for it. The hook therefore sees
 * the new value before any listener does.
 */
#include "wrapperlib/Params/BaseParameter.h"

#include <cmath>
#include <utility>

#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParameterNotifier.h"

namespace Korvane::WrapperLib {

uint64_t ItemIndexFromNormalized(uint64_t count, float value) noexcept
{
    if (count == 0)
        return 0;
    const float scaled = static_cast<float>(count) * value;
    if (!(scaled > 0.0f)) // negative or NaN
        return 0;
    // Capping before the cast keeps infinity and oversized values out of the integer conversion.
    // With 4 items, 0.5 gives 2, while 1.0 gives 4 and is pulled back to 3 below.
    const auto index = static_cast<uint64_t>(std::trunc(std::fmin(scaled, static_cast<float>(count))));
    return index >= count ? count - 1 : index;
}

BaseParameter::BaseParameter(int32_t id, std::string name, bool discrete, const std::vector<std::string>* itemNames,
                             std::string unit, float defaultValue, ParameterNotifier* notifier)
    : mValue(0.0f),
      mName(std::move(name)),
      mUnit(std::move(unit)),
      mItemNames(itemNames != nullptr ? itemNames : &GetEmptyItemList().mNames),
      mNotifier(notifier),
      mId(id),
      mDefaultNormValue(defaultValue),
      mIsDiscrete(discrete)
{
}

void BaseParameter::NotifyListeners(const ParamValue& value, int32_t source)
{
    if (mNotifier != nullptr)
        mNotifier->Notify(static_cast<uint32_t>(mId), value, source);
}

void BaseParameter::SetValue(ParamValue value, int32_t source, int32_t notifyMode)
{
    // Unchanged only when nothing is pending and an equal float arrives; a
    // data block always counts as a change.
    mChanged = mChanged || !value.IsFloat() || !(value == mValue);
    mValue = std::move(value);
    OnValueSet(mValue, source);
    if (notifyMode == kNotifyAlways || (notifyMode == kNotifyIfChanged && mChanged))
    {
        // Cleared before the listeners run, so a change that one of them makes pending on this
        // parameter is not wiped afterwards.
        mChanged = false;
        NotifyListeners(mValue, source);
    }
}

} // namespace Korvane::WrapperLib
