/*
 * Keeps the preset browser's result list and its filter categories in step with the preset
 * database. A change of search text, section or category selection ends in UpdatePresetList, which
 * has FilterPresetList build one SQL statement, refill the model's entries and mark the names that
 * still match in the categories, and then shows the entries in the view.
 * UpdateSmartFilledControllers instead reads afresh which items the categories offer. InitFilters
 * has to run before that, and the query state in the model has to be set before the clauses are
 * built, because BuildWhereClauses reads the section from it. Scans reach this code through
 * TimerTick, which compares flags and status values and re-reads only when something has changed.
 * The view and the manager may be absent, so both are tested before use.
 */
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"

#include <initializer_list>
#include <stdexcept>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "basictools/Log.h"
#include "basictools/Timing.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PreferenceKeys.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"

namespace Korvane::JuceKorvaneLib {

namespace {

namespace fs = std::filesystem;
namespace Q = PresetListQuery;
using Value = Database::Value;

constexpr const char* kDatabaseLog = "database";


// Fills an entry from one row of the result-list select (integers read as
// numbers, NULL as 0 or empty). Texts are copied into the entry's own
// strings, so that an entry of the previous list is refilled in place.
void ReadResultRow(const Database::Row& row, PresetListEntry& entry)
{
    // The highest column read below is 26, so a row needs 27 columns. A shorter row leaves the
    // entry untouched.
    if (row.ColumnCount() < 27)
        return;
    const auto text = [&row](std::string& field, int column) {
        const std::string_view value = row.GetTextView(column);
        field.assign(value.data(), value.size());
    };
    const auto number = [&row](int column) { return static_cast<int32_t>(row.GetInt(column)); };
    // Column 16, is_allowed.value, is 1 in every row of this list.
    PresetDataId& id = entry.identity;
    text(id.mPack, 3);
    text(id.mName, 1);
    text(id.mType, 2);
    text(id.mSoundDesigner, 6);
    text(id.mArtist, 26);
    id.mMode = number(14);
    id.mInstrumentId = number(11);
    id.mInstrumentPart1 = number(18);
    id.mInstrumentPart2 = number(19);
    id.mInstrumentPart1VariationIdx = number(20);
    id.mInstrumentPart2VariationIdx = number(21);
    text(id.mInstrumentVersion, 22);
    text(id.mInstVersionPart1, 23);
    text(id.mInstVersionPart2, 24);
    // Only an exact 1 sets these flags; a NULL reads as 0 and so gives false.
    id.mIsFavorite = number(12) == 1;
    id.mIsFactory = number(13) == 1;
    id.mVariationIndex = number(17);
    text(id.mSubtype, 8);
    entry.key = row.GetInt(4);
    text(entry.path, 5);
    // What counts is whether the column is NULL, not its value: a stored 0 would still make the
    // preset featured.
    entry.featured = !row.IsNull(15);
    entry.libraryFactory = number(25) == 1;
}

}  // namespace

DatabaseBrowserController::DatabaseBrowserController(PresetBrowserModel& model, PresetDatabaseScanner* scanner,
                                                     IPresetManager* manager)
    : mModel(model), mScanner(scanner), mManager(manager)
{
    mSubtypes.showEmptyName = false;
    mVariations.useDisplayName = true;
    if (mScanner != nullptr)
        mScanner->SetScanEndedCallback([this, alive = std::weak_ptr<bool>(mAlive)] {
            // The re-read is posted to the message thread instead of being run inside the
            // scanner's callback. The controller may be gone by the time the message is delivered,
            // so the lambda carries a weak pointer and touches the controller only if that can
            // still be locked.
            juce::MessageManager::callAsync([this, alive] {
                if (alive.lock())
                    OnDatabaseTimer();
            });
        });
}

DatabaseBrowserController::~DatabaseBrowserController() = default;

// ---- set-up ----

void DatabaseBrowserController::InitFilters()
{
    // Builds the description of one category. Unless told otherwise a category is sorted and takes
    // a single selection; the banks and the designers turn sorting off.
    const auto record = [](const char* table, const char* column, const char* display, const char* alias,
                           bool sorted = true, bool multi = false) {
        FilterTableInfo info;
        info.table = table;
        info.column = column;
        info.displayName = display;
        info.alias = alias;
        info.sortItems = sorted;
        info.multiSelect = multi;
        return info;
    };
    const FilterTableInfo banks = record("Packs", "pack", "Banks", "p", false);
    // The banks' description serves two controllers. This one reads its items from the database,
    // while mSecondPacks later takes over the same items without a query of its own.
    mPacks.Init(banks, this);
    mTypes.Init(record("Types_V2", "type_v2", "Types", "t"), this);
    mSubtypes.Init(record("Subtypes_V2", "subtype_v2", "Subtypes", "st"), this);
    mVariations.Init(record("Variations", "instrument_variation_key_id", "Instruments", "v"), this);
    HideVariationsFilter();
    mArtists.Init(record("Artists", "artist", "Artists", "a"), this);
    // The one category with multiple selection. Its selected items are combined with AND, which is
    // why FilterPresetList counts rows per preset for it.
    mCharacteristics.Init(record("Characteristics", "", "Styles", "c", true, true), this);
    mDesigners.Init(record("Sound_Designers", "sound_designer", "Sound Designers", "sd", false), this);
    mSecondPacks.Init(banks, this);
    // UpdateSmartFilledControllers returns at once until this is set, so that no category is
    // filled before its Init.
    mFiltersInitialized = true;
    BuildBrowseTree();
    // Takes note of a scan that was already running when the filters were set up, without waiting
    // for the first tick.
    FollowPopulation();
}

// Only raises flags; they are lowered in FinishPopulation and TimerTick. A scan of our own also
// clears mPopulationSeenFinished, so that the first tick which finds it no longer running calls
// FinishPopulation. Waiting for another instance sets mWaitingForPopulation instead, and its end
// is read from the database status.
void DatabaseBrowserController::FollowPopulation()
{
    if (mScanner == nullptr)
        return;
    if (mScanner->IsWaitingForOtherInstance()) {
        if (!mWaitingForPopulation) {
            mWaitingForPopulation = true;
            mPopulating = true;
        }
    } else if (mScanner->IsScanning()) {
        mPopulating = true;
        mPopulationSeenFinished = false;
    }
}

// A scanner that waits for another instance does not count as running here, even if it reports
// that it is scanning.
bool DatabaseBrowserController::IsOwnPopulationRunning() const
{
    return mScanner != nullptr && mScanner->IsScanning() && !mScanner->IsWaitingForOtherInstance();
}

void DatabaseBrowserController::HideVariationsFilter()
{
    // Besides hiding the widgets, this keeps the category out of the matching pass, which skips
    // disabled categories. Its items are still read with the others.
    mVariations.isEnabled = false;
    for (IFilterListView* view : mVariations.GetComponents())
        if (view != nullptr)
            view->HideParent();
}

// ---- the result list ----

void DatabaseBrowserController::SetSearchText(const std::string& text)
{
    // Only stores the text. The result list follows at the next UpdatePresetList with refilter
    // set, which reads the text back from the state.
    mModel.GetQueryState().searchText = text;
    if (!text.empty() && mManager != nullptr)
        mManager->AddUsageEvent("Filter", "Search", nlohmann::json(text), 0);
}

// Sections are numbers that BuildWhereClauses turns into conditions: 0 adds none, 1 keeps
// favourites, 2 the current tag and 3 the packs whose factory column is 0. The view is told the
// section even if it is unchanged; everything after that runs only on a real change.
void DatabaseBrowserController::SetBrowseSection(int32_t mode, bool keepFilters)
{
    if (mBrowser != nullptr)
        mBrowser->ShowListMode(mode);
    int32_t& current = mModel.GetQueryState().listMode;
    if (mode == current)
        return;
    // The old section must be copied out first, since current is a reference into the model and
    // the next line overwrites it.
    const int32_t previous = current;
    current = mode;
    if (mManager != nullptr && mManager->IsSoundStoreCreated())
        if (PresetBrowserController* owner = mManager->FindPresetBrowserController())
            owner->ClearStoreStateFlag();
    // Entering section 3 leaves the filters alone, while 1 and 2 reset them. On the way back to 0,
    // keepFilters matters only when coming from 1 or 2: from 3 the list is simply read again.
    if (mode != 0) {
        if (mode != 3)
            ResetFilters(false);
        if (mBrowser != nullptr)
            mBrowser->ScrollResultListToTop();
        UpdatePresetList(true, true);
    } else if (keepFilters && previous != 3) {
        ResetFilters(true);
    } else {
        UpdatePresetList(true, true);
    }
    // The keyboard hears when the liked section comes or goes.
    if (mode == 1 || previous == 1)
        SendLikedStateToKeyboard(mode == 1);
    // The keyboard's browse node keeps its item while the new section still
    // offers it; else its selection moves one item up.
    if (mBrowseCurrent != nullptr) {
        const Visitable& node = *mBrowseCurrent;
        bool valid = false;
        // The items of a fed node can be partly hidden, so its selection is looked up among the
        // shown indices instead of being compared with a count. With 0, 2 and 5 shown, a selection
        // of 3 is not valid although it lies below 5. A node with fixed children needs only the
        // range check.
        if (node.IsFed()) {
            const std::vector<int32_t> shown = node.controller->GetShownIndices();
            valid = std::find(shown.begin(), shown.end(), node.selection) != shown.end();
        } else {
            valid = node.selection >= 0 && node.selection < static_cast<int32_t>(node.children.size());
        }
        if (valid)
            RefreshHighlight();
        else
            MoveSelection(-1, 2, true);
    }
    SendDisplayToKeyboard(GetDisplay());
    // The entries may have been replaced above, so the current preset is looked up again by its
    // path; a row number from the old list would no longer fit.
    if (!mModel.GetCurrentPath().empty())
        SelectPresetByPath(mModel.GetCurrentPath());
}

// Runs the result list's query for the given search and order and leaves the outcome in the
// model's entries. The view is not touched; UpdatePresetList shows the entries afterwards.
void DatabaseBrowserController::FilterPresetList(const std::string& text, int32_t listMode, bool favoritesFirst,
                                                 bool featuredFirst, int32_t sortColumn, bool sortDescending,
                                                 int32_t secondarySortColumn, bool secondarySortDescending)
{
    // The arguments go into the shared state before anything is built, because BuildWhereClauses
    // takes the section from there and the matching pass takes the search text.
    PresetBrowserModel::PresetSearchState& state = mModel.GetQueryState();
    state.searchText = text;
    state.listMode = listMode;
    state.favoritesFirst = favoritesFirst;
    state.featuredFirst = featuredFirst;
    state.sortColumn = sortColumn;
    state.sortDescending = sortDescending;
    state.secondarySortColumn = secondarySortColumn;
    state.secondarySortDescending = secondarySortDescending;

    Korvane::CTiming timing("Time to filterPresetList", kLogInfo, "timing");
    SqlPiece where;
    FilterClauses clauses;
    // The conditions that hold for the whole list land in where, while those of the categories
    // stay separate in clauses and are joined on just below. The matching pass needs them apart,
    // so that it can leave single ones out.
    BuildWhereClauses(text, where, clauses, false);
    for (const SqlPiece* condition :
         {&clauses.packsCondition, &clauses.typesCondition, &clauses.characteristicsCondition,
          &clauses.instrumentCondition, &clauses.variationsCondition, &clauses.artistsCondition,
          &clauses.designersCondition, &clauses.searchCondition})
        Q::AppendSqlCondition(where, *condition);
    // A preset that has several of the selected items comes back as several joined rows. With 3
    // items selected, only a preset with 3 rows in its group has all of them; one with 2 rows
    // drops out. This must come after the last condition, since GROUP BY follows WHERE.
    if (mCharacteristics.isEnabled && mCharacteristics.GetSelectedCount() >= 1)
        where.text += " GROUP BY pi.key_id HAVING COUNT(pi.key_id) = " +
                      std::to_string(mCharacteristics.GetSelectedCount()) + " ";
    const std::string orderBy = Q::BuildOrderByClause(favoritesFirst, featuredFirst, sortColumn, sortDescending,
                                                      secondarySortColumn, secondarySortDescending, !text.empty());
    // The order of these pieces is fixed twice over: by SQL's grammar, and by the bound values,
    // which travel with the pieces and are matched to the question marks by position. Moving a
    // piece in the text alone would shift the values of the others.
    SqlPiece query(clauses.withPrefix);
    query += Q::BuildPresetSelect(text);
    query.text += Q::BuildPresetJoins(mInstrumentId) + Q::kAvailabilityJoin;
    query += clauses.extraJoins;
    query += where;
    query.text += orderBy;
    mLastQuery = query.text;
    KLOG(kDatabaseLog, kLogDebug, "[Filter Query] ", query.text);

    // The entries of the previous list are refilled in place (only this
    // reader ever fills them) and the rest dropped: the list is replaced.
    // The entry stepped to and not loaded yet (what a keyboard's screen
    // shows, what its push loads) stays pending while the new list holds
    // its file.
    std::vector<PresetListEntry>& entries = mModel.GetEntries();
    // The pending entry is remembered by path, copied here before the entries are overwritten,
    // because its index means nothing in the new list. An index outside the old list gives an
    // empty path, and then nothing is restored.
    const int32_t pending = mModel.GetPendingIndex();
    const std::string pendingPath =
        pending >= 0 && static_cast<size_t>(pending) < entries.size() ? entries[static_cast<size_t>(pending)].path
                                                                       : std::string();
    mModel.SetPendingIndex(-1);
    size_t filled = 0;
    // Counts the rows while filling. If the old list had 500 entries and 120 rows arrive, the
    // first 120 are refilled and the resize drops 380; with 800 rows, 500 are refilled and 300
    // appended.
    const int rc = RunQuery(query, [&entries, &filled](const Database::Row& row) {
        ReadResultRow(row, filled < entries.size() ? entries[filled] : entries.emplace_back());
        ++filled;
        return true;
    });
    // A query that fails leaves an empty list, even if some rows had already been read.
    entries.resize(rc == Database::kOk ? filled : 0);
    // Shuffling has to come before the pending entry is looked up, or the index found would point
    // to another preset.
    if (mRandomOrder)
        std::shuffle(entries.begin(), entries.end(), mModel.GetRandom());
    if (!pendingPath.empty()) {
        const auto kept = std::find_if(entries.begin(), entries.end(),
                                       [&pendingPath](const PresetListEntry& e) { return e.path == pendingPath; });
        if (kept != entries.end())
            mModel.SetPendingIndex(static_cast<int32_t>(kept - entries.begin()));
    }
    // The matching pass called next reads this member for the characteristics, so it must be
    // stored first. It includes the GROUP BY part when there is one.
    mCurrentWhereClause = std::move(where);
    UpdateSmartFilledMatchingNames();
}

// With refilter the database is queried again; without it the entries at hand are only shown
// again. A call that arrives while an update is running is dropped, which stops the view's own
// callbacks from starting a second update inside the first.
void DatabaseBrowserController::UpdatePresetList(bool refilter, bool showCurrentPreset)
{
    if (mUpdatingPresetList)
        return;
    mUpdatingPresetList = true;
    // Asked before ShowResults, which may change the selection that is being counted.
    const bool severalSelected = mBrowser != nullptr && mBrowser->GetSelectedRowCount() >= 2;
    try {
        if (refilter) {
            PresetBrowserModel::PresetSearchState& state = mModel.GetQueryState();
            // A full copy, since FilterPresetList writes its arguments into this same state.
            const PresetBrowserModel::PresetSearchState kept = state;
            // The store's list ignores the section and both "first" switches but keeps search and
            // sorting. Putting the copy back afterwards means that the user's section and switches
            // are still there when the store view is left.
            if (IsStoreView()) {
                FilterPresetList(kept.searchText, 0, false, false, kept.sortColumn, kept.sortDescending,
                                 kept.secondarySortColumn, kept.secondarySortDescending);
                state = kept;
            } else {
                FilterPresetList(kept.searchText, kept.listMode, kept.favoritesFirst, kept.featuredFirst,
                                 kept.sortColumn, kept.sortDescending, kept.secondarySortColumn,
                                 kept.secondarySortDescending);
            }
        }
        if (mBrowser != nullptr) {
            mBrowser->ShowResults(mModel.GetEntries());
            if (showCurrentPreset)
                mBrowser->UpdateResultListToCurrentPreset();
            if (severalSelected)
                mBrowser->OnResultListSelectionChanged();
        }
    } catch (...) {
        // Without this reset, one exception would make every later update return at the guard.
        mUpdatingPresetList = false;
        throw;
    }
    mUpdatingPresetList = false;
}

// Re-reads the lists after preset rows were written, on the message thread only. From another
// thread the flag is left standing, so that a later call on the message thread still finds it. If
// there is no message manager at all, the caller's thread does the work.
void DatabaseBrowserController::CatchUpWrittenPresetRows()
{
    if (!mPresetRowsWritten.load())
        return;
    const juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && !messages->isThisTheMessageThread())
        return;
    // The exchange takes the flag and clears it in one step, before the lists are read. A row
    // written during the reading sets it again and is picked up by the next call.
    if (!mPresetRowsWritten.exchange(false))
        return;
    UpdateSmartFilledControllers(false);
    UpdatePresetList(true, false);
}

