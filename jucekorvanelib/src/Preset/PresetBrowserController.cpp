#include "Preset/PresetBrowserController.h"

#include <chrono>
#include <system_error>

#include "Preset/IPresetManager.h"

namespace Korvane::JuceKorvaneLib {

void BrowserToolbarPreset::ShowPresetLoadResult(int32_t code)
{
    mLastResult = code;
    ++mResultCount;
}

std::string BrowserToolbarPreset::GetLoadResultMessage(int32_t code)
{
    switch (code)
    {
    case 0: return {};
    case 1: return "The preset can't be found.";
    default: return "The preset can't be loaded.";
    }
}

PresetBrowserController::PresetBrowserController(IPresetManager& manager, std::filesystem::path presetLocation)
    : mManager(manager), mPresetLocation(std::move(presetLocation)), mToolbar(std::make_unique<BrowserToolbarPreset>())
{
}

PresetBrowserController::~PresetBrowserController() = default;

void PresetBrowserController::Initialise(bool populate)
{
    (void)populate;
    mInitialised = true;
}

void PresetBrowserController::LoadPreset(const std::filesystem::path& path, int32_t productId)
{
    PresetLoadRequest request;
    request.path = path.wstring();
    request.slot = 0;
    request.targetProductId = productId;
    request.readOption = 1;
    request.markModified = false;
    request.setIndex = 1;
    mManager.RequestPresetLoad(request);
}

void PresetBrowserController::OnPresetLoaded(const PresetData&)
{
}

void PresetBrowserController::OnSlotPresetLoaded(bool)
{
}

void PresetBrowserController::OnBeforeSave(PresetData&)
{
}

void PresetBrowserController::UpdatePresetList(bool, int32_t)
{
    ++mRefreshCount;
}

void PresetBrowserController::RefreshFilters(bool)
{
}

std::string PresetBrowserController::Key(const PresetDataId& id)
{
    return std::to_string(id.mInstrumentId) + '\n' + (id.mIsFactory ? "F" : "U") + '\n' + id.mPack + '\n' + id.mName;
}

void PresetBrowserController::AddToDatabase(const PresetDataId& id, const std::filesystem::path& path, uint64_t time)
{
    if (time == 0)
    {
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(path, ec);
        const auto since = ec ? std::chrono::system_clock::now().time_since_epoch()
                              : std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                    std::chrono::file_clock::to_sys(written).time_since_epoch());
        time = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
    }
    mDatabase[Key(id)] = Entry{id, path, time};
}

bool PresetBrowserController::ExistsInDatabase(const PresetDataId& id, bool) const
{
    return mDatabase.count(Key(id)) != 0;
}

std::filesystem::path PresetBrowserController::GetFilePath(const PresetDataId& id) const
{
    const auto it = mDatabase.find(Key(id));
    return it == mDatabase.end() ? std::filesystem::path() : it->second.path;
}

bool PresetBrowserController::HasPresetName(const std::string& name) const
{
    for (const auto& [key, entry] : mDatabase)
        if (entry.id.mName == name)
            return true;
    return false;
}

bool PresetBrowserController::HasPack(const std::string& pack) const
{
    for (const auto& [key, entry] : mDatabase)
        if (entry.id.mPack == pack)
            return true;
    return false;
}

void PresetBrowserController::SetViewMode(int32_t mode, bool)
{
    mViewMode = mode;
}

} // namespace Korvane::JuceKorvaneLib
