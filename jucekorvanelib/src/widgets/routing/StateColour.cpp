/*
 * Loads a colour and its state variants, picks the one that fits the owner's state, and exposes
 * all three for live editing. A flag beside each variant records whether it was given, since any
 * colour value, even a transparent one, may be a real choice. InitFromXML and the setters raise
 * these flags, and GetColour and the attribute getters read them.
 */
#include "jucekorvanelib/widgets/routing/StateColour.h"

#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

void StateColour::InitFromXML(const std::string& name, const XmlNode* node, const XmlNode* style,
                              DeclarativeUI::SShared& shared, DeclarativeUI::SmartComponent* owner)
{
    if (const XmlAttribute* a = FindAttribute(name, node, style))
        mColour = AColour::GetColourFromAttribute(a, shared);
    if (const XmlAttribute* a = FindAttribute("hover-" + name, node, style)) {
        mHover = AColour::GetColourFromAttribute(a, shared);
        mHoverSet = true;
    }
    if (const XmlAttribute* a = FindAttribute("disable-" + name, node, style)) {
        mDisabled = AColour::GetColourFromAttribute(a, shared);
        mDisabledSet = true;
    }
    // Needed even when no attribute was found: without an owner GetColour returns transparent
    // black, whatever colours are held.
    mOwner = owner;
}

juce::Colour StateColour::GetColour() const
{
    if (mOwner == nullptr)
        return juce::Colour(0x00000000u);
    // Tested before hover, so a disabled widget under the mouse keeps its disabled colour.
    if (mDisabledSet && !mOwner->isEnabled())
        return mDisabled;
    if (mHoverSet && mOwner->IsHovered())
        return mHover;
    return mColour;
}

void StateColour::AddAttributeDescriptions(AttributeDescriptionMap& map, const std::string& name, const Reach& reach,
                                           juce::Colour defaultColour)
{
    enum class Variant { kNormal, kHover, kDisabled };
    const auto add = [&](const std::string& attribute, Variant variant, juce::Colour def) {
        AttributeDescription d;
        d.type = AttributeType::Colour;
        d.defaultValue = AttributeValue(def);
        // Both lambdas copy reach and variant, because the map keeps them after this call has
        // returned and its references are gone.
        d.getter = [reach, variant](const AttributesHolder& h) {
            const StateColour& c = *reach(h).first;
            switch (variant) {
            case Variant::kHover:
                return AttributeValue(c.mHoverSet ? c.mHover : juce::Colour(DeclarativeUI::SmartComponent::kNoColour));
            case Variant::kDisabled:
                return AttributeValue(c.mDisabledSet ? c.mDisabled
                                                     : juce::Colour(DeclarativeUI::SmartComponent::kNoColour));
            case Variant::kNormal:
                break;
            }
            return AttributeValue(c.mColour);
        };
        d.setter = [reach, variant](AttributesHolder& h, const AttributeValue& v) {
            const auto [c, owner] = reach(h);
            const juce::Colour colour = v;
            bool changed = false;
            switch (variant) {
            case Variant::kNormal:
                changed = c->mColour != colour;
                c->mColour = colour;
                break;
            case Variant::kHover:
                // A first assignment counts as a change even if the colour equals the one held,
                // because raising the flag alone can alter what GetColour returns.
                changed = !c->mHoverSet || c->mHover != colour;
                c->SetHoverColour(colour);
                break;
            case Variant::kDisabled:
                changed = !c->mDisabledSet || c->mDisabled != colour;
                c->SetDisabledColour(colour);
                break;
            }
            // Repaints the widget that reach supplies, not mOwner, so editing doesn't depend on
            // InitFromXML having set an owner.
            if (changed) {
                owner->repaint();
                owner->TriggerOpenGLRepaint();
            }
        };
        map.AddAttribute(attribute, std::move(d));
    };
    const juce::Colour none(DeclarativeUI::SmartComponent::kNoColour);
    add(name, Variant::kNormal, defaultColour);
    add("hover-" + name, Variant::kHover, none);
    add("disable-" + name, Variant::kDisabled, none);
}

}  // namespace Korvane::JuceKorvaneLib
