#pragma once
// A knob drawn over the button that sits on one side while OFF and on another
// while ON, with an optional drop shadow.
#include "jucekorvanelib/graphics/ShadowEffect.h"
#include "jucekorvanelib/widgets/buttons/Buttons.h"

namespace Korvane::JuceKorvaneLib {

class WithToggleSwitch : public ButtonFeature
{
public:
    WithToggleSwitch();
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared);
    // Places a knob of its own size on the side given by the flags.
    void PlaceKnob(juce::Rectangle<int> buttonBounds, int sides, ADrawable& knob);
    void PaintContent(juce::Graphics& g);
    void UpdateBounds();
    // The knob drawable for the button's current state.
    ADrawable& GetCurrentKnob();

    ADrawable mSwitchDrawable;
    ADrawable mSwitchHoverDrawable;
    ADrawable mSwitchDisableDrawable;
    ADrawable mSwitchActiveDrawable;
    ADrawable mSwitchHoverActiveDrawable;
    ADrawable mSwitchDisableActiveDrawable;
    int mSwitchPos = 4;
    int mSwitchActivePos = 8;
    ShadowEffect mSwitchShadow;
};

}  // namespace Korvane::JuceKorvaneLib
