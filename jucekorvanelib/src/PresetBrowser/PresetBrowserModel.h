#pragma once
// The data side of the preset browser: it owns the connection to the preset
// database (created, checked or rebuilt when the model is built), writes the
// product, variation, status, preset, tag and playlist rows, reads the key
// maps, and keeps the result entries the browser shows with the current
// preset. Every value that comes from a file, a user or the database goes
// into a statement as a bound parameter.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetRowReaders.h"

namespace Korvane::JuceKorvaneLib {

// One entry of the result list.
struct PresetListEntry
{
    PresetDataId identity;
    int64_t key = 0;
    std::string path;  // empty: the entry cannot be selected
    bool featured = false;
    bool libraryFactory = false;

    // Sets every field from the values of one result row.
    void Assign(std::string packName, std::string name, std::string type,
                std::string soundDesigner, std::string artist, int32_t mode, int32_t productId,
                int32_t part1ProductId, int32_t part2ProductId, int32_t part1Variation, int32_t part2Variation,
                std::string version, std::string part1Version, std::string part2Version,
                bool favorite, bool factory, int32_t variation, int64_t keyId, std::string filePath,
                bool isFeatured, bool isLibraryFactory, std::string subtype);
};

// Names to database keys, as ReadKeyMaps reads them.
struct PresetKeyMaps
{
    std::map<std::pair<std::string, bool>, int32_t> packs;
    std::map<std::string, int32_t> soundDesigners;
    std::map<std::string, int32_t> artists;
    std::map<std::string, int32_t> types;
    std::map<std::string, int32_t> olderTypes;
    std::map<std::pair<std::string, int32_t>, int32_t> subtypes;  // (subtype, type key)
    std::map<std::pair<std::string, std::string>, int32_t> characteristics;  // (name, group)
};

// The vocabulary keys of one preset row.
struct PresetRowKeys
{
    int64_t olderType = 0;
    int64_t type = 0;
    int64_t subtype = 0;
    int64_t soundDesigner = 0;
    int64_t artist = 0;
    int64_t pack = 0;
    int64_t variation = 0;
    int64_t variationPart1 = 0;
    int64_t variationPart2 = 0;
};

// A tag as GetTags returns it.
struct PresetTag
{
    std::string name;
    std::string displayName;
    std::string colour;
};

// Keys of the database's status table: the state of a database update ("0":
// none pending) and the counter of content changes.
inline constexpr char kDatabaseUpdateStatusKey[] = "DBUpdate";
inline constexpr char kUpdateCounterStatusKey[] = "UpdateCounter";

class PresetBrowserModel
{
public:
    // The user's current search, which the browser controller keeps in the
    // model: the text, the list mode (0 all presets, 1 liked, 2 one tag, 3
    // the user's own), liked and featured presets first, and two sort
    // columns with their directions.
    struct PresetSearchState
    {
        std::string searchText;
        int32_t listMode = 0;
        bool favoritesFirst = false;
        bool featuredFirst = false;
        int32_t sortColumn = 1;
        bool sortDescending = false;
        int32_t secondarySortColumn = 3;
        bool secondarySortDescending = false;
        bool secondFlag = false;
    };

    // Opens the database file (a damaged one is moved aside and rebuilt),
    // brings its schema to the current version and registers the products.
    // When no database can be opened or created the model has none: every
    // operation answers empty and writes nothing.
    PresetBrowserModel(const std::string& databasePath, const std::vector<std::string>& productNames);
    ~PresetBrowserModel();
    PresetBrowserModel(const PresetBrowserModel&) = delete;
    PresetBrowserModel& operator=(const PresetBrowserModel&) = delete;

    Database* GetDatabase() { return mDatabase.get(); }
    bool IsOpen() const { return mDatabase != nullptr && mDatabase->IsOpen(); }
    const std::string& GetDatabasePath() const { return mDatabasePath; }
    const std::filesystem::path& GetPresetsFolder() const { return mPresetsFolder; }
    const std::vector<std::string>& GetProductKeys() const { return mProductKeys; }
    std::mt19937& GetRandom() { return mRandom; }
    // Kept for the browser controller: an index of its own (-1 none), and a
    // short list of two-text records with the position of the loaded preset
    // among them (-1 none; the second text of a record is a preset's path).
    int32_t GetBrowserIndex() const { return mBrowserIndex; }
    void SetBrowserIndex(int32_t index) { mBrowserIndex = index; }
    std::vector<std::pair<std::string, std::string>>& GetShortRecords() { return mShortRecords; }
    const std::vector<std::pair<std::string, std::string>>& GetShortRecords() const { return mShortRecords; }
    int32_t GetShortRecordIndex() const { return mShortRecordIndex; }
    void SetShortRecordIndex(int32_t index) { mShortRecordIndex = index; }
    PresetSearchState& GetQueryState() { return mQuery; }

