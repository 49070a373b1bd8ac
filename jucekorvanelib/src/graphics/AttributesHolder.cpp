/*
 * Fills attribute tables and runs reads, writes and copies through them. Each entry carries its
 * getter and setter as closures, and GetAttribute and SetAttribute look the entry up in the
 * holder's own table and call it with that holder. A closure may cast the holder to a concrete
 * class, so an entry must be used with an object of the class its table describes. The functions
 * that add entries return the table, so calls can be chained.
 */
#include "jucekorvanelib/graphics/AttributesHolder.h"

#include <stdexcept>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::JuceKorvaneLib {

AttributeType TypeOfValue(const AttributeValue& value)
{
    switch (value.Which()) {
    case AttributeValue::kBool: return AttributeType::Bool;
    case AttributeValue::kInt: return AttributeType::Int;
    case AttributeValue::kUInt: return AttributeType::UInt;
    case AttributeValue::kDouble: return AttributeType::Double;
    case AttributeValue::kString:
    case AttributeValue::kStringRef: return AttributeType::String;
    default: return AttributeType::Colour;
    }
}

AttributeDescriptionMap& AttributeDescriptionMap::AddAttribute(std::string_view attributeName,
                                                               AttributeDescription description)
{
    // The transparent hash finds an entry without building a string. Replacing a found one lets a
    // table begun as a copy of the base class's override an inherited attribute.
    auto it = descriptions.find(attributeName);
    if (it != descriptions.end())
        it->second = std::move(description);
    else
        descriptions.emplace(std::string(attributeName), std::move(description));
    return *this;
}

AttributeDescriptionMap& AttributeDescriptionMap::AddConstant(std::string_view attributeName,
                                                              const AttributeValue& value)
{
    AttributeDescription d;
    d.type = TypeOfValue(value);
    d.defaultValue = value;
    // The closure keeps a copy of the value, but a copied text reference still points to the same
    // string, which must then outlive the table.
    d.getter = [value](const AttributesHolder&) { return value; };
    // SetAttribute does not look at the ReadOnly flag, so a write ends in this empty setter
    // without an error.
    d.setter = [](AttributesHolder&, const AttributeValue&) {};
    d.flags = AttributeDescription::ReadOnly | AttributeDescription::NotCopied;
    return AddAttribute(attributeName, std::move(d));
}

// With the prefix "hover-", a member entry "width" becomes "hover-width". The member's table must
// not be this one, since adding entries may rehash it during the loop.
AttributeDescriptionMap& AttributeDescriptionMap::AddPrefixedMember(std::string_view prefix, MemberAccess member,
                                                                   const AttributeDescriptionMap& memberTable)
{
    for (const auto& [entryName, entry] : memberTable.descriptions) {
        AttributeDescription d;
        d.type = entry.type;
        d.defaultValue = entry.defaultValue;
        d.parser = entry.parser;
        d.flags = entry.flags;
        // Owns a copy of the entry name, so it does not depend on memberTable staying alive. The
        // access function must not return null, and the lookup throws std::out_of_range if the
        // member's table lacks the name.
        d.getter = [member, entryName = entryName](const AttributesHolder& h) {
            const AttributesHolder* m = member(h);
            return AttributesHolder::FindAttributeDescription(m->GetAttributeDescriptions(), entryName).getter(*m);
        };
        d.setter = [member, entryName = entryName](AttributesHolder& h, const AttributeValue& v) {
            AttributesHolder* m = member(h);
            AttributesHolder::FindAttributeDescription(m->GetAttributeDescriptions(), entryName).setter(*m, v);
        };
        std::string prefixed(prefix);
        prefixed += entryName;
        AddAttribute(prefixed, std::move(d));
    }
    return *this;
}

AttributeDescriptionMap& AttributeDescriptionMap::AddComponentFlag(std::string_view n,
                                                                   std::function<bool(const juce::Component&)> get,
                                                                   std::function<void(juce::Component&, bool)> set,
                                                                   bool def)
{
    AttributeDescription d;
    d.type = AttributeType::Bool;
    d.defaultValue = AttributeValue(def);
    d.getter = [get = std::move(get)](const AttributesHolder& h) {
        // A cast across to the component side of the object; a holder that is no juce::Component
        // throws std::bad_cast.
        return AttributeValue(get(dynamic_cast<const juce::Component&>(h)));
    };
    d.setter = [set = std::move(set)](AttributesHolder& h, const AttributeValue& v) {
        // Converted before the component is reached, so a text or colour throws without changing
        // it.
        const bool value = v;
        set(dynamic_cast<juce::Component&>(h), value);
    };
    return AddAttribute(n, std::move(d));
}

const AttributeDescription& AttributesHolder::FindAttributeDescription(const AttributeDescriptionMap& table,
                                                                       std::string_view name)
{
    const auto it = table.descriptions.find(name);
    if (it == table.descriptions.end())
        throw std::out_of_range("attribute " + std::string(name) + " not found.");
    return it->second;
}

AttributeValue AttributesHolder::GetAttribute(std::string_view name) const
{
    return FindAttributeDescription(GetAttributeDescriptions(), name).getter(*this);
}

void AttributesHolder::SetAttribute(std::string_view name, const AttributeValue& value)
{
    FindAttributeDescription(GetAttributeDescriptions(), name).setter(*this, value);
}

namespace {

// The type test comes first because == converts between kinds and may throw. Int 1 and bool true
// thus count as different, while owned and referenced texts can be equal.
bool SameKindAndEqual(const AttributeValue& a, const AttributeValue& b)
{
    return TypeOfValue(a) == TypeOfValue(b) && a == b;
}

}  // namespace

void AttributesHolder::CopyAttributesFrom(const AttributesHolder& source)
{
    const AttributeDescriptionMap& own = GetAttributeDescriptions();
    const AttributeDescriptionMap& other = source.GetAttributeDescriptions();
    // One table at one address means the same entries, so the lookup and type check per name can
    // be skipped.
    const bool sameTable = &own == &other;
    for (const auto& [name, entry] : own.descriptions) {
        if (entry.flags & AttributeDescription::NotCopied)
            continue;
        const AttributeDescription::Getter* sourceGetter = &entry.getter;
        if (!sameTable) {
            const auto it = other.descriptions.find(name);
            if (it == other.descriptions.end() || it->second.type != entry.type)
                continue;
            sourceGetter = &it->second.getter;
        }
        // Each getter runs on the holder its table belongs to, as it may cast to that class.
        const AttributeValue sourceValue = (*sourceGetter)(source);
        const AttributeValue ownValue = entry.getter(*this);
        if (SameKindAndEqual(sourceValue, ownValue))
            continue;
        // Skipping equal values spares the setter's side effects, such as a repaint. Entries come
        // in hash order, so setters must not depend on one another's order; if one throws, the
        // values already copied stay.
        entry.setter(*this, sourceValue);
    }
}

}  // namespace Korvane::JuceKorvaneLib
