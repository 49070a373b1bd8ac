#pragma once
// Small helper for the attribute tables of the drawable classes: an entry
// whose getter and setter are plain functions of the concrete class.
#include <functional>

#include "jucekorvanelib/graphics/AttributesHolder.h"

namespace Korvane::JuceKorvaneLib::DrawableTable {

template <class C, class Get, class Set>
void Add(AttributeDescriptionMap& t, const char* name, AttributeType type, AttributeValue def, Get get, Set set,
         AttributeDescription::Parser parser = {}, int32_t flags = 0)
{
    AttributeDescription d;
    d.type = type;
    d.defaultValue = std::move(def);
    d.getter = [get](const AttributesHolder& h) { return AttributeValue(get(static_cast<const C&>(h))); };
    d.setter = [set](AttributesHolder& h, const AttributeValue& v) { set(static_cast<C&>(h), v); };
    d.parser = std::move(parser);
    d.flags = flags;
    t.AddAttribute(name, std::move(d));
}

}  // namespace Korvane::JuceKorvaneLib::DrawableTable
