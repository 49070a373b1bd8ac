#pragma once
#include <utility>
#include <vector>
// The drawn rotary knob: a ring that fills with the value between -left-angle
// and +angle (clockwise from 12 o'clock), an optional centre disc with
// outline, shadow, text and value needle, end ticks, hover and MIDI-learn
// overlays, ring shadows, and a split into ring and centre zones that can
// address two parameters.
#include <optional>
#include <string>

#include "jucekorvanelib/graphics/Gradient.h"
#include "jucekorvanelib/graphics/ShadowEffect.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"

namespace Korvane::JuceKorvaneLib {

class SoftKnob : public ISlider
{
public:
    // The colour stops of an angular gradient fitted to an arc that covers
    // `q` turns (stops at 0..1 of the arc; `fallback` without stops).
    static std::vector<std::pair<double, juce::Colour>> FitAngularStops(
        const std::vector<std::pair<double, juce::Colour>>& stops, double q, juce::Colour fallback);
    static constexpr std::string_view kViewName = "softknob";
    // The font of the centre text unless "center-text-font" names another,
    // and always the font of the value icon.
    static constexpr const char* kCenterFontName = "Korvane.ttf";
    enum Layer : int { kUnderEverything = 0, kOverOutlines = 1, kOverOutlinesRing = 2 };
    enum ShadowPosition : int { kShadowAll = 0, kShadowForeground = 1, kShadowBackground = 2 };

    SoftKnob(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
             const std::vector<int>& paramIds);
    ~SoftKnob() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintContent(juce::Graphics& g) override;

