#pragma once
// The last stage of every block: samples that are not finite become 0,
// subnormals become 0, and a soft safety limiter keeps the output under
// +12 dBFS: unchanged up to +8 dBFS, then a curve with slope 1 at +8 dBFS and
// slope 0 at the ceiling, which it reaches at about +14.73 dBFS.
#include <cmath>
#include <cstdint>

namespace Korvane::WrapperLib {

inline float LimitOutputSample(float x)
{
    constexpr float kKnee = 2.5118864f;      // +8 dBFS
    constexpr float kTop = 5.4502573f;       // input that reaches the ceiling
    constexpr float kCeiling = 3.9810717f;   // +12 dBFS
    if (!std::isfinite(x) || std::fpclassify(x) == FP_SUBNORMAL)
        return 0.0f;
    const float a = std::fabs(x);
    if (a <= kKnee)
        return x;
    const float s = x >= 0.0f ? 1.0f : -1.0f;
    if (a >= kTop)
        return s * kCeiling;
    return (1.8548568f - 0.17016234f * s * x) * x - 1.0736517f * s;
}

inline void LimitOutputChannel(float* samples, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i)
        samples[i] = LimitOutputSample(samples[i]);
}

} // namespace Korvane::WrapperLib
