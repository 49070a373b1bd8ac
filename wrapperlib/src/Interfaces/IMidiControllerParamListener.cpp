/*
 * Converts parameter values to item indices, display text and 0..127 numbers, caching nothing: the
 * index and text look the descriptor up afresh on each call, while the 0..127 conversion needs the
 * value alone.
 */
#include "wrapperlib/Interfaces/IMidiControllerParamListener.h"

#include <algorithm>
#include <cmath>

#include "basictools/Log.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParamValueText.h"
#include "wrapperlib/Params/EditorValueText.h"

namespace Korvane::WrapperLib {

int32_t IMidiControllerParamListener::GetDiscreteIndex(uint32_t id, const ParamValue& value) const
{
    const ParamDescriptor& descriptor = mController.GetParamDescriptor(id);
    const std::vector<std::string>& items = descriptor.GetItemList().mNames;
    if (items.empty())
    {
        KLOG("parameters", kLogWarning, "IMidiControllerParamListener Param ", id, " is not discrete");
        return -1;
    }
    return static_cast<int32_t>(ItemIndexFromNormalized(items.size(), value.GetFloat()));
}

std::string IMidiControllerParamListener::GetValueText(uint32_t id, const ParamValue& value, bool withUnit) const
{
    const ParamDescriptor& descriptor = mController.GetParamDescriptor(id);
    const std::vector<std::string>& items = descriptor.GetItemList().mNames;
    // An empty unit counts as no unit, so an item name gets no trailing space.
    const bool unit = withUnit && !descriptor.mUnit.empty();
    if (!items.empty())
    {
        // The index cannot be the -1 of GetDiscreteIndex here, because the list was just found
        // non-empty; as an unsigned subscript, -1 would land far outside it.
        const std::string& name = items[static_cast<std::size_t>(GetDiscreteIndex(id, value))];
        return unit ? name + " " + descriptor.mUnit : name;
    }
    const std::string text = ParamValueText(descriptor.mMapping, nullptr, value.GetFloat());
    // Units that switch with the magnitude (ms-s, Hz-kHz) pick their own form.
    return unit ? FormatValueWithUnit(descriptor.mUnit, text) : text;
}

int32_t IMidiControllerParamListener::GetMidiValue(uint32_t id, const ParamValue& value) const
{
    (void)id;
    // Clamping before scaling keeps the result within 0..127; lround takes halves away from zero,
    // so 0.5 gives 63.5 and then 64.
    return static_cast<int32_t>(std::lround(std::clamp(value.GetFloat(), 0.0f, 1.0f) * 127.0f));
}

} // namespace Korvane::WrapperLib
