/*
 * Works on the texts that are displayed rather than on raw floats, so a rounding difference
 * matches what the user sees.
 */
#include "jucekorvanelib/widgets/ValuePrecision.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "basictools/math/mapping/MappingTools.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

std::string WithoutNegativeZero(std::string text)
{
    // "-0.0" becomes "0.0", but "-0.5" keeps its sign because of the 5, and a lone "-" is left
    // alone.
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

bool ReadDisplayFloat(const std::string& text, float& out) noexcept
{
    // std::stof reports bad or out-of-range text by throwing, which must not leave a noexcept
    // function.
    try {
        out = std::stof(text);
        return true;
    } catch (const std::exception& e) {
        CLog::Log("gui", kLogError, "display value '", text, "' cannot be read back: ", e.what());
        return false;
    }
}

namespace ValuePrecision {

float GetRoundingDelta(const MappingTools::MappingHolder& mapping, float displayValue)
{
    if (mapping.minDecimals == mapping.maxDecimals)
        return 0.0f;
    float fine = 0.0f;
    float main = 0.0f;
    if (!ReadDisplayFloat(FormatValueText(displayValue, mapping.maxDecimals), fine) ||
        !ReadDisplayFloat(FormatValueText(displayValue, mapping.minDecimals), main))
        return 0.0f;
    // If 1.26 is written as "1.26" and "1.3", the result is about -0.04.
    return fine - main;
}

}  // namespace ValuePrecision
}  // namespace Korvane::JuceKorvaneLib
