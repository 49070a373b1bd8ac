#include "jucekorvanelib/widgets/ValuePrecision.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "MappingTools/MappingTools.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

std::string FormatValueText(double value, int decimals)
{
    if (decimals < 0) {
        const double a = std::fabs(value);
        decimals = a < 0.0005 ? 2 : a < 1.0 ? 3 : a < 10.0 ? 2 : a < 100.0 ? 1 : 0;
    }
    if (std::isfinite(value)) {
        const double scale = std::pow(10.0, decimals);
        const double scaled = value * scale;
        if (std::isfinite(scaled))
            value = std::round(scaled) / scale;
        if (std::fabs(value) < 1.0 / 8388608.0)
            value = 0.0;
    }
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    if (n < 0)
        return {};
    if (static_cast<std::size_t>(n) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(n));
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

std::string WithoutNegativeZero(std::string text)
{
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

bool ReadDisplayFloat(const std::string& text, float& out) noexcept
{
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
    return fine - main;
}

}  // namespace ValuePrecision
}  // namespace Korvane::JuceKorvaneLib
