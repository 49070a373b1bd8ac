#include "wrapperlib/Params/ParamValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "wrapperlib/Params/BaseParameter.h"

namespace Korvane::WrapperLib {

std::string FormatValueText(double value, int precision)
{
    if (precision < 0)
    {
        const double magnitude = std::fabs(value);
        precision = magnitude < 0.0005 ? 2 : magnitude < 1 ? 3 : magnitude < 10 ? 2 : magnitude < 100 ? 1 : 0;
    }
    const double factor = std::pow(10.0, precision);
    double rounded = std::round(value * factor) / factor;  // halves away from zero
    if (std::fabs(rounded) < 1.1920929e-7)
        rounded = 0.0;
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*f", std::clamp(precision, 0, 30), rounded);
    return buffer;
}

std::string ParamValueText(const MappingTools::MappingHolder& mapping, const std::vector<std::string>* items,
                           double normalized)
{
    if (items != nullptr && !items->empty())
        return (*items)[ItemIndexFromNormalized(items->size(), static_cast<float>(normalized))];
    return FormatValueText(static_cast<double>(mapping.ToPlain(static_cast<float>(normalized))), mapping.minDecimals);
}

} // namespace Korvane::WrapperLib
