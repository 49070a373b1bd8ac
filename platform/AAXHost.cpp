/*
 * Passes editor gestures on to the bridge's host, synchronously on the caller's thread.
 */
#include "AAXHost.h"

namespace Korvane {

bool AAXHostNotifier::NotifyParameterEdit(int32_t parameterId, int32_t gesture) const
{
    if (mAAXHost == nullptr || parameterId < 0)
        return false;
    mAAXHost->OnParameterEdit(parameterId, gesture);
    return true;
}

} // namespace Korvane
