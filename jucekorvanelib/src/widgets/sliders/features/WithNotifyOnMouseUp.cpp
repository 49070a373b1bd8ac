/*
 * Passes the edited parameter's value on to a second entry only when the mouse is released, so the
 * target does not follow each step of a drag. SetAttributes must have found the target's index
 * first.
 */
#include "jucekorvanelib/widgets/sliders/features/WithNotifyOnMouseUp.h"

#include "basictools/CException.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureApply.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithNotifyOnMouseUp::WithNotifyOnMouseUp() = default;
WithNotifyOnMouseUp::~WithNotifyOnMouseUp() = default;

void WithNotifyOnMouseUp::SetAttributes(const XmlNode*, const std::string& name, SShared&,
                                        const SliderParameters& params)
{
    mTargetParamIdx = FeatureSupport::FindTitle(params, "secondary");
    if (mTargetParamIdx == -1)
        throw CException("(" + name + ") WithNotifyOnMouseUp requires a multiple-param with title \"secondary\" ",
                         "jucekorvanelib/src/widgets/sliders/features/WithNotifyOnMouseUp", 27);
}

bool WithNotifyOnMouseUp::HandleMouseEvent(int kind, const juce::MouseEvent&, int& paramId)
{
    ISlider& slider = *GetSlider();
    const int target = slider.GetParamIdFromIdx(mTargetParamIdx);
    if (kind == ISlider::kMouseUp) {
        FeatureSupport::Apply(slider, slider.GetSliderValue(paramId), target);
        // The release is claimed by returning true, so the edited parameter's gesture is ended
        // here, after its value has been copied.
        slider.GetParameterController(paramId)->EndGesture();
        return true;
    }
    // The default is that of the edited parameter, not the target's own, and the event stays
    // unclaimed.
    if (kind == ISlider::kMouseDoubleClick)
        FeatureSupport::Apply(slider, slider.GetParamDefaultValue(paramId), target);
    return false;
}

}  // namespace Korvane::JuceKorvaneLib