// ---- filter clauses ----

std::string DatabaseBrowserController::GetHiddenCondition(bool listsOnly) const
{
    // A function set from outside replaces the default visibility condition altogether; the two
    // are not combined.
    return mHiddenCondition ? mHiddenCondition(listsOnly) : std::string(Q::kVisiblePresets);
}

std::pair<std::string, std::string> DatabaseBrowserController::GetInstrumentCondition(
    const std::vector<std::string>& keys, bool skipAliased) const
{
    return Q::BuildInstrumentCondition(keys, skipAliased);
}

// Adds nothing here. BuildWhereClauses calls it last, when the stream already holds its own
// conditions.
void DatabaseBrowserController::AddCustomConditions(SqlPiece& stream, const SqlPiece& instrumentCondition,
                                                    const SqlPiece& variationsCondition) const
{
    (void)stream, (void)instrumentCondition, (void)variationsCondition;
}

// Splits the WHERE part in two: conditions that hold for every query go into stream, those of
// single categories into clauses, so that a caller can leave some out. With listsOnly the user's
// selections and the section are ignored, because a category has to offer its items whatever is
// selected.
void DatabaseBrowserController::BuildWhereClauses(const std::string& searchText, SqlPiece& stream,
                                                  FilterClauses& clauses, bool listsOnly) const
{
    auto& self = const_cast<DatabaseBrowserController&>(*this);
    clauses.searchCondition = SqlPiece();
    if (!listsOnly) {
        self.mCharacteristics.BuildFilterCondition(" AND ", clauses.characteristicsCondition, clauses.extraJoins);
        self.mPacks.BuildFilterCondition(" OR ", clauses.packsCondition, clauses.extraJoins);
        self.mTypes.BuildFilterCondition(" OR ", clauses.typesCondition, clauses.extraJoins);
        self.mVariations.BuildFilterCondition(" OR ", clauses.variationsCondition, clauses.extraJoins);
        self.mArtists.BuildFilterCondition(" OR ", clauses.artistsCondition, clauses.extraJoins);
        self.mDesigners.BuildFilterCondition(" OR ", clauses.designersCondition, clauses.extraJoins);
    } else {
        clauses.typesCondition = SqlPiece();
    }
    auto [prefix, instrument] = GetInstrumentCondition(mModel.GetProductKeys(), true);
    clauses.withPrefix = std::move(prefix);
    clauses.instrumentCondition = SqlPiece(std::move(instrument));
    // This names a column of the select, so the statement has to supply it. FilterPresetList does
    // so by passing the same text to BuildPresetSelect, the matching pass through
    // BuildSearchFoundColumn.
    if (!searchText.empty())
        clauses.searchCondition = SqlPiece(" search_found ");
    // Shares the search clause, so both have to hold when there is a search text; alone it becomes
    // the whole clause. The join is added even with listsOnly.
    if (!mMetadataCondition.empty()) {
        clauses.extraJoins.text += Q::kMetadataJoin;
        if (!clauses.searchCondition.empty())
            clauses.searchCondition.text += " AND ";
        clauses.searchCondition.text += " " + mMetadataCondition;
    }
    Q::AppendSqlCondition(stream, SqlPiece(GetHiddenCondition(listsOnly)));
    const int32_t mode = mModel.GetQueryState().listMode;
    if (!listsOnly) {
        // The tag's name is bound as a value and not written into the text, so a quote in a name
        // cannot break the statement.
        if (mode == 1)
            Q::AppendSqlCondition(stream, SqlPiece(" (pi.favorite = 1) "));
        else if (mode == 2)
            Q::AppendSqlCondition(stream, SqlPiece(" (tags.name = ?) ", {Value{mCurrentTag}}));
        else if (mode == 3)
            Q::AppendSqlCondition(stream, SqlPiece(" (p.factory = 0) "));
    }
    // Applies with listsOnly too, so the categories then offer only what this variation has. The
    // id is a number and can be written straight into the text.
    if (mVariationFilterActive)
        Q::AppendSqlCondition(stream, SqlPiece("pi.instrument_variation_key_id = " + std::to_string(mVariationKeyId)));
    // The counterpart of the tag condition above: tags.name can only be resolved with this join,
    // so the two must be added under the same test.
    if (!listsOnly && mode == 2)
        clauses.extraJoins.text += Q::kTagsJoin;
    AddCustomConditions(stream, clauses.instrumentCondition, clauses.variationsCondition);
}

