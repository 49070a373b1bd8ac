/*
 * Builds the number and unit texts of the widgets and maps a normalized value to an item index. A
 * plain unit is simply put after the number. A switching unit is a small format string that
 * FormatValueWithUnit splits: two units, optionally "prec" with a precision for each, then a comma
 * and a suffix added as it stands.
 */
#include "wrapperlib/VST3/EditorValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Korvane::WrapperLib {

namespace {

std::string PrintFixed(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*f", std::clamp(decimals, 0, 30), value);
    return buffer;
}

int UnitDecimals(const std::string& unit)
{
    if (unit == "s")
        return 2;
    if (unit == "Hz")
        return 1;
    if (unit == "kHz")
        return 2;
    return 0;
}

// Empty parts are kept and an empty text still gives one part, so callers may read the first
// element untested: "a,,b" gives "a", "" and "b".
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true)
    {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

std::string FormatValueWithUnit(const std::string& unit, const std::string& numberText)
{
    const bool switching = (unit.size() >= 4 && (unit.compare(0, 4, "s-ms") == 0 || unit.compare(0, 4, "ms-s") == 0)) ||
                           (unit.size() >= 6 && (unit.compare(0, 6, "kHz-Hz") == 0 || unit.compare(0, 6, "Hz-kHz") == 0));
    if (!switching)
        return unit.empty() ? numberText : numberText + " " + unit;

    const auto commas = Split(unit, ',');
    const std::string suffix = commas.size() > 1 ? commas[1] : std::string();
    const auto tokens = Split(commas[0], '-');
    const std::string u1 = tokens[0];
    const std::string u2 = tokens.size() > 1 ? tokens[1] : std::string();
    // The precisions follow the order of the units: "kHz-Hz-prec-1-0" gives kHz one decimal and Hz
    // none, so "2.5" reads 2.5 kHz. A precision left out counts as 0.
    const bool fixed = tokens.size() > 2 && tokens[2] == "prec";
    const int p1 = fixed ? (tokens.size() > 3 ? std::atoi(tokens[3].c_str()) : 0) : UnitDecimals(u1);
    const int p2 = fixed ? (tokens.size() > 4 ? std::atoi(tokens[4].c_str()) : 0) : UnitDecimals(u2);
    // Seconds without a precision of their own: two decimals below 10 s,
    // one below 100 s, none above.
    auto decimals = [fixed](const std::string& u, int p, double v) {
        if (fixed || u != "s")
            return p;
        const double magnitude = std::fabs(v);
        return magnitude < 10 ? 2 : magnitude < 100 ? 1 : 0;
    };
    auto rounded = [](double v, int p) {
        const double factor = std::pow(10.0, std::clamp(p, 0, 30));
        return std::round(v * factor) / factor;
    };
    const double x = std::strtod(numberText.c_str(), nullptr);
    // The smaller unit as long as its text stays below 1000 of it: 999.6 ms
    // reads 1.00 s, not 1000 ms.
    const bool larger = u1 == "s" || u1 == "kHz";
    const double small = larger ? x * 1000.0 : x;
    // The limit is tested on the value as it would print: with "Hz-kHz", 999.96 rounds to 1000.0
    // at one decimal and so reads 1.00 kHz. With "s-ms", "0.25" becomes 250 and reads 250 ms.
    const int smallDecimals = larger ? p2 : p1;
    std::string text;
    if (std::fabs(rounded(small, smallDecimals)) < 1000.0)
        text = PrintFixed(small, smallDecimals) + " " + (larger ? u2 : u1);
    else
    {
        const double big = small * 0.001;
        const std::string& unit = larger ? u1 : u2;
        text = PrintFixed(big, decimals(unit, larger ? p1 : p2, big)) + " " + unit;
    }
    return text + suffix;
}

int ItemIndexOf(int count, double normalized)
{
    if (count < 1)
        return 0;
    // The items share the range equally and the product is truncated: of 4 items, 0.5 selects
    // index 2, while 1.0 gives 4 and is clamped to 3.
    return std::clamp(static_cast<int>(count * normalized), 0, count - 1);
}

} // namespace Korvane::WrapperLib
