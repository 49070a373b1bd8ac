/*
 * Reads the icon attributes of a button and, ahead of painting, picks, colours and places the icon
 * for the button's state. SetAttributes links the icon drawables into a parent tree and then fills
 * them from XML. UpdateLayout and the painting both go through GetCurrentIcon, so the icon that
 * was laid out is the one drawn as long as the button's state does not change in between. The
 * layout also writes the bounds of the button's own text drawable, which is therefore shared with
 * the button.
 */
#include "jucekorvanelib/widgets/buttons/features/WithIcon.h"

#include <algorithm>

#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

void WithIcon::DescribeAttributes(AttributeDescriptionMap& m)
{
    using F = WithIcon;
    const AttributeDescriptionMap& table = TextDrawable().GetAttributeDescriptions();
    // Captures a pointer to member, not an object, so one table entry serves every WithIcon. The
    // reference cast throws std::bad_cast for a holder that is not a WithIcon. The const_cast is
    // needed because the entry receives a const holder but must hand out a writable drawable.
    auto member = [](TextDrawable F::*d) {
        return [d](const AttributesHolder& h) -> AttributesHolder* {
            return const_cast<TextDrawable*>(&(dynamic_cast<const F&>(h).*d));
        };
    };
    m.AddPrefixed("icon-", member(&F::mIcon), table);
    m.AddPrefixed("icon-hover-", member(&F::mIconHover), table);
    m.AddPrefixed("icon-disable-", member(&F::mIconDisable), table);
    m.AddPrefixed("icon-active-", member(&F::mIconActive), table);
    m.AddPrefixed("icon-hover-active-", member(&F::mIconHoverActive), table);
    m.AddPrefixed("icon-disable-active-", member(&F::mIconDisableActive), table);
    AttributeDescription linked;
    linked.type = AttributeType::Bool;
    linked.defaultValue = AttributeValue(true);
    linked.getter = [](const AttributesHolder& h) { return AttributeValue(dynamic_cast<const F&>(h).mIconLinkedTextColours); };
    linked.setter = [](AttributesHolder& h, const AttributeValue& v) { dynamic_cast<F&>(h).mIconLinkedTextColours = v.ToBool(); };
    m.AddAttribute("icon-linked-text-colors", std::move(linked));
    // The value is a side flag: 1 top, 2 bottom, 4 left, 8 right, as the cases in UpdateLayout use
    // it. The default of 4 repeats the member's initialiser and must change together with it.
    AttributeDescription pos;
    pos.type = AttributeType::Int;
    pos.defaultValue = AttributeValue(4);
    pos.getter = [](const AttributesHolder& h) { return AttributeValue(dynamic_cast<const F&>(h).mIconAutoPosition); };
    pos.setter = [](AttributesHolder& h, const AttributeValue& v) { dynamic_cast<F&>(h).mIconAutoPosition = static_cast<int>(v); };
    m.AddAttribute("icon-auto-position", std::move(pos));
    AttributeDescription pad;
    pad.type = AttributeType::Double;
    pad.defaultValue = AttributeValue(10.0f);
    pad.getter = [](const AttributesHolder& h) { return AttributeValue(dynamic_cast<const F&>(h).mIconAutoPositionPadding); };
    pad.setter = [](AttributesHolder& h, const AttributeValue& v) { dynamic_cast<F&>(h).mIconAutoPositionPadding = v.ToFloat(); };
    m.AddAttribute("icon-auto-position-padding", std::move(pad));
}

// Later reads of the same attribute start from the member's present value, so an attribute missing
// from both node and style leaves that member as it was.
void WithIcon::SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared)
{
    IButton& b = GetOwner();
    // The tree mirrors the states: the plain icon hangs off the button's text, the OFF looks off
    // the plain icon, and the ON hover and disabled looks off the ON icon.
    mIcon.SetParent(&b.GetTextDrawable());
    mIconHover.SetParent(&mIcon);
    mIconDisable.SetParent(&mIcon);
    mIconActive.SetParent(&mIcon);
    mIconHoverActive.SetParent(&mIconActive);
    mIconDisableActive.SetParent(&mIconActive);
    // try_emplace keeps an icon that already exists under the name. Map nodes do not move, so
    // references to these icons stay valid while further sets are added.
    for (const std::string& set : b.GetStateNames())
        mNamedIcons.try_emplace(set).first->second.SetParent(&mIcon);
    mIcon.InitFromXML(node, style, shared, "icon-", false);
    mIconDisable.InitFromXML(node, style, shared, "icon-disable-", false);
    mIconActive.InitFromXML(node, style, shared, "icon-active-", false);
    mIconDisableActive.InitFromXML(node, style, shared, "icon-disable-active-", false);
    // The prefix also matches names that begin with icon-hover-active-, so giving only the ON
    // hover look is enough to read both hover icons.
    if (HasAttributeWithPrefix("icon-hover-", node, style)) {
        mIconHover.InitFromXML(node, style, shared, "icon-hover-", false);
        mIconHoverActive.InitFromXML(node, style, shared, "icon-hover-active-", false);
        mHasHoverIcon = true;
    }
    // A set called rec, for example, reads its icon from attributes beginning with icon-rec-.
    for (auto& [set, icon] : mNamedIcons)
        icon.InitFromXML(node, style, shared, "icon-" + set + "-", false);
    const auto& k = shared.mNumericConstants;
    mIconLinkedTextColours = GetBoolAttribute("icon-linked-text-colors", node, style, mIconLinkedTextColours, k);
    if (const XmlAttribute* a = FindAttribute("icon-auto-position", node, style)) {
        const std::string text = shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
        if (!text.empty()) {
            // The flags for all four sides add up to 15, which names no single place for the icon
            // and is refused. Text that resolves to nothing keeps the previous side.
            const int sides = ADrawable::GetSidesFromAttribute(text, "", 1);
            if (sides == 15)
                throw CException("[WithIcon] Cannot use '1' as a valid icon-auto-position. Must either be 't', 'b', 'l' "
                                 "or 'r'.",
                                 "jucekorvanelib/src/widgets/buttons/features/WithIcon", 111);
            mIconAutoPosition = sides;
        }
    }
    mIconAutoPositionPadding = GetAttributeValue<float>("icon-auto-position-padding", node, style,
                                                        mIconAutoPositionPadding, k, 3.40282347e38f);
}

