#pragma once
// Stand-in of the preset browser controller and its preset database until the
// browser is built: an in-memory list of the presets saved through the preset
// manager, view mode 0 (no liked view), no playlist controller, no stage
// view, and a preset toolbar that only remembers the last load result.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Preset/PresetData.h"

namespace Korvane::JuceKorvaneLib {

class IPresetManager;
struct PresetLoadRequest;

// The preset toolbar's reaction to a finished asynchronous load.
class BrowserToolbarPreset
{
public:
    virtual ~BrowserToolbarPreset() = default;
    // 0 loaded, 1 file missing, 2 unreadable or not applied.
    virtual void ShowPresetLoadResult(int32_t code);
    int32_t GetLastLoadResult() const { return mLastResult; }
    int32_t GetLoadResultCount() const { return mResultCount; }
    static std::string GetLoadResultMessage(int32_t code);

private:
    int32_t mLastResult = -1;
    int32_t mResultCount = 0;
};

class PresetBrowserController
{
public:
    explicit PresetBrowserController(IPresetManager& manager, std::filesystem::path presetLocation = {});
    virtual ~PresetBrowserController();
    PresetBrowserController(const PresetBrowserController&) = delete;
    PresetBrowserController& operator=(const PresetBrowserController&) = delete;

    // Run once when the preset manager takes the controller over.
    virtual void Initialise(bool populate);
    bool IsInitialised() const { return mInitialised; }

    // Loads a preset file into the whole preset, asynchronously.
    void LoadPreset(const std::filesystem::path& path, int32_t productId);
    virtual bool CanLoadPresets() const { return true; }

    // Hooks: empty in this product.
    virtual void OnPresetLoaded(const PresetData& preset);
    virtual void OnSlotPresetLoaded(bool part);
    virtual void OnBeforeSave(PresetData& preset);

    // Result list refresh and filters.
    virtual void UpdatePresetList(bool keepSelection, int32_t refresh);
    virtual void RefreshFilters(bool refilter);
    int32_t GetRefreshCount() const { return mRefreshCount; }
    // While blocked (the browser is busy rebuilding), the result lists are
    // not replaced from outside.
    bool IsBlocked() const { return mBlocked; }
    void SetBlocked(bool blocked) { mBlocked = blocked; }
    // A refresh of the browser's content is asked for (the filters and their
    // counts are rebuilt at the next update).
    virtual void RequestRefresh() { ++mRefreshRequestCount; }
    int32_t GetRefreshRequestCount() const { return mRefreshRequestCount; }
    // Refreshes the shown results.
    virtual void RefreshResults() { UpdatePresetList(true, 0); }

    // Database.
    virtual void AddToDatabase(const PresetDataId& id, const std::filesystem::path& path, uint64_t time);
    virtual bool ExistsInDatabase(const PresetDataId& id, bool checkFile) const;
    virtual std::filesystem::path GetFilePath(const PresetDataId& id) const;
    virtual bool HasPresetName(const std::string& name) const;
    virtual bool HasPack(const std::string& pack) const;
    size_t GetDatabaseSize() const { return mDatabase.size(); }

    // Where preset files live; the folder part is the root of preset files.
    const std::filesystem::path& GetPresetLocation() const { return mPresetLocation; }
    void SetPresetLocation(const std::filesystem::path& location) { mPresetLocation = location; }

    // View state kept in the host state.
    virtual int32_t GetViewMode() const { return mViewMode; }
    virtual void SetViewMode(int32_t mode, bool refresh);
    virtual bool IsStageViewShown() const { return false; }
    virtual void ShowStageView(bool show) { (void)show; }
    // No playlist controller in this product yet.
    virtual bool HasPlaylistController() const { return false; }
    virtual std::string GetPlaylistCurrentItemUuid() const { return {}; }
    virtual std::filesystem::path GetPlaylistSelectedEntryPath() const { return {}; }

    BrowserToolbarPreset* GetPresetToolbar() { return mToolbar.get(); }

    // Queries of the preset menus over the in-memory database, each ordered
    // by name. factoryKind: 0 factory, 1 user, 2 both; presetMode: 0 single
    // presets, 1 multi presets, 2 all.
    virtual std::vector<std::string> GetAvailablePacks(int32_t factoryKind, int32_t presetMode,
                                                       int32_t productId) const;
    virtual std::vector<std::string> GetAvailableTypes(int32_t presetMode, const std::string& pack,
                                                       int32_t factoryKind, int32_t productId) const;
    virtual std::vector<PresetDataId> GetPresets(int32_t presetMode, int32_t productId) const;
    // Presets of the pack, type and subtype (empty: any) having every one of
    // the characteristics.
    virtual std::vector<PresetDataId> GetPresetsByTypesAndPacks(int32_t presetMode, const std::string& pack,
                                                                int32_t factoryKind, const std::string& type,
                                                                int32_t productId, const std::string& subtype,
                                                                const std::vector<std::string>& characteristics,
                                                                bool list) const;
    // Filter state: selected types and subtypes, the result list.
    void SetTypeSelection(std::vector<std::string> types) { mTypeSelection = std::move(types); }
    void SetSubtypeSelection(std::vector<std::string> subtypes) { mSubtypeSelection = std::move(subtypes); }
    const std::vector<std::string>& GetTypeSelection() const { return mTypeSelection; }
    const std::vector<std::string>& GetSubtypeSelection() const { return mSubtypeSelection; }
    // Any type, subtype or text filter.
    virtual bool IsFiltered() const { return !mTypeSelection.empty() || !mSubtypeSelection.empty() || mTextFilter; }
    void SetTextFilter(bool on) { mTextFilter = on; }
    void SetResultList(std::vector<PresetDataId> list) { mResultList = std::move(list); }
    const std::vector<PresetDataId>& GetResultList() const { return mResultList; }

protected:
    static std::string Key(const PresetDataId& id);

    IPresetManager& mManager;
    std::filesystem::path mPresetLocation;
    bool mInitialised = false;
    int32_t mViewMode = 0;
    int32_t mRefreshCount = 0;
    int32_t mRefreshRequestCount = 0;
    bool mBlocked = false;
    struct Entry
    {
        PresetDataId id;
        std::filesystem::path path;
        uint64_t time = 0;
    };
    std::map<std::string, Entry> mDatabase;
    std::unique_ptr<BrowserToolbarPreset> mToolbar;
    std::vector<std::string> mTypeSelection;
    std::vector<std::string> mSubtypeSelection;
    bool mTextFilter = false;
    std::vector<PresetDataId> mResultList;

private:
    bool Offered(const PresetDataId& id, int32_t presetMode, int32_t factoryKind, int32_t productId) const;
    std::vector<PresetDataId> SortedByName(std::vector<PresetDataId> ids) const;
};

} // namespace Korvane::JuceKorvaneLib
