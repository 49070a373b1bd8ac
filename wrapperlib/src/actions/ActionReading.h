#pragma once
// Readers shared by the create functions of the actions: parameter names
// resolved against the reading context, the names of the "multiple_params"
// children and plain decimal numbers.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/XmlBoolAttribute.h"
#include "basictools/XmlTools.h"

namespace Korvane::WrapperLib::ActionReading {

using SShared = JuceKorvaneLib::DeclarativeUI::SShared;

inline std::string NodeName(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

// The required attribute, constants resolved, turned into a parameter id.
inline uint32_t RequiredParamId(SShared& context, const XmlNode* node, const char* attribute)
{
    const std::string name = context.GetRequiredAttribute(attribute, node, nullptr, std::string_view());
    return static_cast<uint32_t>(context.GetParamIdFromName(name, std::string()));
}

// The attribute's text with the string constants resolved, or none.
inline bool OptionalText(SShared& context, const XmlNode* node, const char* attribute, std::string& out)
{
    const XmlAttribute* a = node->first_attribute(attribute);
    if (a == nullptr)
        return false;
    out = context.ResolveText(std::string_view(a->value(), a->value_size()), context.mStringConstants);
    return true;
}

// The ids named by the `attribute` of the `childName` children (control
// nodes expanded), in document order.
inline std::vector<uint32_t> ChildParamIds(SShared& context, const XmlNode* node, const char* childName,
                                           const char* attribute)
{
    std::vector<uint32_t> ids;
    JuceKorvaneLib::DeclarativeUI::ParseMacroNode(
        node, context, childName, [&](const XmlNode* child) { ids.push_back(RequiredParamId(context, child, attribute)); },
        0);
    return ids;
}

// The ids of the "multiple_params" children, in document order.
inline std::vector<uint32_t> MultipleParamIds(SShared& context, const XmlNode* node)
{
    return ChildParamIds(context, node, "multiple_params", "param");
}

// A boolean attribute (constants and named values allowed); absent: the default.
inline bool OptionalBool(SShared& context, const XmlNode* node, const char* attribute, bool defaultValue)
{
    const XmlAttribute* a = node->first_attribute(attribute);
    if (a == nullptr)
        return defaultValue;
    return XmlTools::GetBoolAttribute(a, NodeName(node), context.mNumericConstants, context.mStringConstants,
                                      context.mUseConstantReferences);
}

// The C library's decimal conversion of an attribute's raw text.
inline double PlainNumber(const XmlAttribute* attribute)
{
    return std::atof(std::string(attribute->value(), attribute->value_size()).c_str());
}

} // namespace Korvane::WrapperLib::ActionReading
