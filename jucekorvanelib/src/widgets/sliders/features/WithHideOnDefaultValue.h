#pragma once
// While the value equals the parameter's default the slider is covered by a
// plain "hiding" colour (until pressed, focused or moved), or made fully
// transparent in "hide-component-mode".
#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

class WithHideOnDefaultValue : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithHideOnDefaultValue();
    ~WithHideOnDefaultValue() override;
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared);
    void UpdateViewFromModel(int paramId);
    void PaintContent(juce::Graphics& g);
    // The cover colour now (transparent white: not covered).
    juce::Colour GetCoverColour();

    juce::Colour mHidingColour{0xFF555555u};
    bool mHideComponentMode = false;

private:
    bool IsAtDefault();
};

template <>
inline constexpr bool kFeatureBuilt<WithHideOnDefaultValue> = true;

}  // namespace Korvane::JuceKorvaneLib
