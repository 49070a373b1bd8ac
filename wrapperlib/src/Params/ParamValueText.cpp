/*
 * Turns a normalized value into display text, from the item names if there are any, otherwise from
 * the mapping.
 */
#include "wrapperlib/Params/ParamValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "wrapperlib/Params/BaseParameter.h"

namespace Korvane::WrapperLib {

std::string ParamValueText(const MappingTools::MappingHolder& mapping, const std::vector<std::string>* items,
                           double normalized)
{
    // An empty list goes on to the mapping, so no item is picked from nothing.
    if (items != nullptr && !items->empty())
        return (*items)[ItemIndexFromNormalized(items->size(), static_cast<float>(normalized))];
    return FormatValueText(static_cast<double>(mapping.ToPlain(static_cast<float>(normalized))), mapping.minDecimals);
}

} // namespace Korvane::WrapperLib
