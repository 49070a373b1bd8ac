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
    mOwner = owner;
}

juce::Colour StateColour::GetColour() const
{
    if (mOwner == nullptr)
        return juce::Colour(0x00000000u);
    if (mDisabledSet && !mOwner->isEnabled())
        return mDisabled;
    if (mHoverSet && mOwner->IsHovered())
        return mHover;
    return mColour;
}

}  // namespace Korvane::JuceKorvaneLib