// Subtypes count as another filter here, and so does a search text; only the selected types are
// left out.
bool DatabaseBrowserController::HasFilterOtherThanTypes() const
{
    const size_t selected = mArtists.GetSelectedCount() + mDesigners.GetSelectedCount() +
                            mVariations.GetSelectedCount() + mCharacteristics.GetSelectedCount() +
                            mPacks.GetSelectedCount() + mSubtypes.GetSelectedCount();
    return selected != 0 || !mModel.GetQueryState().searchText.empty();
}

// One selected type alone does not count as filtering, two do. Any other selection or a search
// text does at once.
bool DatabaseBrowserController::IsFiltered() const
{
    return mTypes.GetSelectedCount() >= 2 || HasFilterOtherThanTypes();
}

// ---- refresh of the filter lists ----

void DatabaseBrowserController::UpdateSmartFilledControllers(bool refilter)
{
    if (!mFiltersInitialized)
        return;
    Korvane::CTiming timing(std::string("UpdateSmartFilledControllers") + (refilter ? " + Refilter" : ""),
                            kLogNotice, "timing");
    ++mItemListRebuilds;
    SqlPiece base;
    FilterClauses clauses;
    BuildWhereClauses(std::string(), base, clauses, true);
    SqlPiece withInstrument = base;
    Q::AppendSqlCondition(withInstrument, clauses.instrumentCondition);
    // With listsOnly the types condition is empty, so the subtypes' query differs from the others
    // in not having the instrument condition.
    SqlPiece withTypes = base;
    Q::AppendSqlCondition(withTypes, clauses.typesCondition);

    const auto joins = [&clauses](std::initializer_list<const char*> pieces) {
        SqlPiece joined;
        for (const char* piece : pieces)
            joined.text += piece;
        joined += clauses.extraJoins;
        return joined;
    };
    // One category's query. The where member points to one of the two local pieces above, so rows
    // must not outlive this call.
    struct Row
    {
        SmartFilledController* controller;
        const char* alias;
        SqlPiece joins;
        const SqlPiece* where;
        bool prune;
    };
    const std::vector<Row> rows{
        {&mTypes, "t", joins({Q::kTypesJoin, Q::kPacksJoin, Q::kVariationsJoin}), &withInstrument, true},
        {&mSubtypes, "st", joins({Q::kTypesJoin, Q::kSubtypesJoin, Q::kPacksJoin}), &withTypes, true},
        {&mCharacteristics, "c", joins({Q::kPacksJoin, Q::kVariationsJoin}), &withInstrument, true},
        {&mVariations, "v", joins({Q::kVariationsJoin, Q::kPacksJoin}), &withInstrument, true},
        {&mDesigners, "sd", joins({Q::kDesignersJoin, Q::kPacksJoin, Q::kVariationsJoin}), &withInstrument, true},
        {&mArtists, "a", joins({Q::kArtistsJoin, Q::kPacksJoin, Q::kVariationsJoin}), &withInstrument, true},
        {&mPacks, "p", joins({Q::kPacksJoin, Q::kVariationsJoin}), &withInstrument, false},
    };
    for (const Row& row : rows)
        row.controller->FillItems(
            row.controller->BuildItemsQuery(row.joins, *row.where, row.alias, SqlPiece(), clauses.withPrefix),
            row.prune);
    // The sound banks read what the banks read: the same query, run once.
    mSecondPacks.FillItemsLike(mPacks);
    if (refilter)
        UpdatePresetList(true, true);
}

