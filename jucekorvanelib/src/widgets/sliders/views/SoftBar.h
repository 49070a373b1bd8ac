/*
 * Declares a bar view whose settings live in public fields: SetViewAttributes, the attribute
 * descriptions and the slots write them, and the paint methods read them. SetViewAttributes has to
 * run before UpdateAfterChildrenLoading, which rewrites the size fields in place. One hover field
 * connects the mouse handlers with the colours and cursor.
 */
#pragma once
// The drawn bar: a horizontal or vertical bar whose filled part shows the
// value (from the centre when bipolar), with a centre line, shadows, hover
// colours and the drawing hooks the features use.
#include <string>

#include "jucekorvanelib/graphics/ShadowEffect.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"

namespace Korvane::JuceKorvaneLib {

class SoftBar : public ISlider
{
public:
    static constexpr std::string_view kViewName = "softbar";
    enum ShadowPosition : int { kShadowAll = 0, kShadowForeground = 1, kShadowBackground = 2 };

    SoftBar(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
            const std::vector<int>& paramIds);
    ~SoftBar() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateAfterChildrenLoading() override;
    bool RegisterSlotImpl(const std::string& name) override;
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;

    // The answer holds for the whole bar, whichever parameter is asked about.
    bool IsBipolar(int paramId) override { return mBipolar; }
    juce::Rectangle<float> GetValueRect(float value, float size) override;
    void PaintValueRange(juce::Graphics& g, float start, float amount, juce::Colour colour, juce::Colour overlay,
                         bool bothWays) override;
    void PaintHighlightedRegion(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour second,
                                const HighlightFlags& flags) override;
    void PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                          int paramId) override;
    void RepaintValueChange(float oldValue, float newValue) override;
    void PaintValueBand(juce::Graphics& g, const FeedbackBand& band, juce::Colour colour, juce::Colour overlay,
                        int paramIndex) override;
    void SetViewAttributes(const XmlNode* node, SShared& shared) override;
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId) override;
    // Hovering the plain bar is state 1 and does not count here.
    bool IsSliderHovered() const override { return mHoverState == 2; }
    std::string_view GetViewName() const override { return kViewName; }

    // The inner bar in component pixels.
    juce::Rectangle<float> InnerBar() const;
    // The fade stops that a gradient power in (0, 1) adds to the gradient the
    // bar builds when its foreground gradient has no stops of its own.
    void AddGradientPowerStops(juce::ColourGradient& gradient, float power, juce::Colour barColour,
                               float value) const;
    juce::Rectangle<float> MarkerRect(float value) const;
    int GetHoverState() const { return mHoverState; }

    // 0 is no hover, 1 the bar or the main handle, 2 another parameter's handle. mouseMove also
    // clears it briefly while probing.
    int mHoverState = 0;
    // Before loading ends, a negative number is a margin and one above 1 is pixels; afterwards it
    // is a fraction of the component.
    float mBarWidth = 1.0f;
    float mBarHeight = 1.0f;
    float mSpanThickness = 1.0f;
    // Unscaled pixels between two mirrored spans; one span gives up half of it.
    float mSpanGap = 0.0f;
    float mMarkerSize = 1.0f;
    // At 0 the main parameter has no handle that could win over another one.
    float mMainParamHandleSize = 0.0f;
    bool mBipolar = false;
    bool mBipolarEqualThickness = false;
    // Not read in SetViewAttributes; the ShowSpanOutline slot switches it.
    bool mShowSpanOutline = false;
    bool mFullPosition = true;
    // Has to equal the unset marker in the source file, or the bar would take on this colour when
    // hovered.
    juce::Colour mBarHoverColour{0x00FFFFFF};
    juce::Colour mCenterColour{0x00FFFFFF};
    bool mInnerCenter = false;
    float mCenterThickness = 1.0f;
    juce::Colour mBorderHoverColour{0x00FFFFFF};
    int mHoverBehavior = 0;
    bool mReverseBarDrawing = false;
    bool mDynamicGradient = false;
    // Not owned, and null until SetViewAttributes has run.
    SShared* mBuilderContext = nullptr;
    ShadowEffect mInnerShadow;
    ShadowEffect mDropShadow;
    int mInnerShadowPosition = kShadowAll;
    int mDropShadowPosition = kShadowAll;

private:
    void FillBarRect(juce::Graphics& g, juce::Rectangle<float> r, bool foreground);
    void PaintSpan(juce::Graphics& g, float a, float b, float factor);
    juce::Colour Pair(juce::Colour colour, juce::Colour overlay) const;
};

}  // namespace Korvane::JuceKorvaneLib
