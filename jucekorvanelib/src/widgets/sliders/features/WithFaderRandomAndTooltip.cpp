/*
 * Paints two thumbs, one at the randomised value and one at the initial value, and keeps the
 * slider's tooltip text in step with them. GetGeneratedValue is the common source: PaintContent
 * snaps its result with SnapThumb and colours it with GetColourForValue, while MakeTooltip turns
 * it into text on each mouse event. The amount, deviation and lock it depends on are fields of the
 * base class, filled by the base SetAttributes and UpdateViewFromModel.
 */
#include "jucekorvanelib/widgets/sliders/features/WithFaderRandomAndTooltip.h"

#include <algorithm>
#include <cmath>

#include "basictools/StringTools.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/ValuePrecision.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureApply.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithFaderRandomAndTooltip::WithFaderRandomAndTooltip() = default;
WithFaderRandomAndTooltip::~WithFaderRandomAndTooltip() = default;

namespace {

// Cuts 0..1 into n equal parts. With n = 4, 0.6 gives 2; 1.0 would give 4 and is clamped to 3. A
// count of 0 or less gives 0.
int IndexOf(float x, int n)
{
    return n > 0 ? std::clamp(static_cast<int>(static_cast<float>(n) * x), 0, n - 1) : 0;
}

}  // namespace

void WithFaderRandomAndTooltip::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared,
                                              const SliderParameters& params)
{
    mIsOctave = GetBoolAttribute("is-octave", node, nullptr, false, shared.mNumericConstants);
    // Finds the deviation parameter's index, which decides further down whether the ResetDeviation
    // slot is registered.
    WithFaderRandom::SetAttributes(node, name, shared, params);
    if (const XmlAttribute* a = node->first_attribute("discrete-colors")) {
        std::vector<std::string> items;
        SplitString(shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants), items,
                    ",", false);
        // Position in the list is the discrete index, so the order of the colours in the attribute
        // matters.
        mDiscreteColours.clear();
        for (const std::string& item : items)
            mDiscreteColours.push_back(AColour::ParseColour(shared, item));
    }
    if (const XmlAttribute* a = node->first_attribute("off-color"))
        mOffColour = AColour::ParseColour(shared, std::string_view(a->value(), a->value_size()));
    ISlider& slider = *GetSlider();
    if (mDeviationParamIdx != -1)
        slider.RegisterSlot<void()>("ResetDeviation", std::function<void()>([this] {
                                        ISlider& s = *GetSlider();
                                        // A stored 0.5 is read back as deviation 0, which puts the
                                        // generated value on the initial one.
                                        FeatureSupport::Apply(s, 0.5f, s.GetParamIdFromIdx(mDeviationParamIdx));
                                    }));
    // The initial off colour doubles as the "not set" mark, so without another colour there is no
    // SetOff slot and mOff stays as it is.
    if (mOffColour.getARGB() != 0x00FFFFFFu)
        slider.RegisterSlot<void(int)>("SetOff", std::function<void(int)>([this](int v) { mOff = v == 1; }));
}

// Unlike GetMarkerValue, this neither looks at mScaledRandAmount nor snaps; callers snap for
// themselves. Without the triangle option, v = 0.5, amount 0.4 and deviation 0.5 give 0.7.
float WithFaderRandomAndTooltip::GetGeneratedValue(float v)
{
    float d = mDeviation;
    if (mTriangleRandom)
        d = TriangularInverseCdf((d + 1.0f) * 0.5f, -mRandAmount * v, (1.0f - v) * mRandAmount);
    return FeatureSupport::Clamp01(v + mRandAmount * d);
}

float WithFaderRandomAndTooltip::SnapThumb(float t)
{
    // Truncation towards zero pulls values to the middle: t = 0.6 gives 2 - 2.4 = -0.4, truncated
    // to 0, hence 0.5, while t = 0.8 gives -1.2, truncated to -1, hence 0.75. The ends 0 and 1
    // stay where they are.
    if (mIsOctave)
        return (2.0f - std::trunc(2.0f - 4.0f * t)) * 0.25f;
    ISlider& slider = *GetSlider();
    const int painted = slider.GetPaintedParamId();
    if (!slider.IsParamDiscrete(painted))
        return t;
    const int n = slider.GetParamNbValues(painted);
    return n - 1 != 0 ? static_cast<float>(IndexOf(t, n)) / static_cast<float>(n - 1) : 0.0f;
}