// Finds, for the visible categories, which names still lead to presets under the present filters.
// Types, packs and designers leave their own condition out: with type Bass and pack A selected,
// the types are asked with pack A only, so other types found in that pack stay available. If none
// of the tested categories is shown, nothing is queried and the observer is not told.
void DatabaseBrowserController::UpdateSmartFilledMatchingNames()
{
    Korvane::CTiming timing("Time to UpdateSmartFilledMatchingNames", kLogInfo, "timing");
    const bool anyShown = mCharacteristics.isShown || mVariations.isShown || mArtists.isShown || mTypes.isShown ||
                          mPacks.isShown || mDesigners.isShown;
    if (!anyShown)
        return;
    const std::string& searchText = mModel.GetQueryState().searchText;
    SqlPiece base;
    FilterClauses c;
    BuildWhereClauses(searchText, base, c, false);
    // The joins' text ends where an instrument id has to follow, so the number must come directly
    // after it and before the extra joins.
    SqlPiece joins(Q::PresetListJoins() + std::to_string(mInstrumentId) + " ");
    joins += c.extraJoins;
    const SqlPiece extra = Q::BuildSearchFoundColumn(searchText);
    const auto where = [&base](std::initializer_list<const SqlPiece*> conditions) {
        SqlPiece text = base;
        for (const SqlPiece* condition : conditions)
            Q::AppendSqlCondition(text, *condition);
        return text;
    };
    const auto collect = [&](SmartFilledController& controller, const char* alias, const SqlPiece& whereText) {
        std::set<std::string> names;
        RunQuery(controller.BuildItemsQuery(joins, whereText, alias, extra, c.withPrefix),
                 [&names](const Database::Row& row) {
                     // NULL names are skipped, and the set folds a name that many presets share
                     // into one.
                     if (row.ColumnCount() > 0 && !row.IsNull(0))
                         names.insert(row.GetText(0));
                     return true;
                 });
        controller.SetMatchingItems(names);
    };
    const auto active = [](const SmartFilledController& controller) {
        return controller.isEnabled && controller.isShown;
    };
    if (active(mCharacteristics)) {
        KLOG("timing", kLogInfo, "Update Characteristics.");
        // The characteristics are asked with the complete clause of the last result list, their
        // own condition included. Selecting one style thus narrows the rest to styles that occur
        // together with it.
        collect(mCharacteristics, "c", mCurrentWhereClause);
    }
    if (active(mVariations)) {
        KLOG("timing", kLogInfo, "Update Variations.");
        collect(mVariations, "v",
                where({&c.packsCondition, &c.typesCondition, &c.characteristicsCondition, &c.instrumentCondition,
                       &c.designersCondition, &c.artistsCondition, &c.searchCondition}));
    }
    if (active(mTypes)) {
        KLOG("timing", kLogInfo, "Update Types & Subtypes.");
        // One clause serves types and subtypes alike. The subtypes are refreshed only along with
        // the types, so they wait while the types are hidden.
        const SqlPiece typesWhere =
            where({&c.packsCondition, &c.characteristicsCondition, &c.instrumentCondition, &c.variationsCondition,
                   &c.designersCondition, &c.artistsCondition, &c.searchCondition});
        if (mSubtypes.isEnabled)
            collect(mSubtypes, "st", typesWhere);
        collect(mTypes, "t", typesWhere);
    }
    if (active(mPacks)) {
        KLOG("timing", kLogInfo, "Update Packs.");
        collect(mPacks, "p",
                where({&c.typesCondition, &c.characteristicsCondition, &c.instrumentCondition,
                       &c.variationsCondition, &c.designersCondition, &c.artistsCondition, &c.searchCondition}));
    }
    if (active(mDesigners)) {
        KLOG("timing", kLogInfo, "Update Designers.");
        collect(mDesigners, "sd",
                where({&c.packsCondition, &c.typesCondition, &c.characteristicsCondition, &c.instrumentCondition,
                       &c.variationsCondition, &c.artistsCondition, &c.searchCondition}));
    }
    if (active(mArtists)) {
        KLOG("timing", kLogInfo, "Update Artists.");
        collect(mArtists, "a",
                where({&c.packsCondition, &c.typesCondition, &c.characteristicsCondition, &c.instrumentCondition,
                       &c.variationsCondition, &c.searchCondition}));
    }
    if (mManager != nullptr)
        if (IBrowserObserver* observer = mManager->GetBrowserObserver())
            observer->OnFilterListsChanged();
}

