#pragma once
// Builds the identity of a preset about to be saved under a new name; the
// save popup derives from it and adds its own checks after it.
#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::JuceKorvaneLib {

class IPresetManager;

class PresetSaveAsHelper
{
public:
    PresetSaveAsHelper() = default;
    PresetSaveAsHelper(IPresetManager* manager, PresetDataId source) : mPresetManager(manager), mSourceId(std::move(source)) {}
    virtual ~PresetSaveAsHelper() = default;

    // A copy of the source identity stamped with the save time; a factory
    // identity in sound-design mode, else a user identity that remembers the
    // factory preset it came from.
    virtual PresetDataId MakeIdToSave();
    // Each returns true when the save must not go ahead.
    virtual bool RefuseExistingFactory(const PresetDataId& id) = 0;
    virtual bool AskOverwritePreset(const PresetDataId& id) = 0;
    virtual bool AskOverwriteOtherPack(const PresetDataId& id) = 0;
    virtual bool RefuseInvalidName(const PresetDataId& id) = 0;

    void SetPresetManager(IPresetManager* manager) { mPresetManager = manager; }
    void SetSourceId(const PresetDataId& id) { mSourceId = id; }
    const PresetDataId& GetSourceId() const { return mSourceId; }

protected:
    IPresetManager* mPresetManager = nullptr;
    PresetDataId mSourceId;
};

} // namespace Korvane::JuceKorvaneLib
