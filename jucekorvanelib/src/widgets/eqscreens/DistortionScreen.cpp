/*
 * Draws a soft-clipping curve from a single drive value over four background rectangles. The drive
 * is read from the parameter's controller in the constructor and again on each model update, which
 * then asks for a repaint. Painting turns the drive into a steepness and samples the curve once
 * per pixel column. The line width set by the bounds update also fixes the gaps between the
 * rectangles and the vertical offset of the curve.
 */
#include "jucekorvanelib/widgets/eqscreens/DistortionScreen.h"

#include <cmath>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr float kSteepness[] = {1.0f, 1.2f, 1.5f, 1.8f, 2.1f, 2.6f, 3.0f, 3.7f, 4.5f, 5.45f, 6.0f};
}  // namespace

DistortionScreen* DistortionScreen::Create(const XmlNode* node, const std::string& title,
                                           DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    return new DistortionScreen(title, shared.mControllerGenerator, params.mainId);
}

DistortionScreen::DistortionScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   int paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mParamId(paramId)
{
    SetRepaintOnMouseActivity(false);
    ReadDrive();
    repaint();
}

DistortionScreen::~DistortionScreen() = default;

float DistortionScreen::Steepness(float drive)
{
    // Written as a negation so that NaN, like a negative drive, takes the first entry instead of
    // reaching the integer cast.
    if (!(drive >= 0))
        return kSteepness[0];
    if (drive >= 1)
        return kSteepness[10];
    // Linear interpolation between table entries: drive 0.25 gives p = 2.5, i = 2, r = 0.5 and so
    // 1.5 + 0.5 * 0.3 = 1.65. The early return for 1 and above keeps i + 1 inside the table.
    const float p = drive * 10;
    const int i = static_cast<int>(p);
    const float r = p - static_cast<float>(i);
    return kSteepness[i] + r * (kSteepness[i + 1] - kSteepness[i]);
}

float DistortionScreen::CurveY(int x, float W, float H, float e, float k)
{
    // The tanh argument runs from k at the left edge towards -k at the right, and y grows
    // downwards, so the curve rises from left to right. With H = 103 and e = 3 the middle column
    // gives (0 + 1) * 100 * 0.5 + 3 = 53.
    return (std::tanh((1 - 2 * static_cast<float>(x) / W) * k) + 1) * (H - std::trunc(e)) * 0.5f + e;
}

void DistortionScreen::ReadDrive()
{
    // Without a parameter the curve stays at its gentlest.
    if (mParamId == -1)
        return;
    // A missing controller leaves the last drive in place.
    if (DeclarativeUI::IParameterController* c = GetParameterController(mParamId))
        mDrive = c->GetValue();
}

void DistortionScreen::UpdateViewFromModel(int)
{
    ReadDrive();
    repaint();
}

void DistortionScreen::UpdateChildrenBounds()
{
    // Without a render context the previous width stays.
    if (RootRenderContext* ctx = GetRenderContext())
        mLineWidth = 3.0f * ctx->mUIScale;
}

void DistortionScreen::PaintContent(juce::Graphics& g)
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight()), e = mLineWidth;
    g.setColour(GetBackground().GetColour());
    // With W = 200 and e = 4 each rectangle is 98 wide and the right pair starts at 102, leaving a
    // gap of 4.
    const float qw = (W - e) / 2, qh = (H - e) / 2;
    g.fillRect(0.0f, 0.0f, qw, qh);
    g.fillRect(W / 2 + e / 2, 0.0f, qw, qh);
    g.fillRect(W / 2 + e / 2, H / 2 + e / 2, qw, qh);
    g.fillRect(0.0f, H / 2 + e / 2, qw, qh);
    // CurveY divides by W, so an empty width must stop here.
    if (getWidth() <= 0)
        return;
    const float k = Steepness(mDrive);
    juce::Path curve;
    curve.startNewSubPath(0, CurveY(0, W, H, e, k));
    for (int x = 1; x < getWidth(); ++x)
        curve.lineTo(static_cast<float>(x), CurveY(x, W, H, e, k));
    g.setColour(GetForeground().GetColour());
    g.strokePath(curve, juce::PathStrokeType(e, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

}  // namespace Korvane::JuceKorvaneLib
