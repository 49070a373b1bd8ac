/*
 * Loads a colour and its optional hover and disabled variants from XML, then picks one on each
 * query by asking the owner component for its current state. The owner is held as a bare pointer,
 * so it must outlive these queries or be replaced.
 */
#include "jucekorvanelib/graphics/StateColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

void StateColour::InitFromXML(const std::string& name, const XmlNode* node, const XmlNode* style,
                              const BasicShared& shared, const juce::Component* owner)
{
    mOwner = owner;
    if (const XmlAttribute* a = FindAttribute(name, node, style))
        mNormal = AColour::GetColourFromAttribute(a, shared).getARGB();
    if (const XmlAttribute* a = FindAttribute("hover-" + name, node, style))
        mHover = AColour::GetColourFromAttribute(a, shared).getARGB();
    if (const XmlAttribute* a = FindAttribute("disable-" + name, node, style))
        mDisabled = AColour::GetColourFromAttribute(a, shared).getARGB();
}

uint32_t StateColour::GetColour() const
{
    if (mOwner == nullptr)
        return 0;
    // Tested before hover, so a disabled component under the mouse shows its disabled colour.
    if (mDisabled && !mOwner->isEnabled())
        return *mDisabled;
    if (mHover && mOwner->isMouseOver(false))
        return *mHover;
    return mNormal;
}

}  // namespace Korvane::JuceKorvaneLib
