#pragma once
// Small helpers shared by the source files of the mapping manager and its
// content panel.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basictools/XmlTools.h"

namespace Korvane::WrapperLib::MappingInternal {

inline constexpr int32_t kNone = -1;
inline const std::string kHwMapped = "__HW_Mapped__";
inline const std::string kPlainMapped = "__Mapped__";

// Element i of a family list; -1 where the list has none.
inline int32_t At(const std::vector<int32_t>& list, std::size_t i)
{
    return i < list.size() ? list[i] : kNone;
}

// The attribute of the node with that name; null when it has none.
inline const XmlAttribute* Attr(const XmlNode* node, std::string_view name)
{
    return node->first_attribute(name.data(), name.size());
}

// Whether the element has that name.
inline bool IsNamed(const XmlNode* node, std::string_view name)
{
    return std::string_view(node->name(), node->name_size()) == name;
}

// The name of the family of macro n (counted from 0).
inline std::string MacroFamilyName(std::size_t n)
{
    return "Macro" + std::to_string(n + 1) + "_Mapped";
}

} // namespace Korvane::WrapperLib::MappingInternal
