#pragma once
// Small helpers shared by the source files of the mapping manager and its
// content panel.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::WrapperLib::MappingInternal {

inline constexpr int32_t kNone = -1;
inline const std::string kHwMapped = "__HW_Mapped__";
inline const std::string kPlainMapped = "__Mapped__";

// Element i of a family list; -1 where the list has none.
inline int32_t At(const std::vector<int32_t>& list, std::size_t i)
{
    return i < list.size() ? list[i] : kNone;
}

// The name of the family of macro n (counted from 0).
inline std::string MacroFamilyName(std::size_t n)
{
    return "Macro" + std::to_string(n + 1) + "_Mapped";
}

} // namespace Korvane::WrapperLib::MappingInternal
