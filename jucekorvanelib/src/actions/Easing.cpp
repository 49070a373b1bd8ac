/*
 * Turns a curve name into a number and evaluates the curve of that number for an animation's
 * progress. The two steps share no state: the position of a name in kNames is the number that the
 * switch in ComputeEasing branches on, so the table and the case labels must keep the same order.
 * Cube and Bounce supply the shapes that several cases reuse, mirrored or scaled into halves.
 */
#include "jucekorvanelib/actions/Easing.h"

#include <array>
#include <cmath>
#include <string_view>

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kElastic = 20.420353f;  // 13 pi / 2
constexpr float kSixth = 0.16666667f;

// The index is the curve type: "InOutQuad" at 3 is case 3, "BounceEaseOut" at 29 is case 29.
// Inserting a name shifts the ones after it, and an array size larger than the list would leave
// empty views that an empty name matches.
constexpr std::array<std::string_view, 31> kNames = {
    "Linear",           "InQuad",            "OutQuad",          "InOutQuad",       "InCubic",
    "OutCubic",         "InOutCubic",        "InQuart",          "OutQuart",        "InOutQuart",
    "InQuint",          "OutQuint",          "InOutQuint",       "SineEaseIn",      "SineEaseOut",
    "SineEaseInOut",    "CircularEaseIn",    "CircularEaseOut",  "CircularEaseInOut", "ExponentialEaseIn",
    "ExponentialEaseOut", "ExponentialEaseInOut", "ElasticEaseIn", "ElasticEaseOut", "ElasticEaseInOut",
    "BackEaseIn",       "BackEaseOut",       "BackEaseInOut",    "BounceEaseIn",    "BounceEaseOut",
    "BounceEaseInOut",
};

// The piecewise parabola of the bounce curves; thresholds compared in
// double precision.
float Bounce(float x)
{
    // Widening a float is exact, so the limits are not rounded to float: 0.9f is slightly below
    // the double 0.9 and still takes the third piece. The pieces meet at 1, for example 1.2 - 3.6
    // + 3.4 = 1 at x = 4/11.
    const double d = x;
    if (d < 4.0 / 11.0)
        return 7.5625f * x * x;
    if (d < 8.0 / 11.0)
        return 9.075f * x * x - 9.9f * x + 3.4f;
    if (d < 0.9)
        return 12.066482f * x * x - 19.635458f * x + 8.898061f;
    return 10.8f * x * x - 20.52f * x + 10.72f;
}

float Cube(float x)
{
    return x * x * x;
}

}  // namespace

int32_t GetEasingTypeFromString(const std::string& name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name)
            return static_cast<int32_t>(i);
    return 0;
}

float ComputeEasing(float x, int32_t type)
{
    switch (type) {
    case 1: return x * x;
    case 2: return (2.0f - x) * x;
    case 3: return x < 0.5f ? 2.0f * x * x : (4.0f - 2.0f * x) * x - 1.0f;
    case 4: return Cube(x);
    case 5: return Cube(x - 1.0f) + 1.0f;
    case 6: return x < 0.5f ? 4.0f * Cube(x) : 0.5f * Cube(2.0f * x - 2.0f) + 1.0f;
    case 7: return x * x * x * x;
    case 8: {
        const float f = x - 1.0f;
        return 1.0f - f * f * f * f;
    }
    case 9: {
        if (x < 0.5f)
            return 8.0f * x * x * x * x;
        const float f = x - 1.0f;
        return 1.0f - 8.0f * f * f * f * f;
    }
    case 10: return x * x * x * x * x;
    case 11: {
        const float f = x - 1.0f;
        return f * f * f * f * f + 1.0f;
    }
    case 12: {
        if (x < 0.5f)
            return 16.0f * x * x * x * x * x;
        const float f = 2.0f * x - 2.0f;
        return 0.5f * f * f * f * f * f + 1.0f;
    }
    case 13: return std::sin((x - 1.0f) * kHalfPi) + 1.0f;
    case 14: return std::sin(x * kHalfPi);
    case 15: return 0.5f * (1.0f - std::cos(x * kPi));
    case 16: return 1.0f - std::sqrt(1.0f - x * x);
    case 17: return std::sqrt((2.0f - x) * x);
    case 18:
        if (x < 0.5f)
            return 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * x * x));
        return 0.5f * (std::sqrt((2.0f * x - 3.0f) * (1.0f - 2.0f * x)) + 1.0f);
    // The power alone is 2^-10, about 0.001, at x = 0, so the start is pinned to exactly 0; case
    // 20 pins its end the same way.
    case 19: return x == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (x - 1.0f));
    case 20: return x == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * x);
    case 21:
        if (x == 0.0f || x == 1.0f)
            return x;
        if (x < 0.5f)
            return 0.5f * std::pow(2.0f, 20.0f * x - 10.0f);
        return 1.0f - 0.5f * std::pow(2.0f, 10.0f - 20.0f * x);
    case 22: return std::sin(kElastic * x) * std::pow(2.0f, 10.0f * (x - 1.0f));
    case 23: return std::sin(-kElastic * (x + 1.0f)) * std::pow(2.0f, -10.0f * x) + 1.0f;
    case 24:
        if (x < 0.5f)
            return 0.5f * std::sin(kElastic * (2.0f * x)) * std::pow(2.0f, 10.0f * (2.0f * x - 1.0f));
        return 0.5f * std::sin(-kElastic * (2.0f * x)) * std::pow(2.0f, -10.0f * (2.0f * x - 1.0f)) + 1.0f;
    // The sine term outweighs the cube early on, so the value dips below 0: at x = 0.25 it is
    // about 0.0156 - 0.0295 = -0.014.
    case 25: return Cube(x) - x * std::sin(x * kPi) * kSixth;
    case 26: {
        const float y = 1.0f - x;
        return 1.0f - (Cube(y) - y * std::sin(y * kPi) * kSixth);
    }
    case 27:
        if (x < 0.5f) {
            const float f = 2.0f * x;
            return 0.5f * (Cube(f) - f * std::sin(f * kPi));
        } else {
            const float g = 2.0f - 2.0f * x;
            return 0.5f * (1.0f - (Cube(g) - g * std::sin(g * kPi))) + 0.5f;
        }
    // Mirrors the ease-out: progress and result are both counted from the far end, so x = 0 reads
    // Bounce(1), about 1, and gives about 0.
    case 28: return 1.0f - Bounce(1.0f - x);
    case 29: return Bounce(x);
    case 30:
        if (x < 0.5f)
            return 0.5f * (1.0f - Bounce(1.0f - 2.0f * x));
        return 0.5f * Bounce(2.0f * x - 1.0f) + 0.5f;
    default: return x;
    }
}

}  // namespace Korvane::JuceKorvaneLib
