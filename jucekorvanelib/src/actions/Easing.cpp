#include "actions/Easing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::array<const char*, 10> kFamilies = {"quad", "cubic", "quart", "quint",   "sine",
                                                   "circ", "expo",  "elastic", "back", "bounce"};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

double BounceOut(double x)
{
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (x < 1.0 / d)
        return n * x * x;
    if (x < 2.0 / d) {
        x -= 1.5 / d;
        return n * x * x + 0.75;
    }
    if (x < 2.5 / d) {
        x -= 2.25 / d;
        return n * x * x + 0.9375;
    }
    x -= 2.625 / d;
    return n * x * x + 0.984375;
}

// The ease-in curve of a family.
double EaseIn(int family, double x)
{
    switch (family) {
    case 0: return x * x;
    case 1: return x * x * x;
    case 2: return x * x * x * x;
    case 3: return x * x * x * x * x;
    case 4: return 1.0 - std::cos(x * kPi / 2.0);
    case 5: return 1.0 - std::sqrt(std::max(0.0, 1.0 - x * x));
    case 6: return x == 0.0 ? 0.0 : std::pow(2.0, 10.0 * x - 10.0);
    case 7:
        if (x == 0.0 || x == 1.0)
            return x;
        return -std::pow(2.0, 10.0 * x - 10.0) * std::sin((x * 10.0 - 10.75) * (2.0 * kPi / 3.0));
    case 8: {
        constexpr double c1 = 1.70158;
        return (c1 + 1.0) * x * x * x - c1 * x * x;
    }
    case 9: return 1.0 - BounceOut(1.0 - x);
    default: return x;
    }
}

}  // namespace

int32_t GetEasingTypeFromString(const std::string& name)
{
    const std::string text = Lower(name);
    int variant = -1;
    std::string family;
    for (const auto& [prefix, v] : {std::pair<const char*, int>{"easeinout", 2}, {"easein", 0}, {"easeout", 1}}) {
        const std::string p(prefix);
        if (text.compare(0, p.size(), p) == 0) {
            variant = v;
            family = text.substr(p.size());
            break;
        }
    }
    if (variant < 0)
        return 0;
    for (std::size_t f = 0; f < kFamilies.size(); ++f)
        if (family == kFamilies[f])
            return static_cast<int32_t>(1 + f * 3 + static_cast<std::size_t>(variant));
    return 0;
}

double ComputeEasing(double x, int32_t type)
{
    x = std::clamp(x, 0.0, 1.0);
    if (type <= 0 || type > 30)
        return x;
    const int family = (type - 1) / 3;
    const int variant = (type - 1) % 3;
    if (variant == 0)
        return EaseIn(family, x);
    if (variant == 1)
        return 1.0 - EaseIn(family, 1.0 - x);
    return x < 0.5 ? EaseIn(family, 2.0 * x) / 2.0 : 1.0 - EaseIn(family, 2.0 - 2.0 * x) / 2.0;
}

}  // namespace Korvane::JuceKorvaneLib
