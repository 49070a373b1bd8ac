#pragma once
// The value texts of all widgets: a number with a chosen or automatic number
// of decimals, and a number with its unit, where the units "ms-s", "s-ms",
// "Hz-kHz" and "kHz-Hz" switch to the larger or smaller unit by magnitude.
// The number texts themselves are the parameters' own (ParamValueText.h).
#include <string>

#include "wrapperlib/Params/ParamValueText.h"

namespace Korvane::WrapperLib {

std::string FormatValueWithUnit(const std::string& unit, const std::string& numberText);
// Index of the item that a normalized value selects among `count` items.
int ItemIndexOf(int count, double normalized);

} // namespace Korvane::WrapperLib
