/*
 * Four overloads read one attribute as a flag: two take a hash or an ordered table of named
 * numbers, and two add string constants that are substituted before the number lookup. Text that
 * is still not a boolean afterwards, or a null attribute, raises CException.
 */
#pragma once
// Boolean attribute reading with named values and string constants applied
// before the strict 0/false/1/true rule.
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "basictools/StlUtils.h"
#include "basictools/XmlTools.h"

namespace Korvane::XmlTools {

using HashValues = std::unordered_map<std::string, double>;
using OrderedValues = std::map<std::string, double>;

bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const HashValues& namedValues);
bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const OrderedValues& namedValues);
// With nestedReferences set, ${name} references are expanded; otherwise bare names are replaced.
bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const HashValues& namedValues,
                      const stlutils::StringConstants& constants, bool nestedReferences);
bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const OrderedValues& namedValues,
                      const stlutils::StringConstants& constants, bool nestedReferences);

}  // namespace Korvane::XmlTools
