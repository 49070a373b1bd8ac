#pragma once
// The controller as the parameter actions of its main slot reach it through
// their host: the services of the mapping controller (the host hands the
// mapping manager to the readers of the actions file), the state of the
// controller and its preset manager with the listeners of the actions.
#include <cstdint>
#include <string>

#include "wrapperlib/Interfaces/IMappingController.h"
#include "jucekorvanelib/Preset/IPresetManager.h"

namespace Korvane::WrapperLib {

class ParamMappingMgr;

class IActionHostController : public IMappingController
{
public:
    virtual bool IsApplyingPresetData() const = 0;
    // Whether initialize has completed.
    virtual bool IsInitialised() const = 0;
    // The preset manager; null before the controller creates it and after
    // it releases it.
    virtual JuceKorvaneLib::IPresetManager* GetPresetManagerInterface() const = 0;
    // Listeners added before the preset manager exists are handed to it
    // when it is made.
    virtual void AddPresetListener(JuceKorvaneLib::IPresetManager::IListener* listener) = 0;
    virtual void RemovePresetListener(JuceKorvaneLib::IPresetManager::IListener* listener) = 0;
    virtual ParamMappingMgr& GetParamMappingMgr() = 0;
};

} // namespace Korvane::WrapperLib
