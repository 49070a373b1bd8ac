#pragma once
// The preset browser controller's side that works on the preset database:
// the result list (search text, list mode, filters and sort order give one
// query), the filter categories with their item lists and matching names,
// the refresh that follows changes another instance writes into the shared
// file, the record, type, characteristic and name lookups, the selection and
// stepping through the result list, and the loads it asks of the preset
// manager. Everything runs on the message thread; every text from a user,
// a preset file or the database reaches SQLite as a bound value.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/ActiveFilterList.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetEntry.h"
#include "jucekorvanelib/PresetBrowser/PresetListQuery.h"
#include "jucekorvanelib/PresetBrowser/SmartFilledController.h"

namespace Korvane::JuceKorvaneLib {

class BrowserToolbarPreset;
class PresetDatabaseScanner;
class TagsModel;
namespace DeclarativeUI {
class SmartComponent;
}

// The browser widget as the controller drives it; every call does nothing
// by default.
class IPresetBrowserView
{
public:
    virtual ~IPresetBrowserView() = default;
    // The result list takes rows made from the entries.
    virtual void ShowResults(const std::vector<PresetListEntry>& entries) { (void)entries; }
    virtual void UpdateResultListToCurrentPreset() {}
    virtual int32_t GetSelectedRowCount() const { return 0; }
    // The selected rows of the result list, in list order.
    virtual std::vector<int32_t> GetSelectedRows() const { return {}; }
    // The first row showing that preset takes the favourite flag and the
    // list is repainted.
    virtual void SetRowFavorite(const PresetDataId& identity, bool liked) { (void)identity, (void)liked; }
    virtual void OnResultListSelectionChanged() {}
    virtual void SelectRow(int32_t index, bool scroll) { (void)index, (void)scroll; }
    // Clears the result list's selection; its header counts 0 of `entries`.
    virtual void ClearResultSelection(int32_t entries) { (void)entries; }
    virtual void EmitShowHideResultButton(bool show) { (void)show; }
    virtual void ClosePanels() {}
    virtual void ClearSearchAndActiveFilters() {}
    // The result list's first column shows its first option again.
    virtual void ResetFirstResultColumn() {}
    virtual void ShowBanksPanel(bool show) { (void)show; }
    // The list shows the presets of that bank (the bank filter takes it).
    virtual void SelectPack(const std::string& name, bool closePanels) { (void)name, (void)closePanels; }
    virtual void RefreshActiveFilters() {}
    // The list is asked for that section (0 all, 1 liked, 2 tag, 3 user
    // presets), also when it already shows it: the page buttons follow.
    virtual void ShowListMode(int32_t mode) { (void)mode; }
    // The browser repaints what it shows (after loads and keyboard steps).
    virtual void Refresh() {}
    // Stepping reached a row (not loaded yet); `remainder` is the fraction
    // of a step carried over, for smooth scrolling.
    virtual void ShowSteppedRow(int32_t index, float remainder) { (void)index, (void)remainder; }
    // The result list takes the keyboard focus (after a click in a filter
    // list that hands the focus on).
    virtual void FocusResultList() {}
    // The description of a filter item a previewing list was clicked on:
    // its category, the item's centre on the screen, its table and shown
    // names, description, image file, the list's size value and the item's
    // place in its row.
    virtual void ShowItemDescription(SmartFilledController& category, juce::Point<int> centre,
                                     const std::string& name, const std::string& shownName,
                                     const std::string& description, const std::string& imagePath, float size,
                                     bool firstInRow, bool lastInRow)
    {
        (void)category, (void)centre, (void)name, (void)shownName, (void)description, (void)imagePath, (void)size,
            (void)firstInRow, (void)lastInRow;
    }
    // The search bar takes the keyboard focus, its text selected or not.
    virtual void FocusSearchBar(bool selectAll) { (void)selectAll; }
    // The result list shows its first row.
    virtual void ScrollResultListToTop() {}
    // The explore page opens, unless the sound banks' or the liked presets'
    // page is on screen.
    virtual void ShowExplorePage() {}
    // A preset chosen in the result list (or stepped to) was loaded.
    virtual void FirePresetChanged() {}
    // Whether the browser is on screen, and the events that bring its
    // library page up.
    virtual bool IsBrowserShowing() const { return true; }
    virtual void FireShowEvents() {}
    // A category chosen from the keyboard's buttons is about to be applied.
    virtual void FireCategorySelectionStarted() {}
    // The keyboard's browsing ended: the browser leaves its browsing state;
    // whether its liked or its playlist button is showing and on; its
    // keyboard flag takes the value and its event is fired.
    virtual void CloseBrowsingState() {}
    virtual bool IsLikedOrPlaylistButtonOn() const { return false; }
    virtual void UpdateKeyboardFlag(bool browsing) { (void)browsing; }
    // The browser's value holders: a text with the keyboard's flag, and a
    // value; and the browser's event.
    virtual void SetTextValue(const std::string& text, bool flag) { (void)text, (void)flag; }
    virtual void SetValueHolder(int32_t value) { (void)value; }
    virtual void FireBrowserEvent() {}
    // The result list's header: its third column shows its first choice,
    // then the choice of that index when it has one; its liked-first and
    // featured-first toggles are switched on (the header then tells the
    // browser, which sorts the list again).
    virtual void ShowResultColumnChoice(size_t choice) { (void)choice; }
    virtual void SwitchOnFavoritesFirst() {}
    virtual void SwitchOnFeaturedFirst() {}
};

// What the toolbar asks of a save: a save as (the save popup) when the
// current preset cannot be saved in place; the part saved (0 the whole
// preset, n part n).
struct SaveRequest
{
    bool needsSaveAs = false;
    int32_t partIndex = 0;
};

// A section that the controller gives the result list's context menu: its
// own items and named sub-menus.
struct PresetMenuSection
{
    std::string title;
    juce::PopupMenu menu;
    std::map<std::string, juce::PopupMenu> subMenus;
};

// One preset that FindPresetFiles found.
struct PresetFileMatch
{
    std::string filePath;
    int32_t instrumentKey = 0;
};

// A browser button that the browse tree presses as the keyboard moves and
// switches on and off to show the selection.
class IBrowseButton
{
public:
    virtual ~IBrowseButton() = default;
    virtual bool IsOn() const = 0;
    virtual void SetOn(bool on) = 0;
    // A mouse-down then a mouse-up, as a click.
    virtual void Press() = 0;
};

// The kinds of the browse tree's nodes, numbered as the filter categories.
namespace SearchFilters {
enum FiltersCategories : int32_t
{
    kInstruments = 0,
    kTypes = 1,
    kSubtypes = 2,
    kSoundBanks = 3,
    kCharacteristics = 4,
    kPresets = 5,
    kFavorites = 6,
    kLiked = 7,
    kTagList = 8,
    kPlaylists = 9,
    kPlaylist = 10,
};
}

// One node of the browse tree. A node fed by a filter category holds one
// template child that stands for the item entered.
struct Visitable
{
    std::string name;
    SmartFilledController* controller = nullptr;
    std::string label;
    Visitable* parent = nullptr;
    std::vector<std::unique_ptr<Visitable>> children;
    int32_t kind = SearchFilters::kPresets;
    IBrowseButton* widget = nullptr;
    int32_t selection = -1;
    bool itemsFromController = false;
    bool resetSelectionOnEntry = true;
    bool backSelected = false;
    // 0 never entered by itself; 1 entered when it holds exactly one item,
    // 2 when it holds at most one.
    int32_t autoDescend = 0;

