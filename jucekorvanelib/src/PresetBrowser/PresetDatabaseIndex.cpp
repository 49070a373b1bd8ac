/*
 * Answers preset lookups and menu queries with SQL over the preset database and passes the filling
 * of that database to the scanner. One model holds the database for three parts: the queries here,
 * the scanner that writes rows from preset files, and the browser controller that shows them.
 * Initialize lets the scanner decide on a scan first and then sets up the browser, which follows
 * the outcome. The direct lookups and the saving of a preset first switch to a connection of the
 * calling thread. A saved preset then marks the browser's lists as outdated, and they are read
 * again at once unless an import runs.
 */
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"

#include <filesystem>
#include <system_error>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"

#include <juce_events/juce_events.h>

namespace Korvane::JuceKorvaneLib {

namespace {

using Value = Database::Value;

// The browsable presets of a product (111: of every product), by factory
// kind and preset mode.
void AddOfferedConditions(std::string& sql, std::vector<Value>& values, int32_t presetMode, int32_t factoryKind,
                          int32_t productId)
{
    // This condition is there in each case, so whatever follows, here or in the callers, can start
    // with AND. Values are pushed in the order of their question marks, since SQL binds them by
    // position.
    sql += " WHERE pi.hide_in_browser = 0";
    if (productId != PresetDatabaseScanner::kAllInstruments) {
        sql += " AND pi.instrument_key = ?";
        values.push_back(Value{int64_t{productId}});
    }
    // Kind 0 asks for factory packs and binds 1, kind 1 asks for the others and binds 0; another
    // number leaves both in.
    if (factoryKind == 0 || factoryKind == 1) {
        sql += " AND p.factory = ?";
        values.push_back(Value{int64_t{factoryKind == 0 ? 1 : 0}});
    }
    // Mode 0 takes whatever is not mode 1, mode 1 only that; another number adds no condition.
    if (presetMode == 0)
        sql += " AND pi.mode != 1";
    else if (presetMode == 1)
        sql += " AND pi.mode = 1";
}

}  // namespace

std::filesystem::path PresetDatabaseIndex::DatabaseFileOf(const std::filesystem::path& presetsFolder)
{
    return presetsFolder / "db.db3";
}

std::filesystem::path PresetDatabaseIndex::UserContentFolderOf(const std::filesystem::path& presetsFolder)
{
    // Gives "/A/User Content" for "/A/Presets". The path must not end in a separator, because
    // parent_path would then only strip that separator.
    return presetsFolder.parent_path() / "User Content";
}

// The scanner and the browser are built on the model, so the header has to declare the model
// before them; members are constructed in declaration order, not in the order written here.
PresetDatabaseIndex::PresetDatabaseIndex(const std::filesystem::path& databaseFile,
                                         const std::vector<std::string>& productNames,
                                         PresetDatabaseScanner::Clock clock)
    : mModel(databaseFile.string(), productNames), mScanner(mModel, std::move(clock)), mBrowser(mModel, &mScanner, nullptr)
{
}

// Members go in reverse order: the browser first, then the scanner, whose destructor waits for a
// running scan, and last the model which that scan still uses.
PresetDatabaseIndex::~PresetDatabaseIndex() = default;

void PresetDatabaseIndex::UseThreadConnection()
{
    // The thread that built the index keeps the main connection, with whatever transaction it has
    // open there.
    if (std::this_thread::get_id() == mOwner)
        return;
    Database* db = mModel.GetDatabase();
    if (db == nullptr)
        return;
    try {
        db->OpenThreadConnection();
    } catch (const DatabaseError& error) {
        // The call still answers, on the main connection as any thread
        // without one of its own.
        KLOG("database", kLogError, error.what());
    }
}

IPresetIndex::Population PresetDatabaseIndex::Initialize(bool asynchronous)
{
    // In synchronous mode the scan has run to its end when this returns; otherwise it may still be
    // writing while the filters below are set up.
    const PresetDatabaseScanner::Decision decision = mScanner.Initialize(asynchronous);
    // The browser follows this scan, or the wait for another instance's.
    mBrowser.InitFilters();
    mBrowser.UpdateSmartFilledControllers(true);
    // Waiting outranks the mode: even a synchronous call reports it when the scanner left the work
    // to another instance, since no scan was run here.
    if (decision == PresetDatabaseScanner::Decision::Wait)
        return Population::kWaiting;
    return asynchronous ? Population::kInBackground : Population::kDone;
}

PresetBrowserParts PresetDatabaseIndex::GetBrowserParts()
{
    // The pointers lead to members of this index and of its browser, so they must not be used
    // after the index is gone.
    PresetBrowserParts parts;
    parts.model = &mModel;
    parts.browser = &mBrowser;
    parts.activeFilters = &mBrowser.GetActiveFilterList();
    parts.packs = &mBrowser.GetPacksController();
    parts.types = &mBrowser.GetTypesController();
    parts.subtypes = &mBrowser.GetSubtypesController();
    parts.characteristics = &mBrowser.GetCharacteristicsController();
    parts.variations = &mBrowser.GetVariationsController();
    parts.artists = &mBrowser.GetArtistsController();
    parts.designers = &mBrowser.GetDesignersController();
    parts.soundBanks = &mBrowser.GetSecondPacksController();
    parts.browseRoot = &mBrowser.GetBrowseRoot();
    parts.scanner = &mScanner;
    return parts;
}

bool PresetDatabaseIndex::ImportDescriptions()
{
    // False comes back when the file is missing or unreadable, or when its rows could not be
    // written.
    return mScanner.ImportDescriptions(
        std::filesystem::absolute(std::filesystem::path(Resources::GetInstance().GetResourcesFolder())) /
        "descriptions.xml");
}

void PresetDatabaseIndex::UpdateTimeLastOpen(const std::string& path)
{
    UseThreadConnection();
    mBrowser.UpdateTimeLastOpen(path);
}

void PresetDatabaseIndex::OnPresetLoaded(bool partOnly)
{
    // Asking without creating keeps this call from bringing a message manager to life on the wrong
    // thread. Where there is none, as in a process without a JUCE event loop, the browser is told
    // directly; on a thread other than the message thread the notification is dropped.
    const juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread())
        mBrowser.NotifyPresetLoaded(partOnly);
}