    bool IsBipolar(int paramId) override;
    juce::Rectangle<float> GetValueRect(float value, float size) override;
    void PaintValueRange(juce::Graphics& g, float start, float extent, juce::Colour colour, juce::Colour base,
                         bool bothWays) override;
    void PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour base,
                          int paramId) override;
    void RepaintValueChange(float oldValue, float newValue) override;
    juce::Rectangle<int> GetValueChangeArea(float oldValue, float newValue) override;
    void PaintHighlightedRegion(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour base,
                                const HighlightFlags& flags) override;
    void RepaintValuesChange(const FeedbackBand& a, const FeedbackBand& b) override;
    void PaintValueBand(juce::Graphics& g, const FeedbackBand& band, juce::Colour colour, juce::Colour base,
                        int paramIndex) override;
    void SetViewAttributes(const XmlNode* node, SShared& shared) override;
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId) override;
    bool IsViewInteractive() override;
    bool IsSliderHovered() const override;
    std::string_view GetViewName() const override { return kViewName; }
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    bool RegisterSlotImpl(const std::string& name) override;

    virtual void PaintBackground(juce::Graphics& g);
    virtual void PaintCenter(juce::Graphics& g, bool centreHovered);
    virtual void PaintCenterText(juce::Graphics& g);
    virtual void PaintCenterOutlines(juce::Graphics& g, bool hovered, juce::Colour centreColour);
    virtual void PaintCenterShadow(juce::Graphics& g, bool hovered);
    virtual void AddRingSegment(juce::Path& path, float x, float y, float w, float h, float from, float to,
                                float innerProportion);
    virtual void PaintRingTrack(juce::Graphics& g);

    // ---- geometry ----
    float GetRadius() const;
    float GetCenterSize() const;
    float GetRingThickness() const;
    float GetR0() const;
    float AngleOf(float v) const { return (mAngle + mLeftAngle) * v - mLeftAngle; }
    float ClampedAngle(float v) const { return juce::jlimit(-mLeftAngle, mAngle, AngleOf(v)); }
    juce::Point<float> PointAt(float r, float angle) const;
    // The displayed value, reversed with "reverse", clamped to 0..1.
    float GetPaintedValue();
    // One arc of the ring (see the painting of the track and value arc).
    void DrawRingArc(juce::Graphics& g, float start, float span, juce::Colour colour, float f, float k, bool fill,
                     float strokeWidth, float glow, bool clamp, const std::optional<GradientInfo>& gradient,
                     bool fitted);
    juce::Path MarkerPath(float value) const;
    juce::Colour OverlayColour();
    int GetHoverZone() const { return mHoverZone; }
    bool HasCenter() const { return mHasCenter; }

    // ---- attributes ----
    float mAngle = 2.6703539f;
    float mLeftAngle = 2.6703539f;
    float mRadiusAttr = 1.0f;
    float mHoverRadius = 1.0f;
    float mRingThickness = 0.4f;
    float mHoverRingThickness = 0.4f;
    std::optional<GradientInfo> mRingGradient;
    bool mRingGradientFit = true;
    bool mRingRoundedCorners = false;
    bool mRingDiscrete = false;
    int mRingDiscreteNbValues = 0;
    float mRingDiscreteValuesRadius = 10.0f;
    float mRingOutlineThickness = 0.0f;
    juce::Colour mRingOutlineColour{0xFF808080};
    juce::Colour mRingHoverColour{0x00FFFFFF};
    float mInnerRingThickness = 0.133f;
    bool mBipolar = false;
    bool mReverseRingDrawing = false;
    bool mShowSpanOutline = false;
    float mSpanGlow = 0.0f;
    float mSpanHoverGlow = 0.0f;
    float mValueMarkerWidth = 0.03f;
    bool mValueMarkerRounded = false;
    float mSpanMin = 0.0f;
    float mSpanMax = 1.0f;
    juce::Colour mCenterColour{0x00FFFFFF};
    bool mCenterGradientOn = false;
    std::optional<GradientInfo> mCenterGradient;
    juce::Colour mCenterHoverColour{0x00FFFFFF};
    juce::Colour mCenterValueColour{0x00FFFFFF};
    juce::Colour mCenterValueMinColour{0x00FFFFFF};
    juce::Colour mCenterValueMaxColour{0x00FFFFFF};
    float mCenterValueThickness = 0.2f;
    float mCenterValueWidth = 0.6f;
    float mCenterValueStart = 0.0f;
    bool mCenterTextDisplay = false;
    bool mCenterTextDisplayValue = false;
    bool mCenterTextValueUnitDisplay = false;
    bool mCenterTextValueDisplayMapping = true;
    bool mCenterTextAutoRotate = false;
    float mCenterTextSize = 20.0f;
    juce::Colour mCenterTextColour{0xFFFFFFFF};
    // Looked up when the knob shows a centre text (the font table throws for
    // a font it cannot find); the toolkit's default font until then.
    std::optional<juce::Font> mCenterTextFont;
    std::string mCenterText;
    bool mCenterValueDisplayAsIcon = false;
    juce::Colour mCenterValueIconColour{0x00FFFFFF};
    std::string mCenterValueIconText;
    float mCenterValueIconSize = 20.0f;
    float mCenterValueIconPosition = 1.0f;
    // The icon font, looked up only for a knob that shows its value as an icon.
    std::optional<juce::Font> mCenterValueIconFont;
    float mHittestRadius = 0.0f;
    bool mRoundedCenterValue = false;
    float mCenterSizeAttr = 0.0f;
    float mHoverCenterSize = 0.0f;
    // One ring outline of the centre disc (plain or two-colour gradient).
    struct CenterOutline
    {
        float size = 0.0f;
        juce::Colour colour{0x00FFFFFF};
        juce::Colour hoverColour{0x00FFFFFF};
        float contrast = 0.1f;
        bool gradient = false;
        bool followValue = false;
        float gradientSize = 1.0f;
        float gradientAngle = 0.0f;
        juce::Colour startColour{0x00FFFFFF};
        juce::Colour endColour{0x00FFFFFF};
    };
    CenterOutline mCenterOutline{0.0f, juce::Colour(0x00FFFFFFu), juce::Colour(0x00FFFFFFu), 0.1f, true};
    CenterOutline mCenterOuterOutline;
    CenterOutline mCenterExtraOutline;
    bool mRingOutline3D = false;
    bool mCenterShadow = false;
    bool mCenterHoverShadow = false;
    int mCenterShadowPosition = kUnderEverything;
    int mCenterPosition = kOverOutlinesRing;
    juce::Colour mShadowColour{0x90000000};
    float mShadowOffsetXFactor = 4.0f;
    float mShadowOffsetYFactor = 4.0f;
    float mCenterShadowSize = 0.0f;
    juce::Colour mShadowHoverColour{0x90000000};
    juce::Colour mBorderHoverColour{0x00FFFFFF};
    bool mHoverColorOnRing = true;
    juce::Colour mMaxAngleColour{0x00FFFFFF};
    float mBipolarSideOpacity = 1.0f;
    // Noise texture over the centre disc: the image bound to the key
    // "center-noise-texture", drawn 1:1 from the disc's top-left corner.
    bool mCenterNoise = false;
    float mCenterNoiseAlpha = 1.0f;
    bool mFeaturesInterceptCenter = false;
    int mRingInnerShadowPosition = kShadowAll;
    int mRingDropShadowPosition = kShadowAll;
    ShadowEffect mRingInnerShadow;
    ShadowEffect mRingDropShadow;
    ShadowEffect mCenterValueDropShadow;
    // The images of the shadows the last paint drew (centre disc, ring arcs,
    // value needle), drawn again while their shape and look stay the same.
    ShadowCache mShadowCache;

protected:
    void UpdateHasCenter();
    bool IsHoveredLook() const;
    void PaintCenterValue(juce::Graphics& g, juce::Colour overlay);
    void DrawCenterOutline(juce::Graphics& g, float size, const CenterOutline& o, juce::Colour base, bool hovered);
    void ReadCenterOutline(const SliderAttributeReader& r, const std::string& prefix, CenterOutline& o,
                           bool hoverFollowsColour);
    void DrawRingShadows(juce::Graphics& g, const juce::Path& centreLine, float width, bool rounded,
                         bool isForeground);

    bool mHasCenter = false;
    int mHoverZone = 2;
    // The hover look while PaintContent runs (0 or 1), -1 otherwise.
    int mPaintHovered = -1;
};

}  // namespace Korvane::JuceKorvaneLib