    Visitable* Add(std::string childName, int32_t childKind, SmartFilledController* childController,
                   IBrowseButton* childWidget);
    bool IsFed() const { return controller != nullptr && itemsFromController; }
    int32_t CountItems() const;
    // The item's text; empty out of range.
    std::string ItemText(int32_t index) const;
};

// The browser's buttons pressed when a top-level node is reached.
struct BrowseButtons
{
    IBrowseButton* instruments = nullptr;
    IBrowseButton* types = nullptr;
    IBrowseButton* styles = nullptr;
    IBrowseButton* banks = nullptr;
    IBrowseButton* liked = nullptr;
};

// The names of characteristic groups, group after group in the map's order.
std::vector<std::string> FlattenNameGroups(const std::map<std::string, std::vector<std::string>>& groups);

class DatabaseBrowserController : public IPresetBrowserController, public IKeyboardBrowseTree
{
public:
    static constexpr int32_t kOwnInstrument = 66;
    // Instrument arguments of the record queries.
    static constexpr int32_t kInstrumentSet = 60;
    static constexpr int32_t kAnyInstrument = 111;

    // The scanner is the population of this instance (may be null); the
    // end of its background scan is taken up on the message thread at once
    // rather than at the next poll.
    DatabaseBrowserController(PresetBrowserModel& model, PresetDatabaseScanner* scanner, IPresetManager* manager);
    ~DatabaseBrowserController() override;

    void SetPresetManager(IPresetManager* manager) { mManager = manager; }
    IPresetManager* GetPresetManager() const { return mManager; }
    void SetBrowserView(IPresetBrowserView* view) { mBrowser = view; }
    IPresetBrowserView* GetBrowserView() const { return mBrowser; }

