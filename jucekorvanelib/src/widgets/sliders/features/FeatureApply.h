#pragma once
// Writing a feature's result to a parameter: through the slider's snapping
// rules, in the slider's direction, with the slider's own mapping when it has
// one and coarse precision.
#include "jucekorvanelib/widgets/sliders/ISlider.h"

namespace Korvane::JuceKorvaneLib::FeatureSupport {

inline float Apply(ISlider& slider, float value, int paramId)
{
    return slider.ApplyValue(value, paramId, true, false);
}

// 0 below 0 and for NaN, 1 above 1.
inline float Clamp01(float x)
{
    return !(x > 0.0f) ? 0.0f : x > 1.0f ? 1.0f : x;
}

}  // namespace Korvane::JuceKorvaneLib::FeatureSupport
