/*
 * Makes the identity for a "save as" from the source identity and runs the checks that may stop
 * the save.
 */
#include "jucekorvanelib/Preset/PresetSaveAsHelper.h"

#include <chrono>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

PresetDataId PresetSaveAsHelper::MakeIdToSave() const
{
    PresetDataId id = mSourceId;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    id.mLastSaveTime = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    if (mPresetManager != nullptr && mPresetManager->IsSoundDesignMode())
    {
        KLOG("preset", kLogNotice, "Sound Design Mode : save into Factory");
        id.mIsFactory = true;
        return id;
    }
    id.mIsFactory = false;
    // For a user source nothing is written here, so the copy keeps the factory origin that source
    // already recorded.
    if (mSourceId.mIsFactory)
    {
        id.mOriginalFactory = mSourceId.mIsFactory;
        id.mOriginalPackName = mSourceId.mPack;
        id.mOriginalPresetName = mSourceId.mName;
    }
    return id;
}

bool PresetSaveAsHelper::RunSaveChecks(const PresetDataId& id)
{
    // The || stops at the first check that answers true, so a second question is not raised over
    // the first.
    return CheckPresetValidity(id) || CheckCaseSensitiveConflict(id) || ConfirmFactoryOverwrite(id) ||
           ConfirmOverwrite(id);
}

} // namespace Korvane::JuceKorvaneLib
