#pragma once
// The parameter roles of the free rolls.
#include <string>
#include <vector>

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

}  // namespace Korvane::JuceKorvaneLib::RollParams
