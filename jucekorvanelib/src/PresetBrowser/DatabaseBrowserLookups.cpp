// The browser controller's direct queries (preset records, types,
// characteristics, names), its lookups and counts, the selection and
// stepping through the result list, and the loads it asks of the preset
// manager.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <system_error>

#include "basictools/Log.h"
#include "basictools/Timing.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/BankNames.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"

namespace Korvane::JuceKorvaneLib {

namespace {

namespace fs = std::filesystem;
namespace Q = PresetListQuery;
using Value = Database::Value;

constexpr const char* kPresetLog = "preset";


// An empty or non-numeric text reads as 0, because atoi stops at the first character that is no
// digit. A missing column therefore ends up as 0 in the integer fields of ReadRecord, without an
// error.
int32_t RecordInt(const std::string& text)
{
    return static_cast<int32_t>(std::atoi(text.c_str()));
}

// Columns are read by position, so this order has to match the column list that the preset queries
// select. Column 0, the row key, is left to GetPresetDataIdWhere, and column 13 is not read. A
// column added in the middle of the select list would shift every field behind it.
PresetData ReadRecord(const Database::Row& row)
{
    PresetData data;
    PresetDataId& id = data.mId;
    // A row with fewer columns than expected yields empty texts instead of an access past its end,
    // so the fields concerned become "", 0 or false.
    const auto text = [&row](int column) { return column < row.ColumnCount() ? row.GetText(column) : std::string(); };
    id.mName = text(1);
    id.mInstrumentId = RecordInt(text(2));
    id.mInstrumentVersion = text(3);
    id.mSoundDesigner = text(4);
    id.mType = text(5);
    id.mPack = text(6);
    id.mIsFavorite = text(7) == "1";
    id.mIsFactory = text(8) == "1";
    id.mComment = text(9);
    id.mMode = RecordInt(text(10));
    // The time is parsed as 64 bits wide, unlike the other numbers, which go through RecordInt and
    // its 32-bit result.
    id.mLastSaveTime = std::strtoull(text(11).c_str(), nullptr, 10);
    // At this point the field holds a key into the Variations table, not an index.
    // GetPresetDataIdWhere replaces it with variation_idx, while the lists from ReadRecords keep
    // the key.
    id.mVariationIndex = RecordInt(text(12));
    id.mSubtype = text(14);
    id.mArtist = text(15);
    id.mInstrumentPart1 = RecordInt(text(16));
    id.mInstrumentPart2 = RecordInt(text(17));
    return data;
}

// Runs the query through the controller and turns each row into a record, in the order of the
// rows. The query has to select the columns that ReadRecord expects; further columns may follow
// them, as they are ignored.
std::vector<PresetData> ReadRecords(const DatabaseBrowserController& controller, const SqlPiece& query)
{
    std::vector<PresetData> records;
    controller.RunQuery(query, [&records](const Database::Row& row) {
        records.push_back(ReadRecord(row));
        return true;
    });
    return records;
}

// The placeholders and values of the product's instrument keys.
SqlPiece KeyList(const std::vector<std::string>& keys)
{
    // Text and values grow together, one placeholder for each key. The keys "12" and "7" give the
    // text "?, ?" with the values 12 and 7, and the caller writes the parentheses around it.
    SqlPiece list;
    for (const std::string& key : keys) {
        list.text += list.values.empty() ? "?" : ", ?";
        list.values.emplace_back(int64_t{std::atoll(key.c_str())});
    }
    return list;
}

uint64_t SecondsSince1970()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

std::string GenericUtf8(const std::wstring& path)
{
    // On a platform where the backslash is an ordinary character, generic_string leaves it alone.
    // The replacement below makes the result use forward slashes there too, so that paths can be
    // compared as text.
    std::string text = fs::path(path).generic_string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

}  // namespace

// ---- record, type and characteristic queries ----

void DatabaseBrowserController::AppendInstrumentCondition(SqlPiece& where, int32_t instrument,
                                                          bool useInstrumentSet, std::string& prefix) const
{
    // With kAnyInstrument neither the condition nor the prefix changes, so presets of all
    // instruments pass.
    if (instrument == kAnyInstrument)
        return;
    // The instrument set needs a common table expression besides its condition. The expression has
    // to stand before the SELECT, so it goes back through prefix, and the caller must put it at
    // the very start of its statement. When useInstrumentSet is false, the value is compared like
    // a plain instrument key.
    if (instrument == kInstrumentSet && useInstrumentSet) {
        auto [with, condition] = GetInstrumentCondition(mModel.GetProductKeys(), true);
        prefix = std::move(with);
        Q::AppendSqlCondition(where, SqlPiece(std::move(condition)));
        return;
    }
    Q::AppendSqlCondition(where, SqlPiece(" pi.instrument_key =" + std::to_string(instrument)));
}

// Collects the conditions in one piece and joins further tables where a condition or a sort column
// refers to them. Mode 2 means no restriction by mode. The sort order comes from the model's query
// state, so two calls with equal arguments can return differently ordered lists.
std::vector<PresetData> DatabaseBrowserController::GetPresets(int32_t mode, int32_t instrument) const
{
    const PresetBrowserModel::PresetSearchState& state = mModel.GetQueryState();
    SqlPiece where;
    std::string prefix;
    if (mode != 2)
        Q::AppendSqlCondition(where, SqlPiece("  pi.mode =" + std::to_string(mode)));
    if (mVariationFilterActive)
        Q::AppendSqlCondition(where, SqlPiece(" pi.instrument_variation_key_id = " + std::to_string(mVariationKeyId)));
    Q::AppendSqlCondition(where, SqlPiece(mMetadataCondition));
    Q::AppendSqlCondition(where, SqlPiece(" (pi.hide_in_browser = 0) "));
    AppendInstrumentCondition(where, instrument, true, prefix);
    const std::string orderBy =
        Q::BuildOrderByClause(state.favoritesFirst, false, state.sortColumn, state.sortDescending,
                              state.secondarySortColumn, state.secondarySortDescending, false);
    // The pieces must follow the order of an SQL statement: prefix, select, joins, conditions,
    // sort order. Adding where with += brings its bound values along with its text, whereas the
    // joins are plain text without values.
    SqlPiece query(prefix + Q::PresetsQuery());
    if (state.sortColumn == 4 || state.secondarySortColumn == 4)
        query.text += Q::kVariationsJoin;
    if (!mMetadataCondition.empty())
        query.text += Q::kMetadataJoin;
    query += where;
    query.text += orderBy;
    KLOG("database", kLogDebug, "[GetPresets] ", query.text);
    return ReadRecords(*this, query);
}

// Builds the same kind of query as GetPresets, with more filters, each left out when its argument
// is empty. Names are bound as values, while numbers are written into the text. The extra column
// and the grouping come in when characteristics are given.
std::vector<PresetData> DatabaseBrowserController::GetPresetRecords(
    int32_t mode, const std::string& pack, int32_t factory, const std::string& type, int32_t instrument,
    const std::string& subtype, const std::vector<std::string>& characteristics, bool useInstrumentSet) const
{
    const PresetBrowserModel::PresetSearchState& state = mModel.GetQueryState();
    SqlPiece where;
    std::string prefix;
    if (!pack.empty())
        Q::AppendSqlCondition(where, SqlPiece(" p.name = ?", {Value{pack}}));
    // The argument counts the other way round from the column: 0 asks for p.factory = 1 and 1 asks
    // for p.factory = 0. Any other value leaves both kinds in the result.
    if (factory == 0 || factory == 1)
        Q::AppendSqlCondition(where, SqlPiece(std::string(" p.factory = ") + (factory == 1 ? "0" : "1")));
    if (!type.empty())
        Q::AppendSqlCondition(where, SqlPiece("t.name = ? ", {Value{type}}));
    if (!subtype.empty())
        Q::AppendSqlCondition(where, SqlPiece("st.name = ? ", {Value{subtype}}));
    // The IN list alone matches a preset that has one of the names. For Warm and Dark it becomes
    // "c.name IN ( ? , ? )", and the HAVING clause further down then demands both.
    if (!characteristics.empty()) {
        SqlPiece in("c.name IN ( ");
        for (const std::string& name : characteristics) {
            in.text += in.values.empty() ? "?" : " , ?";
            in.values.emplace_back(name);
        }
        in.text += " )";
        Q::AppendSqlCondition(where, in);
    }
    if (mode != 2)
        Q::AppendSqlCondition(where, SqlPiece("  pi.mode =" + std::to_string(mode)));
    if (mVariationFilterActive)
        Q::AppendSqlCondition(where, SqlPiece(" pi.instrument_variation_key_id = " + std::to_string(mVariationKeyId)));
    Q::AppendSqlCondition(where, SqlPiece(" pi.hide_in_browser=0 "));
    Q::AppendSqlCondition(where, SqlPiece(mMetadataCondition));
    AppendInstrumentCondition(where, instrument, useInstrumentSet, prefix);

    // The body is built apart from the select columns because the optional count belongs between
    // those columns and the FROM clause. Its text starts with a comma for that reason. Standing
    // behind the regular columns, the count does not move the positions that ReadRecord relies on.
    SqlPiece body;
    if (!characteristics.empty())
        body.text += ", COUNT(DISTINCT c.name) AS nbCharacs ";
    body.text += std::string(Q::kFromPresets) + Q::kPresetsJoins;
    if (!mMetadataCondition.empty())
        body.text += Q::kMetadataJoin;
    if (!characteristics.empty())
        body.text += Q::kCharacteristicsJoin;
    if (state.sortColumn == 4 || state.secondarySortColumn == 4)
        body.text += Q::kVariationsJoin;
    body += where;
    // Requiring as many distinct matches as names were asked for turns "one of them" into "each of
    // them": with two names, a group with one match has nbCharacs 1 and drops out. The names
    // passed in must be distinct, since a repeated one raises the required number but not the
    // count.
    if (!characteristics.empty())
        body.text += " GROUP BY pi.name HAVING nbCharacs = " + std::to_string(characteristics.size());
    SqlPiece query(prefix + Q::kPresetsColumns);
    query += body;
    query.text += Q::BuildOrderByClause(state.favoritesFirst, false, state.sortColumn, state.sortDescending,
                                        state.secondarySortColumn, state.secondarySortDescending, false);
    KLOG("database", kLogDebug, "[GetPresetsByTypesAndPacks] ", query.text);
    return ReadRecords(*this, query);
}

std::vector<std::string> GetBankNames(const DatabaseBrowserController& controller, int32_t kind, int32_t mode,
                                      int32_t instrument)
{
    SqlPiece query("SELECT DISTINCT p.name FROM Packs p INNER JOIN Preset_Id pi ON pi.pack = p.key_id WHERE "
                   "pi.hide_in_browser = 0");
    if (kind == 0 || kind == 1)
        query.text += std::string(" AND p.factory = ") + (kind == 0 ? "1" : "0");
    if (mode != 2)
        query.text += " AND pi.mode = " + std::to_string(mode);
    if (instrument != DatabaseBrowserController::kAnyInstrument)
        query.text += " AND pi.instrument_key = " + std::to_string(instrument);
    std::vector<std::string> names;
    controller.RunQuery(query, [&names](const Database::Row& row) {
        if (!row.IsNull(0))
            names.push_back(row.GetText(0));
        return true;
    });
    // The final order comes from FilterNameLess and not from the database, so the query has no
    // ORDER BY. The stable sort keeps names that compare as equal in the order they were read.
    std::stable_sort(names.begin(), names.end(), FilterNameLess);
    return names;
}

// Returns the types used by at least one visible preset that passes the filters, sorted without
// regard to case. The variation filter and the metadata condition are part of the controller's
// state, so the answer also changes when those change.
std::vector<std::string> DatabaseBrowserController::GetAvailableTypes(int32_t mode, const std::string& pack,
                                                                      int32_t factory, int32_t instrument) const
{
    SqlPiece where;
    if (!pack.empty())
        Q::AppendSqlCondition(where, SqlPiece(" p.name = ?", {Value{pack}}));
    if (factory == 0 || factory == 1)
        Q::AppendSqlCondition(where, SqlPiece(std::string(" p.factory = ") + (factory == 1 ? "0" : "1")));
    if (mode != 2)
        Q::AppendSqlCondition(where, SqlPiece("  pi.mode =" + std::to_string(mode)));
    if (instrument != kAnyInstrument)
        Q::AppendSqlCondition(where, SqlPiece(" pi.instrument_key =" + std::to_string(instrument)));
    if (mVariationFilterActive)
        Q::AppendSqlCondition(where, SqlPiece(" pi.instrument_variation_key_id = " + std::to_string(mVariationKeyId)));
    Q::AppendSqlCondition(where, SqlPiece(" (pi.hide_in_browser = 0) "));
    Q::AppendSqlCondition(where, SqlPiece(mMetadataCondition));
    SqlPiece query("SELECT DISTINCT(t.name) FROM Types_V2 t INNER JOIN Preset_Id pi ON pi.type_v2 = t.key_id INNER "
                   "JOIN Packs p ON pi.pack = p.key_id ");
    // The inner join also drops presets whose instrument_key has no row in Instruments. Without an
    // instrument filter such presets still contribute their types.
    if (instrument != kAnyInstrument)
        query.text += " INNER JOIN Instruments i ON i.key_id = pi.instrument_key ";
    // The metadata condition refers to a table that is in the query only through this join, so
    // condition and join have to be added together.
    if (!mMetadataCondition.empty())
        query.text += Q::kMetadataJoin;
    query += where;
    query.text += " ORDER BY LOWER(t.name) ASC";
    std::vector<std::string> types;
    RunQuery(query, [&types](const Database::Row& row) {
        for (int i = 0; i < row.ColumnCount(); ++i)
            if (!row.IsNull(i))
                types.push_back(row.GetText(i));
        return true;
    });
    return types;
}

// Table and column names cannot be bound as values, so they are pasted into the text. They must be
// fixed identifiers chosen by the code, while the pattern, which may come from typed text, is
// bound. The pattern brings its own wildcards.
SqlPiece DatabaseBrowserController::BuildDistinctNamesQuery(const std::string& pattern, const std::string& table,
                                                            const std::string& column) const
{
    // The names are matched first; each then needs one visible preset of
    // this instrument (the search stops at the first).
    SqlPiece query("SELECT DISTINCT(t.name) FROM " + table + " t WHERE LOWER(t.name) LIKE ? AND EXISTS (",
                   {Value{pattern}});
    // Characteristics relate to presets through a link table, so their check goes through
    // Preset_Characteristics and column names a column of that table. For the other tables, column
    // is a field of Preset_Id that holds the key directly.
    if (table != "Characteristics")
        query.text += "SELECT 1 FROM Preset_Id pi WHERE pi." + column + " = t.key_id";
    else
        query.text += "SELECT 1 FROM Preset_Characteristics pc INNER JOIN Preset_Id pi ON pi.key_id = pc.preset_key "
                      "WHERE pc." + column + " = t.key_id";
    query.text += " AND pi.hide_in_browser = 0 AND pi.instrument_key = " + std::to_string(kOwnInstrument);
    if (mVariationFilterActive)
        query.text += " AND pi.instrument_variation_key_id = " + std::to_string(mVariationKeyId);
    query.text += ")";
    return query;
}

// Merges the names used in the database with the built-in table for the kind of this product.
// Names from the database come first in their group, and built-in names that are still missing
// follow. Outside sound design mode the results are added to what groups already holds, so callers
// pass an empty map.
void DatabaseBrowserController::GetCharacteristicsByType(std::map<std::string, std::vector<std::string>>& groups) const
{
    const bool effect = GetOwnProductKind() == kEffectKind;
    const TaxonomyMap& defaults = effect ? GetEffectCharacteristicsTable() : GetInstrumentCharacteristicsTable();
    // In sound design mode the built-in table replaces the content of the map and the database is
    // not asked.
    if (mManager != nullptr && mManager->IsSoundDesignMode()) {
        groups = {defaults.begin(), defaults.end()};
        return;
    }
    // Builds a list such as "3,15" from the ids of the effect products. Passing each id through
    // atoi guarantees that nothing but integers reaches the SQL text, which matters because the
    // list is not bound.
    std::string effects;
    for (const std::string& id : GetEffectProductIds())
        effects += (effects.empty() ? "" : ",") + std::to_string(std::atoi(id.c_str()));
    // An effect keeps characteristics whose instrument is in the list, and an instrument keeps
    // those whose instrument is not. The comparison in ORDER BY yields 1 for the one matching name
    // and 0 for others, so descending order puts that name ahead of the alphabetical rest.
    SqlPiece query(std::string(Q::kCharacteristicsHead) + Q::kCharacteristicsJoins + " WHERE i.key_id " +
                   std::string(effect ? "" : " NOT") + " IN (" + effects +
                   ") ORDER BY c.name == 'Vintage Factory' DESC, LOWER(c.name) ASC");
    RunQuery(query, [&groups](const Database::Row& row) {
        if (row.ColumnCount() >= 2 && !row.IsNull(0) && !row.IsNull(1))
            groups[row.GetText(1)].push_back(row.GetText(0));
        return true;
    });
    for (const auto& [group, names] : defaults)
        for (const std::string& name : names) {
            auto& list = groups[group];
            // Checks before adding, so a built-in name that the database already supplied does not
            // appear twice in its group. This compares exactly, including upper and lower case.
            if (std::find(list.begin(), list.end(), name) == list.end())
                list.push_back(name);
        }
}

// The map yields its groups sorted by group name, and the order inside a group is kept. A name
// that belongs to two groups appears twice in the result.
std::vector<std::string> FlattenNameGroups(const std::map<std::string, std::vector<std::string>>& groups)
{
    std::vector<std::string> names;
    for (const auto& [group, list] : groups)
        names.insert(names.end(), list.begin(), list.end());
    return names;
}

std::vector<std::string> DatabaseBrowserController::GetCharacteristics() const
{
    std::map<std::string, std::vector<std::string>> groups;
    GetCharacteristicsByType(groups);
    return FlattenNameGroups(groups);
}

// ---- lookups, counts, template, reset ----

PresetDataId DatabaseBrowserController::GetPresetDataIdWhere(const SqlPiece& condition) const
{
    // Stays a default id when no row matches, which callers receive as the answer for an unknown
    // preset. Should several rows match, each overwrites the one before and the last one counts.
    PresetDataId id;
    std::string key;
    SqlPiece query(Q::PresetsQuery());
    if (!condition.empty()) {
        query.text += " WHERE ";
        query += condition;
    }
    RunQuery(query, [&](const Database::Row& row) {
        id = ReadRecord(row).mId;
        key = row.GetText(0);
        return true;
    });
    // Swaps the Variations key that ReadRecord stored for the variation's own index. Its place
    // directly after the query matters: the old field value is the argument of the lookup that
    // overwrites it.
    id.mVariationIndex = static_cast<int32_t>(
        mModel.QueryInt("SELECT variation_idx FROM Variations WHERE key_id = ?", {Value{int64_t{id.mVariationIndex}}}));
    // Without a row there is no key to look up characteristics or metadata with, so the id is
    // returned as it is.
    if (key.empty())
        return id;
    const Value presetKey{int64_t{std::atoll(key.c_str())}};
    // Fills the characteristics by group: the second column, the type name, is the map key and the
    // first column is appended to its list. Rows where either is null are left out.
    mModel.Run("SELECT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON ct.key_id = "
               "c.type_key  WHERE c.key_id IN (SELECT Characteristic_key FROM Preset_Characteristics WHERE "
               "preset_key IN (?) )",
               {presetKey}, [&id](const Database::Row& row) {
                   if (row.ColumnCount() >= 2 && !row.IsNull(0) && !row.IsNull(1))
                       id.mCharacteristics[row.GetText(1)].push_back(row.GetText(0));
                   return true;
               });
    id.mMetadata.clear();
    mModel.Run("SELECT name,value FROM Preset_Metadata WHERE preset_key = ?", {presetKey},
               [&id](const Database::Row& row) {
                   // With emplace the first value for a metadata name stays and later rows of the
                   // same name change nothing. A row without a name is skipped.
                   if (row.ColumnCount() >= 2 && !row.IsNull(0))
                       id.mMetadata.emplace(row.GetText(0), row.GetText(1));
                   return true;
               });
    return id;
}

PresetDataId DatabaseBrowserController::GetPresetDataIdByKey(int64_t key) const
{
    return GetPresetDataIdWhere(SqlPiece("pi.key_id=?", {Value{key}}));
}

fs::path DatabaseBrowserController::GetPresetsRoot() const
{
    // A folder set in the model takes precedence over the general root folder. Relative preset
    // paths are resolved against this result, so lookups depend on which of the two applies.
    if (!mModel.GetPresetsFolder().empty())
        return mModel.GetPresetsFolder();
    return fs::path(GetPresetsRootFolder());
}

namespace {

// A relative path names a file below the presets root, never below the
// process's working folder.
std::string BelowRoot(const fs::path& root, const std::string& path)
{
    if (path.empty() || !fs::path(path).is_relative())
        return path;
    return (root / path).generic_string();
}

}  // namespace

PresetDataId DatabaseBrowserController::GetPresetDataIdFromPath(const std::string& path) const
{
    // The lookup compares file_path as exact text. The path must therefore get the same absolute,
    // normalized form as the stored one, or an existing preset is not found.
    const std::string normalized = GetNormalizedPath(BelowRoot(GetPresetsRoot(), path), true);
    return GetPresetDataIdWhere(SqlPiece("pi.file_path=?", {Value{normalized}}));
}

bool DatabaseBrowserController::PresetNameExists(const std::string& name) const
{
    // Existence is read from the returned path: a missing row and a row with an empty path both
    // give an empty text and count as no preset. The comparison covers all banks and instruments,
    // hidden presets included.
    return !mModel.QueryText("SELECT file_path FROM Preset_Id WHERE name=?", {Value{name}}).empty();
}

bool DatabaseBrowserController::PackNameExists(const std::string& name) const
{
    return !mModel.QueryText("SELECT name FROM Packs WHERE name=?", {Value{name}}).empty();
}

std::string DatabaseBrowserController::GetFilePathByKey(const std::string& key) const
{
    // A key text that is no number becomes 0 and is looked up as such. The result is empty when no
    // row has that key.
    return mModel.QueryText("SELECT file_path FROM Preset_Id WHERE key_id = ?", {Value{int64_t{std::atoll(key.c_str())}}});
}

uint64_t DatabaseBrowserController::CountAllPresets() const
{
    // The count arrives as text and is parsed here. An empty answer becomes 0, so a failed query
    // cannot be told from an empty table.
    return std::strtoull(mModel.QueryText("SELECT COUNT(key_id) FROM Preset_Id").c_str(), nullptr, 10);
}

uint64_t DatabaseBrowserController::CountProductPresets() const
{
    // The set of this product's instruments comes in two parts: the prefix has to open the
    // statement and the condition has to follow WHERE. Hidden presets are counted too, as
    // hide_in_browser is not tested.
    auto [prefix, condition] = GetInstrumentCondition(mModel.GetProductKeys(), true);
    return std::strtoull(mModel
                             .QueryText(prefix +
                                        "SELECT COUNT(pi.key_id) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = "
                                        "pi.pack WHERE " +
                                        condition)
                             .c_str(),
                         nullptr, 10);
}

std::string DatabaseBrowserController::GetNewPresetTemplatePath() const
{
    // The path ends in Factory/Factory/Default below the product's folder. For an effect with a
    // selected variation the second folder is the variation's name, for example
    // Factory/Room/Default for a variation called Room.
    const fs::path base = GetPresetsRoot() / GetProductDisplayName(kOwnProductId, true) / "Factory";
    const bool effect = GetOwnProductKind() == kEffectKind;
    if (effect && !mCurrentVariationName.empty())
        return (base / mCurrentVariationName / "Default").string();
    return (base / "Factory" / "Default").string();
}

// Clears the search text and the filter selections first and rebuilds the list once at the end, so
// that the query sees all filters gone. With refresh false the list keeps its old content and the
// selection of mSecondPacks stays.
void DatabaseBrowserController::ResetFilters(bool refresh)
{
    // Read before anything is reset, because SelectRow below changes the browser's selection and
    // the former number of rows would be lost.
    const int32_t selectedRows = mBrowser != nullptr ? mBrowser->GetSelectedRowCount() : 0;
    mModel.GetQueryState().searchText.clear();
    for (SmartFilledController* controller : std::initializer_list<SmartFilledController*>{
             &mPacks, &mTypes, &mSubtypes, &mCharacteristics, &mVariations, &mArtists, &mDesigners})
        controller->ClearSelection(false);
    if (refresh)
        mSecondPacks.ClearSelection(false);
    if (mBrowser != nullptr) {
        mBrowser->ClearSearchAndActiveFilters();
        mBrowser->ShowBanksPanel(false);
    }
    if (refresh)
        UpdatePresetList(true, true);
    if (mBrowser != nullptr) {
        mBrowser->SelectRow(mModel.GetCurrentIndex(), true);
        // A selection of two or more rows has been replaced by a single one, so the browser is
        // told. With none or one selected before, this extra notice is left out.
        if (selectedRows >= 2)
            mBrowser->OnResultListSelectionChanged();
    }
}

// ---- selection and navigation ----

bool DatabaseBrowserController::SelectPresetByPath(const std::string& path)
{
    // Paths are compared as exact text, so the caller has to pass the form in which the list
    // stores them. If no entry matches, the previous selection is cleared instead of kept.
    for (const PresetListEntry& entry : mModel.GetEntries())
        if (entry.path == path) {
            SelectEntry(entry, path);
            return true;
        }
    ClearSelection();
    return false;
}

void DatabaseBrowserController::SelectEntry(const PresetListEntry& entry, const std::string& path)
{
    // The index stays -1 when the path is not in the list. The preset then still becomes the
    // current one, but without a row of its own.
    int32_t index = -1;
    const auto& entries = mModel.GetEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].path == path) {
            index = static_cast<int32_t>(i);
            break;
        }
    // The entry may live in the list that is about to be replaced: copy it.
    const PresetDataId identity = entry.identity;
    mModel.SetCurrentPreset(identity, path, index);
    if (mBrowser != nullptr)
        mBrowser->SelectRow(index, ScrollsToCurrentRow());
}

