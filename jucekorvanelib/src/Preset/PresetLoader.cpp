/*
 * Takes a load request through two stages: InitPresetToLoad reads, checks and converts the file,
 * and LoadFromRequest hands the result to the manager. The second stage may run only after the
 * first has returned kLoadReady. The current request and the last whole preset path are shared
 * state guarded by mRequestLock, while mRequestStored is an atomic flag that tells whether a
 * request is pending. The static LoadPreset is a separate step that sends a preset's parameters
 * through a wrapper.
 */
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
    // The load works on a copy of the stored request, so a later change of the current request
    // does not affect it.
    if (InitPresetToLoad(request, preset, true) == kLoadReady)
        LoadFromRequest(GetCurrentRequest(), preset);
}

int32_t PresetLoader::RunLoadStep1(PresetData& preset, const PresetLoadRequest& request, IPresetParamWrapper*)
{
    // The qualified call bypasses virtual dispatch and runs IPresetManager's own LoadPreset, even
    // where the manager's class overrides it. A missing manager counts as a failure and gives 1.
    return mManager != nullptr && mManager->IPresetManager::LoadPreset(preset, request, 0) ? 0 : 1;
}

namespace {

bool IsLibraryHost(int32_t id)
{
    return id == 1 || id == 50 || id == 60;
}

std::string ProductNameOf(int32_t id)
{
    return GetProductRow(id).name;
}

// The manager learns that a slot was (re)loaded: the preset it holds has
// changed from the one it loaded.
void RecordSlotLoad(IPresetManager& manager, int32_t slot)
{
    manager.SetModified(true);
    manager.SetNotified(manager.GetCurrentPreset().mId, slot, -1);
    manager.SendPresetManagerMessage(0);
}

} // namespace

bool PresetLoader::ContainsForbiddenInstrument(const PresetData& preset) const
{
    for (const int32_t id : preset.GetInstrumentList())
        if (mForbiddenInstruments.count(id) != 0)
            return true;
    return false;
}

std::string PresetLoader::GetInstrumentNames(const PresetData& preset)
{
    std::string names;
    bool first = true;
    for (const int32_t id : preset.GetInstrumentList())
    {
        // The separator goes before each name except the first, so there is no trailing comma, and
        // an empty instrument list gives an empty string.
        names += (first ? "" : ", ") + ProductNameOf(id);
        first = false;
    }
    return names;
}

