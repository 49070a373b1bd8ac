#pragma once
// The slider's background colour follows its value: a blend from a neutral
// colour towards a "positive" or a "negative" colour (colour mode, when any of
// the three colours is set), or the configured background colour with an
// opacity that grows with the distance from an origin (opacity mode).
#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

class WithVaryingColor : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithVaryingColor();
    ~WithVaryingColor() override;
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared);
    void UpdateViewFromModel(int paramId);
    // The background colour for a painted value.
    juce::Colour ColourForValue(float v, juce::Colour background) const;

    float mAlphaOrigin = 0.5f;
    float mMinAlpha = 0.5f;
    float mMaxAlpha = 1.0f;
    float mAlphaSpan = 1.0f;
    juce::Colour mPositiveColour{0x00FFFFFFu};
    juce::Colour mNeutralColour{0x00FFFFFFu};
    juce::Colour mNegativeColour{0x00FFFFFFu};
};

template <>
inline constexpr bool kFeatureBuilt<WithVaryingColor> = true;

}  // namespace Korvane::JuceKorvaneLib