void DatabaseBrowserController::ClearSelection()
{
    mModel.ResetCurrentPreset();
    if (mBrowser != nullptr)
        mBrowser->ClearResultSelection(static_cast<int32_t>(mModel.GetEntries().size()));
}

// Moves the selection without loading a preset from the list. The result is the new index, or -1
// when the step taker or the playlist handled the step, when the list is empty, or when the end is
// reached without wrap.
int32_t DatabaseBrowserController::SelectNextPreset(bool wrap)
{
    // The step taker is asked before the playlist and the list. When it returns true the step is
    // used up, and nothing here changes.
    if (mPresetStepTaker && mPresetStepTaker(1))
        return -1;
    // While a playlist plays, next is its next item, not the list's next row.
    if (IsPlaylistActive()) {
        if (IPlaylistAccess* playlists = FindPlaylists())
            playlists->LoadNextPreset();
        return -1;
    }
    const auto size = static_cast<int32_t>(mModel.GetEntries().size());
    const auto first = [this] {
        mModel.SelectNextEntry(0);
        if (mBrowser != nullptr)
            mBrowser->SelectRow(0, ScrollsToCurrentRow());
        return 0;
    };
    // Without a current preset there is nothing to step from, so the first call selects row 0
    // instead of row 1.
    if (mModel.GetCurrentPreset().mName.empty() && size > 0)
        return first();
    const int32_t found = mModel.FindEntryIndex(mModel.GetCurrentPreset(), mModel.GetCurrentIndex());
    if (found >= 0) {
        int32_t next = found + 1;
        // In a list of five, the step after index 4 goes to 0 with wrap. Without wrap the function
        // returns before touching the model, so the last entry stays selected.
        if (next == size) {
            if (!wrap)
                return -1;
            next = 0;
        }
        mModel.SelectNextEntry(next);
        if (mBrowser != nullptr)
            mBrowser->SelectRow(mModel.GetCurrentIndex(), ScrollsToCurrentRow());
        return mModel.GetCurrentIndex();
    }
    // The current preset is not in the list, for example because a filter removed it, so stepping
    // starts again at the top. An empty list leaves everything as it was.
    return size > 0 ? first() : -1;
}

