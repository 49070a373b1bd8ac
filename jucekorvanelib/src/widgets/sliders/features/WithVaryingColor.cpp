/*
 * Recolours a slider's background when its painted parameter changes. SetAttributes reads and
 * checks the settings and derives mAlphaSpan; UpdateViewFromModel then hands the current value and
 * background to ColourForValue, stores the result as the new background and repaints. Since that
 * background is the next call's input, opacity mode replaces only its alpha and the configured RGB
 * survives.
 */
#include "jucekorvanelib/widgets/sliders/features/WithVaryingColor.h"

#include <algorithm>
#include <cmath>

#include "basictools/CException.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureApply.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithVaryingColor::WithVaryingColor() = default;
WithVaryingColor::~WithVaryingColor() = default;

namespace {
constexpr const char* kWithVaryingColorSource = "jucekorvanelib/src/widgets/sliders/features/WithVaryingColor";
}

// The defaults repeated here have to stay equal to the fallbacks in SetAttributes and the
// initialisers in the header.
void WithVaryingColor::DescribeAttributes(AttributeDescriptionMap& m)
{
    using F = WithVaryingColor;
    FeatureSupport::AddField<F, float>(m, "min-alpha", &F::mMinAlpha, AttributeType::Double, 0.5f);
    FeatureSupport::AddField<F, float>(m, "max-alpha", &F::mMaxAlpha, AttributeType::Double, 1.0f);
    FeatureSupport::AddField<F, float>(m, "alpha-origin", &F::mAlphaOrigin, AttributeType::Double, 0.5f);
    const juce::Colour none(0x00FFFFFFu);
    FeatureSupport::AddField<F, juce::Colour>(m, "positive-color", &F::mPositiveColour, AttributeType::Colour, none);
    FeatureSupport::AddField<F, juce::Colour>(m, "neutral-color", &F::mNeutralColour, AttributeType::Colour, none);
    FeatureSupport::AddField<F, juce::Colour>(m, "negative-color", &F::mNegativeColour, AttributeType::Colour, none);
}

void WithVaryingColor::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared)
{
    SliderAttributeReader r(node, shared);
    mMinAlpha = r.Real("min-alpha", 0.5f);
    // Written as a negated range test so that NaN, for which these comparisons are false, is
    // refused as well.
    if (!(mMinAlpha >= 0.0f && mMinAlpha <= 1.0f))
        throw CException("(" + name + ") WithVaryingColor: Invalid min alpha", kWithVaryingColorSource, 20);
    mMaxAlpha = r.Real("max-alpha", 1.0f);
    // The lower bound is the minimum already checked, so the maximum also ends up within 0 to 1.
    if (!(mMaxAlpha <= 1.0f && mMaxAlpha >= mMinAlpha))
        throw CException("(" + name + ") WithVaryingColor: Invalid max alpha", kWithVaryingColorSource, 24);
    mAlphaOrigin = r.Real("alpha-origin", 0.5f);
    if (!(mAlphaOrigin >= 0.0f && mAlphaOrigin <= 1.0f))
        throw CException("(" + name + ") WithVaryingColor: Invalid alpha origin", kWithVaryingColorSource, 28);
    // The fallback is the member itself, so an absent colour keeps its initial alpha of 0, which
    // counts as unset.
    mPositiveColour = r.Colour("positive-color", mPositiveColour);
    mNeutralColour = r.Colour("neutral-color", mNeutralColour);
    mNegativeColour = r.Colour("negative-color", mNegativeColour);
    // With the defaults this is max(0, 0.5) = 0.5, so the values 0 and 1 both reach the maximum
    // alpha.
    mAlphaSpan = std::max(mAlphaOrigin - mMinAlpha, mMaxAlpha - mAlphaOrigin);
}

juce::Colour WithVaryingColor::ColourForValue(float v, juce::Colour background) const
{
    const bool colourMode =
        mPositiveColour.getAlpha() != 0 || mNeutralColour.getAlpha() != 0 || mNegativeColour.getAlpha() != 0;
    if (colourMode) {
        const uint32_t extreme = (v >= 0.5f ? mPositiveColour : mNegativeColour).getARGB();
        const uint32_t neutral = mNeutralColour.getARGB();
        // 0 in the middle and 1 at either end: v = 0.25 gives 0.5. At exactly 0.5 the extreme has
        // no weight, so it does not matter which one was picked.
        const double d = std::fabs(2.0 * static_cast<double>(v) - 1.0);
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const double e = static_cast<double>((extreme >> shift) & 0xFFu);
            const double n = static_cast<double>((neutral >> shift) & 0xFFu);
            out |= (static_cast<uint32_t>(e * d + n * (1.0 - d)) & 0xFFu) << shift;
        }
        return juce::Colour(out);
    }
    const float t = FeatureSupport::Clamp01(std::fabs(v - mAlphaOrigin) / mAlphaSpan);
    const float a = mMinAlpha + t * (mMaxAlpha - mMinAlpha);
    uint8_t alpha = 0;
    // The default 0.5 at the origin gives 127.5, which nearbyint rounds to the even 128 in the
    // usual rounding mode.
    if (a >= 1.0f)
        alpha = 255;
    else if (a > 0.0f)
        alpha = static_cast<uint8_t>(std::nearbyint(a * 255.0f));
    return background.withAlpha(alpha);
}

void WithVaryingColor::UpdateViewFromModel(int paramId)
{
    ISlider& slider = *GetSlider();
    if (slider.GetEntries().empty() || paramId != slider.GetPaintedParamId())
        return;
    const float v = slider.GetSliderValue(paramId);
    slider.SetBackgroundColour(ColourForValue(v, slider.GetBackground().GetColour()));
    slider.repaint();
}

}  // namespace Korvane::JuceKorvaneLib