    // ---- the editor's browser and toolbar ----
    // Throws std::runtime_error "Failed to load toolbar browser" for none.
    void setToolbarComponent(BrowserToolbarPreset* toolbar);
    BrowserToolbarPreset* GetToolbarComponent() const { return mToolbar; }
    // The toolbar went away (nothing when another one is kept); its save
    // action goes with it.
    void clearToolbarComponent(BrowserToolbarPreset* toolbar)
    {
        if (mToolbar != toolbar)
            return;
        mToolbar = nullptr;
        mSaveAction = nullptr;
        mToolbarOverlayShown = nullptr;
        mToolbarRefresh = nullptr;
    }
    // Whether one of the toolbar's two overlays (its popup container, its
    // save popup) is showing; the toolbar hands the test over when it
    // attaches. False without a toolbar.
    void SetToolbarOverlayTest(std::function<bool()> test) { mToolbarOverlayShown = std::move(test); }
    // The toolbar's refresh, which the toolbar hands over when it attaches:
    // after a load it shows the loaded preset again (name, favourite,
    // banner); after a step it repaints, the loaded preset being still the
    // one it shows. Nothing without a toolbar.
    void SetToolbarRefresh(std::function<void(bool afterLoad)> refresh) { mToolbarRefresh = std::move(refresh); }
    void RefreshToolbar(bool afterLoad) const
    {
        if (mToolbar != nullptr && mToolbarRefresh)
            mToolbarRefresh(afterLoad);
    }
    bool IsToolbarOverlayShown() const override
    {
        return mToolbar != nullptr && mToolbarOverlayShown && mToolbarOverlayShown();
    }
    // The save control of the editor's toolbar (true: save as, with its
    // popup), which TriggerToolbarSave runs.
    void SetSaveAction(std::function<void(bool saveAs)> action) { mSaveAction = std::move(action); }
    // Keeps the browser (its component and its view) and binds the filter
    // lists of its layout to the categories by name. Throws
    // std::runtime_error "Failed to load preset browser" for none, and
    // CException when the layout has neither packs list or neither types
    // list (the browser stays kept, no list is bound).
    void setBrowserComponent(DeclarativeUI::SmartComponent* browser, IPresetBrowserView* view);
    // The browser went away.
    void clearBrowserComponent();
    DeclarativeUI::SmartComponent* GetBrowserComponent() const { return mBrowserComponent; }
    // Whether the editor's browser is open. The first opening takes up the
    // end of a background scan not taken up yet, else reads the filter
    // lists afresh; closing forgets the browser, the active filters' row and
    // every bound list.
    bool IsBrowserShown() const override { return mBrowserShown; }
    void SetBrowserShown(bool shown) override;
    // The result list's header takes what the preset manager's preferences
    // keep: the third column's choice (its first choice when none is kept or
    // the kept one is not offered), liked first when kept on, featured first
    // unless kept off. Nothing without a preset manager or a browser.
    void ApplyResultListPreferences() override;
    ActiveFilterList& GetActiveFilterList() { return mActiveFilters; }
    // The tags state of this browser, kept for its lifetime (the tags model
    // makes and installs it on first use: TagsModel::Of).
    void SetTagsModel(std::shared_ptr<TagsModel> model) { mTagsModel = std::move(model); }
    TagsModel* GetTagsModel() const { return mTagsModel.get(); }
    // The tag list shows a tag's presets (asynchronously); the keyboard's
    // browse tree asks it when a tag is chosen.
    void SetTagListShower(std::function<void(const std::string&)> shower) { mShowTagList = std::move(shower); }
    // The tag list highlights a tag (the empty text: none), asynchronously;
    // the keyboard's browse tree tells it at every refresh of its highlight.
    void SetTagListHighlighter(std::function<void(const std::string&)> highlighter)
    {
        mHighlightTagInList = std::move(highlighter);
    }
    const std::shared_ptr<TagsModel>& GetSharedTagsModel() const { return mTagsModel; }
    PresetBrowserModel& GetModel() const { return mModel; }
    // Whether the sound store shows its own catalogue (the lists then keep
    // the user's own choices aside).
    void SetStoreViewTest(std::function<bool()> test) { mStoreView = std::move(test); }

    // Initialises the eight filter categories and the category list; the
    // item lists are built from then on.
    void InitFilters();
    bool AreFiltersInitialized() const { return mFiltersInitialized; }
    void HideVariationsFilter() override;

    // ---- the result list ----
    virtual void UpdatePresetList(bool refilter, bool showCurrentPreset);
    // Preset rows were written on another thread (a save, an import): the
    // filter lists and the result list are read again on the browser's
    // thread before its next read of them, step or tick. Any thread.
    void MarkPresetRowsWritten() { mPresetRowsWritten.store(true); }
    // Reads the lists again when rows were written elsewhere since they
    // were last read; only on the message thread (or with none).
    void CatchUpWrittenPresetRows();
    void FilterPresetList(const std::string& text, int32_t listMode, bool favoritesFirst, bool featuredFirst,
                          int32_t sortColumn, bool sortDescending, int32_t secondarySortColumn,
                          bool secondarySortDescending);
    const SqlPiece& GetCurrentWhereClause() const { return mCurrentWhereClause; }
    void SetSearchText(const std::string& text) override;
    // The browser's section: 0 all presets, 1 liked presets, 2 the current
    // tag's presets, 3 the user's own presets. Nothing happens for the
    // current one. Another section than 0 starts without filters (the user's
    // own presets keep them) from the list's first row; back to 0 the
    // filters are cleared when `keepFilters` is set, unless the user's own
    // presets were shown. The current preset is then selected again.
    // While the store is active, the sound store's controller clears its
    // state flag on a change of section.
    void SetBrowseSection(int32_t mode, bool keepFilters) override;
    void SetRandomOrder(bool random) { mRandomOrder = random; }
    bool IsRandomOrder() const { return mRandomOrder; }
    // The tag whose presets list mode 2 shows.
    void SetCurrentTag(const std::string& tag) { mCurrentTag = tag; }
    // A condition on the metadata join, made by the code (never a user text).
    void SetMetadataCondition(const std::string& condition) { mMetadataCondition = condition; }
    // The SQL text of the last result-list query (for the log and tests).
    const std::string& GetLastQueryText() const { return mLastQuery; }

    // ---- filter clauses ----
    void BuildWhereClauses(const std::string& searchText, SqlPiece& stream, FilterClauses& clauses,
                           bool listsOnly) const;
    virtual std::string GetHiddenCondition(bool listsOnly) const;
    // What GetHiddenCondition answers from now on (none: the presets not
    // hidden); the store widens it to its deliveries while it is shown.
    void SetHiddenConditionSource(std::function<std::string(bool)> source) { mHiddenCondition = std::move(source); }
    virtual std::pair<std::string, std::string> GetInstrumentCondition(const std::vector<std::string>& keys,
                                                                       bool skipAliased) const;
    virtual void AddCustomConditions(SqlPiece& stream, const SqlPiece& instrumentCondition,
                                     const SqlPiece& variationsCondition) const;
    bool IsFiltered() const;
    bool HasFilterOtherThanTypes() const;

