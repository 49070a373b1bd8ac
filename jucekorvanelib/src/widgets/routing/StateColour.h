#pragma once
// A colour with optional hover ("hover-<name>") and disabled
// ("disable-<name>") variants read from a widget's element; the widget asks
// it for the colour of its current state.
#include <functional>
#include <string>
#include <utility>

#include <juce_graphics/juce_graphics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/graphics/AttributesHolder.h"

namespace Korvane::JuceKorvaneLib {

class StateColour
{
public:
    StateColour() = default;
    explicit StateColour(juce::Colour colour) : mColour(colour) {}

    // The attribute `name` and its two variants, on the node then on its
    // style; a missing attribute keeps the colour held.
    void InitFromXML(const std::string& name, const XmlNode* node, const XmlNode* style,
                     DeclarativeUI::SShared& shared, DeclarativeUI::SmartComponent* owner);
    // Transparent black without an owner; the disabled colour while the owner
    // (or an ancestor) is disabled and one was given, else the hover colour
    // while it is hovered and one was given, else the colour.
    juce::Colour GetColour() const;

    // The live-editing descriptions of the colour `name` and of its "hover-"
    // and "disable-" variants, for a widget of class `Owner` that holds the
    // colour in `member`. Setting one stores it and repaints the widget (its
    // software and OpenGL drawing) when the value changed; setting a variant
    // also marks it as given. A variant not given reads as no colour
    // (0x00FFFFFF).
    template <class Owner>
    static void AddAttributeDescriptions(
        AttributeDescriptionMap& map, const std::string& name, StateColour Owner::*member,
        juce::Colour defaultColour = juce::Colour(DeclarativeUI::SmartComponent::kNoColour))
    {
        AddAttributeDescriptions(
            map, name,
            [member](const AttributesHolder& holder) {
                auto& owner = const_cast<Owner&>(static_cast<const Owner&>(holder));
                return std::pair<StateColour*, DeclarativeUI::SmartComponent*>(&(owner.*member), &owner);
            },
            defaultColour);
    }
    // The colour and the widget that holds it, inside a holder of the widget's class.
    using Reach = std::function<std::pair<StateColour*, DeclarativeUI::SmartComponent*>(const AttributesHolder&)>;
    static void AddAttributeDescriptions(AttributeDescriptionMap& map, const std::string& name, const Reach& reach,
                                         juce::Colour defaultColour);

    void SetColour(juce::Colour c) { mColour = c; }
    void SetHoverColour(juce::Colour c) { mHover = c; mHoverSet = true; }
    void SetDisabledColour(juce::Colour c) { mDisabled = c; mDisabledSet = true; }
    void SetOwner(DeclarativeUI::SmartComponent* owner) { mOwner = owner; }
    juce::Colour GetNormalColour() const { return mColour; }
    juce::Colour GetHoverColour() const { return mHover; }
    juce::Colour GetDisabledColour() const { return mDisabled; }
    bool HasHover() const { return mHoverSet; }
    bool HasDisabled() const { return mDisabledSet; }

private:
    juce::Colour mColour;
    juce::Colour mHover;
    bool mHoverSet = false;
    juce::Colour mDisabled;
    bool mDisabledSet = false;
    DeclarativeUI::SmartComponent* mOwner = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib
