#include "actions/ParamActionLists.h"

#include "actions/ParamLinked.h"
#include "actions/PresetParametersLock.h"
#include "actions/SamplesManager.h"

namespace Korvane::WrapperLib {

ParamActionLists::ParamActionLists() = default;

ParamActionLists::~ParamActionLists()
{
    Clear();
}

void ParamActionLists::Clear()
{
    actions.clear();
    presetParametersLocks.clear();
    linkedParams.clear();
    samplesManager.reset();
}

bool ParamActionLists::RestoreLockedValues()
{
    bool changed = false;
    for (const auto& lock : presetParametersLocks)
        changed = lock->RestoreLockedValues() || changed;
    return changed;
}

} // namespace Korvane::WrapperLib
