#pragma once
// Small attribute helpers shared by the description reader's source files.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "basictools/XmlTools.h"

namespace Korvane::WrapperLib::DescriptionXml {

inline std::string Value(const XmlAttribute* attribute)
{
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

inline std::string Name(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

inline bool IsElement(const XmlNode* node)
{
    return node->type() == rapidxml::node_element;
}

// A double truncated toward zero, saturated to the 64-bit range (0 for NaN).
inline int64_t Truncate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return INT64_MAX;
    if (value <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

// The attribute's text; throws "Attribute (<name>) required not defined" when absent.
std::string Required(const XmlNode* node, std::string_view name, std::string_view prefix = {});

} // namespace Korvane::WrapperLib::DescriptionXml
