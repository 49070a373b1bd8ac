#pragma once
// Attributes readable and writable by name: every styled object is an
// AttributesHolder whose class owns one table (AttributeDescriptionMap) from
// attribute name to type, default, getter, setter, optional parser and flags.
// A class builds its table once, in a function-local static of its
// GetAttributeDescriptions, starting from a copy of its base class's table.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "jucekorvanelib/graphics/AttributeValue.h"

namespace juce {
class Component;
}

namespace Korvane::JuceKorvaneLib {

class AttributesHolder;

// What an attribute holds, independent of the value kind that carries it.
enum class AttributeType : int32_t
{
    Bool = 0,
    Int = 1,
    UInt = 2,
    Double = 3,
    String = 4,
    Colour = 5,
};

// Type code of a value kind: 0..3 as they are, both text kinds 4, colour 5.
AttributeType TypeOfValue(const AttributeValue& value);

struct AttributeDescription
{
    enum Flags : int32_t
    {
        ReadOnly = 1,
        NotCopied = 2,
        NamedImage = 4,
    };

    using Getter = std::function<AttributeValue(const AttributesHolder&)>;
    using Setter = std::function<void(AttributesHolder&, const AttributeValue&)>;
    using Parser = std::function<AttributeValue(const std::string& text, const std::string& context)>;

    AttributeType type = AttributeType::Bool;
    AttributeValue defaultValue;
    Getter getter;
    Setter setter;
    Parser parser;
    int32_t flags = 0;
};

class AttributeDescriptionMap
{
public:
    struct NameHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Descriptions = std::unordered_map<std::string, AttributeDescription, NameHash, std::equal_to<>>;

    AttributeDescriptionMap() = default;
    explicit AttributeDescriptionMap(std::string tableName) : name(std::move(tableName)) {}

    // Inserts, or replaces entirely an entry of the same name.
    AttributeDescriptionMap& AddAttribute(std::string_view attributeName, AttributeDescription description);
    // A read-only, never copied attribute whose getter answers the value.
    AttributeDescriptionMap& AddConstant(std::string_view attributeName, const AttributeValue& value);

    // Reaches the member object inside a holder of the composite class.
    using MemberAccess = std::function<AttributesHolder*(const AttributesHolder&)>;
    // Every entry of the member's table under prefix + name; getter and setter
    // look the unprefixed name up in the member's own table at every call.
    AttributeDescriptionMap& AddPrefixedMember(std::string_view prefix, MemberAccess member,
                                               const AttributeDescriptionMap& memberTable);
    template <class Owner, class Member>
    AttributeDescriptionMap& AddPrefixedMember(std::string_view prefix, Member Owner::*member,
                                               const AttributeDescriptionMap& memberTable)
    {
        static_assert(std::is_base_of_v<AttributesHolder, Member>);
        return AddPrefixedMember(
            prefix,
            [member](const AttributesHolder& h) -> AttributesHolder* {
                return const_cast<Member*>(&(static_cast<const Owner&>(h).*member));
            },
            memberTable);
    }
    // The same merge under the name the component tables use for their state
    // drawable sets ("hover-", "disable-", the buttons' "active-" ones).
    AttributeDescriptionMap& AddPrefixed(std::string_view prefix, MemberAccess member,
                                         const AttributeDescriptionMap& memberTable)
    {
        return AddPrefixedMember(prefix, std::move(member), memberTable);
    }
    template <class Owner, class Member>
    AttributeDescriptionMap& AddPrefixed(std::string_view prefix, Member Owner::*member,
                                         const AttributeDescriptionMap& memberTable)
    {
        return AddPrefixedMember<Owner, Member>(prefix, member, memberTable);
    }

    // ---- filling functions over members of a concrete class ----------------
    template <class C>
    AttributeDescriptionMap& AddMemberFloat(std::string_view n, float C::*member, float def)
    {
        return AddMember<C, float>(n, member, AttributeType::Double, AttributeValue(def));
    }
    template <class C>
    AttributeDescriptionMap& AddMemberInt(std::string_view n, int C::*member, int def)
    {
        return AddMember<C, int>(n, member, AttributeType::Int, AttributeValue(def));
    }
    template <class C>
    AttributeDescriptionMap& AddMemberBool(std::string_view n, bool C::*member, bool def)
    {
        return AddMember<C, bool>(n, member, AttributeType::Bool, AttributeValue(def));
    }
    template <class C>
    AttributeDescriptionMap& AddMemberColour(std::string_view n, juce::Colour C::*member, juce::Colour def)
    {
        return AddMember<C, juce::Colour>(n, member, AttributeType::Colour, AttributeValue(def));
    }
    template <class C>
    AttributeDescriptionMap& AddMemberString(std::string_view n, std::string C::*member)
    {
        AttributeDescription d;
        d.type = AttributeType::String;
        d.defaultValue = AttributeValue(std::string());
        d.getter = [member](const AttributesHolder& h) {
            return AttributeValue(AttributeValue::TextRef(static_cast<const C&>(h).*member));
        };
        d.setter = [member](AttributesHolder& h, const AttributeValue& v) {
            C& c = static_cast<C&>(h);
            const std::string& text = v;
            if (c.*member != text) {
                c.*member = text;
                Repaint(c);
            }
        };
        return AddAttribute(n, std::move(d));
    }

