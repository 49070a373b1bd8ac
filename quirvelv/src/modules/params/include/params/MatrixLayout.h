// Where the modulation matrix, the macros and the control routing sit in the
// synth table, and the matrix's list of 145 destination columns. Positions
// are synth-table positions (engine id 1985 + position); effect positions
// are effect-table positions.
#pragma once

#include <array>
#include <cstdint>

namespace Korvane::Processor::Matrix {

inline constexpr std::uint32_t kSources = 7;           // source rows k = 0..6
inline constexpr std::uint32_t kFixedColumns = 4;      // c = 0..3
inline constexpr std::uint32_t kAssignColumns = 9;     // c = 0..8
inline constexpr std::uint32_t kDestinationCount = 145;

inline constexpr std::uint32_t kColumnSelectorFirst = 87;
inline constexpr std::uint32_t kFixedAmountFirst = 96;
inline constexpr std::uint32_t kAssignAmountFirst = 124;
inline constexpr std::uint32_t kVeloAt = 188;

// Amount of source k on fixed column c.
constexpr std::uint32_t FixedAmountPosition(std::uint32_t k, std::uint32_t c) noexcept
{
    return kFixedAmountFirst + kFixedColumns * k + c;
}
// Amount of source k on assignable column c.
constexpr std::uint32_t AssignAmountPosition(std::uint32_t k, std::uint32_t c) noexcept
{
    return kAssignAmountFirst + kAssignColumns * k + c;
}
// The row holding the destination of assignable column c.
constexpr std::uint32_t ColumnSelectorPosition(std::uint32_t c) noexcept
{
    return kColumnSelectorFirst + c;
}

// Macros m = 1, 2 with slots n = 0..3.
constexpr std::uint32_t MacroValuePosition(std::uint32_t m) noexcept { return 61 + (m - 1); }
constexpr std::uint32_t MacroDestPosition(std::uint32_t m, std::uint32_t n) noexcept
{
    return 63 + 4 * (m - 1) + n;
}
constexpr std::uint32_t MacroAmountPosition(std::uint32_t m, std::uint32_t n) noexcept
{
    return 71 + 4 * (m - 1) + n;
}

// Control routing entries n = 0..4.
constexpr std::uint32_t ControlValuePosition(std::uint32_t n) noexcept { return 209 + n; }
constexpr std::uint32_t ControlDestPosition(std::uint32_t n) noexcept { return 214 + n; }
constexpr std::uint32_t ControlAmountPosition(std::uint32_t n) noexcept { return 219 + n; }

enum class DestinationTable : std::uint8_t { Synth, Effect };

struct Destination {
    DestinationTable table;
    std::uint16_t position;
};

namespace detail {
constexpr std::array<Destination, kDestinationCount> BuildDestinations() noexcept
{
    std::array<Destination, kDestinationCount> list{};
    std::uint32_t i = 0;
    auto synth = [&](std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t p = first; p <= last; ++p)
            list[i++] = {DestinationTable::Synth, static_cast<std::uint16_t>(p)};
    };
    synth(3, 6);
    synth(10, 10);
    synth(13, 16);
    synth(20, 21);
    synth(25, 32);
    synth(39, 41);
    synth(47, 49);
    synth(54, 56);
    synth(61, 62);
    synth(82, 82);
    synth(96, 186);
    synth(192, 192);
    synth(196, 197);
    synth(199, 202);
    synth(207, 213);
    for (std::uint16_t slot = 0; slot < 3; ++slot)
        for (std::uint16_t p = 0; p < 3; ++p)
            list[i++] = {DestinationTable::Effect, static_cast<std::uint16_t>(2 + 9 * slot + p)};
    return list;
}
}  // namespace detail

// Destination entries 1..145, stored at index entry - 1. Entries 1..136 are
// synth rows, 137..145 the first three parameters of each effect slot.
inline constexpr std::array<Destination, kDestinationCount> kDestinations = detail::BuildDestinations();

}  // namespace Korvane::Processor::Matrix
