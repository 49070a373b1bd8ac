#pragma once
// A shadow drawn behind a shape (drop) or inside it (inner): colour, blur
// radius in pixels at scale 1 and an integer offset, read from prefixed
// attributes ("<prefix>drop-shadow", "<prefix>inner-shadow-color", ...).
#include <cstdint>
#include <string>
#include <string_view>

#include <juce_graphics/juce_graphics.h>

#include "jucekorvanelib/Utils/BasicShared.h"
#include "jucekorvanelib/graphics/AttributesHolder.h"
#include "jucekorvanelib/graphics/ShadowImage.h"

namespace Korvane::JuceKorvaneLib {

struct ShadowEffect
{
    bool enabled = true;
    juce::Colour colour{0xFF000000};
    float radius = 0.0f;
    int offsetX = 0;
    int offsetY = 0;
    bool inner = false;

    // Reads "<prefix>shadow", "-color", "-radius" and "-offset" (the prefix
    // names the kind: "bar-inner-", "drop-"); an absent attribute keeps the
    // current value (the flag is false when absent).
    void InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared, std::string_view prefix);
    // "x,y": each part an arithmetic expression truncated to an integer; the
    // second part is evaluated first. Fewer than two parts throws and keeps
    // the offset; an empty text sets (0, 0).
    void SetOffsetFromText(const std::string& text);
    std::string GetOffsetText() const;

    // Draws the shadow of `path` (scaled radius and offset); nothing when
    // disabled, transparent or of no radius.
    void Draw(juce::Graphics& g, const juce::Path& path, float scale) const;
    // The look drawn at that scale (invisible when disabled or of no radius).
    ShadowLook GetLook(float scale) const;

    // Adds prefix + "shadow", "shadow-color", "shadow-radius", "shadow-offset"
    // bound to the shadow that `access` reaches in the holder.
    template <class C>
    static void DescribeAttributes(AttributeDescriptionMap& map, std::string_view prefix, ShadowEffect C::*member);
};

template <class C>
void ShadowEffect::DescribeAttributes(AttributeDescriptionMap& map, std::string_view prefix, ShadowEffect C::*member)
{
    const std::string p(prefix);
    auto get = [member](const AttributesHolder& h) -> const ShadowEffect& {
        return dynamic_cast<const C&>(h).*member;
    };
    // The entries only store the field: the owner is not repainted.
    auto set = [member](AttributesHolder& h) -> ShadowEffect& { return dynamic_cast<C&>(h).*member; };
    AttributeDescription d;
    d.type = AttributeType::Bool;
    d.defaultValue = AttributeValue(false);
    d.getter = [get](const AttributesHolder& h) { return AttributeValue(get(h).enabled); };
    d.setter = [set](AttributesHolder& h, const AttributeValue& v) { set(h).enabled = v.ToBool(); };
    map.AddAttribute(p + "shadow", d);
    d.type = AttributeType::Colour;
    d.defaultValue = AttributeValue(juce::Colour(0xFF000000));
    d.getter = [get](const AttributesHolder& h) { return AttributeValue(get(h).colour); };
    d.setter = [set](AttributesHolder& h, const AttributeValue& v) { set(h).colour = static_cast<juce::Colour>(v); };
    map.AddAttribute(p + "shadow-color", d);
    d.type = AttributeType::Double;
    d.defaultValue = AttributeValue(0.0f);
    d.getter = [get](const AttributesHolder& h) { return AttributeValue(get(h).radius); };
    d.setter = [set](AttributesHolder& h, const AttributeValue& v) { set(h).radius = v.ToFloat(); };
    map.AddAttribute(p + "shadow-radius", d);
    d.type = AttributeType::String;
    d.defaultValue = AttributeValue(std::string());
    d.getter = [get](const AttributesHolder& h) { return AttributeValue(get(h).GetOffsetText()); };
    d.setter = [set](AttributesHolder& h, const AttributeValue& v) {
        set(h).SetOffsetFromText(static_cast<const std::string&>(v));
    };
    map.AddAttribute(p + "shadow-offset", d);
}

}  // namespace Korvane::JuceKorvaneLib