void DatabaseBrowserController::NotifyBrowserObserver(bool value)
{
    if (mManager != nullptr)
        if (IBrowserObserver* observer = mManager->GetBrowserObserver())
            observer->OnBrowserNotified(value);
}

void DatabaseBrowserController::NotifyTagChanged()
{
    if (mManager != nullptr)
        mManager->NotifyBrowserEvent();
}

void DatabaseBrowserController::ReapplyFilterPanelsOpenState()
{
    for (SmartFilledController* controller :
         std::initializer_list<SmartFilledController*>{&mCharacteristics, &mTypes, &mSubtypes, &mVariations,
                                                       &mDesigners, &mPacks, &mArtists, &mSecondPacks})
        controller->SetOpen(controller->isOpen);
}

void DatabaseBrowserController::OnPresetListChanged()
{
    // Only section 0 is read again here; in the other sections the call does nothing.
    if (mModel.GetQueryState().listMode == 0)
        UpdateSmartFilledControllers(true);
}

void DatabaseBrowserController::NotifyDatabaseUpdated()
{
    // The preset manager whose browser this is hears of it (its store
    // reloads the packs) and has the lists read again; without one they are
    // read again here.
    PresetBrowserController* owner = mManager != nullptr ? mManager->FindPresetBrowserController() : nullptr;
    IPresetIndex* index = owner != nullptr ? owner->GetPresetIndex() : nullptr;
    // Only if the manager's browser uses this very controller does the manager take over.
    // Returning then avoids reading the lists a second time. A non-null index also implies a
    // non-null manager.
    if (index != nullptr && index->GetBrowserController() == this) {
        mManager->NotifyDatabaseUpdated();
        return;
    }
    // During a population the re-read is skipped. Callers that announce its end therefore clear
    // mPopulating first.
    if (!mPopulating)
        OnPresetListChanged();
}

