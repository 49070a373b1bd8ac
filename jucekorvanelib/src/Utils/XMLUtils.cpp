/*
 * Looks up attributes on an element and then on a style node, and turns what it finds into
 * strings, booleans and numbers. The string, boolean and number readers go through FindAttribute,
 * which throws on a null element and returns null when neither node has the attribute; the reader
 * then answers with its default, an empty optional or an exception. Numbers are evaluated by
 * ArithmeticExpression, then converted and compared with a maximum, mostly in the header's
 * templates, which the fixed-type wrappers near the end call.
 */
#include "jucekorvanelib/Utils/XMLUtils.h"

#include "basictools/XmlBoolAttribute.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kXMLUtilsSource = "jucekorvanelib/src/Utils/XMLUtils";

// The length comes from name_size(), so the name needs no terminating zero. A null name becomes an
// empty view, and the view is usable only while the attribute's text exists.
std::string_view NameOf(const XmlAttribute* a)
{
    return a->name() ? std::string_view(a->name(), a->name_size()) : std::string_view();
}

std::string_view ValueOf(const XmlAttribute* a)
{
    return a->value() ? std::string_view(a->value(), a->value_size()) : std::string_view();
}

// First attribute named exactly `name`; an empty name gives the first one.
const XmlAttribute* FindIn(const XmlNode* node, std::string_view name)
{
    for (const XmlAttribute* a = node->first_attribute(); a; a = a->next_attribute()) {
        // When a name occurs twice on a node, the first one in document order wins.
        if (name.empty() || NameOf(a) == name)
            return a;
    }
    return nullptr;
}

const XmlAttribute* FindPrefixedIn(const XmlNode* node, std::string_view prefix, std::string_view name)
{
    for (const XmlAttribute* a = node->first_attribute(); a; a = a->next_attribute()) {
        if (name.empty())
            return a;
        const std::string_view n = NameOf(a);
        // The size test must come first: it guarantees that substr(prefix.size()) stays in range,
        // where a shorter name would make it throw. It also demands an exact fit: prefix "ab" with
        // name "cd" matches "abcd" but not "abcde".
        if (n.size() == prefix.size() + name.size() && n.substr(0, prefix.size()) == prefix &&
            n.substr(prefix.size()) == name)
            return a;
    }
    return nullptr;
}

bool HasPrefixIn(const XmlNode* node, std::string_view prefix)
{
    for (const XmlAttribute* a = node->first_attribute(); a; a = a->next_attribute()) {
        // A name equal to the prefix counts as a match, and an empty prefix matches the first
        // attribute of the node.
        if (NameOf(a).substr(0, prefix.size()) == prefix && NameOf(a).size() >= prefix.size())
            return true;
    }
    return false;
}

}  // namespace

const XmlAttribute* FindAttribute(std::string_view name, const XmlNode* node, const XmlNode* style)
{
    if (!node)
        throw CException("Node null when accessing to attribute " + std::string(name), kXMLUtilsSource, __LINE__);
    if (const XmlAttribute* a = FindIn(node, name))
        return a;
    return style ? FindIn(style, name) : nullptr;
}

const XmlAttribute* FindPrefixedAttribute(std::string_view name, std::string_view prefix, const XmlNode* node,
                                          const XmlNode* style)
{
    // Without a prefix this is the plain lookup, including its exception for a null element.
    if (prefix.empty())
        return FindAttribute(name, node, style);
    if (!node) {
        throw CException("Node null when accessing to attribute " + std::string(prefix) + std::string(name),
                         kXMLUtilsSource, __LINE__);
    }
    if (const XmlAttribute* a = FindPrefixedIn(node, prefix, name))
        return a;
    return style ? FindPrefixedIn(style, prefix, name) : nullptr;
}

bool HasAttributeWithPrefix(std::string_view prefix, const XmlNode* node, const XmlNode* style)
{
    // Unlike the Find functions, a null element is accepted here and simply has no matching
    // attribute; the style is still searched.
    return (node && HasPrefixIn(node, prefix)) || (style && HasPrefixIn(style, prefix));
}

std::string RequiredNotDefinedMessage(std::string_view name, std::string_view context)
{
    std::string message;
    if (!context.empty())
        message = std::string(context) + ": ";
    return message + "Attribute (" + std::string(name) + ") required not defined";
}

void ThrowRequiredNotDefined(std::string_view name, std::string_view context)
{
    throw CException(RequiredNotDefinedMessage(name, context), kXMLUtilsSource, __LINE__);
}

std::string GetRequiredStringAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                       std::string_view context)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    // ThrowRequiredNotDefined doesn't return, so the attribute is non-null below. An attribute
    // that is present but empty satisfies the requirement and gives an empty string.
    if (!a)
        ThrowRequiredNotDefined(name, context);
    return std::string(ValueOf(a));
}

std::string GetStringAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                               std::string_view defaultText)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    // The default stands in only for an absent attribute; an empty value is returned as an empty
    // string.
    return std::string(a ? ValueOf(a) : defaultText);
}

bool GetBoolAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, bool defaultValue,
                      const NumericConstants& constants)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (!a)
        return defaultValue;
    return XmlTools::GetBoolAttribute(a, name, constants);
}

