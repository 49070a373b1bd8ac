#include "jucekorvanelib/actions/ActionUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/math/ArithmeticExpression.h"

namespace Korvane::JuceKorvaneLib::Actions {

int32_t PlainInt(const std::string& text)
{
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

std::optional<std::string> OwnValue(const XmlNode* node, const char* name)
{
    if (node == nullptr)
        return std::nullopt;
    const XmlAttribute* a = node->first_attribute(name);
    if (a == nullptr)
        return std::nullopt;
    return std::string(a->value(), a->value_size());
}

std::optional<std::string> OwnText(const XmlNode* node, const char* name, SShared& shared)
{
    auto raw = OwnValue(node, name);
    if (!raw)
        return std::nullopt;
    return shared.ResolveText(*raw, shared.mStringConstants);
}

std::optional<double> OwnNumber(const XmlNode* node, const char* name, SShared& shared)
{
    auto text = OwnText(node, name, shared);
    if (!text)
        return std::nullopt;
    return ArithmeticExpression::Evaluate(*text, shared.mNumericConstants);
}

bool OwnBool(const XmlNode* node, const char* name, bool defaultValue, SShared& shared)
{
    return GetBoolAttribute(name, node, nullptr, defaultValue, shared.mNumericConstants);
}

bool OwnLiteralBool(const XmlNode* node, const char* name, bool defaultValue)
{
    return GetLiteralBoolAttribute(name, node, nullptr, defaultValue);
}

int32_t ParamIdOf(const XmlNode* node, SShared& shared, const std::string& title)
{
    auto name = OwnText(node, "param", shared);
    if (!name)
        return -1;
    if (*name == "NO_PARAM")
        return -1;
    return shared.GetParamIdFromName(*name, title);
}

SmartComponent* FindComponent(SShared& shared, const std::string& name)
{
    const auto it = shared.mComponents.find(name);
    return it == shared.mComponents.end() ? nullptr : it->second;
}

std::string BytesOf(const DeclarativeUI::DataView& data)
{
    if (data.data == nullptr || data.size <= 0)
        return {};
    return std::string(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size));
}

bool RequestedVisibility::Get(const SmartComponent* component) const
{
    if (component == nullptr)
        return false;
    const auto it = mStates.find(component);
    return it != mStates.end() ? it->second : component->isVisible();
}

}  // namespace Korvane::JuceKorvaneLib::Actions