// Disabled is tested before hovered and hovered before the named sets, so a named icon shows only
// on an enabled button without the pointer. The result is a reference to a member, which
// UpdateLayout changes in place.
TextDrawable& WithIcon::GetCurrentIcon()
{
    IButton& b = GetOwner();
    const bool on = b.GetToggleState();
    if (b.IsButtonDisabled())
        return on ? mIconDisableActive : mIconDisable;
    if (b.IsHovered())
        return on ? mIconHoverActive : mIconHover;
    // A set added after the attributes were read has no icon of its own and
    // shows the plain ON or OFF icon.
    const std::string& set = b.GetCurrentState();
    if (!set.empty())
        if (const auto it = mNamedIcons.find(set); it != mNamedIcons.end())
            return it->second;
    return on ? mIconActive : mIcon;
}

void WithIcon::UpdateLayout()
{
    IButton& b = GetOwner();
    TextDrawable& t = b.GetCurrentDrawable().GetTextDrawable();
    TextDrawable& i = GetCurrentIcon();
    if (mIconLinkedTextColours && i.GetTextColour() != t.GetTextColour())
        i.SetTextColour(t.GetTextColour());
    // Without an auto position the bounds of both drawables are left alone; only the colour link
    // above still applies.
    if (mIconAutoPosition == 0)
        return;
    const float W = static_cast<float>(b.getWidth()), H = static_cast<float>(b.getHeight());
    // Both get the whole button before measuring, so the boxes narrowed by the previous layout do
    // not limit this one.
    t.SetLocalBounds({0, 0, W, H});
    i.SetLocalBounds({0, 0, W, H});
    const juce::Rectangle<float> T = t.MeasureText(t.GetText(), false);
    const juce::Rectangle<float> I = i.MeasureText(i.GetText(), false);
    const float p = std::max(0.0f, b.GetScaleFactor() * mIconAutoPositionPadding);
    const bool horizontal = mIconAutoPosition == 4 || mIconAutoPosition == 8;
    const float group = horizontal ? T.getWidth() + I.getWidth() : T.getHeight() + I.getHeight();
    // Half of the space left over goes before the group. With W 100, text 30, icon 14, padding 10
    // and the icon on the left, o is (100 - 54) / 2 = 23: the icon spans 23 to 37 and the text 47
    // to 77, leaving 23 on the right. A group larger than the button starts at 0 and the text box
    // is cut to the room that remains.
    const float o = std::max(0.0f, ((horizontal ? W : H) - (group + p)) / 2.0f);
    switch (mIconAutoPosition) {
    case 1:
        i.SetLocalBounds({0, o, W, I.getHeight()});
        t.SetLocalBounds({0, o + I.getHeight() + p, W, std::min(H - o - I.getHeight() - p, T.getHeight())});
        break;
    case 2:
        t.SetLocalBounds({0, o, W, std::min(H - 2 * o - I.getHeight(), T.getHeight())});
        i.SetLocalBounds({0, H - o - I.getHeight(), W, I.getHeight()});
        break;
    case 4:
        i.SetLocalBounds({o, 0, I.getWidth(), H});
        t.SetLocalBounds({o + I.getWidth() + p, 0, std::min(W - o - I.getWidth() - p, T.getWidth()), H});
        break;
    case 8:
        t.SetLocalBounds({o, 0, std::min(W - 2 * o - I.getWidth(), T.getWidth()), H});
        i.SetLocalBounds({W - o - I.getWidth(), 0, I.getWidth(), H});
        break;
    // A combination of sides, which the attribute table can store, leaves both drawables over the
    // whole button.
    default:
        break;
    }
}

}  // namespace Korvane::JuceKorvaneLib
