/*
 * Replaces one entry of a shared constants map while the object lives and undoes that in the
 * destructor. The constructor finds both attributes, remembers any earlier value, evaluates the
 * expression and only then writes to the map. The map is held by reference, so it must outlive the
 * object. Overrides of the same name must end in reverse order of creation, or an outer value
 * comes back too early.
 */
#include "wrapperlib/KorvaneProcessor/Description/ScopedConstantOverride.h"

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib {

namespace {
const XmlAttribute* FindAttribute(const XmlNode* element, std::string_view name)
{
    if (name.empty())
        return element->first_attribute();
    return element->first_attribute(name.data(), name.size());
}

// A missing attribute's error names this unit and the check that failed: line
// 16 for the name attribute, 18 for the value attribute.
constexpr const char* kUnit = "wrapperlib/src/KorvaneProcessor/ScopedConstantOverride";
constexpr int kNameCheckLine = 16;
constexpr int kValueCheckLine = 18;

[[noreturn]] void ThrowMissing(std::string_view context, std::string_view attribute, int line)
{
    std::string text = "Attribute (" + std::string(attribute) + ") required not defined";
    if (!context.empty())
        text = std::string(context) + ": " + text;
    throw CException(text, kUnit, line);
}
} // namespace

ScopedConstantOverride::ScopedConstantOverride(Constants& constants, const XmlNode* element,
                                               std::string_view nameAttribute, std::string_view valueAttribute,
                                               std::string_view context)
    : mConstants(constants)
{
    const XmlAttribute* name = FindAttribute(element, nameAttribute);
    if (name == nullptr)
        ThrowMissing(context, nameAttribute, kNameCheckLine);
    const XmlAttribute* value = FindAttribute(element, valueAttribute);
    if (value == nullptr)
        ThrowMissing(context, valueAttribute, kValueCheckLine);
    mName.assign(name->value(), name->value_size());
    // An empty mSavedValue records that the name did not exist, which differs from a saved 0.0.
    auto it = mConstants.find(mName);
    if (it != mConstants.end())
        mSavedValue = it->second;
    // Evaluated before the write, so with n = 2 the expression "n+1" stores 3. If it throws, the
    // map is still unchanged, which matters because the destructor won't run.
    const double result =
        ArithmeticExpression::Evaluate(std::string_view(value->value(), value->value_size()), mConstants);
    mConstants[mName] = result;
}

ScopedConstantOverride::~ScopedConstantOverride()
{
    if (mSavedValue)
        mConstants[mName] = *mSavedValue;
    else
        mConstants.erase(mName);
}

} // namespace Korvane::WrapperLib