void DatabaseBrowserController::FinishPopulation()
{
    // Both flags change before the notification: the first keeps the next tick from finishing the
    // same scan again, the second lets NotifyDatabaseUpdated read the lists.
    mPopulationSeenFinished = true;
    mPopulating = false;
    NotifyDatabaseUpdated();
    // The scan brought the tags in step with their files: the favourites
    // ("Liked Sounds" and one node per tag) are read again.
    BuildBrowseTree();
    // The result is dropped on purpose: the lists have just been read, and a change mark left
    // standing would make the next tick read them again.
    if (mScanner != nullptr)
        mScanner->TakeDatabaseChanged();
    if (mPopulationFinished)
        mPopulationFinished();
}

void DatabaseBrowserController::OnDatabaseTimer()
{
    // Runs from a posted message, so an exception is logged here instead of escaping into the
    // message loop. The next tick tries again.
    try {
        TimerTick();
    } catch (const std::exception& error) {
        KLOG(kDatabaseLog, kLogError, "Exception caught in PresetBrowserController::timerCallback: ", error.what());
    } catch (...) {
        KLOG(kDatabaseLog, kLogError, "Unknown Exception caught in PresetBrowserController::timerCallback");
    }
}

// Looks for one reason to re-read, in order of precedence: a scan that has ended, a change the
// scanner reports, then status values in the database. The first that applies ends the tick, so
// the lists are not read twice for the same change.
void DatabaseBrowserController::TimerTick()
{
    CatchUpWrittenPresetRows();
    FollowPopulation();
    const bool scanning = IsOwnPopulationRunning();
    if (!mPopulationSeenFinished && !scanning) {
        FinishPopulation();
        return;
    }
    if (mScanner != nullptr && mScanner->TakeDatabaseChanged()) {
        UpdateSmartFilledControllers(false);
        UpdatePresetList(true, true);
        return;
    }
    // While our own scan runs, the status values are not consulted; its changes are taken up by
    // the test above. The store view skips them too.
    if (scanning)
        return;
    if (IsStoreView())
        return;
    std::string counter;
    uint64_t stamp = 0;
    // A counter that cannot be read counts as unchanged. The values are compared as text, so any
    // difference counts, not just a higher number.
    const bool counterChanged =
        mModel.GetStatus(kUpdateCounterStatusKey, counter, stamp) == Database::kOk && counter != mLastUpdateCounter;
    bool populationEnded = false;
    // Only asked while waiting for another instance, whose population is over once the status
    // reads "0". If the counter changes before that, only the categories' items are read again.
    if (mWaitingForPopulation) {
        std::string update;
        populationEnded = mModel.GetStatus(kDatabaseUpdateStatusKey, update, stamp) == Database::kOk && update == "0";
    }
    if (!counterChanged && !populationEnded)
        return;
    mLastUpdateCounter = counter;
    if (populationEnded) {
        mWaitingForPopulation = false;
        if (mScanner != nullptr)
            mScanner->EndWaitForOtherInstance();
        // Cleared before the notification, which would otherwise skip the re-read.
        mPopulating = false;
        NotifyDatabaseUpdated();
    } else {
        UpdateSmartFilledControllers(false);
    }
}

