#pragma once
// Fast single-precision exponentials used by the value mappings and by the
// voice modules' per-sample curves. The results are part of stored constants
// (the scale of the exponential mappings), so the arithmetic below must stay
// exactly as written: single precision, evaluated in this order, no fused
// multiply-add.

#include <bit>
#include <cstdint>

namespace Korvane::fw_dsp {

// 2^x: split x into an integer part a (rounded toward minus infinity, whole
// negative numbers included) and a fraction f, approximate 2^f with a cubic
// and build 2^a directly in the exponent field.
constexpr float FastExp2(float x) noexcept
{
    if (!(x >= -126.0f))  // below -126, or not a number
        return 0.0f;
    int32_t a = static_cast<int32_t>(x);
    if (x < 0.0f)
        a -= 1;
    const float f = x - static_cast<float>(a);
    float p = 0.07944154f * f;
    p = p + 0.22741129f;
    p = p * f;
    p = p + 0.6931472f;
    p = p * f;
    p = p + 1.0f;
    const uint32_t bits = static_cast<uint32_t>(a + 127) << 23;
    return p * std::bit_cast<float>(bits);
}

// e^x through FastExp2.
constexpr float FastExp(float x) noexcept
{
    return FastExp2(x * 1.442695f);
}

} // namespace Korvane::fw_dsp
