#pragma once
// Readers of GUI-description attributes. An attribute is looked for on the
// element, then on its predefined style node (the element wins, even with an
// empty value). Every number is an arithmetic expression; numeric readers take
// a maximum and no minimum.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib {

using XmlNode = Korvane::XmlNode;
using XmlAttribute = Korvane::XmlAttribute;
using NumericConstants = std::unordered_map<std::string, double>;

// ---- lookup ------------------------------------------------------------------
const XmlAttribute* FindAttribute(std::string_view name, const XmlNode* node, const XmlNode* style);
const XmlAttribute* FindPrefixedAttribute(std::string_view name, std::string_view prefix, const XmlNode* node,
                                          const XmlNode* style);
bool HasAttributeWithPrefix(std::string_view prefix, const XmlNode* node, const XmlNode* style);

// ---- texts and booleans ----------------------------------------------------------
// "(context): Attribute (name) required not defined" ("context: " left out when empty).
std::string RequiredNotDefinedMessage(std::string_view name, std::string_view context);
std::string GetRequiredStringAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                       std::string_view context);
std::string GetStringAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                               std::string_view defaultText);
bool GetBoolAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, bool defaultValue,
                      const NumericConstants& constants);
bool GetLiteralBoolAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, bool defaultValue);
// The same reading, its refusal naming `nodeName` as the node (the boolean
// reader's "Invalid argument for attribute <name> in node <nodeName>").
bool GetLiteralBoolAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, bool defaultValue,
                             std::string_view nodeName);

// "(context): Attribute (name) required not defined"
[[noreturn]] void ThrowRequiredNotDefined(std::string_view name, std::string_view context);

// ---- numbers ---------------------------------------------------------------------
// The whole attribute text evaluated with an empty constant table; absent: none.
std::optional<double> EvaluateAttributeExpression(std::string_view name, const XmlNode* node,
                                                  const XmlNode* style);

namespace XMLUtilsDetail {

const NumericConstants& EmptyConstants();
double Evaluate(const XmlAttribute* attribute, const NumericConstants& constants);
std::string FormatDouble(double v);

template <class T>
std::string ValueText(T v)
{
    if constexpr (std::is_floating_point_v<T>)
        return FormatDouble(static_cast<double>(v));
    else if constexpr (std::is_signed_v<T>)
        return std::to_string(static_cast<long long>(v));
    else
        return std::to_string(static_cast<unsigned long long>(v));
}

[[noreturn]] void ThrowOutOfRange(std::string_view name, double value);

// A double rounded to the nearest float: a value just beyond the float range
// still rounds to the largest (or lowest) float; from 2^128 - 2^103 on it
// rounds to an infinity.
float NarrowToFloat(double v);

// Converts an evaluated double to T. Integer types truncate toward zero and
// keep T's width, so an in-range negative value read as unsigned wraps
// around; NaN, infinities and values outside what T (signed or unsigned) can
// represent are refused, since converting them has no defined result. A
// float is the value rounded to single precision; a NaN or an infinity is
// refused.
template <class T>
T Convert(std::string_view name, double value)
{
    if constexpr (std::is_same_v<T, double>) {
        return value;
    } else if constexpr (std::is_same_v<T, float>) {
        const float narrowed = NarrowToFloat(value);
        if (!std::isfinite(narrowed))
            ThrowOutOfRange(name, value);
        return narrowed;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<T>::max())))
            ThrowOutOfRange(name, value);
        return static_cast<T>(value);
    } else {
        const double t = std::trunc(value);
        using S = std::make_signed_t<T>;
        // lowest: the signed lowest of T's width; highest: T's own maximum
        const double lowest = static_cast<double>(std::numeric_limits<S>::min());
        const double highest = static_cast<double>(std::numeric_limits<T>::max());
        if (!(t >= lowest && t <= highest) || (sizeof(T) == 8 && t >= 18446744073709551616.0) ||
            (std::is_signed_v<T> && sizeof(T) == 8 && t >= 9223372036854775808.0))
            ThrowOutOfRange(name, value);
        if constexpr (std::is_signed_v<T>)
            return static_cast<T>(t);
        else if (t < 0)
            return static_cast<T>(static_cast<S>(t));
        else
            return static_cast<T>(static_cast<unsigned long long>(t));
    }
}

