#pragma once
// Gives one arithmetic constant of the description a new value for the
// lifetime of the object and puts back the previous state afterwards.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "basictools/XmlTools.h"

namespace Korvane::WrapperLib {

class ScopedConstantOverride
{
public:
    using Constants = std::unordered_map<std::string, double>;

    // Reads the constant's name and its value expression from the element's
    // attributes (an empty attribute name selects the first attribute); the
    // expression still sees the constant's old value. `context` prefixes the
    // missing-attribute messages ("with").
    ScopedConstantOverride(Constants& constants, const XmlNode* element, std::string_view nameAttribute,
                           std::string_view valueAttribute, std::string_view context);
    ~ScopedConstantOverride();
    ScopedConstantOverride(const ScopedConstantOverride&) = delete;
    ScopedConstantOverride& operator=(const ScopedConstantOverride&) = delete;

private:
    Constants& mConstants;
    std::string mName;
    std::optional<double> mSavedValue;
};

} // namespace Korvane::WrapperLib
