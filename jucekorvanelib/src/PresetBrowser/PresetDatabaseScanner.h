#pragma once
// Keeps the preset database in step with the preset files: the scan of one
// product folder (new and changed files, written in batches of 33 per
// transaction), the removal of rows whose file is gone, the repair of rows
// without type, the population that scans every product folder once per
// start, and the "DBUpdate" status by which instances sharing one database
// file (in one or several processes) decide which of them scans. A scan on
// a worker thread uses a connection of its own.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetFileStamps.h"

namespace Korvane::JuceKorvaneLib {

// A playlist of the older folder layout, found in the "Playlists" folder of a
// product folder: one folder per playlist, one per song, one per item with
// the item's preset file in it.
struct FolderPlaylist
{
    struct Song
    {
        std::string name;
        // (item folder name, preset file path), in listing order.
        std::vector<std::pair<std::string, std::string>> items;
    };
    std::string name;
    std::vector<Song> songs;
};

class PresetDatabaseScanner
{
public:
    static constexpr int kBatchSize = 33;
    static constexpr int kRepairBatchSize = 31;
    static constexpr int kAllInstruments = 111;
    // A scan that has not touched the status for this long is abandoned.
    static constexpr uint64_t kAbandonedSeconds = 120;
    // A scan that ended this recently needs no second one.
    static constexpr uint64_t kRecentSeconds = 10;

    enum class Decision
    {
        Scan,
        Wait
    };

    // Seconds since 1970 (tests drive their own).
    using Clock = std::function<uint64_t()>;

    PresetDatabaseScanner(PresetBrowserModel& model, Clock clock = {});
    // Cancels a running background scan and waits for it.
    ~PresetDatabaseScanner();
    PresetDatabaseScanner(const PresetDatabaseScanner&) = delete;
    PresetDatabaseScanner& operator=(const PresetDatabaseScanner&) = delete;

    // Exchanges "DBUpdate" and decides whether this instance scans; an
    // asynchronous scan runs on a worker, a synchronous one before the call
    // returns.
    Decision Initialize(bool asynchronous);
    // True while this instance's scan runs, and while it waits for the scan
    // of another instance on the same file.
    bool IsScanning() const { return mScanning.load(); }
    // The decision was to wait for another instance's scan, which has not
    // been seen to end yet.
    bool IsWaitingForOtherInstance() const { return mWaitingForOther.load(); }
    // The other instance's scan ended (its "DBUpdate" went back to "0").
    void EndWaitForOtherInstance()
    {
        if (mWaitingForOther.exchange(false))
            mScanning = false;
    }
    // Waits for the background scan (nothing when none runs).
    void WaitForScan();
    // Called on the scan's worker once a background scan has ended (set
    // before Initialize).
    void SetScanEndedCallback(std::function<void()> callback) { mScanEnded = std::move(callback); }
    // Called on the calling thread when this instance is about to populate
    // the database, before the scan reads any folder (presets copied there
    // are scanned with the rest). Set before Initialize.
    void SetPopulationStartingCallback(std::function<void()> callback) { mPopulationStarting = std::move(callback); }
    // The scan wrote presets since the last call.
    bool TakeDatabaseChanged() { return mDatabaseChanged.exchange(false); }
    // Rows written outside a scan: the browser refreshes at its next tick.
    void MarkDatabaseChanged() { mDatabaseChanged.store(true); }
    // The population's synchronisation of the built-in tags with their tag
    // files (the files are the tags' lasting record), which also removes
    // the tags that are no built-in tag; run on the scan's thread. Set
    // before Initialize.
    void SetBuiltInTagsSync(std::function<void()> sync) { mSyncBuiltInTags = std::move(sync); }
    // Runs that synchronisation (nothing without one).
    void SyncBuiltInTags()
    {
        if (mSyncBuiltInTags)
            mSyncBuiltInTags();
    }
    // Writes the folder playlists a walk found in a product folder (the
    // group) as playlist files, once the walk's rows are written; on the
    // scan's thread. Set before Initialize.
    using FolderPlaylistsSaver = std::function<void(const std::string& group, const std::vector<FolderPlaylist>&)>;
    void SetFolderPlaylistsSaver(FolderPlaylistsSaver saver) { mSaveFolderPlaylists = std::move(saver); }
    // While set, the counter is bumped once at the end of the population
    // instead of after each further product folder.
    void SetDeferUpdateCounter(bool defer) { mDeferUpdateCounter = defer; }