    template <class C, class R, class P>
    AttributeDescriptionMap& AddBoolAccessors(std::string_view n, R (C::*get)() const, void (C::*set)(P), bool def)
    {
        return AddAccessors<C, R, P, bool>(n, get, set, AttributeType::Bool, AttributeValue(def));
    }
    template <class C, class R, class P>
    AttributeDescriptionMap& AddIntAccessors(std::string_view n, R (C::*get)() const, void (C::*set)(P), int def)
    {
        return AddAccessors<C, R, P, int>(n, get, set, AttributeType::Int, AttributeValue(def));
    }
    template <class C, class R, class P>
    AttributeDescriptionMap& AddColourAccessors(std::string_view n, R (C::*get)() const, void (C::*set)(P))
    {
        return AddAccessors<C, R, P, juce::Colour>(n, get, set, AttributeType::Colour, AttributeValue(juce::Colour(0x00FFFFFFu)));
    }

    // A named image of a component (its image text stored under the
    // attribute's name): the getter answers the text (empty when none), the
    // setter sets the image under that name and repaints. `C` is the
    // component class that keeps named images (GetImagePath, SetImage).
    template <class C>
    AttributeDescriptionMap& AddImageAttribute(std::string_view n)
    {
        const std::string key(n);
        AttributeDescription d;
        d.type = AttributeType::String;
        d.defaultValue = AttributeValue(std::string());
        d.getter = [key](const AttributesHolder& h) {
            return AttributeValue(dynamic_cast<const C&>(h).GetImagePath(key));
        };
        d.setter = [key](AttributesHolder& h, const AttributeValue& v) {
            C& c = dynamic_cast<C&>(h);
            const std::string& path = v;
            c.SetImage(key, path);
            Repaint(c);
        };
        d.flags = AttributeDescription::NamedImage;
        return AddAttribute(n, std::move(d));
    }

    // A flag of the toolkit's component, read and written by plain functions.
    AttributeDescriptionMap& AddComponentFlag(std::string_view n, std::function<bool(const juce::Component&)> get,
                                              std::function<void(juce::Component&, bool)> set, bool def);

    std::string name;
    Descriptions descriptions;

private:
    template <class C>
    static void Repaint(C& c)
    {
        if constexpr (requires { c.repaint(); })
            c.repaint();
    }

    template <class C, class T>
    AttributeDescriptionMap& AddMember(std::string_view n, T C::*member, AttributeType type, AttributeValue def)
    {
        AttributeDescription d;
        d.type = type;
        d.defaultValue = std::move(def);
        d.getter = [member](const AttributesHolder& h) { return AttributeValue(static_cast<const C&>(h).*member); };
        d.setter = [member](AttributesHolder& h, const AttributeValue& v) {
            C& c = static_cast<C&>(h);
            const T value = v;
            if (!(c.*member == value)) {
                c.*member = value;
                Repaint(c);
            }
        };
        return AddAttribute(n, std::move(d));
    }

    template <class C, class R, class P, class T>
    AttributeDescriptionMap& AddAccessors(std::string_view n, R (C::*get)() const, void (C::*set)(P),
                                          AttributeType type, AttributeValue def)
    {
        AttributeDescription d;
        d.type = type;
        d.defaultValue = std::move(def);
        d.getter = [get](const AttributesHolder& h) {
            return AttributeValue(static_cast<T>((static_cast<const C&>(h).*get)()));
        };
        d.setter = [set](AttributesHolder& h, const AttributeValue& v) {
            const T value = v;
            (static_cast<C&>(h).*set)(static_cast<std::decay_t<P>>(value));
        };
        return AddAttribute(n, std::move(d));
    }
};

class AttributesHolder
{
public:
    virtual ~AttributesHolder() = default;
    virtual const AttributeDescriptionMap& GetAttributeDescriptions() const = 0;

    // The entry of that name; absent: std::out_of_range "attribute <name> not found.".
    static const AttributeDescription& FindAttributeDescription(const AttributeDescriptionMap& table,
                                                                std::string_view name);

    // Reads and writes through this holder's own table.
    AttributeValue GetAttribute(std::string_view name) const;
    void SetAttribute(std::string_view name, const AttributeValue& value);

    // Gives this holder the source's attribute values: every entry not marked
    // NotCopied, present in both tables with the same type, whose values differ.
    void CopyAttributesFrom(const AttributesHolder& source);
};

}  // namespace Korvane::JuceKorvaneLib
