/*
 * Draws a parameter as one quadratic curve in a centred square, with a bend that follows the
 * value. The attributes fix the curve's direction, margin and thickness, and each paint rebuilds
 * the path from the current value, so no curve is kept between paints. Loading and enablement
 * changes both set the cursor.
 */
#include "jucekorvanelib/widgets/sliders/views/CurveSlopeSlider.h"

#include <algorithm>
#include <limits>

namespace Korvane::JuceKorvaneLib {

// Out of line, so that the composed slider classes do not inline it.
CurveSlopeSlider::~CurveSlopeSlider() = default;

void CurveSlopeSlider::ApplyCursor()
{
    // A disabled slider that still reacts to the mouse keeps the resize cursor.
    setMouseCursor(isEnabled() || GetReactToMouseWhenDisabled() ? juce::MouseCursor::UpDownResizeCursor
                                                                : juce::MouseCursor::NormalCursor);
}

void CurveSlopeSlider::enablementChanged()
{
    ApplyCursor();
    SmartComponent::enablementChanged();
    repaint();
}

void CurveSlopeSlider::UpdateAfterChildrenLoading()
{
    // The slider's own set-up (initial height, first update), so that a fader
    // on the curve scales with the component; then the up-down cursor.
    ISlider::UpdateAfterChildrenLoading();
    ApplyCursor();
}

void CurveSlopeSlider::SetViewAttributes(const XmlNode* node, SShared& shared)
{
    const XmlNode* style = node != nullptr ? shared.GetStyle(node) : nullptr;
    const auto& constants = shared.mNumericConstants;
    constexpr float kMax = std::numeric_limits<float>::max();
    mRising = GetBoolAttribute("rising", node, style, true, constants);
    mMargin = GetAttributeValue<float>("margin", node, style, 6.0f, constants, kMax);
    mCurveSize = GetAttributeValue<float>("curve-size", node, style, 4.0f, constants, kMax);
    // Must follow the reading of mRising: with both flags equal, BuildCurve uses the value as it
    // is.
    mReverse = mRising;
}

juce::Path CurveSlopeSlider::BuildCurve() const
{
    const float s = GetScaleFactor();
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    // The margin counts on both sides: 100 by 60 at scale 1 with margin 6 gives a side of 48,
    // placed at (26, 6).
    const float S = std::min(W, H) - 2.0f * s * mMargin;
    const float ox = (W - S) * 0.5f;
    const float oy = (H - S) * 0.5f;
    float v = 0.0f;
    if (!GetEntries().empty())
        v = const_cast<CurveSlopeSlider*>(this)->GetParameterControllerAt(0)->GetValue();
    // The control point moves along one diagonal of the square, from corner to corner. At 0.5 it
    // lies in the centre and the curve is a straight line.
    const float u = (mRising != mReverse) ? 1.0f - v : v;
    juce::Path p;
    if (mRising) {
        p.startNewSubPath(ox, oy + S);
        p.quadraticTo(ox + S * u, oy + S * u, ox + S, oy);
    } else {
        p.startNewSubPath(ox, oy);
        p.quadraticTo(ox + S * u, oy + S * (1.0f - u), ox + S, oy + S);
    }
    return p;
}

void CurveSlopeSlider::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const float thickness = GetScaleFactor() * mCurveSize;
    g.setColour(GetTextDrawable().GetTextColour());
    g.strokePath(BuildCurve(), juce::PathStrokeType(thickness, juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::butt));
}

const AttributeDescriptionMap& CurveSlopeSlider::GetAttributeDescriptions() const
{
    // Built once, on the first call, and shared by all instances. The defaults repeat those in
    // SetViewAttributes, so both places must change together.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = ISlider::GetAttributeDescriptions();
        m.name = std::string(kViewName);
        m.AddMemberFloat<CurveSlopeSlider>("curve-size", &CurveSlopeSlider::mCurveSize, 4.0f);
        m.AddMemberFloat<CurveSlopeSlider>("margin", &CurveSlopeSlider::mMargin, 6.0f);
        m.AddMemberBool<CurveSlopeSlider>("rising", &CurveSlopeSlider::mRising, true);
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
