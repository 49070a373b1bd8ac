/*
 * Shields callers from exceptions thrown by an action's OnParamChanged, and holds the small
 * conversions the actions share between item indexes, normalized values and parameter writes.
 */
#include "wrapperlib/actions/IParamAction.h"

#include <cmath>
#include <exception>

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

void IParamAction::ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source)
{
    try
    {
        OnParamChanged(id, value, source);
    }
    catch (const std::exception& e)
    {
        KLOG("parameters", kLogError, "[", GetActionName(), "] change of parameter ", id, " not handled: ",
             e.what());
    }
    catch (...)
    {
        KLOG("parameters", kLogError, "[", GetActionName(), "] change of parameter ", id, " not handled");
    }
}

namespace ActionUtils {

uint32_t ItemIndex(float value, uint64_t itemCount) noexcept
{
    if (itemCount == 0)
        return 0;
    const float product = static_cast<float>(itemCount) * value;
    // Written as a negation so that NaN also ends here; casting it to an integer below would be
    // undefined.
    if (!(product > 0.0f))
        return 0;
    const float last = static_cast<float>(itemCount - 1);
    // With 4 items, 0.5 gives 2, while 1.0 gives 4 and is brought back to the last index, 3.
    const float t = std::trunc(product);
    return static_cast<uint32_t>(t > last ? last : t);
}

float ItemToNormalized(uint64_t index, uint64_t itemCount) noexcept
{
    // Covers an empty list too, where itemCount - 1 would wrap around.
    if (itemCount <= 1)
        return 0.0f;
    // With 3 items, index 1 gives 0.5, which ItemIndex turns back into 1.
    return static_cast<float>(index) / static_cast<float>(itemCount - 1);
}

uint64_t ItemCount(const ParamDescriptor& descriptor) noexcept
{
    return descriptor.GetItemList().mNames.size();
}

uint64_t DataSize(const ParamDescriptor& descriptor) noexcept
{
    return descriptor.mDefaultValue.IsData() ? descriptor.mDefaultValue.GetSize() : 0;
}

bool SetFloat(IActionController& controller, int32_t source, uint32_t id, float value)
{
    ParamValue v(value);
    return controller.SetParamValue(source, id, v);
}

} // namespace ActionUtils

} // namespace Korvane::WrapperLib