// ---- services of the categories ----

int DatabaseBrowserController::RunQuery(const SqlPiece& sql, const Database::RowReader& reader) const
{
    return mModel.Run(sql.text, sql.values, reader);
}

void DatabaseBrowserController::ReportUsageEvent(const std::string& category, const std::string& action,
                                                 const std::string& value) const
{
    if (mManager != nullptr)
        mManager->AddUsageEvent(category, action, nlohmann::json(value), 0);
}

void DatabaseBrowserController::OnFilterSelectionChanged(SmartFilledController& controller)
{
    (void)controller;
    // Whichever category changed, the whole list is queried again, which also renews the matching
    // names in the others.
    UpdatePresetList(true, true);
}

void DatabaseBrowserController::RefreshActiveFilters()
{
    // The list of active filters is brought up to date first, so that the view draws the new
    // state.
    mActiveFilters.Refresh();
    if (mBrowser != nullptr)
        mBrowser->RefreshActiveFilters();
}

std::vector<std::string> DatabaseBrowserController::GetTypeFilterSelection(bool subtypes) const
{
    return subtypes ? mSubtypes.GetSelectedItems() : mTypes.GetSelectedItems();
}

void DatabaseBrowserController::SetTypeFilterSelection(bool subtypes, const std::vector<std::string>& names)
{
    if (subtypes)
        mSubtypes.SetSelectedItems(names, false);
    else
        mTypes.SetSelectedItems(names, false);
}

// ---- the editor's browser and toolbar ----

void DatabaseBrowserController::setToolbarComponent(BrowserToolbarPreset* toolbar)
{
    if (toolbar == nullptr)
        throw std::runtime_error("Failed to load toolbar browser");
    mToolbar = toolbar;
}

// Forgets the browser only. The categories keep their widgets, unlike when SetBrowserShown is told
// that the editor closes.
void DatabaseBrowserController::clearBrowserComponent()
{
    mBrowserComponent = nullptr;
    mBrowser = nullptr;
}

void DatabaseBrowserController::SetBrowserShown(bool shown)
{
    mBrowserShown = shown;
    if (shown) {
        // Only the first opening reads the lists. The flag is not lowered when the editor closes,
        // so later openings return here.
        if (mFirstShowHandled)
            return;
        mFirstShowHandled = true;
        // A background scan that has ended and whose end was not taken up
        // yet (its posted tick has not run) is taken up now; otherwise the
        // filter lists are read afresh. Nothing here waits for the scan.
        if (!mPopulationSeenFinished && !IsOwnPopulationRunning())
            FinishPopulation();
        else
            UpdateSmartFilledControllers(true);
        return;
    }
    // The editor closes: the browser and the active filters' row go, then
    // every category lets its widgets go (the banks their home widget too).
    mBrowser = nullptr;
    mBrowserComponent = nullptr;
    mActiveFilters.SetComponent(nullptr);
    for (SmartFilledController* c : std::initializer_list<SmartFilledController*>{
             &mTypes, &mSubtypes, &mCharacteristics, &mVariations, &mArtists, &mDesigners, &mPacks, &mSecondPacks})
        c->ClearComponents();
}

void DatabaseBrowserController::ApplyResultListPreferences()
{
    if (mManager == nullptr || mBrowser == nullptr)
        return;
    float stored = 0.0f;
    // Preferences are stored as floats, and the range is checked before the conversion because
    // converting an unfit float to an integer is undefined. So 2.0 gives choice 2, while -1, 70000
    // or a NaN give the largest size_t.
    if (mManager->GetPreference(PreferenceKeys::kResultListColumn2Type, stored)) {
        // A value no choice has (negative, or past any list) shows the first.
        const size_t choice = stored >= 0.0f && stored < 65536.0f ? static_cast<size_t>(stored)
                                                                  : std::numeric_limits<size_t>::max();
        mBrowser->ShowResultColumnChoice(choice);
    }
    // The two switches differ in their default: favourites first needs a stored value above 0,
    // whereas featured first is also switched on when nothing is stored.
    float on = 0.0f;
    if (mManager->GetPreference(PreferenceKeys::kResultListFavorites, on) && on > 0.0f)
        mBrowser->SwitchOnFavoritesFirst();
    // A first start lists the featured presets first.
    if (!mManager->GetPreference(PreferenceKeys::kResultListFeatured, on) || on > 0.0f)
        mBrowser->SwitchOnFeaturedFirst();
}