    // ---- current preset and entries ----
    void SetCurrentPreset(const PresetDataId& identity, const std::string& path, int32_t index);
    void ResetCurrentPreset();
    const PresetDataId& GetCurrentPreset() const { return mCurrent; }
    const std::string& GetCurrentPath() const { return mCurrentPath; }
    int32_t GetCurrentIndex() const { return mCurrentIndex; }
    void SetPendingIndex(int32_t index) { mPendingIndex = index; }
    int32_t GetPendingIndex() const { return mPendingIndex; }
    std::vector<PresetListEntry>& GetEntries() { return mEntries; }
    const std::vector<PresetListEntry>& GetEntries() const { return mEntries; }
    void ClearEntries();
    int32_t ApplyPendingSelection();
    std::vector<std::string> GetEntriesFromIndices(const std::vector<int32_t>& indices) const;
    int32_t FindEntryIndex(const PresetDataId& identity, int32_t hint) const;
    void SelectNextEntry(int32_t index);
    void SelectPreviousEntry(int32_t index);

    // ---- products and variations ----
    void RegisterInstruments(const std::vector<std::string>& productNames);
    // Creates every table and index of the schema that is missing, seeds the
    // two Booleans rows, sets the schema version and commits, all in one
    // transaction; a failed commit is logged. The constructor's version check
    // runs it.
    void CreateTables();
    void AddInstrument(int32_t productId);
    void AddInstruments(const std::set<int32_t>& productIds);
    int64_t GetOrAddVariation(int32_t variationIndex, int32_t productId, bool write);

    // ---- featured presets ----
    // Replaces the featured rows of the product from the featured file of
    // its preset folder (the file's first item ranks highest), in one
    // transaction; false, rows unchanged, when the file cannot be read or an
    // item is malformed.
    bool UpdateFeaturedPresets(int32_t productId);

    // ---- status rows shared by every instance on the file ----
    int SetStatus(const std::string& name, const std::string& value);
    int SetStatus(const std::string& name, const std::string& value, uint64_t seconds);
    int GetStatus(const std::string& name, std::string& value, uint64_t& timestamp);
    // Writes `value` into "DBUpdate" and hands back the previous value and
    // its time stamp, read and written in one transaction.
    int ExchangeUpdateStatus(std::string& value, uint64_t& timestamp);
    int ExchangeUpdateStatus(std::string& value, uint64_t& timestamp, uint64_t now);

    // ---- key maps ----
    PresetKeyMaps ReadKeyMaps();
    std::map<std::pair<std::string, std::string>, int32_t> ReadCharacteristicKeys();

    // ---- vocabulary ----
    int64_t AddPack(const std::string& name, bool factory);
    int64_t AddSoundDesigner(const std::string& name);
    int64_t AddArtist(const std::string& name);
    int64_t AddTypeV2(const std::string& name);
    int64_t AddSubtypeV2(const std::string& subtype, const std::string& type);
    void AddPacks(const std::set<std::pair<std::string, bool>>& packs);
    void AddSoundDesigners(const std::set<std::string>& names);
    void AddArtists(std::set<std::string> names);
    void AddTypesV2(const std::set<std::string>& names);
    void AddTypes(const std::set<std::string>& names);
    void AddSubtypesV2(const std::set<std::pair<std::string, std::string>>& subtypes);
    // Every group and name of the map gets its row (no link to a preset).
    void InsertCharacteristics(const std::map<std::string, std::set<std::string>>& characteristics);
    void AddCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics);

    // ---- lookups (empty text when nothing is found) ----
    std::string GetTypeV2Key(const std::string& name);
    std::string GetSubtypeV2Key(const std::string& subtype, const std::string& type);
    std::string GetCharacteristicTypeKey(const std::string& name);
    std::string GetPackKey(const std::string& name, bool factory);
    std::string GetKeyIdFromFilePath(const std::string& path);
    std::string FindPresetFilePath(const PresetDataId& identity, bool checkFactory);
    // A visible preset of the identity's name, product and pack (of its
    // factory kind when asked).
    bool PresetNameExists(const PresetDataId& identity, bool checkFactory);