int32_t DatabaseBrowserController::SelectPreviousPreset(bool wrap)
{
    if (mPresetStepTaker && mPresetStepTaker(-1))
        return -1;
    if (IsPlaylistActive()) {
        if (IPlaylistAccess* playlists = FindPlaylists())
            playlists->LoadPreviousPreset();
        return -1;
    }
    const auto size = static_cast<int32_t>(mModel.GetEntries().size());
    if (mModel.GetCurrentPreset().mName.empty() && size > 0) {
        mModel.SelectPreviousEntry(0);
        return 0;
    }
    const int32_t found = mModel.FindEntryIndex(mModel.GetCurrentPreset(), mModel.GetCurrentIndex());
    if (found >= 0 && found < size) {
        int32_t previous = found - 1;
        // With wrap, stepping back from index 0 in a list of five gives 4, the last entry.
        if (previous < 0 && wrap)
            previous = size - 1;
        mModel.SelectPreviousEntry(previous);
        if (mBrowser != nullptr)
            mBrowser->SelectRow(mModel.GetCurrentIndex(), ScrollsToCurrentRow());
        return mModel.GetCurrentIndex();
    }
    if (size == 0)
        return -1;
    mModel.SelectPreviousEntry(0);
    if (mBrowser != nullptr)
        mBrowser->ClearResultSelection(size);
    return 0;
}

