/*
 * Turns a number into display text with a given or size-dependent count of decimals, and lets the
 * holder choose between its two counts, dropping fine digits that are only zeros.
 */
#include "basictools/math/mapping/ValueText.h"

#include "basictools/math/mapping/MappingTools.h"

#include <cmath>
#include <cstdio>

namespace Korvane::MappingTools {

std::string FormatValueText(double value, int decimals)
{
    if (decimals < 0) {
        const double a = std::fabs(value);
        decimals = a < 0.0005 ? 2 : a < 1.0 ? 3 : a < 10.0 ? 2 : a < 100.0 ? 1 : 0;
    }
    if (std::isfinite(value)) {
        // Rounding comes before printing because printf breaks exact ties to even: 12.25 at one
        // decimal would give 12.2, not 12.3.
        const double scale = std::pow(10.0, decimals);
        const double scaled = value * scale;
        // A product that overflows leaves the value unrounded.
        if (std::isfinite(scaled))
            value = std::round(scaled) / scale;
        // -0.004 at two decimals has become -0 here; storing 0 keeps the minus sign out of the
        // text.
        if (std::fabs(value) < 1.0 / 8388608.0)
            value = 0.0;
    }
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    if (n < 0)
        return {};
    if (static_cast<std::size_t>(n) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(n));
    // The extra byte is for the terminator that snprintf writes; the resize drops it.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

void MappingHolder::FormatValue(std::string& out, float value, int mode) const
{
    const double v = static_cast<double>(value);
    if (mode == kFinePrecision) {
        out = FormatValueText(v, maxDecimals);
        return;
    }
    if (mode != kTwoPrecisions || maxDecimals <= minDecimals) {
        out = FormatValueText(v, minDecimals);
        return;
    }
    out = FormatValueText(v, maxDecimals);
    const std::size_t extra = static_cast<std::size_t>(maxDecimals - minDecimals);
    if (out.size() <= extra || out.find_first_not_of('0', out.size() - extra) != std::string::npos)
        return;
    out.resize(out.size() - extra);
    // 2.00 cut by two digits leaves "2.", so the point goes too.
    if (!out.empty() && out.back() == '.')
        out.pop_back();
}

}  // namespace Korvane::MappingTools