    // ---- preset rows ----
    // Adds or updates the row of the file with its dependent rows, in one
    // transaction unless the thread holds one already. Returns the key.
    int64_t WritePreset(const PresetDataId& identity, const std::string& path, uint64_t time, bool hidden = false,
                        bool useTransaction = true);
    int64_t InsertPreset(const PresetDataId& identity, const PresetRowKeys& keys, const std::string& path,
                         uint64_t time, bool hidden);
    void UpdatePreset(int64_t key, const PresetDataId& identity, const PresetRowKeys& keys, const std::string& path,
                      uint64_t time, bool hidden, bool writeComment, bool writeFavorite, bool writeMetadata);
    void SetPresetProductIds(int64_t key, const std::vector<int32_t>& productIds);
    void SetPresetMetadata(int64_t key, const std::map<std::string, std::string>& metadata);
    // Replaces the preset's characteristic links; stops at the first name
    // without a key (logged), keeping the groups linked before it.
    void LinkPresetToCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics,
                                     int64_t key, std::map<std::pair<std::string, std::string>, int32_t>& keyMap);
    void DeletePreset(int64_t key, bool useTransaction);
    void SetFavorite(int64_t key, bool favorite);
    void SetFavorites(const std::vector<int64_t>& keys, bool favorite);
    // False when the row could not take the new path (another row holds it).
    bool ChangeFilePath(const std::string& oldPath, const std::string& newPath);
    void RenamePreset(const std::string& oldPath, const std::string& newName, const std::string& newPath);
    void RenamePack(const std::string& oldName, const std::string& newName);
    std::string MakeRelativePath(const std::string& path) const;
    // The subtypes of a type: those presets use, with those of the product
    // kind's vocabulary, in byte order.
    std::vector<std::string> GetSubtypesOfType(const std::string& type, int32_t productId);
    // Clean-up of rows nothing references (identifiers of this code only).
    void DeleteRowsNotIn(const std::string& table, const std::string& referenceColumn,
                         const std::string& referenceTable, const std::string& extraCondition,
                         const std::string& column);
    void DeleteUnreferencedRows(bool useTransaction);

    // ---- tags ----
    std::vector<PresetTag> GetTags(bool menuOnly);
    // Removes every tag row whose name is none of the default palette's.
    void DeleteNonDefaultTags();
    std::vector<std::string> GetTagsOfPreset(const std::string& path);
    std::set<std::string> GetTagsOfPresets(const std::vector<std::string>& paths);
    std::string GetTagKey(const std::string& name);
    std::string GetTagNameFromDisplayName(const std::string& displayName);
    void InsertTag(const std::string& name, const std::string& displayName, int32_t index, bool shownInMenu,
                   const std::string& colour);
    void UpdateTag(int64_t key, const std::string& name, const std::string& displayName, int32_t index,
                   bool shownInMenu, const std::string& colour);
    void SetTagShownInMenu(int64_t key, bool shown);

    // ---- playlists and songs ----
    std::vector<std::string> GetPlaylistNames(int32_t instrumentKey);
    void AddPlaylist(const std::string& name, int32_t instrumentKey, int32_t index);
    void TouchPlaylist(const std::string& name);
    std::string GetPlaylistKey(const std::string& name, int32_t instrumentKey);
    void DeletePlaylist(int64_t playlistKey);
    void ClearPlaylistItems(int64_t playlistKey);
    void AddSong(int64_t playlistKey, const std::string& name, int32_t index);
    void SetSongIndex(int64_t playlistKey, const std::string& name, int32_t index);
    std::string GetSongKey(int64_t playlistKey, const std::string& name);
    bool SongExists(const std::string& playlistName, int32_t instrumentKey, const std::string& songName);
    void RenameSong(int64_t playlistKey, const std::string& oldName, const std::string& newName);
    std::string GetPlaylistNameOfUuid(const std::string& uuid, int32_t instrumentKey);

    // Runs a statement with bound values (kNotOpen without a database).
    int Run(const std::string& sql, const std::vector<Database::Value>& values = {},
            const Database::RowReader& reader = {});
    // Statements that failed so far on the calling thread; a writer compares
    // it before and after its rows to decide to roll back (another thread's
    // failure never rolls back this thread's rows).
    uint64_t GetFailureCount() const;
    // The first column of the last row, empty when there is none.
    std::string QueryText(const std::string& sql, const std::vector<Database::Value>& values = {});
    int64_t QueryInt(const std::string& sql, const std::vector<Database::Value>& values = {});

private:
    // The schema version check: 0 creates, 1 to 50 drop everything and
    // create, 51 and newer stay as found; a file without any table is created
    // in any case.
    void CheckSchemaVersion();
    // Rows of products and of their single variation that a database from
    // before lists under another name than the one listed now take the
    // current name in place; their keys, and so every preset's reference,
    // stay as they are.
    void RefreshListedProductNames();
    // A reader of the row-callback form over a statement with bound values.
    int Rows(const std::string& sql, const std::vector<Database::Value>& values, Database::RowCallback reader,
             void* user, const PresetRowReaders::RowError* error);

    PresetSearchState mQuery;
    PresetDataId mCurrent;
    int32_t mCurrentIndex = -1;
    std::vector<int32_t> mIndices;
    int32_t mPendingIndex = -1;
    std::vector<PresetListEntry> mEntries;
    std::vector<std::string> mProductKeys;
    std::string mCurrentPath;
    std::unique_ptr<Database> mDatabase;
    std::string mDatabasePath;
    std::filesystem::path mPresetsFolder;
    std::mt19937 mRandom;
    int32_t mBrowserIndex = -1;
    std::vector<std::pair<std::string, std::string>> mShortRecords;
    int32_t mShortRecordIndex = -1;
};

}  // namespace Korvane::JuceKorvaneLib
