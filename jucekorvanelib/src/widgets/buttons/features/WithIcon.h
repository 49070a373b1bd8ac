#pragma once
// An icon text drawn with the button in a look that follows the button's
// state, optionally laid out next to the button's text.
#include <map>
#include <string>

#include "jucekorvanelib/graphics/TextDrawable.h"
#include "jucekorvanelib/widgets/buttons/Buttons.h"

namespace Korvane::JuceKorvaneLib {

class WithIcon : public ButtonFeature
{
public:
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared);
    // The icon of the button's state: disabled, hovered, the named icon of
    // the current drawable set when it has one, else ON or OFF.
    TextDrawable& GetCurrentIcon();
    // The icon's colour from the button's text and, with an auto position,
    // the icon and the text side by side, centred as a group.
    void UpdateLayout();
    void PrePaint() { UpdateLayout(); }
    // Drawn in the button's image step.
    static constexpr bool kPaintsInImageStep = true;
    void PaintContent(juce::Graphics& g) { GetCurrentIcon().Draw(g); }

    bool mIconLinkedTextColours = true;
    bool mHasHoverIcon = false;
    int mIconAutoPosition = 4;
    float mIconAutoPositionPadding = 10.0f;
    TextDrawable mIcon;
    TextDrawable mIconHover;
    TextDrawable mIconDisable;
    TextDrawable mIconActive;
    TextDrawable mIconHoverActive;
    TextDrawable mIconDisableActive;
    // One icon per named drawable set of the button, under the set's name.
    std::map<std::string, TextDrawable> mNamedIcons;
};

}  // namespace Korvane::JuceKorvaneLib
