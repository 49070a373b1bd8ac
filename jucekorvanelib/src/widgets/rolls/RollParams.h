#pragma once
// The discrete index of a bound parameter, as the rolls and the ring read
// their step counts, scales and triggers.
#include <cmath>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib::RollParams {

// The roles of the free rolls' parameter slots, in slot order.
inline const std::vector<std::string>& FreeRezirRollRoleNames()
{
    static const std::vector<std::string> names{"IsRunning", "CurentPosition", "Data",
                                                "TrackLength", "Scale",          "ScaleMode"};
    return names;
}

inline const std::vector<std::string>& FreeVelocityRollRoleNames()
{
    static const std::vector<std::string> names{"IsRunning", "CurentPosition", "TrackLength"};
    return names;
}

inline int DiscreteIndexOf(const DeclarativeUI::IParameterController& c)
{
    const int n = c.GetNbValues();
    if (n <= 1)
        return 0;
    return static_cast<int>(std::lround(c.GetValue() * static_cast<float>(n - 1)));
}

}  // namespace Korvane::JuceKorvaneLib::RollParams
