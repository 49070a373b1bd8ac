/*
 * Decides when a slider resting on its default should be hidden, and applies one of two ways of
 * hiding it. UpdateViewFromModel sets the component's alpha in hide-component mode; otherwise
 * PaintContent fills the area inside the border with the colour from GetCoverColour. Both ask
 * IsAtDefault, which compares the painted parameter's value with its default on each call, so no
 * hidden state is stored.
 */
#include "jucekorvanelib/widgets/sliders/features/WithHideOnDefaultValue.h"

#include "jucekorvanelib/widgets/sliders/features/FeatureApply.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithHideOnDefaultValue::WithHideOnDefaultValue() = default;
WithHideOnDefaultValue::~WithHideOnDefaultValue() = default;

void WithHideOnDefaultValue::DescribeAttributes(AttributeDescriptionMap& m)
{
    FeatureSupport::AddField<WithHideOnDefaultValue, juce::Colour>(
        m, "hidding-color", &WithHideOnDefaultValue::mHidingColour, AttributeType::Colour, juce::Colour(0xFF555555u));
}

void WithHideOnDefaultValue::SetAttributes(const XmlNode* node, const std::string&, SShared& shared)
{
    SliderAttributeReader r(node, shared);
    mHidingColour = r.Colour("hidding-color", mHidingColour);
    mHideComponentMode = r.Bool("hide-component-mode", false);
}

// Exact float comparison, so a value merely close to the default counts as moved. A slider without
// entries has no parameter to query and reports false, which keeps it visible.
bool WithHideOnDefaultValue::IsAtDefault()
{
    ISlider& slider = *GetSlider();
    if (slider.GetEntries().empty())
        return false;
    const int id = slider.GetPaintedParamId();
    return slider.GetSliderValue(id) == slider.GetParamDefaultValue(id);
}

void WithHideOnDefaultValue::UpdateViewFromModel(int)
{
    if (mHideComponentMode)
        GetSlider()->setAlpha(IsAtDefault() ? 0.0f : 1.0f);
}

juce::Colour WithHideOnDefaultValue::GetCoverColour()
{
    ISlider& slider = *GetSlider();
    const juce::Colour none(0x00FFFFFFu);
    if (!IsAtDefault())
        return none;
    // A drag lifts the cover only while the pointer is directly over the slider itself.
    for (const juce::MouseInputSource& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() == &slider)
            return none;
    // JUCE's isParentOf matches descendants only, so this concerns a focused child, not focus on
    // the slider itself.
    if (slider.isParentOf(juce::Component::getCurrentlyFocusedComponent()))
        return none;
    return mHidingColour;
}

void WithHideOnDefaultValue::PaintContent(juce::Graphics& g)
{
    if (mHideComponentMode)
        return;
    ISlider& slider = *GetSlider();
    // The scaled border thickness (at least 0.1 when positive) when the border is on.
    float t = slider.GetBorderEnabled() ? slider.GetBorder().GetScaledThickness() : 0.0f;
    if (t > 0.0f && t < 0.1f)
        t = 0.1f;
    const juce::Rectangle<float> r(t, t, static_cast<float>(slider.getWidth()) - 2.0f * t,
                                   static_cast<float>(slider.getHeight()) - 2.0f * t);
    // The uncovered case still fills, but with zero alpha, which leaves the pixels unchanged.
    g.setColour(GetCoverColour());
    const float corner = slider.GetScaledCornerSize();
    if (corner > 0.0f)
        g.fillRoundedRectangle(r, corner);
    else
        g.fillRect(r);
}

}  // namespace Korvane::JuceKorvaneLib
