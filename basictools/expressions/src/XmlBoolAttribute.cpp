/*
 * Reads an XML attribute as a flag in up to three steps: optional constant substitution, lookup of
 * the whole text as a named number, and the strict boolean parse. The public overloads forward to
 * two templates, so hash and ordered tables share the same steps. The constants path ends in the
 * plain one, and both reject a null attribute first.
 */
#include "basictools/XmlBoolAttribute.h"

#include "basictools/CException.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace Korvane::XmlTools {

namespace {

const XmlAttribute& Required(const XmlAttribute* attribute, std::string_view nodeName)
{
    if (!attribute)
        throw CException("Attribute empty for node " + std::string(nodeName), "basictools/xml_tools", __LINE__);
    return *attribute;
}

// Nearest integer (halves away from zero) in decimal.
std::string RoundedText(double value)
{
    const double r = std::round(value);
    // Casting a double outside the range of long long is undefined, so larger magnitudes are
    // printed from the double; NaN fails both comparisons and goes there too. The cast also drops
    // the sign of a negative zero: -0.4 rounds to -0.0 and gives 0, where %.0f would print -0.
    if (r >= -9.2e18 && r <= 9.2e18)
        return std::to_string(static_cast<long long>(r));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", r);
    return buf;
}

template <class Table>
bool ReadWithNamedValues(std::string_view value, std::string_view nodeName, std::string_view attributeName,
                         const Table& namedValues)
{
    std::string_view key = value;
    // The length test comes first so that back() is not called on empty text and size() - 3 cannot
    // wrap. ${X} has size 4, which leaves one character, X.
    if (value.size() >= 3 && value.substr(0, 2) == "${" && value.back() == '}')
        key = value.substr(2, value.size() - 3);
    const auto it = namedValues.find(std::string(key));
    if (it != namedValues.end())
        return ParseXmlBool(RoundedText(it->second), nodeName, attributeName);
    // A miss parses the text as written, so the error quotes ${Z} with its braces.
    return ParseXmlBool(value, nodeName, attributeName);
}

template <class Table>
bool ReadWithConstants(const XmlAttribute* attribute, std::string_view nodeName, const Table& namedValues,
                       const stlutils::StringConstants& constants, bool nestedReferences)
{
    const XmlAttribute& a = Required(attribute, nodeName);
    const std::string_view value(a.value(), a.value_size());
    const std::string_view attributeName(a.name(), a.name_size());
    // Literals are settled before substitution, so a constant named 1 cannot change them.
    if (value == "0" || value == "false")
        return false;
    if (value == "1" || value == "true")
        return true;
    const std::string substituted = nestedReferences ? stlutils::ReplaceNestedConstantReferences(value, constants)
                                                     : stlutils::ReplaceConstants(value, constants);
    return ReadWithNamedValues(substituted, nodeName, attributeName, namedValues);
}

}  // namespace

bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const HashValues& namedValues)
{
    const XmlAttribute& a = Required(attribute, nodeName);
    return ReadWithNamedValues({a.value(), a.value_size()}, nodeName, {a.name(), a.name_size()}, namedValues);
}

bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const OrderedValues& namedValues)
{
    const XmlAttribute& a = Required(attribute, nodeName);
    return ReadWithNamedValues({a.value(), a.value_size()}, nodeName, {a.name(), a.name_size()}, namedValues);
}

bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const HashValues& namedValues,
                      const stlutils::StringConstants& constants, bool nestedReferences)
{
    return ReadWithConstants(attribute, nodeName, namedValues, constants, nestedReferences);
}

bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const OrderedValues& namedValues,
                      const stlutils::StringConstants& constants, bool nestedReferences)
{
    return ReadWithConstants(attribute, nodeName, namedValues, constants, nestedReferences);
}

}  // namespace Korvane::XmlTools
