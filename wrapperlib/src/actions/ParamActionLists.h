#pragma once
// The parameter actions that one slot owns: the actions read from its
// actions file, its preset locks and its linked-parameter groups.
#include <memory>
#include <string>
#include <vector>

#include "wrapperlib/actions/IParamAction.h"

namespace Korvane::WrapperLib {

class PresetParametersLock;
class ParamLinked;
class SamplesManager;

struct ParamActionLists
{
    ParamActionLists();
    ~ParamActionLists();
    ParamActionLists(const ParamActionLists&) = delete;
    ParamActionLists& operator=(const ParamActionLists&) = delete;

    // Destroys the actions, then the locks, then the linked groups, then the
    // samples manager, and forgets an element that waits.
    void Clear();
    // Runs every preset lock after a preset load; true when one of them
    // changed a value.
    bool RestoreLockedValues();
    // Tells every linked group the current values of the parameters it lists.
    void RefreshLinkedParams();
    std::size_t Size() const { return actions.size() + presetParametersLocks.size() + linkedParams.size(); }

    std::vector<std::unique_ptr<IParamAction>> actions;
    std::vector<std::unique_ptr<PresetParametersLock>> presetParametersLocks;
    std::vector<std::unique_ptr<ParamLinked>> linkedParams;
    // The slot's samples manager (a later "samplesmanager" element replaces it).
    std::unique_ptr<SamplesManager> samplesManager;
    // The printed "samplesmanager" element read while the controller could
    // not hold a samples manager yet (its preset manager and browser are
    // made later); empty when none waits.
    std::string pendingSamplesManager;
};

} // namespace Korvane::WrapperLib
