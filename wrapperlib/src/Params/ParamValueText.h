#pragma once
// The text of a parameter's value, one implementation for the host (the value
// text of a host-visible parameter, next to its unit label) and the editor
// (which adds the unit): the name of the item that a list parameter's value
// selects, or the plain value that the description's value mapping gives,
// with the mapping's display precision.
#include <string>
#include <vector>

#include "MappingTools/MappingTools.h"

namespace Korvane::WrapperLib {

// `precision` below 0 chooses the decimals by magnitude: below 0.0005: 2,
// below 1: 3, below 10: 2, below 100: 1, else 0. Halves round away from zero;
// a value that rounds to zero is written without a sign.
std::string FormatValueText(double value, int precision);

// The text of `normalized` without its unit. `items` null (or empty): the
// plain value of the mapping; else the item that the value selects, as the
// host parameter and the engine select it.
std::string ParamValueText(const MappingTools::MappingHolder& mapping, const std::vector<std::string>* items,
                           double normalized);

} // namespace Korvane::WrapperLib
