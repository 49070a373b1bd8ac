/*
 * Makes a double click write a configured value to the clicked parameter. SetAttributes reads that
 * value and registers the slot that switches the behaviour on or off; HandleMouseEvent then acts
 * on both fields.
 */
#include "jucekorvanelib/widgets/sliders/features/WithCustomResetValue.h"

#include "jucekorvanelib/widgets/sliders/features/FeatureApply.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithCustomResetValue::WithCustomResetValue() = default;
WithCustomResetValue::~WithCustomResetValue() = default;

void WithCustomResetValue::DescribeAttributes(AttributeDescriptionMap& m)
{
    FeatureSupport::AddField<WithCustomResetValue, float>(m, "custom-reset-value", &WithCustomResetValue::mResetValue,
                                                           AttributeType::Double, 0.5f);
}

void WithCustomResetValue::SetAttributes(const XmlNode* node, const std::string&, SShared& shared)
{
    mResetValue = SliderAttributeReader(node, shared).Real("custom-reset-value", 0.5f);
    // A slot value of 1 or more turns the custom reset on; 0 and negative values turn it off. The
    // lambda captures this, so it must not be called after the feature is gone.
    GetSlider()->RegisterSlot<void(int)>("UseCustomReset",
                                         std::function<void(int)>([this](int v) { mUseCustomReset = v > 0; }));
}

bool WithCustomResetValue::HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId)
{
    if (kind != ISlider::kMouseDoubleClick || !mUseCustomReset)
        return false;
    ISlider& slider = *GetSlider();
    // Parameters that are not resetable, and double clicks with Ctrl held, are left alone and
    // reported as not handled.
    if (!slider.GetParameterController(paramId)->IsResetable() || e.mods.isCtrlDown())
        return false;
    FeatureSupport::Apply(slider, mResetValue, paramId);
    return true;
}

}  // namespace Korvane::JuceKorvaneLib
