/*
 * Holds the fixed knowledge about the parameters of a joystick path: the text that identifies each
 * role, its position in the id table and the conditions a description must meet. RoleText serves
 * to fill the table by name, SingleIndex gives the positions for writing and reading it, and Check
 * tests the filled table before a path is built from it. The functions keep no state.
 */
#include "jucekorvanelib/widgets/envelopes/JoystickPathDescription.h"

#include <stdexcept>
#include <string>

namespace Korvane::JuceKorvaneLib::JoystickPathDescription {

// The texts are searched for as case-sensitive parts of a name, so changing one changes which
// parameters are bound.
const char* RoleText(Role role)
{
    switch (role) {
    case Role::FirstX: return "First Point X";
    case Role::FirstY: return "First Point Y";
    case Role::FirstRateSynced: return "First Point Rate Synced";
    case Role::FirstRateUnSynced: return "First Point Rate UnSynced";
    case Role::LastActivePointIndex: return "Last Active Point Index";
    case Role::EditedPoint: return "Edited Point";
    case Role::EditedX: return "Edited X";
    case Role::EditedY: return "Edited Y";
    case Role::EditedRateSynced: return "Edited Rate Synced";
    case Role::EditedRateUnSynced: return "Edited Rate UnSynced";
    case Role::FeedbackNextPoint: return "Feedback Next Point";
    case Role::FeedbackPositionInSegment: return "Feedback Position In Segment";
    }
    return "";
}

// The positions do not follow the order of the enum: the feedback roles come before the edited
// ones here. With n = 4 the synced rates start at 8, the single roles at 16, and the last position
// is 23.
std::size_t SingleIndex(Role role, std::size_t n)
{
    switch (role) {
    case Role::FirstX: return 0;
    case Role::FirstY: return n;
    case Role::FirstRateSynced: return 2 * n;
    case Role::FirstRateUnSynced: return 3 * n;
    case Role::LastActivePointIndex: return 4 * n;
    case Role::FeedbackNextPoint: return 4 * n + 1;
    case Role::FeedbackPositionInSegment: return 4 * n + 2;
    case Role::EditedPoint: return 4 * n + 3;
    case Role::EditedX: return 4 * n + 4;
    case Role::EditedY: return 4 * n + 5;
    case Role::EditedRateSynced: return 4 * n + 6;
    case Role::EditedRateUnSynced: return 4 * n + 7;
    }
    return 0;
}

// Expects a table of 4n + 8 entries and does not test its length. The count is tested first
// because the later tests index the table by it. Roles not tested here, such as the rates and the
// proxies, may stay unbound.
void Check(std::size_t n, const std::vector<int32_t>& table, int minPoints, std::optional<int> imageIndex)
{
    // The path divides by n - 1 and draws its random lengths modulo n - 1.
    if (n < 2)
        throw std::logic_error("JoystickPath needs at least 2 points, nb-points is " + std::to_string(n));
    for (std::size_t i = 0; i < 2 * n; ++i)
        if (table[i] == -1)
            throw std::logic_error("JoystickPath mandatory X or Y param missing");
    if (table[SingleIndex(Role::FeedbackNextPoint, n)] == -1 ||
        table[SingleIndex(Role::FeedbackPositionInSegment, n)] == -1)
        throw std::logic_error("JoystickPath mandatory feedback param missing");
    // A minimum equal to n is accepted; no point can then be removed with the mouse.
    if (minPoints < 1 || static_cast<std::size_t>(minPoints) > n)
        throw std::logic_error("JoystickPath min-points " + std::to_string(minPoints) + " outside 1.." +
                               std::to_string(n));
    if (imageIndex && (*imageIndex < 0 || static_cast<std::size_t>(*imageIndex) >= n))
        throw std::logic_error("JoystickPath pt-img-index " + std::to_string(*imageIndex) + " outside 0.." +
                               std::to_string(n - 1));
}

}  // namespace Korvane::JuceKorvaneLib::JoystickPathDescription
