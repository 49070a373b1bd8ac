#pragma once
// A colour with optional hover ("hover-<name>") and disabled
// ("disable-<name>") variants read from a widget's element; the widget asks
// it for the colour of its current state.
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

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
