#pragma once
// A minimal knob: the track and a fixed-size thumb arc that slides along the
// ring with the value, plus the MIDI-learn overlay.
#include "jucekorvanelib/widgets/sliders/views/SoftKnob.h"

namespace Korvane::JuceKorvaneLib {

class SlidingKnob : public SoftKnob
{
public:
    static constexpr std::string_view kViewName = "slidingknob";
    enum ThumbPosition : int { kStandard = 0, kCentered = 1, kLeft = 2, kRight = 3 };

    using SoftKnob::SoftKnob;
    ~SlidingKnob() override;
    void PaintContent(juce::Graphics& g) override;
    // The thumb is not the ring's value arc: a value change repaints it all.
    juce::Rectangle<int> GetValueChangeArea(float, float) override { return getLocalBounds(); }
    void SetViewAttributes(const XmlNode* node, SShared& shared) override;
    std::string_view GetViewName() const override { return kViewName; }
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    // Start of the thumb, in value units, for a value.
    float ThumbStart(float v) const;

    float mThumbAngle = 0.15707964f;
    int mThumbPosition = kStandard;
};

}  // namespace Korvane::JuceKorvaneLib
