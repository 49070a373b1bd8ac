#pragma once
// Float to 16-bit integer conversions that saturate: a value outside the
// target range lands on the nearest end and NaN gives 0, where a plain cast
// would be undefined. Values in range are truncated toward zero, as a cast
// truncates them.
#include <cstdint>

namespace Korvane::fw_dsp {

constexpr std::int16_t SaturateToInt16(float value) noexcept
{
    if (!(value == value))
        return 0;
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    return static_cast<std::int16_t>(value);
}

constexpr std::uint16_t SaturateToUInt16(float value) noexcept
{
    if (!(value > 0.0f))
        return 0;  // also NaN
    if (value >= 65535.0f)
        return 65535;
    return static_cast<std::uint16_t>(value);
}

}  // namespace Korvane::fw_dsp