void DatabaseBrowserController::SetBrowserText(const std::string& text)
{
    if (mBrowser != nullptr)
        mBrowser->SetTextValue(text, mKeyboardOptions.browserFlag);
    // Kept even when there is no view, so the text is not lost while the editor is closed.
    mBrowserText = text;
}

void DatabaseBrowserController::SetBrowserValue(int32_t value)
{
    if (mBrowser != nullptr)
        mBrowser->SetValueHolder(value);
    mBrowserValue = value;
}

void DatabaseBrowserController::FireBrowserEvent()
{
    if (mBrowser != nullptr)
        mBrowser->FireBrowserEvent();
}

// Connects the editor's widgets, found by name, to the categories. Packs and types need at least
// one of their list and grid widgets, or an exception is thrown; the others are optional and are
// passed over when missing.
void DatabaseBrowserController::setBrowserComponent(DeclarativeUI::SmartComponent* browser, IPresetBrowserView* view)
{
    static constexpr const char* kWhere = "Korvane::JuceKorvaneLib::PresetBrowserController::setBrowserComponent";
    if (browser == nullptr)
        throw std::runtime_error("Failed to load preset browser");
    mBrowserComponent = browser;
    mBrowser = view;
    // A filter list of that name that takes a category, else none.
    const auto list = [browser](const char* name, SmartFilledController* c) -> IFilterListView* {
        auto* view = dynamic_cast<IFilterListView*>(browser->GetChild(name, true));
        // A widget that refuses the controller is treated like one that does not exist.
        return view != nullptr && view->BindController(c) ? view : nullptr;
    };
    if (auto* row = dynamic_cast<IActiveFiltersView*>(browser->GetChild("Active Filters", true))) {
        mActiveFilters.SetController(this);
        // The store's chips open its packs when the manager's browser
        // controller is the sound store's.
        PresetBrowserController* owner = mManager != nullptr ? mManager->FindPresetBrowserController() : nullptr;
        // The owner is tested first: it can only be non-null if there is a manager, so the manager
        // is not dereferenced without one.
        mActiveFilters.SetStore(owner != nullptr && mManager->IsSoundStoreCreated() ? owner->GetSoundStoreController()
                                                                                   : nullptr);
        row->SetActiveFilterList(&mActiveFilters);
        mActiveFilters.SetComponent(row);
    }
    IFilterListView* listPacks = list("List Packs Filter", &mPacks);
    IFilterListView* gridPacks = list("Grid Packs Filter", &mPacks);
    if (listPacks == nullptr && gridPacks == nullptr)
        throw CException("SmartFilledComponent named \"List Packs Filter\" or \"Grid Packs Filter\" not found", kWhere,
                         3266);
    IFilterListView* listTypes = list("List Types Filter", &mTypes);
    IFilterListView* gridTypes = list("Grid Types Filter", &mTypes);
    if (listTypes == nullptr && gridTypes == nullptr)
        throw CException("SmartFilledComponent named \"List Types Filter\" or \"Grid Types Filter\" not found", kWhere,
                         3272);
    // Takes null for a widget the layout does not have, so the calls below need no tests of their
    // own.
    const auto bind = [](IFilterListView* view, SmartFilledController& c) {
        if (view == nullptr)
            return;
        view->SetShowSelectedOnly(true);
        c.AddComponent(view);
    };
    bind(listPacks, mPacks);
    bind(gridPacks, mPacks);
    bind(listTypes, mTypes);
    bind(gridTypes, mTypes);
    bind(list("List Subtypes Filter", &mSubtypes), mSubtypes);
    bind(list("List Designers Filter", &mDesigners), mDesigners);
    bind(list("Grid Designers Filter", &mDesigners), mDesigners);
    bind(list("List Artists Filter", &mArtists), mArtists);
    // Three groups times two kinds give six possible names, such as "Grid Characteristics Genres
    // Filter". All belong to the one characteristics controller, which is told the group of each
    // widget.
    for (const char* group : {"Styles", "Genres", "Characteristics"})
        for (const char* kind : {"List", "Grid"}) {
            const std::string name = std::string(kind) + " Characteristics " + group + " Filter";
            if (IFilterListView* view = list(name.c_str(), &mCharacteristics))
                mCharacteristics.AddGroupComponent(group, view);
        }
    bind(list("Browser Sound Banks Filter", &mSecondPacks), mSecondPacks);
    const std::pair<const char*, SmartFilledController*> homes[] = {
        {"Home Instruments Filter", &mVariations}, {"Home Types Filter", &mTypes}, {"Home Designers Filter", &mDesigners}};
    for (const auto& [name, c] : homes)
        if (IFilterListView* view = list(name, c)) {
            view->SetShowSelectedOnly(true);
            c->SetHomeView(view);
            // The items may have been read before this widget existed, so it is given the present
            // ones at once and need not wait for the next refresh.
            view->FillWithNames(c->GetItems(), 0, true);
        }
    if (IFilterListView* view = list("Home Banks Filter", &mPacks)) {
        view->SetShowSelectedOnly(true);
        mPacks.SetHomeComponent(view);
    }
    // Done last, and also without an active filters row, so that selections made before the editor
    // opened are taken up.
    mActiveFilters.Refresh();
}

void DatabaseBrowserController::EmitShowHideResultButton(bool show)
{
    // Without a view the request is dropped; nothing is stored for a later editor, unlike the
    // browser's text and value.
    if (mBrowser != nullptr)
        mBrowser->EmitShowHideResultButton(show);
}

void DatabaseBrowserController::ClosePanels()
{
    if (mBrowser != nullptr)
        mBrowser->ClosePanels();
}

}  // namespace Korvane::JuceKorvaneLib