    // ---- refresh of the filter lists ----
    virtual void UpdateSmartFilledControllers(bool refilter);
    virtual void UpdateSmartFilledMatchingNames();
    virtual void ReapplyFilterPanelsOpenState();
    virtual void OnPresetListChanged();
    // The database was updated: the preset manager's notification, which
    // reads the lists again through OnPresetListChanged.
    void NotifyDatabaseUpdated();
    void FinishPopulation();
    // One poll of the browser controller's timer 0: takes up the end of this
    // instance's population, refreshes the lists after its scan wrote
    // presets, and follows the counter and the update status that other
    // instances write. Errors are logged; the timer goes on.
    void OnDatabaseTimer();
    // Work that runs once this instance's population has ended (the takeover
    // of the older program's projects); on the message thread.
    void SetPopulationFinishedCallback(std::function<void()> callback) { mPopulationFinished = std::move(callback); }
    // Number of item-list rebuilds so far.
    int32_t GetItemListRebuildCount() const { return mItemListRebuilds; }
    const std::string& GetLastUpdateCounter() const { return mLastUpdateCounter; }
    void SetWaitingForPopulation(bool waiting) { mWaitingForPopulation = waiting; }
    bool IsWaitingForPopulation() const { return mWaitingForPopulation; }
    bool IsPopulating() const override { return mPopulating; }
    void SetPopulating(bool populating) { mPopulating = populating; }

    // ---- services of the categories ----
    int RunQuery(const SqlPiece& sql, const Database::RowReader& reader) const;
    void ReportUsageEvent(const std::string& category, const std::string& action, const std::string& value) const;
    virtual void OnFilterSelectionChanged(SmartFilledController& controller);
    void RefreshActiveFilters() override;
    bool HasTypeFilters() const override { return true; }
    std::vector<std::string> GetTypeFilterSelection(bool subtypes) const override;
    void SetTypeFilterSelection(bool subtypes, const std::vector<std::string>& names) override;
    void EmitShowHideResultButton(bool show);
    void ClosePanels();

    PacksController& GetPacksController() { return mPacks; }
    FilterTypesController& GetTypesController() { return mTypes; }
    FilterSubtypesController& GetSubtypesController() { return mSubtypes; }
    FilterCharacteristicsController& GetCharacteristicsController() { return mCharacteristics; }
    FilterVariationsController& GetVariationsController() { return mVariations; }
    SmartFilledController& GetArtistsController() { return mArtists; }
    FilterDesignersController& GetDesignersController() { return mDesigners; }
    PacksController& GetSecondPacksController() { return mSecondPacks; }

    // ---- record, type and characteristic queries ----
    std::vector<PresetData> GetPresets(int32_t mode, int32_t instrument) const;
    std::vector<PresetData> GetPresetRecords(int32_t mode, const std::string& pack, int32_t factory,
                                             const std::string& type, int32_t instrument,
                                             const std::string& subtype,
                                             const std::vector<std::string>& characteristics,
                                             bool useInstrumentSet) const;
    std::vector<std::string> GetAvailableTypes(int32_t mode, const std::string& pack, int32_t factory,
                                               int32_t instrument) const;
    // The names of one category's table that match a LIKE pattern (bound,
    // its "%" and "_" wildcards as typed) and that a visible preset of this
    // instrument uses.
    SqlPiece BuildDistinctNamesQuery(const std::string& pattern, const std::string& table,
                                     const std::string& column) const;
    virtual void GetCharacteristicsByType(std::map<std::string, std::vector<std::string>>& groups) const;
    virtual std::vector<std::string> GetCharacteristics() const;

    // ---- lookups, counts, template, reset ----
    virtual PresetDataId GetPresetDataIdByKey(int64_t key) const;
    PresetDataId GetPresetDataIdFromPath(const std::string& path) const;
    PresetDataId GetPresetDataIdWhere(const SqlPiece& condition) const;
    virtual bool PresetNameExists(const std::string& name) const;
    // A preset of that name in that bank of the instrument (among the
    // factory banks too with checkFactory).
    virtual bool PresetExistsInPack(const PresetDataId& identity, bool checkFactory) const
    {
        return mModel.PresetNameExists(identity, checkFactory);
    }
    virtual bool PackNameExists(const std::string& name) const;
    std::string GetFilePathByKey(const std::string& key) const;
    virtual uint64_t CountAllPresets() const;
    virtual uint64_t CountProductPresets() const;
    virtual std::string GetNewPresetTemplateName() const { return "Default"; }
    virtual std::string GetNewPresetTemplatePath() const;
    virtual void ResetFilters(bool refresh);

