#pragma once
// The value texts of all widgets: a number with a chosen or automatic number
// of decimals, and a number with its unit, where the units "ms-s", "s-ms",
// "Hz-kHz" and "kHz-Hz" switch to the larger or smaller unit by magnitude.
#include <string>

namespace Korvane::WrapperLib {

// `precision` below 0 chooses the decimals by magnitude.
std::string FormatValueText(double value, int precision);
std::string FormatValueWithUnit(const std::string& unit, const std::string& numberText);
// Index of the item that a normalized value selects among `count` items.
int ItemIndexOf(int count, double normalized);

} // namespace Korvane::WrapperLib
