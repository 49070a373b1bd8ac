#pragma once
// The index of preset files that the preset browser controller asks: the
// preset database of the presets folder, shared by every instance that uses
// the same folder. Implemented by the preset database library; the plug-in
// controller gives one to its browser controller.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/PresetFileStamps.h"

namespace Korvane::JuceKorvaneLib {

class IPresetBrowserController;
class IPresetManager;
// The key ids of the vocabulary tables, as the preset database reads them.
struct PresetKeyMaps;
class ActiveFilterList;
class DatabaseBrowserController;
class FilterCharacteristicsController;
class FilterDesignersController;
class FilterSubtypesController;
class FilterTypesController;
class FilterVariationsController;
class PacksController;
class PresetBrowserModel;
class PresetDatabaseScanner;
class SmartFilledController;
struct Visitable;

// What a preset database index holds for the browser controller over it:
// the database model, the browser over it with its active filters, its
// filter category per list and the root of its browse tree, and the scan
// of the preset folders. All null for an index without a database.
struct PresetBrowserParts
{
    PresetBrowserModel* model = nullptr;
    DatabaseBrowserController* browser = nullptr;
    ActiveFilterList* activeFilters = nullptr;
    PacksController* packs = nullptr;
    FilterTypesController* types = nullptr;
    FilterSubtypesController* subtypes = nullptr;
    FilterCharacteristicsController* characteristics = nullptr;
    FilterVariationsController* variations = nullptr;
    SmartFilledController* artists = nullptr;
    FilterDesignersController* designers = nullptr;
    PacksController* soundBanks = nullptr;
    const Visitable* browseRoot = nullptr;
    PresetDatabaseScanner* scanner = nullptr;
};

class IPresetIndex
{
public:
    virtual ~IPresetIndex() = default;

    // How the index came in step with the preset files when it started.
    enum class Population
    {
        // Scanned before Initialize returned (or nothing to scan).
        kDone,
        // Scanning on a worker of its own.
        kInBackground,
        // Waiting for another instance's scan of the same file.
        kWaiting,
    };
    // Brings the index in step with the preset files (on a worker when
    // asynchronous), unless another instance does it already.
    virtual Population Initialize(bool asynchronous) = 0;
    // A preset saved or imported: its row, written whole or not at all (in
    // a transaction of its own when asked and no population runs); its key.
    virtual uint64_t AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t time,
                                       bool useTransaction) = 0;
    // A preset of this name, pack, factory flag and product that the
    // browser shows.
    virtual bool Exists(const PresetDataId& id) = 0;
    virtual std::filesystem::path GetFilePath(const PresetDataId& id, bool checkFactory) = 0;
    virtual bool HasPresetName(const std::string& name) = 0;
    virtual bool HasPack(const std::string& pack) = 0;
    virtual size_t GetPresetCount() = 0;
    // Menu queries; factoryKind: 0 factory, 1 user, 2 both; presetMode: 0
    // single presets, 1 multi presets, 2 all.
    virtual std::vector<std::string> GetAvailablePacks(int32_t factoryKind, int32_t presetMode, int32_t productId) = 0;
    virtual std::vector<std::string> GetAvailableTypes(int32_t presetMode, const std::string& pack,
                                                       int32_t factoryKind, int32_t productId) = 0;
    // The subtypes of a type for a product: those presets use and those of the
    // product kind's vocabulary.
    virtual std::vector<std::string> GetSubtypesOfType(const std::string& type, int32_t productId)
    {
        (void)type, (void)productId;
        return {};
    }
    // The characteristic values offered per category (presets' own and the
    // product kind's vocabulary); empty for an index that keeps none.
    virtual std::map<std::string, std::vector<std::string>> GetCharacteristicValues() { return {}; }
    virtual std::vector<PresetDataId> GetPresetsByTypesAndPacks(int32_t presetMode, const std::string& pack,
                                                                int32_t factoryKind, const std::string& type,
                                                                int32_t productId, const std::string& subtype,
                                                                const std::vector<std::string>& characteristics) = 0;
    // The folder of the user's own content (samples and the like) beside
    // the presets.
    virtual std::filesystem::path GetUserContentFolder() const = 0;

    // A preset file was loaded: its row records the opening time.
    virtual void UpdateTimeLastOpen(const std::string& path) { (void)path; }
    // The preset manager applied a loaded preset (to a part only, or whole).
    virtual void OnPresetLoaded(bool partOnly) { (void)partOnly; }
    // The preset manager that the browser's loads go to (not owned).
    virtual void AttachPresetManager(IPresetManager* manager) { (void)manager; }
    // The browser over the index (its result list, lookups and loads); null
    // for an index without one.
    virtual IPresetBrowserController* GetBrowserController() { return nullptr; }
    // The parts the browser controller over the index works with.
    virtual PresetBrowserParts GetBrowserParts() { return {}; }
    // The preset folders are being scanned into the index (by this instance
    // or by another one it waits for).
    virtual bool IsPopulating() const { return false; }
    // This instance scans the preset folders (or waits for another
    // instance's scan of the same file).
    virtual bool IsScanning() const { return false; }
    // The index was updated: the browser's lists are read again (in its
    // section of all presets).
    virtual void OnPresetListChanged() {}
    // One poll of timer 0 of the browser controller: the end of the
    // population and the changes other instances wrote.
    virtual void OnDatabaseTimer() {}

    // ---- the preset folders in the database (see PresetBrowserController) ----
    virtual bool ProcessPresetsFiles(const std::string& folder, PathsAndStamps& pathsAndStamps,
                                     const std::string& packFilter, bool hidden) = 0;
    virtual void GetPathsAndStamps(PathsAndStamps& pathsAndStamps, int32_t instrumentId) = 0;
    virtual void RemoveMissingPresets() = 0;
    virtual uint64_t AddPresetToDatabase(const PresetDataId& id, const std::string& path, PresetKeyMaps& keys,
                                         uint64_t time, bool useTransaction, int32_t hidden) = 0;
    virtual void UpdatePresetInDatabase(const PresetDataId& id, const std::string& keyId, PresetKeyMaps& keys,
                                        uint64_t time, int32_t hidden) = 0;
    virtual void RepairPresetsWithoutType() = 0;
    virtual void PopulateDatabase() = 0;
    virtual void BumpUpdateCounter() = 0;
    virtual void FixDefaultVariations() = 0;
    virtual bool FixPresetVariationAndMode(const std::string& path) = 0;
    virtual bool ImportDescriptions() = 0;
    // Once per presets folder: the favourite flags of this product's rows
    // are written into the presets' files; a marker file in the folder
    // tells the import ran. A failure of the import is thrown, and the
    // marker is then not written.
    virtual void ImportFavorites() {}
    virtual void SyncBuiltInTags() = 0;
};

} // namespace Korvane::JuceKorvaneLib
