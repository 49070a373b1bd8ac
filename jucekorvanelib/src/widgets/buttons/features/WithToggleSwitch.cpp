/*
 * Reads, places and paints the switch knob of a button. The constructor links the knobs of the
 * different states into a parent tree, SetAttributes fills them from XML and then positions the
 * OFF and ON knobs, and PaintContent draws the one that matches the button's state. UpdateBounds
 * passes a new button size to the base knob alone, from which the other knobs descend.
 */
#include "jucekorvanelib/widgets/buttons/features/WithToggleSwitch.h"

#include <algorithm>

#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

WithToggleSwitch::WithToggleSwitch()
{
    // The hover and disabled knobs hang off the knob of the same toggle state, so OFF looks
    // descend from the OFF knob and ON looks from the ON knob. The links are made once here
    // because the set of knobs is fixed.
    mSwitchHoverDrawable.SetParent(&mSwitchDrawable);
    mSwitchDisableDrawable.SetParent(&mSwitchDrawable);
    mSwitchActiveDrawable.SetParent(&mSwitchDrawable);
    mSwitchHoverActiveDrawable.SetParent(&mSwitchActiveDrawable);
    mSwitchDisableActiveDrawable.SetParent(&mSwitchActiveDrawable);
}

void WithToggleSwitch::DescribeAttributes(AttributeDescriptionMap& m)
{
    using F = WithToggleSwitch;
    const AttributeDescriptionMap& table = ADrawable().GetAttributeDescriptions();
    // Resolves a knob from whichever holder is passed in, so the entries hold no pointer to a
    // particular button's knob.
    auto member = [](ADrawable F::*d) {
        return [d](const AttributesHolder& h) -> AttributesHolder* {
            return const_cast<ADrawable*>(&(dynamic_cast<const F&>(h).*d));
        };
    };
    m.AddPrefixed("switch-", member(&F::mSwitchDrawable), table);
    m.AddPrefixed("switch-hover-", member(&F::mSwitchHoverDrawable), table);
    m.AddPrefixed("switch-disable-", member(&F::mSwitchDisableDrawable), table);
    m.AddPrefixed("switch-active-", member(&F::mSwitchActiveDrawable), table);
    m.AddPrefixed("switch-hover-active-", member(&F::mSwitchHoverActiveDrawable), table);
    m.AddPrefixed("switch-disable-active-", member(&F::mSwitchDisableActiveDrawable), table);
    for (const auto& entry : {std::pair{"switch-pos", &F::mSwitchPos}, std::pair{"switch-active-pos", &F::mSwitchActivePos}}) {
        // Plain names, not a structured binding: the lambdas below capture them.
        const char* const name = entry.first;
        const auto field = entry.second;
        AttributeDescription d;
        d.type = AttributeType::Int;
        // The defaults match the member initialisers: left (4) while OFF and right (8) while ON.
        d.defaultValue = AttributeValue(field == &F::mSwitchPos ? 4 : 8);
        d.getter = [field](const AttributesHolder& h) { return AttributeValue(dynamic_cast<const F&>(h).*field); };
        // The lambda copies the pointer to member, so it stays usable after the loop variable is
        // gone.
        d.setter = [field](AttributesHolder& h, const AttributeValue& v) {
            F& f = dynamic_cast<F&>(h);
            if (f.*field != static_cast<int>(v))
                f.*field = static_cast<int>(v);
        };
        // Lets the table take the same side notation as the XML attribute and turns it into the
        // flags stored in the field.
        d.parser = [](const std::string& text, const std::string&) {
            return AttributeValue(ADrawable::GetSidesFromAttribute(text, "", 1));
        };
        m.AddAttribute(name, std::move(d));
    }
}

