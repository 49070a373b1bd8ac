#pragma once
// The value index of a discrete parameter: its normalized value over its
// count of values, to the nearest index.
#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::PluginCommon {

inline int ParamValueIndex(const JuceKorvaneLib::DeclarativeUI::IParameterController& controller)
{
    const int n = controller.GetNbValues();
    if (n <= 1)
        return 0;
    const float v = std::clamp(controller.GetValue(), 0.0f, 1.0f);
    return static_cast<int>(std::lround(v * static_cast<float>(n - 1)));
}

}  // namespace Korvane::PluginCommon
