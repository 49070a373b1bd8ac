#pragma once
// Display precision of values: the text of a value with a number of
// decimals, and the difference between a value written with a mapping's fine
// precision and with its main one.
#include <string>

#include "basictools/math/mapping/ValueText.h"

namespace Korvane::MappingTools {
class MappingHolder;
}

namespace Korvane::JuceKorvaneLib {

using MappingTools::FormatValueText;

// A fixed-notation number that reads as zero ("-0", "-0.0") without its
// minus sign; any other text as it is.
std::string WithoutNegativeZero(std::string text);

// Reads a display text back as a float; false (and `out` untouched) when
// the text is not a number or lies outside the float range.
bool ReadDisplayFloat(const std::string& text, float& out) noexcept;

namespace ValuePrecision {
// Fine minus main rounding of the display value (0 when both precisions
// agree or a text cannot be read back, which is logged on "gui").
float GetRoundingDelta(const MappingTools::MappingHolder& mapping, float displayValue);
}  // namespace ValuePrecision

}  // namespace Korvane::JuceKorvaneLib
