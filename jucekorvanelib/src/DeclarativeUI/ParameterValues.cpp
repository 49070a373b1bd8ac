/*
 * Turns a controller's normalized value into a step index or a plain number; GetPlainValue relies
 * on GetValueIndex for stepped parameters.
 */
#include "jucekorvanelib/DeclarativeUI/ParameterValues.h"

#include <algorithm>

#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

int GetValueIndex(const IParameterController& controller)
{
    const int n = controller.GetNbValues();
    if (n < 1)
        return 0;
    // With n = 4, 0.5 gives 2; 1.0 gives 4, which the clamp brings back to the last index, 3.
    return std::clamp(static_cast<int>(static_cast<float>(n) * controller.GetValue()), 0, n - 1);
}

float GetPlainValue(const IParameterController& controller)
{
    if (controller.IsDiscrete() && controller.GetNbValues() > 1)
        return static_cast<float>(GetValueIndex(controller));
    const float value = controller.GetValue();
    if (const MappingTools::MappingHolder* mapping = controller.GetMapping())
        return mapping->ToPlain(value);
    return value;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
