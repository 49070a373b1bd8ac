/*
 * Bends single samples through fixed distortion curves, some computed in closed form and some read
 * from a breakpoint table that the unit's constructor fills. Each unit pairs shape(), which maps
 * one sample, with compensation(), which evaluates a polynomial or a quotient in d. Both are const
 * and keep no history, so results do not depend on call order.
 */
#include "fx_types2/DistoUnits.h"

#include <cmath>

namespace Korvane::fw_dsp::multi_dist_utils {

namespace {
inline float Sign(float x) noexcept { return x < 0.0f ? -1.0f : 1.0f; }
}  // namespace

float GermaniumCompensation(float d) noexcept
{
    return ((0.002813853f - 1.262626e-5f * d) * d - 0.1658369f) * d - 10.30087f;
}

float DistoWaveShaper::shape(float x) const noexcept
{
    // The cubic reaches 1 with zero slope at x = 1, so the clamp joins without a step or corner.
    // For x = 0.5 the result is 0.75 - 0.0625 = 0.6875.
    if (std::fabs(x) > 1.0f)
        return Sign(x);
    return 1.5f * x - 0.5f * x * x * x;
}

float DistoWaveShaper::compensation(float d) const noexcept
{
    return ((0.013674242f - 8.712121e-5f * d) * d - 0.67045456f) * d - 2.939394f;
}

float DistoSoftClip::shape(float x) const noexcept
{
    const float a = std::fabs(x);
    if (a > 2.0f / 3.0f)
        return Sign(x);
    if (a < 1.0f / 3.0f)
        return 2.0f * x;
    // The middle piece meets both neighbours: a = 1/3 gives u = 1 and 2/3, while a = 2/3 gives u =
    // 0 and 1.
    const float u = 2.0f - 3.0f * a;
    return Sign(x) * (3.0f - u * u) / 3.0f;
}

float DistoSoftClip::compensation(float d) const noexcept
{
    return (-4.927435f - 0.7415558f * d) / ((0.0003591602f * d + 0.02240797f) * d + 1.0f);
}

DistoGermanium::DistoGermanium()
{
    static constexpr float kPts[7][2] = {{-1.0f, -0.5821325f}, {-0.9375f, -0.6023055f}, {-0.25f, -1.0f}, {0.0f, 0.0f},
                                         {0.058495f, 0.3170028f}, {0.718663f, 1.0f},     {1.0f, 0.9052924f}};
    static constexpr float kCurves[6] = {2.0f, 1.2114142f, 0.7714677f, 0.0f, -2.2265773f, -0.34447402f};
    for (const auto& p : kPts)
        table_.Insert(p[0], p[1]);
    for (int i = 0; i < 6; ++i)
        table_.SetCurve(i, kCurves[i]);
}

float DistoGermanium::shape(float x) const noexcept { return table_.Lookup(x); }
float DistoGermanium::compensation(float d) const noexcept { return GermaniumCompensation(d); }

DistoDualFold::DistoDualFold()
{
    table_.Insert(-0.5f, 0.0f);
    table_.Insert(-0.25f, -1.0f);
    table_.Insert(0.0f, 0.0f);
    table_.SetCurve(0, -4.7152257f);
    table_.SetCurve(1, -4.7152257f);
}

float DistoDualFold::shape(float x) const noexcept
{
    if (x > 0.0f) {
        // Triangle wave of period 0.5 running from 0 to 1: x = 0.25 gives 1, x = 0.5 gives 0
        // again.
        const float x2 = 2.0f * x;
        return 2.0f * std::fabs(x2 - std::floor(x2 + 0.5f));
    }
    const float x2 = 2.0f * x;
    // Wraps negative input into (-0.5, 0], the range the table covers; x = -0.75 becomes -0.25,
    // where the table holds -1.
    const float f = (x2 - std::trunc(x2)) * 0.5f;
    return table_.Lookup(f);
}

float DistoDualFold::compensation(float d) const noexcept { return GermaniumCompensation(d); }

DistoClimb::DistoClimb()
{
    table_.Insert(0.0f, 0.0f);
    table_.Insert(0.1875f, 0.375f);
    table_.Insert(0.25f, 0.25f);
    table_.Insert(0.375f, 0.75f);
    table_.Insert(1.0f, 1.0f);
    table_.SetCurve(3, -10.496884f);
}

float DistoClimb::shape(float x) const noexcept
{
    const float a = std::fabs(x);
    // The table ends at magnitude 1, so larger input holds at full scale.
    const float g = a >= 1.0f ? 1.0f : table_.Lookup(a);
    return Sign(x) * g;
}

float DistoClimb::compensation(float d) const noexcept
{
    return (-6.42352f - 0.6011539f * d) / ((0.0003571881f * d + 0.01792721f) * d + 1.0f);
}

DistoTape::DistoTape()
{
    table_.Insert(0.0f, 0.0f);
    table_.Insert(1.0f, 1.0f);
    table_.SetCurve(0, -4.5781655f);
}

float DistoTape::shape(float x) const noexcept
{
    if (x >= 1.0f)
        return 1.0f;
    return Sign(x) * table_.Lookup(std::fabs(x));
}

float DistoTape::compensation(float d) const noexcept { return GermaniumCompensation(d); }

}  // namespace Korvane::fw_dsp::multi_dist_utils