    // ---- selection and navigation ----
    bool SelectPresetByPath(const std::string& path);
    void SelectEntry(const PresetListEntry& entry, const std::string& path);
    void ClearSelection();
    virtual int32_t SelectNextPreset(bool wrap);
    virtual int32_t SelectPreviousPreset(bool wrap);
    // Who takes the previous and next steps instead of the list (the sound
    // store while it is shown steps its own preset list): asked with -1 or
    // +1, it answers whether it took the step; a step taken there answers
    // -1 and selects nothing here.
    void SetPresetStepTaker(std::function<bool(int32_t step)> taker) { mPresetStepTaker = std::move(taker); }
    void SelectAndLoadFirstPreset();
    void SelectVariation(const std::string& name);
    bool IsVariationFilterActive() const { return mVariationFilterActive; }
    int32_t GetVariationKeyId() const { return mVariationKeyId; }
    void UpdateTimeLastOpen(const std::string& path, uint64_t seconds);
    void UpdateTimeLastOpen(const std::string& path);
    virtual bool HasSingleSelection() const;
    virtual bool AllowsFactoryOverwrite() const;
    virtual bool AllowsSave() const;
    virtual bool ScrollsToCurrentRow() const { return true; }
    // The key of the preset manager's current preset in the entries: the
    // normalised path of its file (empty without a manager or a file).
    std::string GetCurrentPresetKey() const;
    // The product name of a preset's instrument, and of an instrument id.
    virtual std::string GetInstrumentName(const PresetDataId& id) const;
    virtual std::string GetInstrumentName(int32_t instrumentId) const;
    // Speaks what the user browses to: "Browsing <category>, " once per
    // context (with the number of presets for a bank, liked sounds or a
    // tag), then the item. The announcer is the plug-in's, which speaks
    // only while its accessibility setting is on; none: nothing is said.
    using Announcer = std::function<void(const std::string&)>;
    void SetAnnouncer(Announcer announcer) { mAnnouncer = std::move(announcer); }
    // Hands a short text to the announcer (the widgets' announcements).
    void AnnounceText(const std::string& text) const { Announce(text); }
    // The kind of the open node of the banks and favourites tree (0: none;
    // 5 and 8 list nodes, 6 the favourites folder, 7 liked sounds).
    void SetCurrentBrowseNodeKind(int32_t kind) { mBrowseNodeKind = kind; }
    void AnnounceBrowsing(const std::string& category, const std::string& item);
    // Presses and releases the button as a mouse would, when it exists and
    // is enabled.
    void SimulateButtonClick(juce::Component* button);
    // The browser shows a playlist (a playlist view has one open): keyboard
    // browsing steps the playlist's songs and items.
    virtual bool IsPlaylistActive() const;
    // Whether the keyboard's browse button takes the browser out of its
    // playlist mode while the keyboard browses already; always here.
    virtual bool CanLeavePlaylistMode() const { return true; }
    // Leaves the playlist mode: the open playlist closes (its views are told
    // on the message thread).
    void LeavePlaylistMode();
    // Back from a playlist to the result list: the playlist mode ends, the
    // stepping goes back to the current preset and the browser's GUI is
    // marked loaded; with closePanels the browser's panels close and the
    // explore page opens. Answers the current preset.
    virtual PresetDataId SwitchToFilterMode(bool closePanels);

    // ---- name lookups ----
    void FindPresetFiles(std::vector<PresetFileMatch>& out, const std::string& name, const std::string& bank,
                         int32_t instrumentKey) const;
    void FindPresetNames(std::vector<std::string>& out, const std::string& prefix, const std::string& bank,
                         int32_t instrumentKey) const;
    void FindPackNames(std::vector<std::string>& out, const std::string& prefix, const std::string& presetName,
                       int32_t instrumentKey) const;
    void FindInstrumentNames(std::vector<std::string>& out, const std::string& prefix,
                             const std::string& presetName, const std::string& bank) const;
    void SetImportExtensions(const std::string& preset, const std::string& backup);
    void UpdateImportWildcard();
    const std::string& GetImportWildcard() const { return mImportWildcard; }
    // The extension (without dot) of the product's preset backup files.
    const std::string& GetBackupFileExtension() const { return mBackupFileExtension; }

    // ---- loading and stepping ----
    // Sends the load of a file; a relative path is taken below the presets
    // folder, never below the process's working folder.
    bool LoadPresetFromPath(bool asynchronous, int32_t slot, const std::string& path, int32_t readFlags);
    // Moves the pending entry by whole steps and a fraction carried over
    // (a whole step is taken at 0.55); answers the identity stepped to.
    // In playlist mode the playlist's selected item moves by one item
    // either way (none for 0), and the answer is its preset.
    PresetDataId StepPreset(StepDelta delta) override;
    bool IsPlaylistMode() const override { return IsPlaylistActive(); }
    float GetStepRemainder() const override { return mStepRemainder; }
    bool IsLoadingSelection() const override { return mLoadingSelection; }
    // The playlist's current item while a playlist is shown, else the
    // entry stepped to.
    void LoadSelected() override;
    // The entry stepped to, with loading errors logged.
    void LoadSelectedPreset();
    void HighlightFirstEntry() override;
    void LoadNextPreset(int32_t delta);
    PresetDataId GetSelectedPresetId() const override;
    int32_t GetSelectedPresetIndex() const override;
    void SendLoadRequest(const PresetLoadRequest& request);
    std::string GetPresetPathFor(const PresetDataId& id) const;
    // The preset manager loaded a preset: the current entry follows it.
    virtual void NotifyPresetLoaded(bool partOnly);
    // A key the result list hands on first: outside playlist mode the
    // preset manager hears of it and it goes on; in playlist mode the down
    // and up arrows load the next and the previous item. Whether used.
    virtual bool OnKeyPressed(const juce::KeyPress& key);
    // The previous and next buttons (toolbar and keyboard). Outside playlist
    // mode they load the neighbour entry, unless the keyboard browses the
    // tree and `flag` is clear: then they move its selection. In playlist
    // mode they load the neighbour item, or, while the keyboard browses a
    // playlist of kSongStepThreshold songs or more, the first item of the
    // neighbour song.
    static constexpr int32_t kSongStepThreshold = 128;
    void Previous(bool flag) override;
    void Next(bool flag) override;
    // The folder against which relative preset paths are resolved.
    std::filesystem::path GetPresetsRoot() const;

