/*
 * Looks up parameter entries by title and reads their values in the slider's direction, so that
 * with mReverse a stored 0.2 is seen as 0.8.
 */
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib::FeatureSupport {

int FindTitle(const SliderParameters& params, const std::string& title)
{
    // The first exact match wins, so an empty title finds the first untitled entry.
    for (std::size_t i = 0; i < params.titles.size(); ++i)
        if (params.titles[i] == title)
            return static_cast<int>(i);
    return -1;
}

float ValueAt(ISlider& slider, int index)
{
    // Covers the -1 that FindTitle returns for a missing title.
    if (index < 0 || index >= static_cast<int>(slider.GetEntries().size()))
        return 0.0f;
    const float v = slider.GetParameterControllerAt(static_cast<std::size_t>(index))->GetValue();
    return slider.mReverse ? 1.0f - v : v;
}

float ValueOf(ISlider& slider, int paramId)
{
    if (slider.GetEntries().empty())
        return 0.0f;
    const float v = slider.GetParameterController(paramId)->GetValue();
    return slider.mReverse ? 1.0f - v : v;
}

}  // namespace Korvane::JuceKorvaneLib::FeatureSupport
