#pragma once
// The preset index over the preset database file "db.db3" of a presets
// folder: the browser controller's lookups and menu queries as statements on
// the file, saved presets written in one transaction, and the population of
// the file from the preset folders when the controller starts.
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "jucekorvanelib/Preset/IPresetIndex.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"

namespace Korvane::JuceKorvaneLib {

class PresetDatabaseIndex : public IPresetIndex
{
public:
    // The database file of a presets folder.
    static std::filesystem::path DatabaseFileOf(const std::filesystem::path& presetsFolder);
    // The user content folder beside a presets folder.
    static std::filesystem::path UserContentFolderOf(const std::filesystem::path& presetsFolder);

    // productNames: the display names of the products whose presets the
    // browser shows.
    PresetDatabaseIndex(const std::filesystem::path& databaseFile, const std::vector<std::string>& productNames,
                        PresetDatabaseScanner::Clock clock = {});
    ~PresetDatabaseIndex() override;

    PresetBrowserModel& GetModel() { return mModel; }
    PresetDatabaseScanner& GetScanner() { return mScanner; }

    Population Initialize(bool asynchronous) override;
    uint64_t AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t time,
                               bool useTransaction) override;
    // The browser's filter lists and result list read the database again
    // (preset rows written or deleted past the index, or a condition of its
    // queries changed): at once on the browser's thread, else before its
    // next read, step or tick.
    void RefreshBrowserLists();
    bool Exists(const PresetDataId& id) override;
    std::filesystem::path GetFilePath(const PresetDataId& id, bool checkFactory) override;
    bool HasPresetName(const std::string& name) override;
    bool HasPack(const std::string& pack) override;
    size_t GetPresetCount() override;
    std::vector<std::string> GetAvailablePacks(int32_t factoryKind, int32_t presetMode, int32_t productId) override;
    std::vector<std::string> GetSubtypesOfType(const std::string& type, int32_t productId) override
    {
        UseThreadConnection();
        return mModel.GetSubtypesOfType(type, productId);
    }
    std::map<std::string, std::vector<std::string>> GetCharacteristicValues() override
    {
        std::map<std::string, std::vector<std::string>> groups;
        mBrowser.GetCharacteristicsByType(groups);
        return groups;
    }
    std::vector<std::string> GetAvailableTypes(int32_t presetMode, const std::string& pack, int32_t factoryKind,
                                               int32_t productId) override;
    std::vector<PresetDataId> GetPresetsByTypesAndPacks(int32_t presetMode, const std::string& pack,
                                                        int32_t factoryKind, const std::string& type,
                                                        int32_t productId, const std::string& subtype,
                                                        const std::vector<std::string>& characteristics) override;
    std::filesystem::path GetUserContentFolder() const override;
    void UpdateTimeLastOpen(const std::string& path) override;
    void AttachPresetManager(IPresetManager* manager) override;
    // The browser's current entry follows the loaded preset (on the message
    // thread only).
    void OnPresetLoaded(bool partOnly) override;
    IPresetBrowserController* GetBrowserController() override { return &mBrowser; }
    PresetBrowserParts GetBrowserParts() override;
    bool IsPopulating() const override { return mBrowser.IsPopulating(); }
    bool IsScanning() const override { return mScanner.IsScanning(); }
    void OnPresetListChanged() override { mBrowser.OnPresetListChanged(); }
    void OnDatabaseTimer() override { mBrowser.OnDatabaseTimer(); }
    DatabaseBrowserController& GetBrowser() { return mBrowser; }

    // ---- the preset folders, through the scanner ----
    bool ProcessPresetsFiles(const std::string& folder, PathsAndStamps& pathsAndStamps, const std::string& packFilter,
                             bool hidden) override
    {
        return mScanner.ProcessPresetsFiles(folder, pathsAndStamps, packFilter, hidden);
    }
    void GetPathsAndStamps(PathsAndStamps& pathsAndStamps, int32_t instrumentId) override
    {
        mScanner.GetPathsAndStamps(pathsAndStamps, instrumentId);
    }
    void RemoveMissingPresets() override { mScanner.RemoveMissingPresets(); }
    uint64_t AddPresetToDatabase(const PresetDataId& id, const std::string& path, PresetKeyMaps& keys, uint64_t time,
                                 bool useTransaction, int32_t hidden) override
    {
        return mScanner.AddPresetToDatabase(id, path, keys, time, useTransaction, hidden != 0);
    }
    void UpdatePresetInDatabase(const PresetDataId& id, const std::string& keyId, PresetKeyMaps& keys, uint64_t time,
                                int32_t hidden) override
    {
        mScanner.UpdatePresetInDatabase(id, keyId, keys, time, hidden != 0);
    }
    void RepairPresetsWithoutType() override { mScanner.RepairPresetsWithoutType(); }
    void PopulateDatabase() override { mScanner.PopulateDatabase(); }
    void BumpUpdateCounter() override { mScanner.BumpUpdateCounter(); }
    void FixDefaultVariations() override { mScanner.FixDefaultVariations(); }
    bool FixPresetVariationAndMode(const std::string& path) override
    {
        return mScanner.FixPresetVariationAndMode(path);
    }
    bool ImportDescriptions() override;
    void SyncBuiltInTags() override { mScanner.SyncBuiltInTags(); }
    void ImportFavorites() override { mScanner.ImportFavorites(); }

private:
    // A call from another thread than the one that built the index (the
    // message thread) runs its statements on a connection of that thread.
    void UseThreadConnection();

    std::thread::id mOwner = std::this_thread::get_id();
    PresetBrowserModel mModel;
    PresetDatabaseScanner mScanner;
    DatabaseBrowserController mBrowser;
};

// The index a browser controller makes over its database file, for the
// products whose presets the browser shows (the display names the GUI
// description's database node names; none: this product alone).
std::unique_ptr<IPresetIndex> MakePresetDatabaseIndex(const std::string& databasePath,
                                                      const std::vector<std::string>& productNames = {});

}  // namespace Korvane::JuceKorvaneLib