    // ---- IPresetBrowserController ----
    std::vector<PresetDataId> GetResultList() const override;
    int32_t GetCurrentIndex() const override;
    PresetDataId GetCurrentPresetId() const override;
    std::vector<std::string> GetInstrumentKeys() const override;
    // The playlists of the preset manager's browser controller, if any.
    IPlaylistAccess* GetPlaylistController() override;
    IPlaylistAccess* FindPlaylists() const;
    bool LoadPreset(int32_t index) override;
    bool LoadPresetFromPath(int32_t kind, int32_t slot, const std::string& path, int32_t flags) override;
    bool PresetExists(const std::string& name) override { return PresetNameExists(name); }
    bool BankExists(const std::string& name) override { return PackNameExists(name); }
    std::vector<PresetCandidate> FindPresetsByName(const std::string& name, const std::string& bank,
                                                   int32_t instrumentId) override;
    std::vector<std::string> CompletePresetNames(const std::string& prefix, const std::string& bank,
                                                 int32_t instrumentId) override;
    std::vector<std::string> CompleteBankNames(const std::string& prefix, const std::string& presetName,
                                               int32_t instrumentId) override;
    std::vector<std::string> CompleteInstrumentNames(const std::string& prefix, const std::string& presetName,
                                                     const std::string& bank) override;
    std::vector<PresetDataId> GetPresetsByTypesAndPacks(int32_t presetMode, const std::string& pack,
                                                        int32_t factoryKind, const std::string& type,
                                                        int32_t productId, const std::string& subtype,
                                                        const std::vector<std::string>& characteristics,
                                                        bool list) const override;
    bool DeleteUserBank(const std::string& name) override;
    void TriggerToolbarSave(int32_t saveAs) override;
    // Through this instance's scanner (nothing without one); the lists catch
    // up with what a scan wrote before they are next read.
    void GetKnownPresetFiles(PathsAndStamps& files, int32_t instrumentKey) override;
    bool ProcessPresetsFiles(const std::filesystem::path& folder, PathsAndStamps& files,
                             const std::string& packFilter, bool hidden) override;
    IKeyboardBrowseTree* GetBrowseTree() override
    {
        CatchUpWrittenPresetRows();
        return this;
    }

    // ---- the browse tree of controller keyboards ----
    void SetKeyboardOptions(const KeyboardOptions& options) override { mKeyboardOptions = options; }
    void SetFilterHeading(const std::string& heading) override { mFilterHeading = heading; }
    const KeyboardOptions& GetKeyboardOptions() const { return mKeyboardOptions; }
    void SetKeyboardBrowseHooks(KeyboardBrowseHooks hooks) override { mKeyboardHooks = std::move(hooks); }
    const KeyboardBrowseHooks& GetKeyboardBrowseHooks() const { return mKeyboardHooks; }
    void SetBrowseButtons(const BrowseButtons& buttons) { mBrowseButtons = buttons; }
    // Rebuilds the tree from the shown categories, the menu tags and the
    // playlists; never while a node is current.
    virtual void BuildBrowseTree();
    // Refills the "My Playlists" node from the playlist names; the whole tree
    // is built again when the node comes or goes.
    void RebuildPlaylistEntries() override;
    void NotifyPlaylistClicked() override;
    // Hands the value to the preset manager's browser observer, if any.
    virtual void NotifyBrowserObserver(bool value);
    // Tells the preset manager's browser hook that the browsed tag changed.
    virtual void NotifyTagChanged();
    // A current subtypes node of the browse tree is replaced by its parent.
    void LeaveSubtypesNode();
    const Visitable& GetBrowseRoot() const { return mBrowseRoot; }
    const Visitable* GetBrowseCurrent() const { return mBrowseCurrent; }
    BrowseDisplay Turn(int32_t steps, float fraction, bool flag) override;
    BrowseDisplay Press(int32_t code, bool flag) override;
    void StartBrowsing() override;
    PresetDataId StopBrowsing(bool notifyBrowser) override;
    void ResetBrowsing() override;
    bool FilterLevelUp() override;
    bool IsKeyboardBrowsing() const override { return mKeyboardBrowsing; }
    bool IsAtPresetLevel() const override { return mBrowseCurrent != nullptr && mBrowseCurrent->children.empty(); }
    BrowseDisplay GetDisplay() const override;
    bool IsSelectedPresetLiked() const override;
    bool ToggleSelectedPresetLike() override { return ToggleFavoriteOfSelectedPreset(); }
    // The browser's text (with the keyboard's browser flag) and value; both
    // are kept, so a browser built again shows them too.
    void SetBrowserText(const std::string& text) override;
    void SetBrowserValue(int32_t value) override;
    void FireBrowserEvent() override;
    std::string GetBrowserText() const override { return mBrowserText; }
    int32_t GetBrowserValue() const override { return mBrowserValue; }
    // In playlist mode: the current item under its song's name.
    BrowseDisplay PlaylistDisplay() const;
    void SetCurrentFilterCategory(int32_t category) override;
    bool SelectHardwareCategory(int32_t current, int32_t requested) override;
    virtual void BrowseSoundBanks() { SetCurrentFilterCategory(SearchFilters::kSoundBanks); }
    // Hooks of a derived browser; empty here.
    virtual void OnBrowseCode(int32_t code) { (void)code; }
    virtual void OnKeyboardTurn() {}
    // Stepping moved the pending entry to another row.
    virtual void OnPendingEntryMoved() {}
    // What the controller keyboard hears of the browser (through the hooks
    // its controller gave; nothing without a keyboard): whether the liked
    // section is shown, a part, its part LEDs, a refresh, a preset to show
    // and the display record.
    virtual void SendLikedStateToKeyboard(bool shown);
    virtual void SendPartToKeyboard(int32_t part);
    virtual void UpdateKeyboardPartLeds();
    virtual void RefreshKeyboard();
    virtual void SendPresetToKeyboard(const PresetDataId& preset);
    virtual void SendDisplayToKeyboard(const BrowseDisplay& display);