void DatabaseBrowserController::SelectAndLoadFirstPreset()
{
    if (mModel.GetEntries().empty())
        return;
    // The first entry of the list, also while a playlist is open.
    mLoadingSelection = true;
    // LoadSelectedPreset works on the pending index, so it has to be set before the call. Calling
    // it directly, and not through LoadSelected, avoids the branch that would load the playlist's
    // item. The flag around the call keeps FirePresetChanged from being sent.
    mModel.SetPendingIndex(0);
    LoadSelectedPreset();
    mLoadingSelection = false;
}

// Sets the variation filter that the preset, type and name queries of this class read. A name
// belongs to one instrument here, so the key is searched by name together with mInstrumentId. An
// empty name switches the filter off.
void DatabaseBrowserController::SelectVariation(const std::string& name)
{
    const bool changed = name != mCurrentVariationName;
    mCurrentVariationName = name;
    if (!name.empty()) {
        const std::string key = mModel.QueryText("SELECT key_id FROM Variations WHERE name = ? AND instrument_id = ?",
                                                 {Value{name}, Value{int64_t{mInstrumentId}}});
        if (!key.empty()) {
            mVariationKeyId = std::atoi(key.c_str());
            mVariationFilterActive = true;
        } else {
            KLOG_LOC(kPresetLog, kLogError, "Could not find variation ", name, " in database !");
            // The key of the earlier variation stays in mVariationKeyId, but the queries look at
            // it only while the filter is active. An unknown name thus shows presets of all
            // variations instead of those of the former one.
            mVariationFilterActive = false;
        }
    } else {
        mVariationFilterActive = false;
    }
    // The filters and the list are rebuilt when the name differs, after the key and the flag are
    // in place, as their queries depend on both. Selecting the same name again looks its key up
    // anew but does not refresh the list.
    if (changed) {
        UpdateSmartFilledControllers(true);
        UpdatePresetList(true, true);
    }
}