void PresetDatabaseIndex::AttachPresetManager(IPresetManager* manager)
{
    mBrowser.SetPresetManager(manager);
}

uint64_t PresetDatabaseIndex::AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t time,
                                                bool useTransaction)
{
    UseThreadConnection();
    // The path is normalised before it is stored, so that the same file compares equal to the rows
    // the scanner writes from its own normalised folders.
    const uint64_t key = mScanner.AddOrUpdatePreset(id, GetNormalizedPath(path, true), time, useTransaction);
    // A preset just saved is in the browser's lists at once (the next step
    // of the host or a keyboard may ask for it). During a batch of saves the
    // preset manager asks to leave the result list alone: the lists only
    // learn that rows were written and catch up when next read or ticked.
    const IPresetManager* manager = mBrowser.GetPresetManager();
    if (manager != nullptr && manager->IsImporting())
        mBrowser.MarkPresetRowsWritten();
    else
        RefreshBrowserLists();
    return key;
}

void PresetDatabaseIndex::RefreshBrowserLists()
{
    // The mark has to come first: catching up acts on rows marked as written.
    mBrowser.MarkPresetRowsWritten();
    mBrowser.CatchUpWrittenPresetRows();
}

bool PresetDatabaseIndex::Exists(const PresetDataId& id)
{
    UseThreadConnection();
    return mModel.PresetNameExists(id, true);
}

std::filesystem::path PresetDatabaseIndex::GetFilePath(const PresetDataId& id, bool checkFactory)
{
    UseThreadConnection();
    return mModel.FindPresetFilePath(id, checkFactory);
}

bool PresetDatabaseIndex::HasPresetName(const std::string& name)
{
    UseThreadConnection();
    // Hidden rows count too, as no condition on hide_in_browser is set, so a name can be taken by
    // a preset the browser does not show.
    return !mModel.QueryText("SELECT file_path FROM Preset_Id WHERE name=?", {Value{name}}).empty();
}

bool PresetDatabaseIndex::HasPack(const std::string& pack)
{
    UseThreadConnection();
    return !mModel.QueryText("SELECT name FROM Packs WHERE name=?", {Value{pack}}).empty();
}

size_t PresetDatabaseIndex::GetPresetCount()
{
    UseThreadConnection();
    // Unlike the name lookup above, this leaves hidden rows out.
    return static_cast<size_t>(mModel.QueryInt("SELECT count(*) FROM Preset_Id WHERE hide_in_browser = 0"));
}

std::vector<std::string> PresetDatabaseIndex::GetAvailablePacks(int32_t factoryKind, int32_t presetMode,
                                                                int32_t productId)
{
    UseThreadConnection();
    // The factory kind comes before the mode here, while GetAvailableTypes takes the mode first.
    // Both are plain integers, so the compiler does not notice a swap.
    return mBrowser.GetPackNames(factoryKind, presetMode, productId);
}

std::vector<std::string> PresetDatabaseIndex::GetAvailableTypes(int32_t presetMode, const std::string& pack,
                                                                int32_t factoryKind, int32_t productId)
{
    UseThreadConnection();
    // The inner joins drop presets whose type or pack key finds no row, and DISTINCT lists a type
    // once however many presets carry it.
    std::string sql = "SELECT DISTINCT t.name FROM Types_V2 t INNER JOIN Preset_Id pi ON pi.type_v2 = t.key_id "
                      "INNER JOIN Packs p ON p.key_id = pi.pack";
    std::vector<Value> values;
    // Must come before the pack condition, because it opens the WHERE clause that the condition
    // extends.
    AddOfferedConditions(sql, values, presetMode, factoryKind, productId);
    if (!pack.empty()) {
        sql += " AND p.name = ?";
        values.push_back(Value{pack});
    }
    std::vector<std::string> names;
    mModel.Run(sql + " ORDER BY t.name", values, [&names](const Database::Row& row) {
        names.push_back(row.GetText(0));
        return true;
    });
    return names;
}