    // ---- favourites ----
    // Stores the flag in the preset's file (a factory preset in its edit
    // file), then its row (updateDatabase), the result entry (at
    // entryIndex, else the first with the key), the list row and, with
    // notifyManager, the manager's current preset and the toolbar. False,
    // nothing changed, when the file cannot be read or written.
    virtual bool SetFavorite(const std::string& keyId, bool liked, bool notifyManager, int32_t entryIndex,
                             bool updateDatabase);
    void SetFavoriteOfPreset(bool liked);
    bool ToggleFavoriteOfSelectedPreset();
    // The toolbar's heart follows a change of the current preset's flag.
    void SetFavoriteButtonUpdater(std::function<void(bool)> updater) { mFavoriteButton = std::move(updater); }
    // The file path of a preset identity (empty when the database has none),
    // the factory flag compared when asked.
    virtual std::string GetPresetFilePath(const PresetDataId& id, bool checkFactory) const;

    // ---- information edits ----
    // Rewrites the preset of `keyId` with the edited values (rename, move to
    // another pack, metadata) and updates its row and tag files. False when
    // the key is no number, the file cannot be read, an edited name or pack
    // cannot name a file, or the target cannot be written: then the old
    // file, its row and its tags stay as they were.
    virtual bool ApplyPresetInfoChanges(const PresetEntry& edited, const std::string& keyId,
                                        bool replaceCharacteristics);
    // A tag file names the preset by its path: moves of preset files are
    // handed to this (tag name, old path, new path).
    using TagPathMover = std::function<void(const std::string&, const std::string&, const std::string&)>;
    void SetTagPathMover(TagPathMover mover) { mTagPathMover = std::move(mover); }
    std::string GetCharacteristicsOfPresetQuery() const;

    // ---- user packs ----
    // True when the folder was made (and its row written); false when it
    // existed. Throws std::runtime_error for a name that cannot name a
    // folder, or when a plain file holds the pack's place.
    bool CreatePack(const std::string& name, std::filesystem::path& folder);
    // False when the pack already holds a preset of that name, or a name
    // cannot become a file.
    bool SavePresetIntoPack(PresetData data, const std::string& pack);
    void CopyPresetsIntoPack(const std::string& pack, const std::vector<std::string>& files);
    // Bank names of a kind: 0 factory, 1 user, 2 all (the sound-bank list's).
    virtual std::vector<std::string> GetPackNames(int32_t kind) const;
    // The packs that hold browsable presets: factoryMode 0 factory packs,
    // 1 user packs, other both; mode the preset mode, 2 any; instrumentKey
    // PresetDatabaseScanner::kAllInstruments any. By name without case.
    virtual std::vector<std::string> GetPackNames(int32_t factoryMode, int32_t mode, int32_t instrumentKey) const;
    // The packs of the sound-bank list (0 factory, 1 user, other both), in
    // the order they were made; an effect product lists only the packs of
    // effect presets (of the chosen variation, when one is).
    virtual std::vector<std::string> GetPackNamesForList(int32_t factoryMode) const;

    // ---- deletes and bank renames ----
    virtual bool DeletePreset(const std::string& keyId, const std::string& path);
    void DeleteSelectedPresets();
    // Deletes the presets of these files (the rows that show them, as the
    // question asked about them); a factory preset only in sound design.
    void DeletePresets(const std::vector<std::string>& paths);
    bool DeletePack(const std::string& name);
    bool RenamePack(const std::string& oldName, const std::string& newName);
    void DeletePackPresetsAndFiles(const std::string& name, int32_t instrumentKey);
    void MovePackFiles(const std::string& oldName, const std::string& newName);
    // Replaces the bank's picture with a copy of `source`: the copy is made
    // beside the old picture and renamed over it, so a failure keeps the old
    // one. False when the name cannot name a file or the copy fails.
    bool ReplaceBankPicture(const std::string& bank, const std::filesystem::path& source);
    // The folder of the bank pictures ("<bank>.png").
    void SetPacksImagesFolder(const std::filesystem::path& folder) { mPacksImagesFolder = folder; }
    std::filesystem::path GetPacksImagesFolder() const;

