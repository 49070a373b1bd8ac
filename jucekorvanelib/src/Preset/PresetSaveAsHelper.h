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

    // The identity the form gives; the base gives MakeIdToSave.
    virtual PresetDataId GetPresetDataIdFromForm() { return MakeIdToSave(); }
    // Each returns true when the save must stop there (a message or a
    // question is then on screen), in the order RunSaveChecks asks them.
    virtual bool CheckPresetValidity(const PresetDataId& id) = 0;
    virtual bool CheckCaseSensitiveConflict(const PresetDataId& id) = 0;
    virtual bool ConfirmFactoryOverwrite(const PresetDataId& id) = 0;
    virtual bool ConfirmOverwrite(const PresetDataId& id) = 0;
    // True when one of the checks stopped the save.
    bool RunSaveChecks(const PresetDataId& id);

    // A copy of the source identity stamped with the save time; a factory
    // identity in sound-design mode, else a user identity that remembers the
    // factory preset it came from.
    PresetDataId MakeIdToSave() const;

    void SetPresetManager(IPresetManager* manager) { mPresetManager = manager; }
    void SetSourceId(const PresetDataId& id) { mSourceId = id; }
    const PresetDataId& GetSourceId() const { return mSourceId; }

protected:
    IPresetManager* mPresetManager = nullptr;
    PresetDataId mSourceId;
};

} // namespace Korvane::JuceKorvaneLib