std::string WithFaderRandomAndTooltip::MakeTooltip(float v)
{
    if (mRandLocked)
        return {};
    ISlider& slider = *GetSlider();
    const float g = GetGeneratedValue(v);
    const int painted = slider.GetPaintedParamId();
    if (slider.IsParamDiscrete(painted)) {
        const int n = slider.GetParamNbValues(painted);
        int shown = 0, generated = 0;
        // Octaves are shown as -2 to 2 and compared as 0 to 4: g = 0.8 shows 1 and compares as 3.
        // Other discrete values are shown counting from 1. If the index equals that of the initial
        // value, there is no text.
        if (mIsOctave) {
            shown = static_cast<int>(std::trunc(4.0f * g - 2.0f));
            generated = shown + 2;
        } else {
            generated = IndexOf(g, n);
            shown = generated + 1;
        }
        if (generated == IndexOf(v, n))
            return {};
        return "Generated: " + std::to_string(shown) + " / Initial: @";
    }
    // The negated test also returns no text when the difference is NaN.
    if (!(std::fabs(g - v) > 0.01f))
        return {};
    const float plain = slider.GetParamMapping(-1, false).ToPlain(g);
    return "Generated: " + FormatValueText(plain, 0) + " / Initial: @";
}

bool WithFaderRandomAndTooltip::HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId)
{
    ISlider& slider = *GetSlider();
    // Touching the main parameter drops the current deviation, so the value being set by hand
    // starts without a random shift.
    if (kind >= ISlider::kMouseDown && kind <= ISlider::kMouseDrag && mDeviationParamIdx != -1 &&
        paramId == slider.GetPaintedParamId())
        FeatureSupport::Apply(slider, 0.5f, slider.GetParamIdFromIdx(mDeviationParamIdx));
    slider.mTooltipText = MakeTooltip(FeatureSupport::PaintedValue(slider));
    return WithFader::HandleMouseEvent(kind, e, paramId);
}

juce::Colour WithFaderRandomAndTooltip::GetColourForValue(juce::Colour main, float x)
{
    // The off colour wins over the discrete ones; an index past the end of the list falls back to
    // the main colour.
    if (mOff)
        return mOffColour;
    ISlider& slider = *GetSlider();
    const int painted = slider.GetPaintedParamId();
    if (slider.IsParamDiscrete(painted)) {
        const int i = IndexOf(x, slider.GetParamNbValues(painted));
        if (i < static_cast<int>(mDiscreteColours.size()))
            return mDiscreteColours[static_cast<std::size_t>(i)];
    }
    return main;
}

void WithFaderRandomAndTooltip::PaintContent(juce::Graphics& g)
{
    ISlider& slider = *GetSlider();
    if (slider.GetEntries().empty())
        return;
    const bool hovered = IsHoveredLook() || slider.mWasDragged;
    const float size = mFaderSize * (hovered ? mHoverSizeRatio : 1.0f) * Zoom();
    const juce::Colour main = (IsHoveredLook() && !slider.IsSliderHovered() && mHoverColour.getARGB() != 0)
                                  ? mHoverColour
                                  : mFaderColour;
    const float v = FeatureSupport::PaintedValue(slider);
    const float t = SnapThumb(GetGeneratedValue(v));
    // The lock swaps the roles: the initial value gets the solid thumb and the generated one the
    // faint thumb, at alpha 51 or 20 percent.
    const float solid = mRandLocked ? v : t;
    const float faint = mRandLocked ? t : v;
    PaintShape(g, slider.GetValueRect(solid, size), GetColourForValue(main, solid));
    g.setColour(GetColourForValue(main, faint).withAlpha(static_cast<uint8_t>(51)));
    g.fillRect(slider.GetValueRect(faint, size));
}

}  // namespace Korvane::JuceKorvaneLib
