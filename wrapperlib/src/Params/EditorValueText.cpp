/*
 * Builds the text a widget shows for a value. A plain unit is appended after a space; a switching
 * unit is split into its two unit names, optional decimals and an optional suffix, and the size of
 * the number then picks which of the two is printed.
 */
#include "wrapperlib/Params/EditorValueText.h"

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

// Decimals used when the unit text carries no "prec" part; units not named here, such as ms, get
// none.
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

// Returns at least one part, even for empty text, so the callers may read element 0 unchecked.
// Neighbouring separators yield empty parts.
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

    // The layout is unit-unit[-prec-decimals-decimals][,suffix]. For "ms-s-prec-1-2" and "1500",
    // p1 is 1, p2 is 2, and the result is "1.50 s".
    const auto commas = Split(unit, ',');
    const std::string suffix = commas.size() > 1 ? commas[1] : std::string();
    const auto tokens = Split(commas[0], '-');
    const std::string u1 = tokens[0];
    const std::string u2 = tokens.size() > 1 ? tokens[1] : std::string();
    const bool fixed = tokens.size() > 2 && tokens[2] == "prec";
    const int p1 = fixed ? (tokens.size() > 3 ? std::atoi(tokens[3].c_str()) : 0) : UnitDecimals(u1);
    const int p2 = fixed ? (tokens.size() > 4 ? std::atoi(tokens[4].c_str()) : 0) : UnitDecimals(u2);
    // Text without a leading number reads as 0.
    const double x = std::strtod(numberText.c_str(), nullptr);
    std::string text;
    // The larger unit comes first here, so values below 1 are scaled up: "0.25" with "s-ms"
    // becomes "250 ms".
    if (u1 == "s" || u1 == "kHz")
        text = x >= 1.0 ? PrintFixed(x, p1) + " " + u1 : PrintFixed(x * 1000.0, p2) + " " + u2;
    else
        text = x >= 1000.0 ? PrintFixed(x * 0.001, p2) + " " + u2 : PrintFixed(x, p1) + " " + u1;
    return text + suffix;
}

int ItemIndexOf(int count, double normalized)
{
    if (count < 1)
        return 0;
    // The clamp matters at the top end: 4 items at 1.0 give 4, which becomes 3.
    return std::clamp(static_cast<int>(count * normalized), 0, count - 1);
}

} // namespace Korvane::WrapperLib