    // ---- the scan ----
    void PopulateDatabase();
    bool ProcessPresetsFiles(const std::filesystem::path& folder, PathsAndStamps& stamps,
                             const std::string& packFilter, bool hidden);
    void GetPathsAndStamps(PathsAndStamps& stamps, int32_t instrumentId);
    void RemoveMissingPresets();
    // Rows of files outside this database's presets folder (a presets folder
    // copied or restored elsewhere brings the rows of the first place with
    // it) are pointed at the same file below this folder when it is there,
    // keeping their key and so their favourite, tags and playlist items; a
    // row of that file already there takes these over instead. This
    // instance's own visible rows with no such file are dropped; rows of
    // other products and hidden listening copies are left as they are.
    void RelocateRowsOfOtherFolders();
    // Marks the presets of former product folders, then rereads the rows
    // that lack a type or subtype.
    void RepairPresetsWithoutType();
    // Factory presets of a product that still lie in a folder the product
    // had in earlier versions are marked as renamed.
    void MarkPresetsOfFormerFolders();
    void BumpUpdateCounter();
    // Presets of products with variations that still carry the default
    // variation row get the row their file's variation parameter names.
    void FixDefaultVariations();
    bool FixPresetVariationAndMode(const std::string& path);
    // The descriptions of filter items ("rootnode" with "item" elements
    // carrying "table_display_name", "name" and "description"), updated or
    // added in one transaction; false, table unchanged, for a missing or
    // malformed file.
    bool ImportDescriptions(const std::filesystem::path& file);

    // ---- preset rows ----
    // A new file's row; in a transaction of its own when asked and no
    // population runs (the scan writes its batches in its own).
    uint64_t AddPresetToDatabase(const PresetDataId& id, const std::string& path, PresetKeyMaps& keys,
                                 uint64_t time, bool useTransaction, bool hidden);
    void UpdatePresetInDatabase(const PresetDataId& id, const std::string& keyId, PresetKeyMaps& keys,
                                uint64_t time, bool hidden);
    // A single saved or imported preset: its row, characteristics, product
    // ids and metadata, in one transaction when asked and no population
    // runs. A playlist's copy is written hidden.
    uint64_t AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t time,
                               bool useTransaction = true);

    // ---- pack names and the favourites import ----
    // Once per presets folder (its marker "FactoryEdit/<product>/info.txt"
    // tells it ran): the favourite flags of this product's rows are written
    // into the presets' companion files. The population runs it first.
    void ImportFavorites();
    void ImportFavoritesOfInstrument(int32_t instrumentKey);

    // Sizes of the batches the scans and the repairs committed (for the
    // caller's report).
    std::vector<int> GetCommittedBatches() const;

private:
    uint64_t Now() const;
    PresetRowKeys KeysOf(const PresetDataId& id, PresetKeyMaps& keys);
    int64_t VariationKey(int32_t index, int32_t productId);
    void RecordBatch(int size);
    void SaveFolderPlaylists(const std::filesystem::path& folder, const std::vector<FolderPlaylist>& playlists);

    PresetBrowserModel& mModel;
    Clock mClock;
    std::atomic<bool> mScanning{false};
    std::atomic<bool> mCancelScan{false};
    std::atomic<bool> mDatabaseChanged{false};
    std::atomic<bool> mPopulating{false};
    std::atomic<bool> mWaitingForOther{false};
    bool mDeferUpdateCounter = true;
    std::future<void> mScanTask;
    std::function<void()> mScanEnded;
    std::function<void()> mPopulationStarting;
    std::function<void()> mSyncBuiltInTags;
    FolderPlaylistsSaver mSaveFolderPlaylists;
    std::map<std::pair<int32_t, int32_t>, int64_t> mVariationKeys;
    mutable std::mutex mBatchLock;
    std::vector<int> mCommittedBatches;
};

}  // namespace Korvane::JuceKorvaneLib
