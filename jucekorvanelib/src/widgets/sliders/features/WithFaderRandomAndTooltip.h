#pragma once
// The random fader that draws its thumb at the generated (randomised) value
// and a faint thumb at the initial one (the reverse while locked), colours
// the thumb per discrete value, snaps an octave choice to quarters of the
// range and writes a "Generated: ... / Initial: @" tooltip.
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/sliders/features/WithFaderRandom.h"

namespace Korvane::JuceKorvaneLib {

class WithFaderRandomAndTooltip : public WithFaderRandom
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithFaderRandomAndTooltip();
    ~WithFaderRandomAndTooltip() override;
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared, const SliderParameters& params);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId);
    void PaintContent(juce::Graphics& g);
    juce::Colour GetColourForValue(juce::Colour main, float x);
    // The randomised value of the painted value v (the amount always scales).
    float GetGeneratedValue(float v);
    // Where the thumb of a generated value is drawn (quarters for an octave,
    // the discrete values otherwise).
    float SnapThumb(float t);
    // The tooltip text for the painted value v.
    std::string MakeTooltip(float v);

    bool mIsOctave = false;
    bool mOff = false;
    std::vector<juce::Colour> mDiscreteColours;
    juce::Colour mOffColour{0x00FFFFFFu};
};

template <>
inline constexpr bool kFeatureBuilt<WithFaderRandomAndTooltip> = true;

}  // namespace Korvane::JuceKorvaneLib
