// Array initialisers of mapped parameter slots: every slot gets the shared
// linear mapping over the unit range with value 0.
#pragma once

#include <array>
#include <cstddef>

#include "mapping/Mappings.h"

namespace Korvane::quirvel_main {

using Korvane::fw_dsp::MappedParam;

inline void InitMappedParams(MappedParam* slots, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        slots[i] = MappedParam{};
}

template <std::size_t N>
inline void InitMappedParams(MappedParam (&slots)[N]) noexcept
{
    InitMappedParams(slots, N);
}

template <std::size_t N>
inline void InitMappedParams(std::array<MappedParam, N>& slots) noexcept
{
    InitMappedParams(slots.data(), N);
}

// The slot groups of the effect modules.
using MappedParams3 = std::array<MappedParam, 3>;
using MappedParams9 = std::array<MappedParam, 9>;
using MappedParams11 = std::array<MappedParam, 11>;

}  // namespace Korvane::quirvel_main
