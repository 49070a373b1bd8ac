/*
 * Empties a slot's action lists in a fixed order and passes preset-load work on to its locks and
 * linked groups.
 */
#include "wrapperlib/actions/ParamActionLists.h"

#include "wrapperlib/actions/ParamLinked.h"
#include "wrapperlib/actions/PresetParametersLock.h"
#include "wrapperlib/actions/SamplesManager.h"

namespace Korvane::WrapperLib {

ParamActionLists::ParamActionLists() = default;

ParamActionLists::~ParamActionLists()
{
    // Left to themselves the members would go in reverse order of declaration, with the actions
    // last.
    Clear();
}

void ParamActionLists::Clear()
{
    actions.clear();
    presetParametersLocks.clear();
    linkedParams.clear();
    samplesManager.reset();
    pendingSamplesManager.clear();
}

bool ParamActionLists::RestoreLockedValues()
{
    bool changed = false;
    // The call stands left of || so that a lock still runs once changed is true.
    for (const auto& lock : presetParametersLocks)
        changed = lock->RestoreLockedValues() || changed;
    return changed;
}

void ParamActionLists::RefreshLinkedParams()
{
    for (const auto& linked : linkedParams)
        linked->Refresh();
}

} // namespace Korvane::WrapperLib
