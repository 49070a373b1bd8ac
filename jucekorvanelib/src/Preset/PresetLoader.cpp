#include "jucekorvanelib/Preset/PresetLoader.h"

#include <filesystem>
#include <mutex>

#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Log.h"
#include "basictools/Timing.h"

namespace Korvane::JuceKorvaneLib {

PresetLoader::~PresetLoader() = default;

void PresetLoader::RequestLoad(const PresetLoadRequest& request)
{
    PresetData preset;
    if (InitPresetToLoad(request, preset, true) == kLoadReady)
        LoadFromRequest(GetCurrentRequest(), preset);
}

int32_t PresetLoader::RunLoadStep1(PresetData& preset, const PresetLoadRequest& request, IPresetParamWrapper*)
{
    return mManager != nullptr && mManager->IPresetManager::LoadPreset(preset, request, 0) ? 0 : 1;
}

int32_t PresetLoader::InitPresetToLoad(const PresetLoadRequest& request, PresetData& out, bool notify)
{
    {
        std::unique_lock<std::shared_mutex> lock(mRequestLock);
        mCurrentRequest = request;
    }
    mRequestStored.exchange(true);
    if (notify && mManager != nullptr)
        mManager->BeginUndoTransaction(request.slot);
    const std::filesystem::path path(request.path);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
    {
        CLog::Log("preset", kLogError, "Error preset file does not exist at path: ", path.string());
        return kLoadFileMissing;
    }
    // The read option goes to the reader as it is; every load is cleaned up.
    const unsigned flags = (static_cast<unsigned>(request.readOption) & kReadCheckFileSystem) | kReadNormalize;
    if (!PresetData::ReadPresetFile(path, out, flags))
    {
        CLog::Log("preset", kLogError, "Error could not read preset file");
        return kLoadUnreadable;
    }
    return kLoadReady;
}

bool PresetLoader::LoadFromRequest(const PresetLoadRequest& request, PresetData& preset)
{
    if (preset.mId.mName.empty() || preset.mId.mPack.empty())
        return false;
    if (request.slot == 0)
    {
        if (request.path.empty())
            return false;
        std::unique_lock<std::shared_mutex> lock(mRequestLock);
        mLastWholePresetPath = request.path;
    }
    const bool ok = mManager != nullptr && mManager->LoadPreset(preset, request, 0);
    mRequestStored.exchange(false);
    if (request.setIndex == 0 && mManager != nullptr)
    {
        if (request.markModified)
        {
            mManager->SetModified(true);
            mManager->NotifyListeners();
        }
        mManager->GetPresetBrowserController().OnSlotPresetLoaded(request.slot != 0);
    }
    return ok;
}

bool PresetLoader::LoadPreset(PresetData& preset, int32_t slot, IPresetParamWrapper& wrapper, bool flag,
                              int32_t setIndex)
{
    if (preset.mId.mName.empty() || preset.mId.mPack.empty())
    {
        CLog::Log("preset", kLogError, "can not load a preset that has no bank nor preset name : ",
                  preset.mId.ToString());
        return false;
    }
    if (flag)
        wrapper.UseCategory1Source1();
    else
        wrapper.UseCategory2Source4();
    CTiming timing("PresetLoader::LoadPreset " + preset.mId.mName, kLogDebug, "timing");
    return wrapper.LoadPresetParams(preset, slot, setIndex);
}

PresetLoadRequest PresetLoader::GetCurrentRequest() const
{
    std::shared_lock<std::shared_mutex> lock(mRequestLock);
    return mCurrentRequest;
}

void PresetLoader::ResetCurrentRequest()
{
    std::unique_lock<std::shared_mutex> lock(mRequestLock);
    mCurrentRequest = PresetLoadRequest{};
    mCurrentRequest.readOption = 0;
}

std::wstring PresetLoader::GetLastWholePresetPath() const
{
    std::shared_lock<std::shared_mutex> lock(mRequestLock);
    return mLastWholePresetPath;
}

} // namespace Korvane::JuceKorvaneLib