template <class T>
T ReadChecked(std::string_view name, const XmlAttribute* attribute, const NumericConstants& constants, T maximum,
              std::string_view tooBigPrefix)
{
    const double evaluated = Evaluate(attribute, constants);
    T value{};
    // A float is compared with the maximum once rounded, so that a value
    // rounding to infinity upwards is reported as too big.
    if constexpr (std::is_same_v<T, float>)
        value = NarrowToFloat(evaluated);
    else
        value = Convert<T>(name, evaluated);
    if (value > maximum) {
        throw CException(std::string(tooBigPrefix) + "attribute " + std::string(name) +
                             " too big: " + ValueText(value) + " (max " + ValueText(maximum) + ")",
                         "jucekorvanelib/src/Utils/XMLUtils", __LINE__);
    }
    // Sizes and positions read here feed the layout arithmetic: a NaN or an
    // infinity (0 / 0, -1 / 0, a value rounding beyond the lowest float) is
    // no usable number. Finite values have no lower bound.
    if constexpr (std::is_same_v<T, float>) {
        if (!std::isfinite(value))
            ThrowOutOfRange(name, evaluated);
    }
    return value;
}

inline std::string ContextPrefix(std::string_view context)
{
    return std::string(context) + ": ";
}

}  // namespace XMLUtilsDetail

template <class T>
T GetAttributeValue(std::string_view name, const XmlNode* node, const XmlNode* style, T defaultValue,
                    const NumericConstants& constants, T maximum)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (!a)
        return defaultValue;
    return XMLUtilsDetail::ReadChecked<T>(name, a, constants, maximum, {});
}

// Without named values: numbers, operators and functions only.
template <class T>
T GetAttributeValue(std::string_view name, const XmlNode* node, const XmlNode* style, T defaultValue, T maximum)
{
    return GetAttributeValue<T>(name, node, style, defaultValue, XMLUtilsDetail::EmptyConstants(), maximum);
}

template <class T>
std::optional<T> GetOptionalAttributeValue(std::string_view name, const XmlNode* node, const XmlNode* style,
                                           const NumericConstants& constants, T maximum)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (!a)
        return std::nullopt;
    return XMLUtilsDetail::ReadChecked<T>(name, a, constants, maximum, {});
}

template <class T>
T GetPrefixedAttributeValue(std::string_view prefix, std::string_view name, const XmlNode* node,
                            const XmlNode* style, T defaultValue, const NumericConstants& constants, T maximum)
{
    const XmlAttribute* a = FindPrefixedAttribute(name, prefix, node, style);
    if (!a)
        return defaultValue;
    return XMLUtilsDetail::ReadChecked<T>(name, a, constants, maximum, {});
}

template <class T>
std::optional<T> GetOptionalPrefixedAttributeValue(std::string_view prefix, std::string_view name,
                                                   const XmlNode* node, const XmlNode* style,
                                                   const NumericConstants& constants, T maximum)
{
    const XmlAttribute* a = FindPrefixedAttribute(name, prefix, node, style);
    if (!a)
        return std::nullopt;
    return XMLUtilsDetail::ReadChecked<T>(name, a, constants, maximum, {});
}

template <class T>
T GetRequiredAttributeValue(std::string_view name, const XmlNode* node, const XmlNode* style,
                            const NumericConstants& constants, std::string_view context, T maximum)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (!a)
        ThrowRequiredNotDefined(name, context);
    return XMLUtilsDetail::ReadChecked<T>(name, a, constants, maximum, XMLUtilsDetail::ContextPrefix(context));
}

// Without named values and without a style node.
template <class T>
T GetRequiredAttributeValue(std::string_view name, const XmlNode* node, std::string_view context, T maximum)
{
    return GetRequiredAttributeValue<T>(name, node, nullptr, XMLUtilsDetail::EmptyConstants(), context, maximum);
}

double GetDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, double defaultValue,
                          const NumericConstants& constants, double maximum);
double GetRequiredDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                  const NumericConstants& constants, std::string_view context, double maximum);
int GetIntAttributeWithMax(std::string_view name, const XmlNode* node, const XmlNode* style, int defaultValue,
                           int maximum);
float GetRequiredFloatAttributeWithMax(std::string_view name, const XmlNode* node, const XmlNode* style,
                                       const NumericConstants& constants, std::string_view context, float maximum);

namespace XMLUtils {

// The attribute readers, also under the name the description readers use.
using JuceKorvaneLib::GetAttributeValue;
using JuceKorvaneLib::GetOptionalAttributeValue;
using JuceKorvaneLib::GetOptionalPrefixedAttributeValue;
using JuceKorvaneLib::GetPrefixedAttributeValue;
using JuceKorvaneLib::GetRequiredAttributeValue;

// A required number of the element itself (no style node), its text
// evaluated as an expression without named values and narrowed to T. Only a
// value above `maximum` is refused: a NaN passes, and a value beyond T's range
// narrows to infinity and fails every finite maximum.
template <class T>
T GetRequiredNumberAttribute(std::string_view name, const XmlNode* element, std::string_view context, T maximum);

template <>
float GetRequiredNumberAttribute<float>(std::string_view name, const XmlNode* element, std::string_view context,
                                        float maximum);

}  // namespace XMLUtils

}  // namespace Korvane::JuceKorvaneLib