void DatabaseBrowserController::UpdateTimeLastOpen(const std::string& path, uint64_t seconds)
{
    const std::string normalized = GetNormalizedPath(BelowRoot(GetPresetsRoot(), path), true);
    const int64_t key = mModel.QueryInt("SELECT key_id FROM Preset_Id WHERE file_path=?", {Value{normalized}});
    // A path without a row gives no positive key, and then nothing is written. The call updates
    // known presets and does not add new ones.
    if (key > 0)
        mModel.Run("UPDATE Preset_Id SET time_last_open=? WHERE key_id = ?",
                   {Value{std::to_string(seconds)}, Value{key}});
}

void DatabaseBrowserController::UpdateTimeLastOpen(const std::string& path)
{
    UpdateTimeLastOpen(path, SecondsSince1970());
}

bool DatabaseBrowserController::HasSingleSelection() const
{
    // No selected row also counts as a single selection, as does running without a browser.
    return mBrowser == nullptr || mBrowser->GetSelectedRowCount() <= 1;
}

// One of three things is enough: sound design mode, a current preset that is not a factory one, or
// a current preset that belongs to a playlist. Without a manager there is no current preset to
// judge, and the answer is false.
bool DatabaseBrowserController::AllowsFactoryOverwrite() const
{
    if (mManager == nullptr)
        return false;
    const PresetDataId& current = mManager->GetCurrentPreset().mId;
    return mManager->IsSoundDesignMode() || !current.mIsFactory || current.mPlaylistPreset != 0;
}

bool DatabaseBrowserController::AllowsSave() const
{
    if (GetOwnProductKind() == kEffectKind)
        return false;
    // A missing manager allows saving here, the opposite of AllowsFactoryOverwrite. A nonzero
    // mPlaylistPreset rules it out.
    return mManager == nullptr || mManager->GetCurrentPreset().mId.mPlaylistPreset == 0;
}

// Press and release use the same event, so the component sees a click without movement in between.
// A null or disabled component is ignored, as a disabled button would ignore a real click.
void DatabaseBrowserController::SimulateButtonClick(juce::Component* button)
{
    if (button == nullptr || !button->isEnabled())
        return;
    const juce::MouseEvent event = MakeSimulatedMouseEvent({});
    button->mouseDown(event);
    button->mouseUp(event);
}

// Speaks the context when it differs from the last one and otherwise the item alone. With the
// category Banks and the items A and B, the texts are "Browsing Banks, A" and then "B".
void DatabaseBrowserController::AnnounceBrowsing(const std::string& category, const std::string& item)
{
    std::string context = "Browsing " + category + ", ";
    // For these node kinds the number of entries is part of the context. A list that grows or
    // shrinks therefore counts as a new context and is announced again, even when the category is
    // the same.
    if (mBrowseNodeKind == 5 || mBrowseNodeKind == 7 || mBrowseNodeKind == 8)
        context += std::to_string(mModel.GetEntries().size()) + "presets, ";
    std::string text;
    if (context != mLastBrowseAnnouncement) {
        mLastBrowseAnnouncement = context;
        text = context;
    }
    text += item;
    if (mAnnouncer)
        mAnnouncer(text);
}

// ---- name lookups ----

namespace {

// The instrument rule of the name lookups; false: answer nothing.
bool AppendInstrumentRestriction(SqlPiece& query, const std::vector<std::string>& keys, int32_t key)
{
    // Key 0 stands for all instruments of this product. Any other key has to be one of the
    // product's own, compared as decimal text; if it is not, the query is left unchanged and the
    // caller returns its empty result without running it.
    if (key != 0) {
        if (std::find(keys.begin(), keys.end(), std::to_string(key)) == keys.end())
            return false;
        query += SqlPiece(" AND pi.instrument_key=?", {Value{int64_t{key}}});
        return true;
    }
    // The text begins with AND, so the query must already contain a WHERE condition. Adding the
    // KeyList with += appends its values behind those already bound, which keeps them in the order
    // of the placeholders.
    query.text += " AND pi.instrument_key IN (";
    query += KeyList(keys);
    query.text += ")";
    return true;
}

void AppendFirstColumns(const DatabaseBrowserController& controller, const SqlPiece& query,
                        std::vector<std::string>& out)
{
    controller.RunQuery(query, [&out](const Database::Row& row) {
        if (row.ColumnCount() > 0 && !row.IsNull(0))
            out.push_back(row.GetText(0));
        return true;
    });
}

}  // namespace

void DatabaseBrowserController::FindPresetFiles(std::vector<PresetFileMatch>& out, const std::string& name,
                                                const std::string& bank, int32_t instrumentKey) const
{
    // Cleared before the instrument check, so that the early return leaves an empty result and not
    // the matches of an earlier call. The other Find methods do the same.
    out.clear();
    SqlPiece query("SELECT pi.file_path, pi.instrument_key FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack "
                   "WHERE pi.name=?",
                   {Value{name}});
    if (!bank.empty())
        query += SqlPiece(" AND p.name=? ", {Value{bank}});
    if (!AppendInstrumentRestriction(query, mModel.GetProductKeys(), instrumentKey))
        return;
    RunQuery(query, [&out](const Database::Row& row) {
        if (row.ColumnCount() == 2)
            out.push_back({row.GetText(0), static_cast<int32_t>(std::atoi(row.GetText(1).c_str()))});
        return true;
    });
}

void DatabaseBrowserController::FindPresetNames(std::vector<std::string>& out, const std::string& prefix,
                                                const std::string& bank, int32_t instrumentKey) const
{
    out.clear();
    // The percent sign is added to the bound value, not to the SQL text. "Ba" becomes "Ba%" and
    // matches names that begin with it, and an empty prefix matches any name.
    SqlPiece query("SELECT DISTINCT pi.name FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE pi.name "
                   "LIKE ?",
                   {Value{prefix + "%"}});
    if (!bank.empty())
        query += SqlPiece(" AND p.name=? ", {Value{bank}});
    if (!AppendInstrumentRestriction(query, mModel.GetProductKeys(), instrumentKey))
        return;
    query.text += " ORDER BY pi.name";
    AppendFirstColumns(*this, query, out);
}

void DatabaseBrowserController::FindPackNames(std::vector<std::string>& out, const std::string& prefix,
                                              const std::string& presetName, int32_t instrumentKey) const
{
    out.clear();
    SqlPiece query("SELECT DISTINCT p.name FROM Packs p INNER JOIN Preset_Id pi ON pi.pack = p.key_id WHERE p.name "
                   "LIKE ?",
                   {Value{prefix + "%"}});
    // Narrows the banks to those that hold a preset of this name, so a name typed first limits
    // which banks are suggested. An empty name leaves the condition out.
    if (!presetName.empty())
        query += SqlPiece(" AND pi.name=? ", {Value{presetName}});
    if (!AppendInstrumentRestriction(query, mModel.GetProductKeys(), instrumentKey))
        return;
    query.text += " ORDER BY p.name";
    AppendFirstColumns(*this, query, out);
}

