#pragma once
// The discrete index of a bound parameter, as the rolls and the ring read
// their step counts, scales and triggers.
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib::RollParams {

inline int DiscreteIndexOf(const DeclarativeUI::IParameterController& c)
{
    const int n = c.GetNbValues();
    if (n <= 1)
        return 0;
    return static_cast<int>(std::lround(c.GetValue() * static_cast<float>(n - 1)));
}

}  // namespace Korvane::JuceKorvaneLib::RollParams
