/*
 * Brings the preset database in line with the preset files on disk and arbitrates which running
 * instance does so. Initialize swaps a status row in the database and decides whether to scan or
 * to wait; a scan runs PopulateDatabase on the calling thread or on a worker with its own
 * connection. The population first moves, saves and clears existing rows, then walks the product
 * folders, writes new names before the presets that refer to them, and finally repairs rows and
 * hands the status back. The cancel flag is checked between steps, and the destructor sets it and
 * waits for the worker.
 */
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/Timing.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/PresetListQuery.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"

namespace Korvane::JuceKorvaneLib {

namespace {

namespace fs = std::filesystem;
constexpr const char* kScanLog = "database";
using Value = Database::Value;
namespace Q = PresetListQuery;

// Folders of the presets folder that hold no product's presets.
bool IsSkippedProductFolder(const std::string& name)
{
    // The instance's own folder is on the list because PopulateDatabase scans it separately,
    // before the loop that asks here.
    return name == GetOwnProductDisplayName() || name == FactoryEditFolderName || name == TmpFolderName ||
           name == SharedFolderName;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    // Works byte by byte, so lengths must agree. The cast to unsigned char matters: toupper is
    // undefined for negative values, which bytes of accented letters have where char is signed.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

using TaxonomyCollector = PresetBrowserController::PresetTaxonomyCollector;
using ScannedPresetFile = PresetBrowserController::ScannedPresetFile;

// The names a walk collected into their tables (no empty type or
// characteristic group).
void WriteTaxonomy(TaxonomyCollector& collector, PresetBrowserModel& model)
{
    // Erases from the caller's collector, not from a copy. Presets with an empty type then find no
    // key and get 0.
    collector.typesV2.erase(std::string());
    collector.types.erase(std::string());
    model.AddInstruments(collector.instruments);
    model.AddTypesV2(collector.typesV2);
    model.AddTypes(collector.types);
    model.AddSubtypesV2(collector.subtypes);
    model.AddSoundDesigners(collector.soundDesigners);
    model.AddArtists(collector.artists);
    model.AddPacks(collector.packs);
    collector.characteristics.erase(std::string());
    model.InsertCharacteristics(collector.characteristics);
}

// A text that LIKE ... ESCAPE '\' matches only as it is.
std::string EscapeLikePattern(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // The backslash has to be escaped as well, being the escape sign itself: "a_b%" becomes
        // "a\_b\%".
        if (c == '%' || c == '_' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The file below root at the place path has below the folder it was found
// in: the longest tail of path (a product folder and more) that names an
// existing file below root. Empty when no tail does.
std::string SamePlaceBelow(const fs::path& root, std::string path)
{
    // Stored paths may come from Windows; with forward slashes they split into folders on each
    // platform.
    std::replace(path.begin(), path.end(), '\\', '/');
    const fs::path stored = fs::path(path).lexically_normal();
    std::vector<fs::path> parts;
    // Only the part below the root counts. A trailing separator yields an empty part, which is
    // left out.
    for (const fs::path& part : stored.relative_path())
        if (!part.empty())
            parts.push_back(part);
    // Tries the longest tail first and stops at two parts, so a bare file name never matches. For
    // "/old/Presets/Prod/Factory/Bank/a" there are six parts: starts 0 and 1 look for
    // "old/Presets/Prod/..." and "Presets/Prod/..." below root, start 2 finds
    // "Prod/Factory/Bank/a".
    for (size_t first = 0; first + 2 <= parts.size(); ++first) {
        fs::path candidate = root;
        for (size_t i = first; i < parts.size(); ++i)
            candidate /= parts[i];
        std::error_code error;
        // The error code turns an unreadable candidate into a plain no, and the search goes on
        // with the next shorter tail.
        if (fs::is_regular_file(candidate, error))
            return candidate.generic_string();
    }
    return {};
}

// Returns 0 for a name without a key. Rows written with that 0 as type or subtype are the ones
// RepairPresetsWithoutType looks for later.
template <typename Map, typename Key>
int64_t Lookup(const Map& map, const Key& key)
{
    const auto found = map.find(key);
    return found != map.end() ? found->second : 0;
}

}  // namespace

// The clock may be empty; Now then reads the system clock. The model is kept by reference and must
// outlive the scanner.
PresetDatabaseScanner::PresetDatabaseScanner(PresetBrowserModel& model, Clock clock)
    : mModel(model), mClock(std::move(clock))
{
}

PresetDatabaseScanner::~PresetDatabaseScanner()
{
    // The flag goes first, so that the wait lasts only until the scan's next check. The wait
    // itself is needed because the worker uses this object and its members.
    mCancelScan = true;
    WaitForScan();
}

uint64_t PresetDatabaseScanner::Now() const
{
    // A clock handed in replaces the system time for the status stamps, and must count whole
    // seconds as the system branch does.
    if (mClock)
        return mClock();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

void PresetDatabaseScanner::WaitForScan()
{
    // The future is valid only after an asynchronous scan was launched; waiting on an empty one is
    // undefined.
    if (mScanTask.valid())
        mScanTask.wait();
}

std::vector<int> PresetDatabaseScanner::GetCommittedBatches() const
{
    std::lock_guard<std::mutex> lock(mBatchLock);
    // Returns a copy made under the lock, because the worker may append to the list in the
    // meantime.
    return mCommittedBatches;
}

void PresetDatabaseScanner::RecordBatch(int size)
{
    std::lock_guard<std::mutex> lock(mBatchLock);
    mCommittedBatches.push_back(size);
}

// ---- arbitration between instances ----

PresetDatabaseScanner::Decision PresetDatabaseScanner::Initialize(bool asynchronous)
{
    // Set ahead of the decision, so that an observer sees the instance as busy from the start; the
    // paths below that neither scan nor wait clear it again.
    mScanning = asynchronous;
    const uint64_t now = Now();
    std::string previous = "1";
    uint64_t stamp = 0;
    // Takes the status and returns what it held before, with its time. The answer says whether
    // another instance is scanning, has finished, or never began.
    const int rc = mModel.ExchangeUpdateStatus(previous, stamp, now);
    // The distance is taken in either direction, because unsigned subtraction would wrap: a stamp
    // of 1000 read at 990 gives 10, not a huge number.
    const uint64_t age = stamp > now ? stamp - now : now - stamp;
    // A stamp of 0 is never recent; it is what a scan that did not end leaves behind. A
    // synchronous call does not count a finished scan as recent, and so scans again.
    const bool recent = stamp != 0 && age < kRecentSeconds && asynchronous;

    // A failed exchange waits. No previous status scans, and so does "0" unless a scan ended only
    // just now. What is left, a status still taken or a recent "0", waits up to kAbandonedSeconds
    // and scans beyond that, so an instance that died during its scan does not block the others
    // for good.
    Decision decision = Decision::Wait;
    if (rc != Database::kOk)
        decision = Decision::Wait;
    else if (previous.empty())
        decision = Decision::Scan;
    else if (previous == "0" && !recent)
        decision = Decision::Scan;
    else
        decision = age <= kAbandonedSeconds ? Decision::Wait : Decision::Scan;

    if (decision == Decision::Wait) {
        KLOG(kScanLog, kLogNotice, "Another instance updates the preset database; this one waits for it");
        // The other instance had finished already, yet the exchange above took the status. It is
        // handed back here, or later instances would wait for a scan that nobody runs.
        if (rc == Database::kOk && previous == "0") {
            mModel.SetStatus(kDatabaseUpdateStatusKey, "0", now);
            mScanning = false;
        }
        if (rc != Database::kOk)
            mScanning = false;
        // Stays true only for an asynchronous call that found the status taken by another
        // instance; in the two cases above there is nothing to wait for.
        mWaitingForOther = mScanning.load();
        return decision;
    }
    // An exception from this callback is logged and goes no further, so it cannot stop the
    // population.
    if (mPopulationStarting) {
        try {
            mPopulationStarting();
        } catch (const std::exception& exception) {
            KLOG(kScanLog, kLogError, "Exception caught in PresetBrowserController::populateDatabase: ",
                 exception.what());
        } catch (...) {
            KLOG(kScanLog, kLogError, "Unknown Exception caught in PresetBrowserController::populateDatabase");
        }
    }
    // Here mPopulating stays unset and mScanEnded is not called; the caller knows that the scan is
    // over when the method returns.
    if (!asynchronous) {
        PopulateDatabase();
        return decision;
    }
    // Set before the worker exists, so that a preset saved from now on already goes without a
    // transaction of its own.
    mPopulating = true;
    // The launch policy forces a separate thread instead of a task that runs when first waited
    // for. The future is kept in a member, since the destructor of a discarded one would block
    // right here.
    mScanTask = std::async(std::launch::async, [this] {
        Database* db = mModel.GetDatabase();
        if (db != nullptr) {
            try {
                db->OpenThreadConnection();
            } catch (const DatabaseError& error) {
                // The worker writes on a connection of its own or not at
                // all: the main connection is the message thread's, with its
                // transactions. The status stays taken until it counts as
                // abandoned.
                KLOG(kScanLog, kLogError, "The preset database is not populated: ", error.what());
                mPopulating = false;
                mScanning = false;
                if (mScanEnded)
                    mScanEnded();
                return;
            }
        }
        try {
            PopulateDatabase();
        } catch (...) {
            if (db != nullptr)
                db->CloseThreadConnection();
            mScanning = false;
            return;
        }
        // Both flags fall before the callback runs, so code called from it sees the scan as
        // finished. The connection is closed on this thread because it was opened for it.
        mPopulating = false;
        mScanning = false;
        if (db != nullptr)
            db->CloseThreadConnection();
        if (mScanEnded)
            mScanEnded();
    });
    return decision;
}

// ---- population ----

void PresetDatabaseScanner::PopulateDatabase()
{
    // Reports the time taken on every way out, early ones included.
    Korvane::CTiming timing("populateDatabase", kLogNotice, "timing");
    if (!mModel.IsOpen())
        return;
    // Becomes true only at the end of an uncancelled run; the closing status takes its time stamp
    // from it.
    bool whole = false;
    try {
        // A scan cancelled before it began (its instance is going away)
        // scans nothing, yet hands the status back below, so that the next
        // instance does not wait for it.
        if (!mCancelScan) {
            // Favourites that only the database holds reach the preset files
            // once, before the scan reads the rows back from the files.
            RelocateRowsOfOtherFolders();
            ImportFavorites();
            // Must follow the relocation: a row whose file merely lies below another folder now
            // would look missing here and be deleted, along with its favourite mark.
            RemoveMissingPresets();
            const fs::path presets = mModel.GetPresetsFolder();
            if (presets.empty())
                return;
            {
                // One transaction holds the variation rows of the whole product table.
                ScopedTransaction transaction(*mModel.GetDatabase());
                const auto& variations = ProductVariationTable();
                for (int32_t id = 0; id < static_cast<int32_t>(kProductCount); ++id) {
                    const auto found = variations.find(id);
                    // A product without an entry, or with an empty list of names, still gets index
                    // 0; one with three names gets 0, 1 and 2.
                    const size_t count =
                        found != variations.end() ? std::max<size_t>(found->second.variationNames.size(), 1) : 1;
                    for (size_t j = 0; j < count; ++j)
                        mModel.GetOrAddVariation(static_cast<int32_t>(j), id, true);
                }
                transaction.Commit();
            }
            // Keys cached earlier may be out of date after the rows written above, so VariationKey
            // asks the model again.
            mVariationKeys.clear();
            PathsAndStamps stamps;
            // Read once for the whole scan and shared by the folders below, so files whose rows
            // are up to date can be told apart without a query for each.
            GetPathsAndStamps(stamps, kAllInstruments);
            bool changed = false;
            const fs::path own = presets / GetOwnProductDisplayName();
            std::error_code error;
            // The instance's own product goes first, and its counter step follows directly, so its
            // presets are announced before the other folders are walked.
            if (fs::is_directory(own, error)) {
                if (ProcessPresetsFiles(own, stamps, {}, false)) {
                    BumpUpdateCounter();
                    changed = true;
                }
                FixDefaultVariations();
            }
            bool any = false;
            // With the error code given, a presets folder that cannot be opened yields no entries
            // instead of an exception.
            for (const auto& entry : fs::directory_iterator(presets, error)) {
                if (mCancelScan)
                    break;
                const std::string name = entry.path().filename().string();
                std::error_code entryError;
                if (IsSkippedProductFolder(name) || !entry.is_directory(entryError))
                    continue;
                if (ProcessPresetsFiles(entry.path(), stamps, {}, false)) {
                    any = true;
                    // Without deferral the counter moves after each folder that wrote. With it,
                    // the folders only set the flag and the single step follows the loop: three
                    // folders with new presets mean three steps or one.
                    if (!mDeferUpdateCounter) {
                        changed = true;
                        BumpUpdateCounter();
                    }
                }
            }
            if (any || changed) {
                changed = true;
                if (any && mDeferUpdateCounter)
                    BumpUpdateCounter();
            }
            if (changed)
                mDatabaseChanged = true;
            // Repair reads preset files again and can take long, so a cancelled scan leaves it to
            // the next one.
            if (!mCancelScan)
                RepairPresetsWithoutType();
            for (const std::string& product : mModel.GetProductKeys())
                mModel.UpdateFeaturedPresets(std::atoi(product.c_str()));
            FixDefaultVariations();
            ImportDescriptions(fs::path(Resources::GetInstance().GetResourcesFolder()) / "descriptions.xml");
            SyncBuiltInTags();
            mModel.Run("UPDATE Types_V2 SET name = 'Lead' WHERE name = 'Synth Lead'");
            // Asked last, because the scan may have been cancelled during one of the steps above.
            whole = !mCancelScan;
        }
    } catch (const std::exception& exception) {
        KLOG(kScanLog, kLogError, "Exception caught in PresetBrowserController::populateDatabase: ", exception.what());
    } catch (...) {
        KLOG(kScanLog, kLogError, "Unknown Exception caught in PresetBrowserController::populateDatabase");
    }
    // A scan that did not end (cancelled by its instance going away, or
    // failed) hands the status back without a time: the next instance
    // scans instead of taking the rows for a whole scan it just missed.
    mModel.SetStatus(kDatabaseUpdateStatusKey, "0", whole ? Now() : 0);
    mModel.SetStatus(kUpdateCounterStatusKey, "0", Now());
    // The write-ahead log is worked into the database file once the closing statuses are written.
    if (Database* db = mModel.GetDatabase())
        db->WalCheckpoint(db->GetConnection(), true);
}

void PresetDatabaseScanner::BumpUpdateCounter()
{
    std::string value;
    uint64_t stamp = 0;
    if (mModel.GetStatus(kUpdateCounterStatusKey, value, stamp) == Database::kOk) {
        // Only plain decimal digits count: the library conversion would take
        // a sign or leading blanks, and "-5" would wrap to a huge counter.
        std::string next = "0";
        const bool digits = !value.empty() && std::all_of(value.begin(), value.end(), [](unsigned char c) {
            return c >= '0' && c <= '9';
        });
        if (digits) {
            // "41" becomes "42". An empty text, one with other characters, or a number too large
            // for the conversion, which then throws, starts again at "0".
            try {
                next = std::to_string(std::stoull(value) + 1);
            } catch (const std::exception&) {
                next = "0";
            }
        }
        // Written only if the old value could be read; the checkpoint below runs either way.
        mModel.SetStatus(kUpdateCounterStatusKey, next, Now());
    }
    if (Database* db = mModel.GetDatabase())
        db->WalCheckpoint(db->GetConnection(), true);
}

void PresetDatabaseScanner::FixDefaultVariations()
{
    for (const auto& [id, variations] : ProductVariationTable()) {
        // The paths are gathered before the first fix, so that no row is updated while the query
        // that selects on the same column still runs.
        std::vector<std::string> paths;
        mModel.Run("SELECT file_path FROM Preset_Id WHERE instrument_key = ? AND instrument_variation_key_id = ?",
                   {Value{int64_t{id}}, Value{int64_t{1}}}, [&paths](const Database::Row& row) {
                       paths.push_back(row.GetText(0));
                       return true;
                   });
        for (const std::string& path : paths)
            FixPresetVariationAndMode(path);
    }
}

bool PresetDatabaseScanner::FixPresetVariationAndMode(const std::string& path)
{
    PresetData data;
    // When the file cannot be read, the row keeps the variation it has and the caller gets false.
    if (!PresetData::ReadPresetFile(path, data, kReadCheckFileSystem | kReadNormalize))
        return false;
    // Must precede the lookup, which takes the index from the data just brought up to date. The
    // path has to be written exactly as in the table, since the updates find their row by
    // comparing the text.
    data.UpdateVariationIndex();
    const int64_t key = mModel.GetOrAddVariation(data.mId.mVariationIndex, data.mId.mInstrumentId, false);
    mModel.Run("UPDATE Preset_Id SET instrument_variation_key_id =? WHERE file_path = ?", {Value{key}, Value{path}});
    // Only for product 7 is the mode written back as well: 1 for a multi preset, 0 for the rest.
    if (data.mId.mInstrumentId == 7)
        mModel.Run("UPDATE Preset_Id SET mode = ? WHERE file_path = ?",
                   {Value{int64_t{data.mId.mMode == PresetDataId::eMode_Multi ? 1 : 0}}, Value{path}});
    return true;
}

bool PresetDatabaseScanner::ImportDescriptions(const fs::path& file)
{
    std::error_code error;
    if (!mModel.IsOpen() || !fs::exists(file, error))
        return false;
    struct Item
    {
        std::string table;
        std::string name;
        std::string description;
    };
    // The file is read completely before the transaction opens, so a broken file leaves the table
    // untouched and parsing does not hold a write lock. The strings are copies and outlive the XML
    // document.
    std::vector<Item> items;
    try {
        std::unique_ptr<XmlDoc> document;
        std::string text;
        if (!LoadXmlDocument(file.string(), document, text) || document == nullptr)
            return false;
        const XmlNode* root = document->first_node("rootnode");
        if (root == nullptr)
            return false;
        // An exception at one item gives up the whole import; items read before it are not written
        // either.
        for (const XmlNode* item = root->first_node("item"); item != nullptr; item = item->next_sibling("item"))
            items.push_back({GetRequiredXmlAttribute(item, "table_display_name"), GetRequiredXmlAttribute(item, "name"),
                             GetRequiredXmlAttribute(item, "description")});
    } catch (const std::exception& exception) {
        KLOG(kScanLog, kLogError, "The descriptions of ", file.string(), " cannot be read: ", exception.what());
        return false;
    }
    ScopedTransaction transaction(*mModel.GetDatabase());
    // Statements that fail show in the model's counter, so comparing it before and after tells
    // whether the whole import went through.
    const uint64_t failuresBefore = mModel.GetFailureCount();
    // Items new to the table are added after the updates, so that an item
    // named twice in the file keeps its first description.
    std::vector<const Item*> added;
    for (const Item& item : items) {
        const std::vector<Value> key{Value{item.table}, Value{item.name}};
        // The lookup sees only rows that were there before the import, since inserts wait. If such
        // a row is named twice in the file, both updates run and the later description stays.
        if (!mModel.QueryText("SELECT key_id FROM Descriptions WHERE table_display_name=? AND name=?", key).empty())
            mModel.Run("UPDATE Descriptions SET description =? WHERE table_display_name = ? AND name = ?",
                       {Value{item.description}, Value{item.table}, Value{item.name}});
        else
            added.push_back(&item);
    }
    for (const Item* item : added)
        mModel.Run("INSERT OR IGNORE INTO Descriptions (table_display_name, name, description) VALUES (?, ?, ?)",
                   {Value{item->table}, Value{item->name}, Value{item->description}});
    // Leaving without Commit drops the updates and inserts together.
    if (mModel.GetFailureCount() != failuresBefore)
        return false;
    return transaction.Commit();
}

void PresetDatabaseScanner::GetPathsAndStamps(PathsAndStamps& stamps, int32_t instrumentId)
{
    // A missing save time is read as empty text. The order path, time, key is what
    // FillPathsAndStamps gets as columns 0 to 2.
    std::string sql = "SELECT file_path, COALESCE(time_last_save, ''), key_id FROM Preset_Id";
    std::vector<Value> values;
    if (instrumentId != kAllInstruments) {
        sql += " WHERE instrument_key = ?";
        values.push_back(Value{int64_t{instrumentId}});
    }
    // Declared outside the callback, so that one vector serves row after row without being
    // allocated anew.
    std::vector<std::string> columns;
    mModel.Run(sql, values, [&stamps, &columns](const Database::Row& row) {
        columns.clear();
        for (int i = 0; i < row.ColumnCount(); ++i)
            columns.push_back(row.GetText(i));
        PresetBrowserController::FillPathsAndStamps(stamps, columns);
        return true;
    });
}

bool PresetDatabaseScanner::ProcessPresetsFiles(const fs::path& folderGiven, PathsAndStamps& stamps,
                                                const std::string& packFilter, bool hidden)
{
    // Runs in four phases: walk the folder and sort its files into changed and new, store the
    // names they use, write the presets in batches, hand over the folder playlists. True means
    // that changed or new files were found; it does not promise that each batch was written.
    std::error_code error;
    if (!fs::is_directory(folderGiven, error)) {
        KLOG_LOC("preset", kLogError, "[DIR NOT FOUND] Cannot process presets ", folderGiven.string());
        return false;
    }
    // Checked before the walk, which can be long; the later checks stand between batches.
    if (mCancelScan || !mModel.IsOpen())
        return false;
    // Paths are built from the folder's stored form, so that they compare
    // with the stored rows without resolving every file.
    const fs::path folder = GetNormalizedPath(folderGiven.string(), true);
    // Collects over the whole walk: changed files, new files and the names they use.
    PresetBrowserController::PresetFileVisitor visitor(stamps);
    // One visitor serves both kinds of folder, so the flag must be set before each visit; it later
    // decides whether the preset is hidden.
    const auto visit = [&visitor](const fs::directory_entry& entry, bool fromPlaylists) {
        visitor.fromPlaylists = fromPlaylists;
        return visitor(entry);
    };
    const std::deque<ScannedPresetFile>& changedFiles = visitor.changedFiles;
    const std::deque<ScannedPresetFile>& newFiles = visitor.newFiles;
    // Lists the subfolders before they are walked. A folder that cannot be opened gives an empty
    // list, and an entry that cannot be examined is left out.
    const auto directories = [](const fs::path& parent) {
        std::vector<fs::directory_entry> found;
        std::error_code listError;
        for (const auto& entry : fs::directory_iterator(parent, listError)) {
            std::error_code entryError;
            if (entry.is_directory(entryError))
                found.push_back(entry);
        }
        return found;
    };

    std::vector<FolderPlaylist> playlists;
    for (const auto& group : directories(folder)) {
        if (group.path().filename() == PlaylistsFolderName) {
            // Folder playlists: playlist / song / item folder; the first
            // preset accepted in each item folder is listed, hidden. Files
            // lying loose in the folder belong to no playlist.
            for (const auto& entry : fs::directory_iterator(group.path())) {
                std::error_code entryError;
                if (!entry.is_directory(entryError))
                    fs::remove(entry.path());
            }
            for (const auto& playlist : directories(group.path())) {
                // The reference stays valid while the songs are filled in, because the next
                // playlist is added only after this one is complete. The same holds for the song
                // below.
                FolderPlaylist& found = playlists.emplace_back();
                found.name = playlist.path().filename().string();
                for (const auto& song : directories(playlist.path())) {
                    FolderPlaylist::Song& songFound = found.songs.emplace_back();
                    songFound.name = song.path().filename().string();
                    for (const auto& item : directories(song.path()))
                        for (const auto& entry : fs::directory_iterator(item.path()))
                            if (visit(entry, true)) {
                                std::string path = entry.path().string();
                                // Items keep their path with forward slashes, whatever the
                                // platform.
                                std::replace(path.begin(), path.end(), '\\', '/');
                                songFound.items.emplace_back(item.path().filename().string(), std::move(path));
                                break;
                            }
                }
            }
            // Keeps the playlist folder from being walked a second time as a group of packs.
            continue;
        }
        for (const auto& pack : directories(group.path())) {
            // The filter narrows only the packs; folder playlists are walked whatever it says. An
            // empty filter takes each pack.
            if (!packFilter.empty() && !EqualsIgnoringCase(pack.path().filename().string(), packFilter))
                continue;
            // Only entries lying directly in the pack folder are visited; deeper folders are not
            // entered.
            for (const auto& entry : fs::directory_iterator(pack.path()))
                visit(entry, false);
        }
    }
    // Even with no preset to write, a playlist may have been added or reordered, so the playlists
    // are still handed on.
    if (changedFiles.empty() && newFiles.empty()) {
        SaveFolderPlaylists(folder, playlists);
        return false;
    }

    Database& db = *mModel.GetDatabase();
    {
        // The names are committed before the presets, since a preset row stores their keys. They
        // stay in their tables even if a batch is rolled back later.
        ScopedTransaction transaction(db);
        WriteTaxonomy(visitor.collector, mModel);
        transaction.Commit();
    }
    // Must be read after the names are stored; a map from before would give 0 for each new name.
    PresetKeyMaps keys = mModel.ReadKeyMaps();

    // Batches of kBatchSize presets, each written whole or not at all.
    std::vector<const ScannedPresetFile*> queue;
    for (const auto& file : changedFiles)
        queue.push_back(&file);
    // Marks where the new files begin: with 3 changed and 5 new ones it is 3, and positions 3 to 7
    // are inserted instead of updated. The pointers stay valid because the deques no longer
    // change.
    const size_t firstNew = queue.size();
    for (const auto& file : newFiles)
        queue.push_back(&file);
    // A batch that fails (another instance holding the file past the busy
    // retries, most often) is rolled back whole and tried again; the key
    // maps are read again first, since the rolled-back batch may have added
    // keys that no longer exist.
    constexpr int kBatchAttempts = 3;
    // The last batch takes what is left: if the size were 100, 250 files would go as 100, 100 and
    // 50.
    for (size_t first = 0; first < queue.size() && !mCancelScan; first += kBatchSize) {
        const size_t end = std::min(queue.size(), first + kBatchSize);
        bool written = false;
        for (int attempt = 0; attempt < kBatchAttempts && !written && !mCancelScan; ++attempt) {
            if (attempt > 0)
                keys = mModel.ReadKeyMaps();
            // Lives for one attempt only, so an uncommitted batch is undone before the next
            // attempt opens its own.
            ScopedTransaction batch(db);
            const uint64_t failuresBefore = mModel.GetFailureCount();
            // Stops at the first failed statement, since the batch is rolled back anyway.
            for (size_t i = first; i < end && mModel.GetFailureCount() == failuresBefore; ++i) {
                const ScannedPresetFile& file = *queue[i];
                const bool hide = hidden || file.fromPlaylists;
                // keyOrPath holds the row's key for a changed file and the file's path for a new
                // one, so the two calls cannot be swapped.
                if (i < firstNew)
                    UpdatePresetInDatabase(file.id, file.keyOrPath, keys, file.stamp, hide);
                else
                    AddPresetToDatabase(file.id, file.keyOrPath, keys, file.stamp, false, hide);
            }
            // Commit is reached only without failures, and it can itself fail; then the batch
            // counts as unwritten and is tried again.
            written = mModel.GetFailureCount() == failuresBefore && batch.Commit();
        }
        if (written)
            RecordBatch(static_cast<int>(end - first));
        else {
            KLOG(kScanLog, kLogError, "A batch of ", end - first, " presets of ", folder.string(),
                 " could not be written; none of them is kept");
            // The next batch must not use keys added by the one just rolled back. The scan goes on
            // with it, so a failure costs only its own batch.
            keys = mModel.ReadKeyMaps();
        }
    }
    SaveFolderPlaylists(folder, playlists);
    return true;
}

void PresetDatabaseScanner::SaveFolderPlaylists(const fs::path& folder, const std::vector<FolderPlaylist>& playlists)
{
    // The callback is optional, and a cancelled walk may have seen only some of the playlists, so
    // it hands on none.
    if (playlists.empty() || !mSaveFolderPlaylists || mCancelScan)
        return;
    mSaveFolderPlaylists(folder.filename().string(), playlists);
}

PresetRowKeys PresetDatabaseScanner::KeysOf(const PresetDataId& id, PresetKeyMaps& keys)
{
    PresetRowKeys row;
    row.pack = Lookup(keys.packs, std::make_pair(id.mPack, id.mIsFactory));
    row.type = Lookup(keys.types, id.mType);
    row.olderType = Lookup(keys.olderTypes, id.mLegacyType);
    // Needs the type's key from above, because a subtype is looked up by name and type together;
    // the same subtype name under two types has two keys.
    row.subtype = Lookup(keys.subtypes, std::make_pair(id.mSubtype, static_cast<int32_t>(row.type)));
    row.soundDesigner = Lookup(keys.soundDesigners, id.mSoundDesigner);
    row.artist = Lookup(keys.artists, id.mArtist);
    row.variation = VariationKey(id.mVariationIndex, id.mInstrumentId);
    row.variationPart1 = VariationKey(id.mInstrumentPart1VariationIdx, id.mInstrumentPart1);
    row.variationPart2 = VariationKey(id.mInstrumentPart2VariationIdx, id.mInstrumentPart2);
    return row;
}

int64_t PresetDatabaseScanner::VariationKey(int32_t index, int32_t productId)
{
    // The pair of index and product is the key, so index 0 of two products stays apart. The cache
    // spares a database call for each of the three variations of a preset.
    const auto key = std::make_pair(index, productId);
    const auto found = mVariationKeys.find(key);
    if (found != mVariationKeys.end())
        return found->second;
    const int64_t variation = mModel.GetOrAddVariation(index, productId, false);
    mVariationKeys[key] = variation;
    return variation;
}

uint64_t PresetDatabaseScanner::AddPresetToDatabase(const PresetDataId& id, const std::string& path,
                                                    PresetKeyMaps& keys, uint64_t time, bool useTransaction,
                                                    bool hidden)
{
    std::optional<ScopedTransaction> transaction;
    // SQLite does not nest transactions. The batches pass false because theirs is already open,
    // and during an asynchronous population none is opened here either.
    if (useTransaction && !mPopulating && mModel.GetDatabase() != nullptr)
        transaction.emplace(*mModel.GetDatabase());
    // A time of 0 means not given and is read from the file. If that fails, the exception goes to
    // the caller and nothing has been inserted yet.
    if (time == 0)
        time = LastWriteSeconds(path);
    // The insert yields the key that the characteristics are linked to, so it comes first.
    const int64_t key = mModel.InsertPreset(id, KeysOf(id, keys), path, time, hidden);
    mModel.LinkPresetToCharacteristics(id.mCharacteristics, key, keys.characteristics);
    if (transaction)
        transaction->Commit();
    return static_cast<uint64_t>(key);
}

void PresetDatabaseScanner::UpdatePresetInDatabase(const PresetDataId& id, const std::string& keyId,
                                                   PresetKeyMaps& keys, uint64_t time, bool hidden)
{
    // The key arrives as text, and std::stoll throws if it is no number. The error is logged here,
    // so a single bad key does not end the batch or repair that called.
    try {
        const int64_t key = std::stoll(keyId);
        mModel.UpdatePreset(key, id, KeysOf(id, keys), {}, time, hidden, true, true, true);
        mModel.LinkPresetToCharacteristics(id.mCharacteristics, key, keys.characteristics);
        mModel.SetPresetProductIds(key, id.mProductIds);
    } catch (const std::exception&) {
        KLOG(kScanLog, kLogError, "Error on updatePresetFromFile ", id.ToString());
    }
}

uint64_t PresetDatabaseScanner::AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t time,
                                                  bool useTransaction)
{
    // Unlike AddPresetToDatabase, a file whose time cannot be read does not end the call: the
    // current time is taken and the preset is still written.
    if (time == 0) {
        try {
            time = LastWriteSeconds(path);
        } catch (const fs::filesystem_error&) {
            time = Now();
        }
    }
    // While a population runs the preset's rows go without a transaction
    // of their own.
    return static_cast<uint64_t>(mModel.WritePreset(id, path, time, false, useTransaction && !mPopulating));
}

void PresetDatabaseScanner::RemoveMissingPresets()
{
    if (!mModel.IsOpen())
        return;
    // Only the rows of this instance's products: another product's rows are
    // that product's to clear, whatever folder its files lay in. Without a
    // product of its own the instance removes nothing.
    const auto [prefix, condition] = Q::BuildInstrumentCondition(mModel.GetProductKeys(), true);
    std::vector<int64_t> missing;
    // An empty prefix with the condition "(0=0)" restricts nothing and would put the rows of each
    // product up for deletion, so the search is skipped.
    if (!(prefix.empty() && condition == "(0=0)")) {
        const std::string from = "FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE " + condition;
        // The count only sizes the vector. The lower bound of 0 keeps a negative result from
        // turning into a huge size.
        const int64_t count = mModel.QueryInt(prefix + "SELECT COUNT(*) " + from, {});
        std::vector<std::pair<int64_t, std::string>> rows;
        rows.reserve(static_cast<size_t>(std::max<int64_t>(count, 0)));
        mModel.Run(prefix + "SELECT pi.key_id, pi.file_path " + from + " ORDER BY pi.file_path", {},
                   [&rows](const Database::Row& row) {
                       rows.emplace_back(row.GetInt(0), row.GetText(1));
                       return true;
                   });
        for (const auto& [key, path] : rows) {
            // A path whose status cannot be read counts as missing, just like one that is not
            // there.
            std::error_code error;
            const fs::file_status status = fs::status(path, error);
            if (error || status.type() == fs::file_type::not_found)
                missing.push_back(key);
        }
    }
    // Asked again, since checking the files may have taken a while.
    if (!mModel.IsOpen())
        return;
    // During a population the writes go without a transaction of their own.
    const bool ownTransaction = !mPopulating;
    if (!missing.empty()) {
        std::string list;
        std::vector<Value> values;
        // Builds one placeholder for each key, "?, ?, ?" for three, with the values in the same
        // order.
        for (const int64_t key : missing) {
            list += list.empty() ? "?" : ", ?";
            values.push_back(Value{key});
        }
        std::optional<ScopedTransaction> transaction;
        if (ownTransaction)
            transaction.emplace(*mModel.GetDatabase());
        mModel.Run("DELETE FROM `Preset_Id` WHERE key_id IN (" + list + ")", values);
        if (transaction)
            transaction->Commit();
    }
    // Runs even when no file was missing, as names may have lost their last preset in another way;
    // the counter moves in that case too.
    mModel.DeleteUnreferencedRows(ownTransaction);
    BumpUpdateCounter();
}

void PresetDatabaseScanner::RelocateRowsOfOtherFolders()
{
    if (!mModel.IsOpen() || mModel.GetPresetsFolder().empty())
        return;
    // Normalised like the stored paths, because the query below compares plain text.
    const std::string folder = GetNormalizedPath(mModel.GetPresetsFolder().string(), true);
    struct Row
    {
        int64_t key = 0;
        std::string path;
        std::string instrument;
        bool hidden = false;
    };
    // The upper bound ends in the character after the slash, which is "0". For "/A/Presets" the
    // paths kept out lie between "/A/Presets/" and "/A/Presets0"; "/A/Presets2/x" sorts behind
    // that and is rightly taken as another folder. The rows are gathered first, since the loop
    // below changes the same table.
    std::vector<Row> rows;
    // The paths that do not begin with "<folder>/", compared byte by byte.
    mModel.Run("SELECT key_id, file_path, instrument_key, hide_in_browser FROM Preset_Id WHERE NOT (file_path >= ? "
               "AND file_path < ?)",
               {Value{folder + "/"}, Value{folder + static_cast<char>('/' + 1)}}, [&rows](const Database::Row& row) {
                   rows.push_back({row.GetInt(0), row.GetText(1), row.GetText(2), row.GetInt(3) != 0});
                   return true;
               });
    if (rows.empty())
        return;
    const std::vector<std::string>& products = mModel.GetProductKeys();
    size_t moved = 0;
    size_t merged = 0;
    size_t dropped = 0;
    ScopedTransaction transaction(*mModel.GetDatabase());
    for (const Row& row : rows) {
        const std::string target = SamePlaceBelow(folder, row.path);
        if (target.empty()) {
            // Without a counterpart, a row is dropped only if it is visible and belongs to one of
            // this instance's products. Hidden rows and those of other products stay as they are.
            if (!row.hidden && std::find(products.begin(), products.end(), row.instrument) != products.end()) {
                mModel.DeletePreset(row.key, false);
                ++dropped;
            }
            continue;
        }
        const std::string there = mModel.QueryText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {Value{target}});
        if (there.empty()) {
            // The row keeps its key, so whatever refers to the preset by key stays attached to it.
            mModel.Run("UPDATE Preset_Id SET file_path = ? WHERE key_id = ?", {Value{target}, Value{row.key}});
            ++moved;
            continue;
        }
        // The file has its row already: it takes over what the user gave
        // this one, and this one goes.
        const std::vector<Value> keys{Value{std::stoll(there)}, Value{row.key}};
        // Only ever sets the mark: a favourite in either row is one afterwards.
        mModel.Run("UPDATE Preset_Id SET favorite = 1 WHERE key_id = ? AND (SELECT favorite FROM Preset_Id WHERE "
                   "key_id = ?) = 1",
                   keys);
        // OR IGNORE passes over an entry that the remaining row has already. Playlist entries left
        // behind that way are deleted below, before their preset goes.
        mModel.Run("UPDATE OR IGNORE Preset_Tags_V2 SET preset_key = ? WHERE preset_key = ?", keys);
        mModel.Run("UPDATE OR IGNORE Playlist_Presets SET preset_key = ? WHERE preset_key = ?", keys);
        mModel.Run("DELETE FROM Playlist_Presets WHERE preset_key = ?", {Value{row.key}});
        mModel.DeletePreset(row.key, false);
        ++merged;
    }
    // Moves, merges and drops take effect together, so an interruption cannot leave a row half
    // merged.
    transaction.Commit();
    KLOG(kScanLog, kLogNotice, "Rows of files outside ", folder, ": ", moved, " pointed below it, ", merged,
         " folded into the rows there, ", dropped, " dropped");
}

void PresetDatabaseScanner::MarkPresetsOfFormerFolders()
{
    if (!mModel.IsOpen())
        return;
    // A former folder lies right below the presets folder, beside the
    // product folders; its factory presets are marked, whatever the case of
    // the folder's name.
    const std::string presets = GetNormalizedPath(mModel.GetPresetsFolder().string(), true);
    std::string sql = "UPDATE Preset_Id SET instrument_renamed = 1 WHERE ";
    std::vector<Value> values;
    // Separates the conditions with OR and also tells at the end whether there was a former folder
    // at all; without one the statement would stop after WHERE and is not run.
    bool first = true;
    for (const auto& [folder, displayName] : GetFormerProductFolders()) {
        int64_t product = 0;
        for (uint32_t id = 0; id < kProductCount; ++id)
            if (GetProductDisplayName(id, true) == displayName) {
                product = id;
                break;
            }
        if (!first)
            sql += " OR ";
        first = false;
        // Each folder's condition stands in brackets, so that the OR between folders does not tear
        // its AND parts apart.
        sql += "(instrument_key=? AND pack IN(SELECT key_id FROM Packs p WHERE p.name IN (";
        values.push_back(Value{product});
        const std::vector<std::string>& banks = GetFactoryBankNames(static_cast<uint32_t>(product));
        for (size_t i = 0; i < banks.size(); ++i) {
            sql += i == 0 ? "?" : ",?";
            values.push_back(Value{banks[i]});
        }
        sql += ")) AND file_path LIKE ? ESCAPE '\\') ";
        // Only the folder part is escaped; the percent sign added afterwards is the wildcard. A
        // folder "My_Synth" gives ".../My\_Synth/Factory/%", so the underscore does not match
        // other letters. LIKE in SQLite ignores the case of ASCII letters.
        values.push_back(Value{EscapeLikePattern(presets + "/" + folder + "/Factory/") + "%"});
    }
    if (!first)
        mModel.Run(sql, values);
}

void PresetDatabaseScanner::RepairPresetsWithoutType()
{
    // Comes before the early return below, so the marking happens even when no row needs repair.
    MarkPresetsOfFormerFolders();
    struct Row
    {
        std::string key;
        std::string path;
        bool hidden = false;
        bool read = false;
        PresetDataId id;
    };
    // Key 0 is what a preset gets whose type or subtype was unknown when it was written. If its
    // file still names none, the row keeps the 0 and is found again by the next scan.
    std::vector<Row> rows;
    mModel.Run("SELECT pi.key_id, pi.file_path, pi.hide_in_browser FROM Preset_Id pi  WHERE (pi.type_v2 = 0 OR "
               "pi.subtype_v2 = 0)",
               {}, [&rows](const Database::Row& row) {
                   rows.push_back({row.GetText(0), row.GetText(1), row.GetText(2) != "0", false, {}});
                   return true;
               });
    if (rows.empty())
        return;
    TaxonomyCollector collector;
    // The files are read before a transaction opens, so the database is not locked for that long.
    // What was read stays in the row for the second pass.
    for (Row& row : rows) {
        row.read = PresetData::ReadPresetId(row.path, row.id, kReadCheckFileSystem | kReadNormalize);
        if (row.read)
            collector.Add(row.id);
    }
    Database& db = *mModel.GetDatabase();
    {
        // As in the folder scan, names are stored and committed first and the key maps are read
        // after that; otherwise the presets would get 0 again.
        ScopedTransaction transaction(db);
        WriteTaxonomy(collector, mModel);
        transaction.Commit();
    }
    PresetKeyMaps keys = mModel.ReadKeyMaps();
    ScopedTransaction transaction(db);
    int count = 0;
    for (const Row& row : rows) {
        // A row whose file cannot be read stays as it is.
        if (!row.read)
            continue;
        uint64_t time = 0;
        // The file may have vanished since it was read; its row is then left alone and the others
        // go on.
        try {
            time = LastWriteSeconds(row.path);
        } catch (const fs::filesystem_error&) {
            continue;
        }
        // The row's own hidden state is passed back in, so a repair does not bring hidden presets
        // into view.
        UpdatePresetInDatabase(row.id, row.key, keys, time, row.hidden);
        if (++count == kRepairBatchSize) {
            // Commits a full batch and goes on in a new transaction, so a long repair does not
            // hold the lock throughout. Only a batch after which the transaction is active again
            // is recorded.
            transaction.CommitAndBegin();
            if (transaction.IsActive())
                RecordBatch(count);
            count = 0;
        }
    }
    // Commits the remainder. If the rows filled the last batch exactly, the recorded size is 0.
    if (transaction.Commit())
        RecordBatch(count);
}

// ---- pack lists and the favourites import ----

void PresetDatabaseScanner::ImportFavorites()
{
    const fs::path marker = mModel.GetPresetsFolder() / FactoryEditFolderName / GetOwnProductDisplayName() / "info.txt";
    // Only a marker known to exist stops the import.
    std::error_code error;
    if (fs::exists(marker, error))
        return;
    // Covers only the product this instance belongs to; each product has a marker folder of its
    // own.
    ImportFavoritesOfInstrument(static_cast<int32_t>(GetProductIdFromDisplayName(GetOwnProductDisplayName())));
    // Opening the stream creates the empty marker. It comes after the import, so an interrupted
    // one is repeated at the next scan. If the file cannot be created, the stream fails quietly
    // and the import runs again next time.
    std::ofstream(marker).close();
}

void PresetDatabaseScanner::ImportFavoritesOfInstrument(int32_t instrumentKey)
{
    std::vector<int64_t> keys;
    mModel.Run("SELECT key_id FROM Preset_Id WHERE favorite = 1 and instrument_key = ?", {Value{int64_t{instrumentKey}}},
               [&keys](const Database::Row& row) {
                   keys.push_back(row.GetInt(0));
                   return true;
               });
    for (const int64_t key : keys) {
        const std::string path = mModel.QueryText("SELECT file_path FROM Preset_Id WHERE key_id = ?", {Value{key}});
        PresetDataId id;
        // A favourite without a path or with an unreadable file is passed over and keeps its mark
        // in the database only.
        if (path.empty() || !PresetData::ReadPresetId(path, id, kReadCheckFileSystem | kReadNormalize))
            continue;
        // The data comes from the file, which does not know of the mark yet, so it is set before
        // the edit info is written.
        id.mIsFavorite = true;
        WriteFactoryEditInfo(path, id);
    }
}

}  // namespace Korvane::JuceKorvaneLib
