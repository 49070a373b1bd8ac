#include "jucekorvanelib/Preset/BasicPresetManager.h"

#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/ProductTable.h"

namespace Korvane::JuceKorvaneLib {

BasicPresetManager::BasicPresetManager() : IPresetManager(std::make_unique<PresetLoader>(nullptr))
{
    // The loader was built before the manager existed: hand it the manager.
    mLoader = std::make_unique<PresetLoader>(this);
    mCurrentPreset.mId.mInstrumentId = static_cast<int32_t>(kOwnProductId);
}

BasicPresetManager::BasicPresetManager(std::unique_ptr<IPresetParamWrapper> wrapper) : BasicPresetManager()
{
    SetPresetParamWrapper(std::move(wrapper));
}

} // namespace Korvane::JuceKorvaneLib
