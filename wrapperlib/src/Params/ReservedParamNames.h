#pragma once
// The fixed names under which an instrument declares the parameters the plug-in
// frame itself relies on. A kind is the index in its table.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Korvane::WrapperLib {

inline constexpr std::size_t kSlotReservedParamCount = 68;
inline constexpr std::size_t kReservedVstParamCount = 34;
inline constexpr std::size_t kReservedInternalParamCount = 25;
inline constexpr std::size_t kMidiControllerParamCount = 14;

extern const std::array<std::string_view, kSlotReservedParamCount> kSlotReservedParamNames;
extern const std::array<std::string_view, kReservedVstParamCount> kReservedVstParamNames;
extern const std::array<std::string_view, kReservedInternalParamCount> kReservedInternalParamNames;

// The kind of a name in one of the tables above; none when it is not there.
template <std::size_t N>
std::optional<uint32_t> ReservedKindOf(const std::array<std::string_view, N>& table, std::string_view name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == name)
            return static_cast<uint32_t>(i);
    return std::nullopt;
}

// The host's MIDI controller parameters with their controller numbers
// (128 channel pressure, 129 pitch bend), in table order.
struct MidiControllerParam
{
    std::string_view name;
    int32_t controller;
};
extern const std::array<MidiControllerParam, kMidiControllerParamCount> kMidiControllerParams;

} // namespace Korvane::WrapperLib
