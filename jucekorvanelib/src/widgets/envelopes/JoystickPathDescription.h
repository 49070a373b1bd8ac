#pragma once
// The roles of the joystick path's parameters, where each lies in the path's
// id table (the per-point blocks X, Y, the two rates, then eight single
// roles), and the checks that refuse descriptions the path cannot draw:
// fewer than two points, a missing X, Y or feedback parameter, a
// "min-points" or a "pt-img-index" out of range.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Korvane::JuceKorvaneLib::JoystickPathDescription {

// The roles in the order they are looked for in a parameter's name.
enum class Role
{
    FirstX,
    FirstY,
    FirstRateSynced,
    FirstRateUnSynced,
    LastActivePointIndex,
    EditedPoint,
    EditedX,
    EditedY,
    EditedRateSynced,
    EditedRateUnSynced,
    FeedbackNextPoint,
    FeedbackPositionInSegment,
};

// The text looked for in the parameter's name.
const char* RoleText(Role role);

// Where a role lies in the id table of n points (4n + 8 entries): X, Y and
// the rates of point i at i, n + i, 2n + i, 3n + i; the single roles from 4n
// in the order Last Active Point Index, Feedback Next Point, Feedback
// Position In Segment, Edited Point, Edited X, Edited Y, Edited Rate Synced,
// Edited Rate UnSynced.
std::size_t SingleIndex(Role role, std::size_t n);

// Throws std::logic_error for a path that cannot be drawn: n < 2, a missing
// X or Y, a missing feedback parameter, "min-points" outside 1 .. n,
// "pt-img-index" outside 0 .. n - 1.
void Check(std::size_t n, const std::vector<int32_t>& table, int minPoints, std::optional<int> imageIndex);

}  // namespace Korvane::JuceKorvaneLib::JoystickPathDescription
