// Four-point, fifth-order, second-order-osculating interpolation between two
// samples of a signal. Used by the delay effect to read its line at
// fractional positions; pure, branch-free and cheap enough for every sample.
#pragma once

namespace Korvane::fw_dsp {

// ym1, y0, y1, y2: four consecutive samples; t in [0, 1) is the position
// between y0 (t = 0) and y1 (t = 1). Evaluated in single precision, Horner
// form, with the coefficients written out term by term so that the result
// does not depend on how a compiler might regroup them.
inline float Interpolate4(float ym1, float y0, float y1, float y2, float t) noexcept
{
    const float c0 = y0;
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = 0.5f * (ym1 + y1) - y0;
    const float c3 = 4.5f * (y1 - y0) - 1.5f * (y2 - ym1);
    const float c4 = 2.5f * (y2 - ym1) - 7.5f * (y1 - y0);
    const float c5 = 3.0f * (y1 - y0) + ym1 - y2;
    return ((((c5 * t + c4) * t + c3) * t + c2) * t + c1) * t + c0;
}

}  // namespace Korvane::fw_dsp