void WithToggleSwitch::SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared)
{
    IButton& b = GetOwner();
    // Only the base knob gets the repaint handler and the button's bounds directly.
    mSwitchDrawable.SetRepaintHandler(&b);
    mSwitchDrawable.SetBounds(b.getLocalBounds().toFloat());
    mSwitchDrawable.InitFromXML(node, style, shared, "switch-", true);
    mSwitchHoverDrawable.InitFromXML(node, style, shared, "switch-hover-", false);
    mSwitchDisableDrawable.InitFromXML(node, style, shared, "switch-disable-", false);
    mSwitchActiveDrawable.InitFromXML(node, style, shared, "switch-active-", false);
    mSwitchHoverActiveDrawable.InitFromXML(node, style, shared, "switch-hover-active-", false);
    mSwitchDisableActiveDrawable.InitFromXML(node, style, shared, "switch-disable-active-", false);
    // Set before the attributes are read, so the shadow starts as an outer one.
    mSwitchShadow.inner = false;
    mSwitchShadow.InitFromXML(node, style, shared, "switch-drop-");
    const std::string element(node->name(), node->name_size());
    for (auto [name, field] : {std::pair{"switch-pos", &mSwitchPos}, std::pair{"switch-active-pos", &mSwitchActivePos}}) {
        const XmlAttribute* a = FindAttribute(name, node, style);
        if (a == nullptr)
            continue;
        const std::string text = shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
        // Empty text keeps the side already held in the field.
        if (!text.empty())
            *field = ADrawable::GetSidesFromAttribute(text, element, 1);
    }
    // Placement comes last because PlaceKnob takes the knob's size from its local bounds and the
    // side from the attributes just read. Only these two knobs are placed; their hover and
    // disabled variants are reached through the parent links.
    PlaceKnob(b.getLocalBounds(), mSwitchPos, mSwitchDrawable);
    PlaceKnob(b.getLocalBounds(), mSwitchActivePos, mSwitchActiveDrawable);
}

// Moves the knob without changing its size, using one margin for both axes so that the gap at the
// chosen end equals the gap along the tighter axis.
void WithToggleSwitch::PlaceKnob(juce::Rectangle<int> buttonBounds, int sides, ADrawable& knob)
{
    const float W = static_cast<float>(buttonBounds.getWidth()), H = static_cast<float>(buttonBounds.getHeight());
    const juce::Rectangle<float> size = knob.GetLocalBounds();
    const float w = size.getWidth(), h = size.getHeight();
    // A 60 x 20 button with a 20 x 16 knob gives min(2, 20) = 2: the knob sits at x 2 on the left
    // and at 60 - 20 - 2 = 38 on the right, with y 2 in both cases. A knob larger than the button
    // makes the margin negative, so it overhangs.
    const float m = std::min((H - h) / 2.0f, (W - w) / 2.0f);
    float x = 0.0f, y = 0.0f;
    // Top and left share one corner position, because the margin already centres the knob along
    // the tighter axis. A value that is no single side leaves the knob at 0, 0.
    if (sides == 1 || sides == 4) {
        x = m;
        y = m;
    } else if (sides == 2) {
        x = m;
        y = H - h - m;
    } else if (sides == 8) {
        x = W - w - m;
        y = m;
    }
    knob.SetLocalBounds({x, y, w, h});
}

void WithToggleSwitch::UpdateBounds()
{
    IButton& b = GetOwner();
    // The root context is handed over once, when the knob has none yet, and before the bounds are
    // set.
    if (mSwitchDrawable.GetRootContext() == nullptr)
        mSwitchDrawable.SetRootContext(b.GetRootContext());
    // The knobs keep their place in proportion to the button when it is resized.
    mSwitchDrawable.SetBounds(b.getLocalBounds().toFloat());
}

// A disabled button shows its disabled knob even under the pointer, and the toggle state picks the
// variant in each case.
ADrawable& WithToggleSwitch::GetCurrentKnob()
{
    IButton& b = GetOwner();
    const bool on = b.GetToggleState();
    if (b.IsButtonDisabled())
        return on ? mSwitchDisableActiveDrawable : mSwitchDisableDrawable;
    if (b.IsHovered())
        return on ? mSwitchHoverActiveDrawable : mSwitchHoverDrawable;
    return on ? mSwitchActiveDrawable : mSwitchDrawable;
}

void WithToggleSwitch::PaintContent(juce::Graphics& g)
{
    ADrawable& knob = GetCurrentKnob();
    const float scale = knob.GetScale();
    // The shadow is skipped when its scaled radius falls below one whole pixel: a radius of 1.5 is
    // drawn at scale 1 but not at scale 0.5, where 0.75 is cut to 0. It is drawn before the knob
    // so that the knob covers it, and it follows the outline of the current state's knob.
    if (mSwitchShadow.enabled && mSwitchShadow.colour.getAlpha() != 0 &&
        static_cast<int>(scale * mSwitchShadow.radius) >= 1)
        mSwitchShadow.Draw(g, knob.GetOutline().ToPath(), scale);
    knob.Draw(g);
}

}  // namespace Korvane::JuceKorvaneLib
