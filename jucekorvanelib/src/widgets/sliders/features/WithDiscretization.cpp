/*
 * Snaps slider drags to an evenly spaced grid of display values. SetAttributes reads the step
 * count and an optional modifier mask, and ComputeNewValue then either returns a snapped value or
 * answers kNewValueNotHandled when the grid does not apply. A slot lets the step count change at
 * run time.
 */
#include "jucekorvanelib/widgets/sliders/features/WithDiscretization.h"

#include <cmath>

#include "jucekorvanelib/widgets/sliders/features/FeatureApply.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithDiscretization::WithDiscretization() = default;
WithDiscretization::~WithDiscretization() = default;

void WithDiscretization::DescribeAttributes(AttributeDescriptionMap& m)
{
    FeatureSupport::AddField<WithDiscretization, int>(m, "steps", &WithDiscretization::mNbSteps, AttributeType::Int, -1);
    FeatureSupport::AddField<WithDiscretization, int>(m, "apply-discretization-only-on",
                                                       &WithDiscretization::mOnlyOnModifiers, AttributeType::Int, 0);
    m.descriptions["apply-discretization-only-on"].parser = [](const std::string& text, const std::string&) {
        return AttributeValue(ISlider::ParseMouseModifiers(text));
    };
}

void WithDiscretization::SetAttributes(const XmlNode* node, const std::string&, SShared& shared)
{
    SliderAttributeReader r(node, shared);
    mNbSteps = r.Int("steps", mNbSteps);
    mOnlyOnModifiers =
        ISlider::GetMouseModifiersAttribute("apply-discretization-only-on", r.node, r.style, mOnlyOnModifiers, shared);
    GetSlider()->RegisterSlot<void(int)>("SetNbDiscretizationSteps",
                                         std::function<void(int)>([this](int n) { mNbSteps = n; }));
}

SliderNewValue WithDiscretization::ComputeNewValue(float base, float delta, int)
{
    // One held bit of the mask is enough; a mask of 0 asks for no modifier.
    if (mOnlyOnModifiers != 0 && (juce::ModifierKeys::currentModifiers.getRawFlags() & mOnlyOnModifiers) == 0)
        return {ISlider::kNewValueNotHandled, false};
    if (delta == 0.0f || std::isnan(delta))
        return {base, false};
    // A single step would divide by zero below, and the default of -1 keeps the grid off.
    if (mNbSteps < 2)
        return {ISlider::kNewValueNotHandled, false};
    // The grid of the shown parameter's display mapping, anchored at 0.
    ISlider* slider = GetSlider();
    const MappingTools::MappingHolder& m = slider->GetParamMapping(slider->GetPaintedParamId(), false);
    // Five steps over a linear display range of 0 to 100 lie 25 apart. From 30 with a delta of
    // 0.1, next is 40 / 25 = 1.6, rounded to 2 and so 50, while old is 30 / 25 = 1.2 and so 25;
    // the two differ, so a change is reported.
    const float step = (m.ToPlain(1.0f) - m.ToPlain(0.0f)) / static_cast<float>(mNbSteps - 1);
    const float inv = 1.0f / step;
    const float next = std::roundf(m.ToPlain(base + delta) * inv) * (1.0f / inv);
    const float old = std::roundf(m.ToPlain(base) * inv) * (1.0f / inv);
    return {m.ToNormalized(next), next != old};
}

}  // namespace Korvane::JuceKorvaneLib
