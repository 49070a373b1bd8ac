#pragma once
// The text of a plain value with a number of decimals: the one number format
// of every value text, for the host's parameter texts and the editor's widgets.
#include <string>

namespace Korvane::MappingTools {

// The value rounded to `decimals` decimals (halves away from zero; a result
// below 2^-23 in magnitude is 0, so no "-0.00") in fixed notation; a negative
// count chooses by magnitude: below 0.0005: 2, below 1: 3, below 10: 2,
// below 100: 1, else 0.
std::string FormatValueText(double value, int decimals);

}  // namespace Korvane::MappingTools