void DatabaseBrowserController::FindInstrumentNames(std::vector<std::string>& out, const std::string& prefix,
                                                    const std::string& presetName, const std::string& bank) const
{
    out.clear();
    SqlPiece query("SELECT DISTINCT i.name FROM Instruments i INNER JOIN Preset_Id pi ON i.key_id = pi.instrument_key "
                   "INNER JOIN Packs p ON p.key_id = pi.pack WHERE i.name LIKE ?",
                   {Value{prefix + "%"}});
    if (!presetName.empty())
        query += SqlPiece(" AND pi.name=? ", {Value{presetName}});
    if (!bank.empty())
        query += SqlPiece(" AND p.name=? ", {Value{bank}});
    // There is no single instrument key to choose here, so the answer is limited to all
    // instruments of the product. The keys are bound last because their placeholders come after
    // those for the prefix, the preset name and the bank.
    query.text += " AND i.key_id IN (";
    query += KeyList(mModel.GetProductKeys());
    query.text += ") ORDER BY i.name";
    AppendFirstColumns(*this, query, out);
}

void DatabaseBrowserController::SetImportExtensions(const std::string& preset, const std::string& backup)
{
    mPresetFileExtension = preset;
    mBackupFileExtension = backup;
    UpdateImportWildcard();
}

void DatabaseBrowserController::UpdateImportWildcard()
{
    // Extensions are given without a dot. "abc" and "xyz" give "*.abc;*.xyz", one alone gives just
    // its own pattern, and two empty ones give an empty wildcard.
    std::string wildcard;
    if (!mPresetFileExtension.empty())
        wildcard = "*." + mPresetFileExtension;
    if (!mBackupFileExtension.empty())
        wildcard += (wildcard.empty() ? "*." : ";*.") + mBackupFileExtension;
    mImportWildcard = wildcard;
}

// ---- loading and stepping ----

void DatabaseBrowserController::SendLoadRequest(const PresetLoadRequest& request)
{
    // A whole preset from the browser: no playlist item is current any more.
    if (request.slot == 0)
        if (IPlaylistAccess* playlists = FindPlaylists())
            playlists->ClearCurrentItem();
    // The text form is for OnLoadRequest, which is called before the manager gets the request and
    // also when there is no manager. The request itself keeps its wide path unchanged.
    std::string path = GenericUtf8(request.path);
    std::replace(path.begin(), path.end(), '\\', '/');
    OnLoadRequest(path);
    if (mManager != nullptr)
        mManager->RequestPresetLoad(request);
}

// Makes the entry current and hands the request to the manager. True means that the request was
// passed on, not that the preset was read successfully. An index outside the list, an entry
// without a path or a missing manager gives false.
bool DatabaseBrowserController::LoadPreset(int32_t index)
{
    // Runs before the entries are looked at, so that the bounds check and the access below work on
    // the same state of the list.
    CatchUpWrittenPresetRows();
    const auto& entries = mModel.GetEntries();
    if (entries.empty() || index < 0 || index >= static_cast<int32_t>(entries.size()))
        return false;
    // A copy, because the calls below change the model and go through the manager, and a reference
    // into the list would not outlive a rebuild.
    const PresetListEntry entry = entries[static_cast<size_t>(index)];
    if (entry.path.empty())
        return false;
    // An entry without an instrument id does not become the current preset, though its file is
    // still requested below.
    if (entry.identity.mInstrumentId != 0)
        mModel.SetCurrentPreset(entry.identity, entry.path, index);
    if (mManager == nullptr)
        return false;
    // Presets from the list go to the main slot.
    mManager->SetEditedSlot(0);
    PresetLoadRequest request;
    request.path = fs::path(entry.path).wstring();
    request.slot = 0;
    request.targetProductId = kOwnInstrument;
    request.readOption = 1;
    request.markModified = false;
    request.setIndex = 1;
    SendLoadRequest(request);
    // Whatever the manager did with the request, no playlist item is current.
    if (IPlaylistAccess* playlists = FindPlaylists())
        playlists->ClearCurrentItem();
    return true;
}

bool DatabaseBrowserController::LoadPresetFromPath(bool asynchronous, int32_t slot, const std::string& path,
                                                   int32_t readFlags)
{
    // The main slot needs a file. For the other slots an empty path is allowed and passes through
    // unresolved to the request.
    if (slot == 0 && path.empty())
        return false;
    Korvane::CTiming timing("Korvane::JuceKorvaneLib::PresetBrowserController::LoadPresetFromPath", kLogInfo,
                            "timing");
    // The info panel's save rewrites the current preset's file: that is no
    // new preset to load.
    if (mManager != nullptr && mManager->IsSavingFromInfoPanel()) {
        KLOG(kPresetLog, kLogWarning, "Do not load the preset when we changed its info through the info panel");
        return false;
    }
    std::string resolved = path;
    if (!path.empty()) {
        const fs::path root = GetPresetsRoot();
        std::error_code error;
        // A relative path goes straight below the root, without a check whether the file exists
        // there. An absolute path is kept when it exists.
        if (fs::path(path).is_relative()) {
            resolved = BelowRoot(root, path);
        } else if (!fs::exists(path, error) || error) {
            // An absolute path that names nothing is read below the root.
            std::string base = root.generic_string();
            // The path brings its own leading separator, so those at the end of the root are
            // removed first. With the root "/data/Presets/" and the path "/Bank/A", the result is
            // "/data/Presets/Bank/A".
            while (!base.empty() && (base.back() == '/' || base.back() == '\\'))
                base.pop_back();
            resolved = base + path;
        }
    }
    PresetLoadRequest request;
    request.path = fs::path(resolved).wstring();
    request.slot = slot;
    request.targetProductId = kOwnInstrument;
    // Clears the bit of value 2 and keeps the others: 3 becomes 1, 2 becomes 0 and 5 stays 5.
    request.readOption = readFlags & ~2;
    request.markModified = false;
    request.setIndex = asynchronous ? 1 : 0;
    SendLoadRequest(request);
    return true;
}

// Moves the pending entry and shows it, but does not load it; LoadSelected does that as a separate
// step. While a playlist is active the step goes to the playlist instead, and a fraction is not
// counted there.
PresetDataId DatabaseBrowserController::StepPreset(StepDelta delta)
{
    int32_t steps = delta.steps;
    const float fraction = delta.fraction;
    CatchUpWrittenPresetRows();
    if (IsPlaylistActive()) {
        IPlaylistAccess* playlists = FindPlaylists();
        if (steps != 0)
            playlists->StepItem(steps);
        Announce(playlists->GetSelectedItemName());
        return GetSelectedPresetId();
    }
    // Fractions add up across calls until they make a step. Two turns of 0.3 give 0.6, which
    // passes 0.55, so one step is added and -0.4 remains. Because the threshold lies above one
    // half, the remainder after a step is still short of the opposite threshold, and a slight turn
    // back does not undo it at once.
    mStepRemainder += fraction;
    if (mStepRemainder >= 0.55f) {
        mStepRemainder -= 1.0f;
        ++steps;
    } else if (mStepRemainder <= -0.55f) {
        mStepRemainder += 1.0f;
        --steps;
    }
    const auto& entries = mModel.GetEntries();
    const auto count = static_cast<int32_t>(entries.size());
    // A step starts from the entry still pending, so quick steps add up before anything is loaded.
    // Without one it starts from the current preset, or from index 0 when that is not in the list.
    int32_t start = mModel.GetPendingIndex();
    if (start < 0)
        start = std::max(0, mModel.FindEntryIndex(mModel.GetCurrentPreset(), mModel.GetCurrentIndex()));
    PresetDataId stepped;
    int32_t candidate = start;
    // Tries further multiples of the step until an entry with an instrument id turns up, and gives
    // up after count tries. An empty list skips the loop, which also avoids a division by zero,
    // and returns a default id.
    for (int32_t i = 1; i <= count; ++i) {
        // The remainder of a negative number is negative or zero in C++, so count is added before
        // the second modulo. With start 0, one step back and five entries, -1 becomes 4, and the
        // list wraps at both ends.
        candidate = ((start + i * steps) % count + count) % count;
        mModel.SetPendingIndex(candidate);
        stepped = entries[static_cast<size_t>(candidate)].identity;
        if (stepped.mInstrumentId != 0)
            break;
    }
    if (mBrowser != nullptr) {
        if (mBrowser->IsBrowserShowing())
            mBrowser->OnResultListSelectionChanged();
        mBrowser->ShowSteppedRow(candidate, mStepRemainder);
        if (mManager != nullptr)
            mManager->SetReservedParam11(1.0f);
        RefreshToolbar(false);
    }
    // A call with no whole step, such as the one from HighlightFirstEntry, refreshes the display
    // above but does not report a moved entry.
    if (candidate != start)
        OnPendingEntryMoved();
    return stepped;
}