std::vector<PresetDataId> PresetDatabaseIndex::GetPresetsByTypesAndPacks(
    int32_t presetMode, const std::string& pack, int32_t factoryKind, const std::string& type, int32_t productId,
    const std::string& subtype, const std::vector<std::string>& characteristics)
{
    UseThreadConnection();
    // Type, subtype and designer are outer joins with COALESCE, so a preset lacking them is still
    // listed, with empty texts. The pack is an inner join: a preset without a pack row is left
    // out.
    std::string sql =
        "SELECT pi.name, p.name, p.factory, pi.instrument_key, COALESCE(t.name, ''), COALESCE(st.name, ''), pi.mode, "
        "COALESCE(sd.name, ''), pi.favorite, pi.comment, pi.instrument_version FROM Preset_Id pi "
        "INNER JOIN Packs p ON p.key_id = pi.pack LEFT OUTER JOIN Types_V2 t ON t.key_id = pi.type_v2 "
        "LEFT OUTER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 "
        "LEFT OUTER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer";
    std::vector<Value> values;
    AddOfferedConditions(sql, values, presetMode, factoryKind, productId);
    // An empty text means no restriction. Column names are pasted into the statement and so must
    // be literals from this method; the text searched for is bound as a value.
    const auto equal = [&](const char* column, const std::string& text) {
        if (text.empty())
            return;
        sql += std::string(" AND ") + column + " = ?";
        values.push_back(Value{text});
    };
    equal("p.name", pack);
    equal("t.name", type);
    equal("st.name", subtype);
    // Every characteristic, named by itself or by its group.
    for (const std::string& characteristic : characteristics) {
        // One EXISTS per characteristic joins them with AND: for two of them, a preset must carry
        // both. The text is compared with two columns, hence bound twice.
        sql += " AND EXISTS (SELECT 1 FROM Preset_Characteristics pc INNER JOIN Characteristics c ON c.key_id = "
               "pc.characteristic_key INNER JOIN Characteristics_Types ct ON ct.key_id = c.type_key WHERE "
               "pc.preset_key = pi.key_id AND (c.name = ? OR ct.name = ?))";
        values.push_back(Value{characteristic});
        values.push_back(Value{characteristic});
    }
    std::vector<PresetDataId> presets;
    // The second sort key gives names that differ only in case, such as "Pad" and "pad", a fixed
    // order. The column numbers below follow the SELECT list, so a column added in its middle
    // shifts them.
    mModel.Run(sql + " ORDER BY LOWER(pi.name), pi.name", values, [&presets](const Database::Row& row) {
        PresetDataId id;
        id.mName = row.GetText(0);
        id.mPack = row.GetText(1);
        id.mIsFactory = row.GetInt(2) != 0;
        id.mInstrumentId = static_cast<int32_t>(row.GetInt(3));
        id.mType = row.GetText(4);
        id.mSubtype = row.GetText(5);
        id.mMode = static_cast<int32_t>(row.GetInt(6));
        id.mSoundDesigner = row.GetText(7);
        id.mIsFavorite = row.GetInt(8) != 0;
        id.mComment = row.GetText(9);
        id.mInstrumentVersion = row.GetText(10);
        presets.push_back(std::move(id));
        return true;
    });
    return presets;
}

std::filesystem::path PresetDatabaseIndex::GetUserContentFolder() const
{
    return UserContentFolderOf(mModel.GetPresetsFolder());
}

std::unique_ptr<IPresetIndex> MakePresetDatabaseIndex(const std::string& databasePath,
                                                      const std::vector<std::string>& productNames)
{
    // Without names the index covers this product alone, so the model is not handed an empty list
    // by this function.
    auto index = std::make_unique<PresetDatabaseIndex>(
        databasePath, productNames.empty() ? std::vector<std::string>{GetOwnProductDisplayName()} : productNames);
    // With the product's own folder there, the counter other instances
    // watch moves once at the end of the population; without it, after
    // each further product folder that wrote presets.
    std::error_code error;
    // Set before the index is handed out, because a scan started by Initialize reads the flag
    // while it runs. With the error code given, a folder that is not there counts as false instead
    // of throwing.
    index->GetScanner().SetDeferUpdateCounter(
        std::filesystem::is_directory(index->GetModel().GetPresetsFolder() / GetOwnProductDisplayName(), error));
    return index;
}

}  // namespace Korvane::JuceKorvaneLib