// Use out only when the result is kLoadReady: some failures reset it and others leave it partly
// processed. Slot 0 stands for the whole preset, any other slot for one part of the current one.
int32_t PresetLoader::InitPresetToLoad(const PresetLoadRequest& request, PresetData& out, bool notify)
{
    // The flag is down while the request is being replaced and goes up once the new one is
    // complete. The lock covers only the copy, so readers do not wait for the file work below.
    mRequestStored.exchange(false);
    {
        std::unique_lock<std::shared_mutex> lock(mRequestLock);
        mCurrentRequest = request;
    }
    mRequestStored.exchange(true);
    if (notify && mManager != nullptr)
        mManager->BeginUndoTransaction(request.slot);
    const std::filesystem::path path(request.path);
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined is handled like a
    // missing file.
    if (!std::filesystem::exists(path, ec))
    {
        if (request.slot == 0 || mManager == nullptr)
        {
            KLOG_LOC("preset", kLogError, "Error preset file does not exist at path: ", path.string());
            return kLoadFileMissing;
        }
        // A part without file empties that part of the current preset.
        out = mManager->GetCurrentPreset();
        // LoadFromRequest refuses a preset without a name, so an unnamed current preset gets a
        // placeholder.
        if (out.mId.mName.empty())
            out.mId.mName = "Tmp";
        out.mId.mMode = 1;
        out.RemoveSlot(static_cast<unsigned>(request.slot));
        RecordSlotLoad(*mManager, request.slot);
        return kLoadReady;
    }
    // The sanitising read option is applied once the checks below passed.
    const unsigned flags = static_cast<unsigned>(request.readOption) & kReadCheckFileSystem;
    if (!PresetData::ReadPresetFile(path, out, flags))
    {
        out = PresetData();
        KLOG_LOC("preset", kLogError, "Error could not read preset file");
        return kLoadUnreadable;
    }
    if (ContainsForbiddenInstrument(out))
    {
        KLOG_LOC("preset", kLogError, "Error preset includes forbidden instrument: ", GetInstrumentNames(out));
        return kLoadUnreadable;
    }
    const std::string& version = out.mId.mInstrumentVersion;
    const size_t dot = version.find('.');
    // Only the major number is compared: "2.5.1" gives 2, which is refused if the product table
    // has 1 and accepted if it has 2 or more. A version without a dot, or starting with one, skips
    // the check.
    if (dot != std::string::npos && dot != 0)
    {
        try
        {
            // stoi throws if the text before the dot is not a number or is too large; the handler
            // below then refuses the preset.
            const int major = std::stoi(version.substr(0, dot));
            const int32_t id = out.mId.mInstrumentId;
            const int32_t known = GetProductRow(id).version;
            if (known < major)
            {
                // version refers to a string inside out, so it must not be used after this reset.
                // major and known are copies and can still be logged.
                out = PresetData();
                KLOG_LOC("preset", kLogError, "Error instrument preset version mismatch: ", major, " > ", known);
                return kLoadUnreadable;
            }
        }
        catch (const std::exception& error)
        {
            out = PresetData();
            KLOG_LOC("preset", kLogError,
                      "Error while checking if the current plugin's version is compatible with the preset's version",
                      error.what());
            return kLoadUnreadable;
        }
    }
    if (out.mId.mPlaylistPreset != 0 && !IsLibraryHost(request.targetProductId) &&
        IsLibraryHost(out.mId.mInstrumentId))
    {
        KLOG_LOC("preset", kLogWarning,
                  "Loading a playlist Vintrix preset into a single product: automatic conversion done");
        out.ConvertVintrixSlotToPluginSingle(1, false);
        // The conversion can change the instrument id, so it is compared again here. A part made
        // for another instrument than the requested product is refused.
        if (request.targetProductId != out.mId.mInstrumentId)
        {
            KLOG_LOC("preset", kLogError, "Preset converted coming from instrument ",
                      ProductNameOf(out.mId.mInstrumentId));
            return kLoadUnreadable;
        }
    }
    out.SanitizeAfterLoad();
    // A part load ends here, so it neither clears the last whole preset path nor updates the
    // browser's last-open time.
    if (request.slot != 0)
    {
        out.ConvertPresetToVintrixSlot(static_cast<unsigned>(request.slot), 1);
        if (mManager != nullptr)
            RecordSlotLoad(*mManager, request.slot);
        return kLoadReady;
    }
    if (IsLibraryHost(request.targetProductId) && !IsLibraryHost(out.mId.mInstrumentId))
    {
        // The host plays the preset as its first part, with the host's own
        // settings chosen for that part's instrument.
        out.ConvertPresetToVintrixSlot(1, 0);
        out.SetHostEffectSelectors();
    }
    {
        std::unique_lock<std::shared_mutex> lock(mRequestLock);
        // Cleared until LoadFromRequest accepts the new preset and stores its path. If that step
        // refuses it, the path stays empty.
        mLastWholePresetPath.clear();
    }
    if (mManager != nullptr)
        if (PresetBrowserController* browser = mManager->FindPresetBrowserController())
            browser->UpdateTimeLastOpen(path.generic_string());
    return kLoadReady;
}

bool PresetLoader::LoadFromRequest(const PresetLoadRequest& request, PresetData& preset)
{
    // A preset without a name or pack is refused before any state is changed.
    if (preset.mId.mName.empty() || preset.mId.mPack.empty())
        return false;
    if (request.slot == 0)
    {
        if (request.path.empty())
            return false;
        std::unique_lock<std::shared_mutex> lock(mRequestLock);
        // Stored before the manager is called, so the new path can already be read during the
        // load. The lock ends with this block; holding it across LoadPreset would deadlock if that
        // call asked this loader for the path or the request.
        mLastWholePresetPath = request.path;
    }
    const bool ok = mManager != nullptr && mManager->LoadPreset(preset, request, 0);
    // Cleared whether or not the manager accepted the preset.
    mRequestStored.exchange(false);
    // Listeners and the browser are told only for set index 0. The modified state is set before
    // the listeners are notified, so they see the new value.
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
    // The wrapper takes its transfer mode also for a preset refused below.
    if (flag)
        wrapper.UseCategory1Source1();
    else
        wrapper.UseCategory2Source4();
    if (preset.mId.mName.empty() || preset.mId.mPack.empty())
    {
        KLOG_LOC("preset", kLogError, "can not load a preset that has no bank nor preset name : ",
                  preset.mId.ToString());
        return false;
    }
    std::string label = "PresetLoader::LoadPreset " + preset.mId.ToString();
    for (const PresetDataId& part : preset.mChildren)
        label += "\n Single - " + part.ToString();
    // The timing object lives until the function returns, so its scope includes the wrapper's work
    // in the return statement.
    CTiming timing(label, kLogInfo, "timing");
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
    // Set explicitly, so a reset request has no read option whatever the default of
    // PresetLoadRequest is.
    mCurrentRequest.readOption = 0;
}

std::wstring PresetLoader::GetLastWholePresetPath() const
{
    std::shared_lock<std::shared_mutex> lock(mRequestLock);
    return mLastWholePresetPath;
}

} // namespace Korvane::JuceKorvaneLib
