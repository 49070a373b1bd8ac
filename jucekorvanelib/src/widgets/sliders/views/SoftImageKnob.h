#pragma once
// A drawn knob whose background and centre are images: a tintable
// background, a centre image (with a hover variant) in a rectangle, and an
// image shown while the ring zone is hovered.
#include "jucekorvanelib/widgets/sliders/views/SoftKnob.h"

namespace Korvane::JuceKorvaneLib {

class SoftImageKnob : public SoftKnob
{
public:
    static constexpr std::string_view kViewName = "softimageknob";

    using SoftKnob::SoftKnob;
    ~SoftImageKnob() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void SetViewAttributes(const XmlNode* node, SShared& shared) override;
    void PaintBackground(juce::Graphics& g) override;
    void PaintCenter(juce::Graphics& g, bool centreHovered) override;
    std::string_view GetViewName() const override { return kViewName; }
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;

    juce::Colour mBgImageColour{0x00FFFFFF};
    juce::Colour mSpanHoverImageColour{0x00FFFFFF};
    juce::Rectangle<float> mCenterImageRect;
    bool mCenterImageRelative = false;
};

}  // namespace Korvane::JuceKorvaneLib
