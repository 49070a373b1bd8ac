#pragma once
// A preset manager for tools without a plug-in controller: loads presets on
// the caller's thread through the plain preset loader and keeps the services
// that need a controller at their defaults.
#include <memory>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetLoader.h"

namespace Korvane::JuceKorvaneLib {

class BasicPresetManager : public IPresetManager
{
public:
    BasicPresetManager();
    explicit BasicPresetManager(std::unique_ptr<IPresetParamWrapper> wrapper);
};

} // namespace Korvane::JuceKorvaneLib
