#pragma once
// The text of a parameter's value, one implementation for the host (the value
// text of a host-visible parameter, next to its unit label) and the editor
// (which adds the unit): the name of the item that a list parameter's value
// selects, or the plain value that the description's value mapping gives,
// with the mapping's display precision.
#include <string>
#include <vector>

#include "basictools/math/mapping/MappingTools.h"
#include "basictools/math/mapping/ValueText.h"

namespace Korvane::WrapperLib {

using MappingTools::FormatValueText;

// The text of `normalized` without its unit. `items` null (or empty): the
// plain value of the mapping; else the item that the value selects, as the
// host parameter and the engine select it.
std::string ParamValueText(const MappingTools::MappingHolder& mapping, const std::vector<std::string>* items,
                           double normalized);

} // namespace Korvane::WrapperLib