bool GetLiteralBoolAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, bool defaultValue)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (!a)
        return defaultValue;
    // This overload has no node name to report, so the requested name is passed in the place where
    // the other overload gives nodeName.
    return ParseXmlBool(ValueOf(a), name, NameOf(a));
}

bool GetLiteralBoolAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, bool defaultValue,
                             std::string_view nodeName)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (!a)
        return defaultValue;
    return ParseXmlBool(ValueOf(a), nodeName, NameOf(a));
}

std::optional<double> EvaluateAttributeExpression(std::string_view name, const XmlNode* node, const XmlNode* style)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (!a)
        return std::nullopt;
    return XMLUtilsDetail::Evaluate(a, XMLUtilsDetail::EmptyConstants());
}

namespace XMLUtilsDetail {

const NumericConstants& EmptyConstants()
{
    // Built on the first call and kept until the program ends, so callers can hold the returned
    // reference. It has to stay empty, since the readers without named values all share it.
    static const NumericConstants empty;
    return empty;
}

double Evaluate(const XmlAttribute* attribute, const NumericConstants& constants)
{
    return ArithmeticExpression::Evaluate(ValueOf(attribute), constants);
}

std::string FormatDouble(double v)
{
    // The first call only measures, because "%f" has no small upper bound: 1.5 becomes "1.500000",
    // while 1e300 needs more than 300 characters.
    const int n = std::snprintf(nullptr, 0, "%f", v);
    std::string s(static_cast<std::size_t>(n), '\0');
    // The extra byte in the size is for the terminating zero, which lands on the string's own
    // terminator; without it the last digit would be cut off.
    std::snprintf(s.data(), s.size() + 1, "%f", v);
    return s;
}

float NarrowToFloat(double v)
{
    // From 2^128 - 2^103 (half-way to the next power of two) on, a double no
    // longer rounds to a finite float; below that the conversion is defined.
    if (std::fabs(v) >= 0x1.ffffffp127)
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(v > 0 ? 1 : -1));
    // A NaN fails the comparison above and passes through here as a NaN, so callers that need a
    // usable number must test the result for finiteness.
    return static_cast<float>(v);
}

void ThrowOutOfRange(std::string_view name, double value)
{
    // "%g" writes six significant digits and an exponent, as in "-1.79769e+308", so 64 characters
    // are enough for every double.
    char buf[64];
    if (std::isnan(value))
        std::snprintf(buf, sizeof buf, "nan");
    else
        std::snprintf(buf, sizeof buf, "%g", value);
    throw CException("attribute " + std::string(name) + " out of range: " + buf, kXMLUtilsSource, __LINE__);
}

}  // namespace XMLUtilsDetail

double GetDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, double defaultValue,
                          const NumericConstants& constants, double maximum)
{
    return GetAttributeValue<double>(name, node, style, defaultValue, constants, maximum);
}

double GetRequiredDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                  const NumericConstants& constants, std::string_view context, double maximum)
{
    return GetRequiredAttributeValue<double>(name, node, style, constants, context, maximum);
}

int GetIntAttributeWithMax(std::string_view name, const XmlNode* node, const XmlNode* style, int defaultValue,
                           int maximum)
{
    // The value is truncated before it is compared: with a maximum of 10, the text "10.9" is read
    // as 10 and accepted. The default is returned without being compared with the maximum.
    return GetAttributeValue<int>(name, node, style, defaultValue, XMLUtilsDetail::EmptyConstants(), maximum);
}

float GetRequiredFloatAttributeWithMax(std::string_view name, const XmlNode* node, const XmlNode* style,
                                       const NumericConstants& constants, std::string_view context, float maximum)
{
    return GetRequiredAttributeValue<float>(name, node, style, constants, context, maximum);
}

namespace XMLUtils {

namespace {

// The source position these errors report: the reader and a line of its own,
// kept fixed so that log readers can match them.
constexpr const char* kNumberReaderSource = "XMLUtils";
constexpr int kRequiredNotDefinedLine = 448;
constexpr int kTooBigLine = 453;

}  // namespace

// The header declares the general template without a body, so this specialization is what makes
// float usable; another type needs its own.
template <>
float GetRequiredNumberAttribute<float>(std::string_view name, const XmlNode* element, std::string_view context,
                                        float maximum)
{
    const std::optional<double> evaluated = EvaluateAttributeExpression(name, element, nullptr);
    if (!evaluated)
        throw CException(RequiredNotDefinedMessage(name, context), kNumberReaderSource, kRequiredNotDefinedLine);
    // Narrowing comes before the comparison, so both the check and the message use the rounded
    // value. A text of 1e39 becomes infinity and is reported as "inf" against a finite maximum.
    const float value = XMLUtilsDetail::NarrowToFloat(*evaluated);
    if (value > maximum) {
        throw CException(std::string(context) + ": attribute " + std::string(name) + " too big: " +
                             XMLUtilsDetail::FormatDouble(static_cast<double>(value)) + " (max " +
                             XMLUtilsDetail::FormatDouble(static_cast<double>(maximum)) + ")",
                         kNumberReaderSource, kTooBigLine);
    }
    return value;
}

}  // namespace XMLUtils

}  // namespace Korvane::JuceKorvaneLib