bool DatabaseBrowserController::OnKeyPressed(const juce::KeyPress& key)
{
    if (!IsPlaylistActive()) {
        if (mManager != nullptr)
            mManager->NotifyBrowserKey();
        // False tells JUCE that the key was not used, so it goes on to other components. With an
        // active playlist the up and down keys are consumed.
        return false;
    }
    IPlaylistAccess* playlists = FindPlaylists();
    if (key.getKeyCode() == juce::KeyPress::downKey) {
        playlists->LoadNextPreset();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::upKey) {
        // Over a song row to the previous song's last item; nothing before
        // the first item, and the key is still taken.
        playlists->LoadPreviousPreset();
        return true;
    }
    return false;
}

// Chooses what one step means. Without a playlist, it is a preset that gets loaded, unless the
// keyboard browses and flag is false; then the browser's parent or own selection moves. With a
// playlist, it is an item or a whole song.
void DatabaseBrowserController::StepPreviousOrNext(bool flag, int32_t delta)
{
    if (!IsPlaylistActive()) {
        if (mManager != nullptr)
            mManager->NotifyBrowserKey();
        if (!mKeyboardBrowsing || flag)
            LoadNextPreset(delta);
        else if (IsAtPresetLevel())
            StepParentSelection(delta);
        else
            MoveSelection(delta, 0, true);
        return;
    }
    IPlaylistAccess* playlists = FindPlaylists();
    // Long playlists step by song while the keyboard browses them.
    if (!mKeyboardBrowsing || flag || playlists->GetSongCount() < kSongStepThreshold) {
        if (delta < 0)
            playlists->LoadPreviousPreset();
        else
            playlists->LoadNextPreset();
    } else {
        playlists->LoadAdjacentSong(delta > 0);
    }
}

void DatabaseBrowserController::Previous(bool flag) { StepPreviousOrNext(flag, -1); }

void DatabaseBrowserController::Next(bool flag) { StepPreviousOrNext(flag, 1); }

void DatabaseBrowserController::HighlightFirstEntry()
{
    if (mModel.GetEntries().empty())
        return;
    // A leftover fraction could otherwise add to later turns from an entry that the user has left.
    // The step of zero then shows entry 0 through the usual path without loading it.
    mStepRemainder = 0.0f;
    mModel.SetPendingIndex(0);
    StepPreset({0, 0.0f});
}

void DatabaseBrowserController::LoadSelected()
{
    if (IsPlaylistActive())
        FindPlaylists()->LoadCurrentItem();
    else
        LoadSelectedPreset();
}

void DatabaseBrowserController::LoadSelectedPreset()
{
    try {
        // Turns the pending entry into the selection, and -1 means there is nothing to load. The
        // change notice below is sent in either case, unless SelectAndLoadFirstPreset is running.
        const int32_t index = mModel.ApplyPendingSelection();
        if (index != -1)
            LoadPreset(index);
        if (!mLoadingSelection && mBrowser != nullptr)
            mBrowser->FirePresetChanged();
    } catch (const std::exception& error) {
        KLOG(kPresetLog, kLogError, "Error during preset loading ! ", error.what());
        // An exception may leave the manager in its loading state, so that state is ended here.
        // Since neither handler rethrows, callers such as SelectAndLoadFirstPreset go on and can
        // reset their own flags.
        if (mManager != nullptr)
            mManager->SetPresetLoading(false, 0);
    } catch (...) {
        KLOG(kPresetLog, kLogError, "Error during preset loading !");
        if (mManager != nullptr)
            mManager->SetPresetLoading(false, 0);
    }
}

void DatabaseBrowserController::LoadNextPreset(int32_t delta)
{
    // Drops the remainder so that the step is exactly delta entries and no earlier fraction is
    // mixed in. StepPreset then sets the pending entry that LoadSelected loads.
    mStepRemainder = 0.0f;
    StepPreset({delta, 0.0f});
    LoadSelected();
}

// Prefers the pending entry over the current one. The result is 0 when the current preset is not
// in the list and even when the list is empty, so it has to be checked against the size before
// use.
int32_t DatabaseBrowserController::GetSelectedPresetIndex() const
{
    const int32_t pending = mModel.GetPendingIndex();
    if (pending >= 0)
        return pending;
    return std::max(0, mModel.FindEntryIndex(mModel.GetCurrentPreset(), mModel.GetCurrentIndex()));
}

PresetDataId DatabaseBrowserController::GetSelectedPresetId() const
{
    if (IsPlaylistActive()) {
        // The playlist supplies a path, not an identity, so the identity is looked up in the
        // database. An empty path gives a default id without a query.
        const std::filesystem::path item = FindPlaylists()->GetSelectedEntryPath();
        return item.empty() ? PresetDataId() : GetPresetDataIdFromPath(item.generic_string());
    }
    const auto& entries = mModel.GetEntries();
    int32_t index = mModel.GetPendingIndex();
    if (index < 0)
        index = std::max(0, mModel.FindEntryIndex(mModel.GetCurrentPreset(), mModel.GetCurrentIndex()));
    // Covers the empty list, where the index is 0 and the size is 0 as well, and a pending index
    // beyond the end.
    if (index >= static_cast<int32_t>(entries.size()))
        return {};
    return entries[static_cast<size_t>(index)].identity;
}

std::string DatabaseBrowserController::GetPresetPathFor(const PresetDataId& id) const
{
    const fs::path folder =
        GetPresetsRoot() / GetProductDisplayName(ProductTableId(id.mInstrumentId), true);
    // Builds the path from the identity alone, without asking the database or checking that the
    // file exists.
    const fs::path path = fs::absolute(JuceKorvaneLib::GetPresetFilePath(id, folder, id.mIsFactory));
    return path.generic_string();
}

std::string DatabaseBrowserController::GetCurrentPresetKey() const
{
    if (mManager == nullptr || mManager->GetCurrentPath().empty())
        return {};
    // NotifyPresetLoaded compares this text directly with the paths of the list entries, so a
    // change to the form of either one would stop the loaded preset from being found.
    return GetNormalizedPath(GenericUtf8(mManager->GetCurrentPath()), false);
}

std::string DatabaseBrowserController::GetInstrumentName(const PresetDataId& id) const
{
    return GetInstrumentName(id.mInstrumentId);
}

std::string DatabaseBrowserController::GetInstrumentName(int32_t instrumentId) const
{
    return GetProductDisplayName(ProductTableId(instrumentId), false);
}

// Brings the list's selection in line with the preset that the manager has loaded. When only a
// part was loaded the whole preset is still the same, so the selection is left alone, but the
// browser and the toolbar are refreshed either way.
void DatabaseBrowserController::NotifyPresetLoaded(bool partOnly)
{
    Korvane::CTiming timing("Korvane::JuceKorvaneLib::PresetBrowserController::NotifyPresetLoaded", kLogInfo,
                            "timing");
    if (!partOnly && mManager != nullptr) {
        const std::string path = GetCurrentPresetKey();
        const auto& entries = mModel.GetEntries();
        int32_t found = -1;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].path == path) {
                found = static_cast<int32_t>(i);
                break;
            }
        // A preset loaded from elsewhere or hidden by a filter has no row, so the old selection is
        // cleared rather than left on a different preset.
        if (found < 0) {
            ClearSelection();
        } else if (!path.empty()) {
            const PresetDataId& current = mManager->GetCurrentPreset().mId;
            // A loaded preset without an instrument id leaves the model's current preset
            // unchanged.
            if (current.mInstrumentId != 0)
                mModel.SetCurrentPreset(current, path, found);
        } else {
            mModel.ResetCurrentPreset();
        }
        // The loaded preset's place among the model's short records (by
        // their second text, the file path), or none.
        const auto& records = mModel.GetShortRecords();
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&path](const auto& entry) { return entry.second == path; });
        mModel.SetShortRecordIndex(record == records.end() ? -1 : static_cast<int32_t>(record - records.begin()));
    }
    if (mBrowser != nullptr)
        mBrowser->Refresh();
    RefreshToolbar(true);
}

