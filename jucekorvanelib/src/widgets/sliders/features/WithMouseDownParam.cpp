/*
 * Turns a mouse press and release into 1 and 0 for a second entry of the slider, whose index
 * SetAttributes looks up by title and HandleMouseEvent then uses, so the attributes have to be
 * read before events arrive.
 */
#include "jucekorvanelib/widgets/sliders/features/WithMouseDownParam.h"

#include "basictools/CException.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureApply.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithMouseDownParam::WithMouseDownParam() = default;
WithMouseDownParam::~WithMouseDownParam() = default;

void WithMouseDownParam::SetAttributes(const XmlNode*, const std::string& name, SShared&,
                                       const SliderParameters& params)
{
    mMouseDownParamIdx = FeatureSupport::FindTitle(params, "mouse-down-param");
    if (mMouseDownParamIdx == -1)
        throw CException("(" + name + ") WithMouseDownParam requires a multiple-param with title \"mouse-down-param\"",
                         "jucekorvanelib/src/widgets/sliders/features/WithMouseDownParam", 8);
}

bool WithMouseDownParam::HandleMouseEvent(int kind, const juce::MouseEvent&, int&)
{
    ISlider& slider = *GetSlider();
    // With a single entry there is no second parameter to drive, so the event is ignored, as are
    // drags, wheel moves and double clicks.
    if (slider.GetEntries().size() <= 1 || (kind != ISlider::kMouseDown && kind != ISlider::kMouseUp))
        return false;
    slider.ApplyDelta(kind == ISlider::kMouseDown ? 1.0f : 0.0f, slider.GetParamIdFromIdx(mMouseDownParamIdx));
    // The event is never claimed, even when a value was sent.
    return false;
}

}  // namespace Korvane::JuceKorvaneLib