    // ---- save checks ----
    bool CheckPresetSave(const PresetEntry& edited, const PresetEntry& selection, std::string& message) const;
    void PrepareSaveOfCurrentPreset(PresetDataId& identity, SaveRequest& request) const;
    virtual bool SaveAsPreset(const PresetDataId& identity, unsigned partIndex);
    // The sub-menu "Copy To Bank": one item per user bank, then "+ New
    // Bank", which hands the asker the validation of the name typed (true:
    // the bank was made and the presets copied into it; false: the message
    // says why not).
    using BankNameValidation = std::function<bool(const std::string& name, std::string& message)>;
    using NewBankAsker = std::function<void(BankNameValidation)>;
    virtual PresetMenuSection GetExtraMenuSection() { return {}; }
    virtual PresetMenuSection BuildCopyToBankMenu(const std::vector<std::string>& files, NewBankAsker asker);
    bool CreateBankWithPresets(const std::string& name, const std::vector<std::string>& files, std::string& message);
    // A name the user gave that becomes a file or folder name: the name
    // rules, and no separator or character a file name cannot hold.
    static bool IsNameUsableAsFileName(const std::string& name);

protected:
    void GoBack(bool resetSection);
    void StepParentSelection(int32_t delta);
    void MoveSelection(int32_t delta, int32_t code, bool flag);
    void Enter(int32_t code, bool flag);
    void ApplySelection(bool flag);
    void ApplyFilterSelection();
    void PressWidget(Visitable* node);
    void RefreshHighlight();
    void StepPreviousOrNext(bool flag, int32_t delta);
    void Announce(const std::string& text) const;
    // Every load the browser sends passes here first, with its path in
    // UTF-8 and '/' separators.
    virtual void OnLoadRequest(const std::string& path) { (void)path; }

    void TimerTick();
    // Takes up the state of this instance's population (its own scan, or
    // the wait for another instance's).
    void FollowPopulation();
    bool IsOwnPopulationRunning() const;
    bool IsStoreView() const { return mStoreView && mStoreView(); }
    void AppendInstrumentCondition(SqlPiece& where, int32_t instrument, bool useInstrumentSet,
                                   std::string& prefix) const;

    PresetBrowserModel& mModel;
    PresetDatabaseScanner* mScanner;
    IPresetManager* mManager;
    IPresetBrowserView* mBrowser = nullptr;
    std::function<bool()> mStoreView;
    std::function<std::string(bool)> mHiddenCondition;
    std::function<bool(int32_t)> mPresetStepTaker;
    int32_t mInstrumentId = kOwnInstrument;
    // The product is an effect (its kind in the product table).
    bool mIsEffectProduct = GetOwnProductKind() == kEffectKind;

    PacksController mPacks;
    FilterTypesController mTypes;
    FilterSubtypesController mSubtypes;
    FilterCharacteristicsController mCharacteristics;
    FilterVariationsController mVariations;
    SmartFilledController mArtists;
    FilterDesignersController mDesigners;
    PacksController mSecondPacks;
    ActiveFilterList mActiveFilters{this};
    BrowserToolbarPreset* mToolbar = nullptr;
    DeclarativeUI::SmartComponent* mBrowserComponent = nullptr;
    bool mBrowserShown = false;
    bool mFirstShowHandled = false;

    SqlPiece mCurrentWhereClause;
    std::string mLastQuery;
    bool mUpdatingPresetList = false;
    std::atomic<bool> mPresetRowsWritten{false};
    bool mRandomOrder = false;
    std::string mCurrentTag;
    std::string mMetadataCondition;
    std::string mCurrentVariationName;
    int32_t mVariationKeyId = 0;
    bool mVariationFilterActive = false;
    std::string mPresetFileExtension;
    std::string mBackupFileExtension;
    std::string mImportWildcard;
    bool mFiltersInitialized = false;
    bool mPopulating = false;
    bool mPopulationSeenFinished = true;
    std::function<void()> mPopulationFinished;
    std::string mLastUpdateCounter = "0";
    bool mWaitingForPopulation = false;
    // Set while the first entry is loaded on the search bar's or the
    // keyboard's request: no preset-changed event then.
    bool mLoadingSelection = false;
    float mStepRemainder = 0.0f;
    int32_t mItemListRebuilds = 0;
    Announcer mAnnouncer;
    std::function<void(bool)> mFavoriteButton;
    TagPathMover mTagPathMover;
    std::function<void(bool)> mSaveAction;
    std::function<bool()> mToolbarOverlayShown;
    std::function<void(bool)> mToolbarRefresh;
    std::filesystem::path mPacksImagesFolder;
    int32_t mBrowseNodeKind = 0;
    std::string mLastBrowseAnnouncement;
    Visitable mBrowseRoot;
    Visitable* mBrowseCurrent = nullptr;
    bool mKeyboardBrowsing = false;
    std::string mBrowserText;
    int32_t mBrowserValue = 0;
    KeyboardOptions mKeyboardOptions;
    std::string mFilterHeading;
    // The category node the heading was given for (none: no heading shows).
    const Visitable* mFilterHeadingNode = nullptr;
    KeyboardBrowseHooks mKeyboardHooks;
    BrowseButtons mBrowseButtons;
    // Calls posted to the message thread run only while this lives.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    // Last: it goes first, while the rest of the controller still stands.
    std::shared_ptr<TagsModel> mTagsModel;
    std::function<void(const std::string&)> mShowTagList;
    std::function<void(const std::string&)> mHighlightTagInList;
};

}  // namespace Korvane::JuceKorvaneLib
