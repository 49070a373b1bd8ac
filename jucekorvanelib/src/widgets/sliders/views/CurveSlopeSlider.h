#pragma once
// A slider drawn as the shape of a curve: a quadratic curve across a square
// from one corner to the opposite one, bowing one way for low values,
// straight in the middle and bowing the other way for high values.
#include <string>

#include "jucekorvanelib/widgets/sliders/ISlider.h"

namespace Korvane::JuceKorvaneLib {

class CurveSlopeSlider : public ISlider
{
public:
    static constexpr std::string_view kViewName = "curveslopeslider";

    using ISlider::ISlider;
    ~CurveSlopeSlider() override;
    void enablementChanged() override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void SetViewAttributes(const XmlNode* node, SShared& shared) override;
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    std::string_view GetViewName() const override { return kViewName; }

    // The curve drawn for the current value (component coordinates).
    juce::Path BuildCurve() const;

    bool mRising = true;
    float mMargin = 6.0f;
    float mCurveSize = 4.0f;

private:
    void ApplyCursor();
};

}  // namespace Korvane::JuceKorvaneLib
