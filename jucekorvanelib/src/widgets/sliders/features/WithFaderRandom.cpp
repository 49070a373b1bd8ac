/*
 * Works out where a randomised value would land and paints it underneath the normal fader.
 * SetAttributes finds the three helper parameters by title, UpdateViewFromModel copies their
 * values into the amount, deviation and lock fields, and PaintContent turns those fields into a
 * band and a marker line with the help of GetMarkerValue. SetAttributes has to run first: while an
 * index is -1, updates for that parameter are ignored.
 */
#include "jucekorvanelib/widgets/sliders/features/WithFaderRandom.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/widgets/sliders/features/FeatureApply.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithFaderRandom::WithFaderRandom() = default;
WithFaderRandom::~WithFaderRandom() = default;

// The mode at 0 splits the curve at u = -low / (high - low), and each side has its own square
// root. With low -0.2 and high 0.6 the split is 0.25, so u = 0.5 takes the upper side: 0.6 -
// sqrt(0.5 * 0.8 * 0.6), about 0.11. With both bounds 0 the division gives NaN, the comparison
// fails and the lower side returns 0.
float WithFaderRandom::TriangularInverseCdf(float u, float low, float high)
{
    if (u >= -low / (high - low))
        return high - std::sqrt((1.0f - u) * (high - low) * high);
    return low + std::sqrt((high - low) * u * (-low));
}

void WithFaderRandom::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared,
                                    const SliderParameters& params)
{
    // Runs before the colours below are read, because the marker colour falls back to the fader
    // colour at alpha 76, about 30 percent.
    WithFader::SetAttributes(node, name, shared);
    mRandAmountParamIdx = FeatureSupport::FindTitle(params, "rand-amount");
    mDeviationParamIdx = FeatureSupport::FindTitle(params, "deviation");
    mRandLockParamIdx = FeatureSupport::FindTitle(params, "rand-lock");
    SliderAttributeReader r(node, shared);
    mRandColour = r.Colour("rand-color", mRandColour);
    mRandFaderColour = r.Colour("rand-fader-color", mFaderColour.withAlpha(static_cast<uint8_t>(76)));
    mRandAmount = r.Real("rand-default-value", mRandAmount);
    mTriangleRandom = r.Bool("triangle-random", mTriangleRandom);
    mShowRandomBackground = r.Bool("show-random-background", mShowRandomBackground);
    mScaledRandAmount = r.Bool("scaled-rand-amount", mScaledRandAmount);
    GetSlider()->RegisterSlot<void(int)>("ShowRandomBackground", std::function<void(int)>([this](int v) {
                                             mShowRandomBackground = v > 0;
                                             GetSlider()->repaint();
                                         }));
}

void WithFaderRandom::UpdateViewFromModel(int paramId)
{
    ISlider& slider = *GetSlider();
    auto is = [&](int index) { return index >= 0 && paramId == slider.GetParamIdFromIdx(index); };
    // The deviation is stretched from 0..1 to -1..1, so a stored 0.5 means no shift. A parameter
    // that is none of the three returns without a repaint.
    if (is(mRandAmountParamIdx))
        mRandAmount = FeatureSupport::ValueAt(slider, mRandAmountParamIdx);
    else if (is(mDeviationParamIdx))
        mDeviation = 2.0f * FeatureSupport::ValueAt(slider, mDeviationParamIdx) - 1.0f;
    else if (is(mRandLockParamIdx))
        mRandLocked = FeatureSupport::ValueAt(slider, mRandLockParamIdx) > 0.5f;
    else
        return;
    slider.repaint();
}

float WithFaderRandom::GetMarkerValue(float v)
{
    ISlider& slider = *GetSlider();
    float d = mDeviation;
    if (mTriangleRandom)
        d = TriangularInverseCdf((d + 1.0f) * 0.5f, -mRandAmount * v, (1.0f - v) * mRandAmount);
    if (mScaledRandAmount)
        d *= mRandAmount;
    float p = FeatureSupport::Clamp01(v + d);
    const int painted = slider.GetPaintedParamId();
    // A discrete parameter moves the marker to one of n evenly spaced positions. With 5 values, p
    // = 0.65 gives index 3 and the position 3 / 4 = 0.75. A single value would divide by zero and
    // is placed at 0 instead.
    if (slider.IsParamDiscrete(painted)) {
        const int n = slider.GetParamNbValues(painted);
        const int i = n > 0 ? std::clamp(static_cast<int>(static_cast<float>(n) * p), 0, n - 1) : 0;
        p = n - 1 != 0 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    }
    return p;
}

void WithFaderRandom::PaintContent(juce::Graphics& g)
{
    ISlider& slider = *GetSlider();
    // A band colour of 0, the default, switches off the marker line as well as the band.
    if (mRandColour.getARGB() != 0 && mRandAmount > 0.0f && !mRandLocked && !slider.GetEntries().empty()) {
        const float v = FeatureSupport::PaintedValue(slider);
        const float size = mFaderSize * Zoom();
        if (mShowRandomBackground) {
            const juce::Rectangle<float> a = slider.GetValueRect(FeatureSupport::Clamp01(v - mRandAmount), size);
            const juce::Rectangle<float> b = slider.GetValueRect(FeatureSupport::Clamp01(v + mRandAmount), size);
            g.setColour(mRandColour);
            // Reaches from the top of the upper thumb to the bottom of the lower one, which relies
            // on y falling as the value rises.
            g.fillRect(juce::Rectangle<float>(a.getX(), b.getY(), a.getWidth(), a.getBottom() - b.getY()));
        }
        const float p = GetMarkerValue(v);
        const juce::Rectangle<float> thumb = slider.GetValueRect(p, size);
        const juce::Rectangle<float> line = slider.GetValueRect(p, 2.0f).withCentre(thumb.getCentre());
        g.setColour(mRandFaderColour);
        g.fillRect(line);
    }
    // Painted last, so that the thumb lies over the band and the marker.
    WithFader::PaintContent(g);
}

}  // namespace Korvane::JuceKorvaneLib
