#pragma once
// Helpers shared by the modulation sources: raw input normalisation, the
// fractional part used by the phase arithmetic, the tempo input's raw value
// and the random generator every source keeps its own state of.

#include <cmath>
#include <cstdint>

#include "mapping/Mappings.h"

namespace Korvane::fw_dsp {

// 1 / 65532 as the nearest single-precision constant (0x4001 * 2^-30), so
// that the raw full scale 65532 reads as 1.0.
inline constexpr float kRawToUnit = 1.5259720e-05f;

constexpr float RawToUnit(std::uint32_t raw) noexcept
{
    return static_cast<float>(raw) * kRawToUnit;
}

// Part after truncation toward zero (negative inputs give negative results).
inline float FracTrunc(float v) noexcept
{
    return v - std::trunc(v);
}

// Raw input of a descriptor's plain value: trunc(inverse(plain) * 65532),
// limited to 0..65532.
inline std::uint16_t PlainToRawValue(const MappedParam& d, float plain) noexcept
{
    float n = d.ToNormalized(plain);
    if (!(n > 0.0f))
        n = 0.0f;
    if (n > 1.0f)
        n = 1.0f;
    return static_cast<std::uint16_t>(n * 65532.0f);
}

// Raw value of a tempo input for the engine tempo (BPM x 100), written
// through that input's own inverse mapping.
inline std::uint16_t TempoToRaw(std::int32_t bpm100, const MappedParam& d) noexcept
{
    return PlainToRawValue(d, static_cast<float>(bpm100) * 0.01f);
}

// The modulation sources' random generator: a 32-bit linear congruence.
constexpr std::uint32_t NextRandom(std::uint32_t& state) noexcept
{
    state = state * 196314165u + 907633515u;
    return state;
}

// Random draw mapped to -1..1.
inline float RandomBipolar(std::uint32_t& state) noexcept
{
    const std::uint32_t s = NextRandom(state);
    return static_cast<float>(s) * 2.3283064e-10f * 2.0f - 1.0f;
}

}  // namespace Korvane::fw_dsp