// ---- IPresetBrowserController ----

std::vector<PresetDataId> DatabaseBrowserController::GetResultList() const
{
    // The browser itself is never const: a read catches up with rows written elsewhere.
    const_cast<DatabaseBrowserController*>(this)->CatchUpWrittenPresetRows();
    std::vector<PresetDataId> list;
    list.reserve(mModel.GetEntries().size());
    for (const PresetListEntry& entry : mModel.GetEntries())
        list.push_back(entry.identity);
    return list;
}

int32_t DatabaseBrowserController::GetCurrentIndex() const
{
    return mModel.GetCurrentIndex();
}

PresetDataId DatabaseBrowserController::GetCurrentPresetId() const
{
    // The preset the manager loaded (the list's entry may still be pending,
    // or the preset may come from elsewhere); the list's own without one.
    if (mManager == nullptr)
        return mModel.GetCurrentPreset();
    return mManager->GetCurrentPreset().mId;
}

std::vector<std::string> DatabaseBrowserController::GetInstrumentKeys() const
{
    return mModel.GetProductKeys();
}

IPlaylistAccess* DatabaseBrowserController::GetPlaylistController() { return FindPlaylists(); }

// The playlist access is looked up through the manager on each call and not stored. It is null
// without a manager or without a preset browser controller, so callers test it, or first ask
// IsPlaylistActive.
IPlaylistAccess* DatabaseBrowserController::FindPlaylists() const
{
    PresetBrowserController* browser = mManager != nullptr ? mManager->FindPresetBrowserController() : nullptr;
    return browser != nullptr ? browser->GetPlaylistController() : nullptr;
}

bool DatabaseBrowserController::LoadPresetFromPath(int32_t kind, int32_t slot, const std::string& path, int32_t flags)
{
    // The comparison makes the first argument a bool, which selects the other overload. Passing
    // kind itself would call this same function again without end. Any nonzero kind counts as
    // asynchronous.
    return LoadPresetFromPath(kind != 0, slot, path, flags);
}

std::vector<PresetCandidate> DatabaseBrowserController::FindPresetsByName(const std::string& name,
                                                                         const std::string& bank,
                                                                         int32_t instrumentId)
{
    std::vector<PresetFileMatch> matches;
    FindPresetFiles(matches, name, bank, instrumentId);
    std::vector<PresetCandidate> candidates;
    for (const PresetFileMatch& match : matches)
        candidates.push_back({match.filePath, match.instrumentKey});
    return candidates;
}

std::vector<std::string> DatabaseBrowserController::CompletePresetNames(const std::string& prefix,
                                                                        const std::string& bank,
                                                                        int32_t instrumentId)
{
    std::vector<std::string> names;
    FindPresetNames(names, prefix, bank, instrumentId);
    return names;
}

std::vector<std::string> DatabaseBrowserController::CompleteBankNames(const std::string& prefix,
                                                                      const std::string& presetName,
                                                                      int32_t instrumentId)
{
    std::vector<std::string> names;
    FindPackNames(names, prefix, presetName, instrumentId);
    return names;
}

std::vector<std::string> DatabaseBrowserController::CompleteInstrumentNames(const std::string& prefix,
                                                                            const std::string& presetName,
                                                                            const std::string& bank)
{
    std::vector<std::string> names;
    FindInstrumentNames(names, prefix, presetName, bank);
    return names;
}

// Same query as GetPresetRecords, with list passed on as useInstrumentSet. The identities are
// moved out of the temporary records, which are not needed afterwards.
std::vector<PresetDataId> DatabaseBrowserController::GetPresetsByTypesAndPacks(
    int32_t presetMode, const std::string& pack, int32_t factoryKind, const std::string& type, int32_t productId,
    const std::string& subtype, const std::vector<std::string>& characteristics, bool list) const
{
    std::vector<PresetDataId> ids;
    for (PresetData& data :
         GetPresetRecords(presetMode, pack, factoryKind, type, productId, subtype, characteristics, list))
        ids.push_back(std::move(data.mId));
    return ids;
}

bool DatabaseBrowserController::DeleteUserBank(const std::string& name)
{
    // An empty name and the bank called Factory are refused before anything is looked up or
    // deleted.
    if (name.empty() || name == "Factory")
        return false;
    const std::string pack = mModel.GetPackKey(name, false);
    if (pack.empty())
        return false;
    // The rows are collected before the first deletion, so that the table is not changed while the
    // query is still reading from it.
    std::vector<std::pair<int64_t, std::string>> presets;
    mModel.Run("SELECT key_id, file_path FROM Preset_Id WHERE pack = ?", {Value{int64_t{std::atoll(pack.c_str())}}},
               [&presets](const Database::Row& row) {
                   presets.emplace_back(row.GetInt(0), row.GetText(1));
                   return true;
               });
    std::set<fs::path> folders;
    for (const auto& [key, path] : presets) {
        std::error_code error;
        fs::remove(path, error);
        // A failed deletion is logged and the loop goes on, and the row is removed from the
        // database all the same. A file that was already gone is no error for fs::remove and is
        // not logged.
        if (error)
            KLOG(kPresetLog, kLogError, "The preset file ", path, " cannot be deleted: ", error.message());
        folders.insert(fs::path(path).parent_path());
        mModel.DeletePreset(key, true);
    }
    // Folders are handled after all files, since a folder can be empty only then, and the set
    // holds each one once. A folder that still contains something else stays, as does one that
    // cannot be read.
    for (const fs::path& folder : folders) {
        std::error_code error;
        if (fs::is_empty(folder, error) && !error)
            fs::remove(folder, error);
    }
    // Comes after the presets are deleted, because rows they still pointed to would count as
    // referenced. The filters and the list are rebuilt last, from the cleaned tables.
    mModel.DeleteUnreferencedRows(true);
    UpdateSmartFilledControllers(false);
    UpdatePresetList(true, true);
    return true;
}

void DatabaseBrowserController::GetKnownPresetFiles(PathsAndStamps& files, int32_t instrumentKey)
{
    if (mScanner != nullptr)
        mScanner->GetPathsAndStamps(files, instrumentKey);
}

bool DatabaseBrowserController::ProcessPresetsFiles(const fs::path& folder, PathsAndStamps& files,
                                                    const std::string& packFilter, bool hidden)
{
    if (mScanner == nullptr)
        return false;
    const bool written = mScanner->ProcessPresetsFiles(folder, files, packFilter, hidden);
    // Rows are marked as written only when the scan reports a change, so an unchanged folder does
    // not set the mark.
    if (written)
        MarkPresetRowsWritten();
    return written;
}

void DatabaseBrowserController::TriggerToolbarSave(int32_t saveAs)
{
    // The save goes through the preset toolbar of the editor, as its own
    // save control does; without one there is nothing to save with.
    if (!mSaveAction) {
        KLOG(kPresetLog, kLogNotice, "No preset toolbar to save the current preset with");
        return;
    }
    // The toolbar decides how the current preset is saved (a playlist's
    // copy in place, a factory preset through save as), as its own save
    // control does.
    mSaveAction(saveAs != 0);
}

}  // namespace Korvane::JuceKorvaneLib
