#pragma once
// The preset browser controller. Its presets come from the preset index over
// its database file (the preset database of the presets folder), which it
// opens when it is made; without one it keeps the presets saved through the
// preset manager in memory. The view mode is 1 while the browser shows the
// liked presets (the host's state keeps it); no stage view.
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/Preset/IPresetIndex.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetFileStamps.h"

namespace Korvane::JuceKorvaneLib {

class IKeyboardBrowseTree;
class IPlaylistAccess;
class IPresetManager;
class PresetBrowserController;
class SoundStoreController;
struct PresetLoadRequest;
namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
}

// The editor's preset toolbar as the asynchronous loader reaches it: the
// result of a finished load, on the message thread (0 loaded, 1 file
// missing, 2 unreadable or not applied). The toolbar belongs to the editor's
// component tree and registers itself while it lives.
class IPresetLoadResultView
{
public:
    virtual ~IPresetLoadResultView() = default;
    virtual void ShowPresetLoadResult(int32_t code) = 0;
    // A preset was made the browser's current one elsewhere (a pick in
    // another browser): the toolbar shows its name and loads its file once
    // its load delay has passed.
    virtual void ShowCurrentPreset(const PresetDataId& id, const std::filesystem::path& path)
    {
        (void)id, (void)path;
    }
};

// A view attached to the preset browser controller (the browser's panel)
// that may want to hear of a pick made elsewhere, which leaves the filters
// as they were.
class IPresetBrowserAttachedView
{
public:
    virtual ~IPresetBrowserAttachedView() = default;
    virtual bool WantsBrowserNotification() const = 0;
};

// What a browser controller builds over its database file: the preset index
// (the database opened, the instruments registered) when it is made, and the
// playlist controller over that index when it starts. The user presets
// library gives the plug-in's (BrowserDatabaseMakers); without them a
// controller keeps its presets in memory and has no playlists.
struct PresetDatabaseMakers
{
    std::function<std::unique_ptr<IPresetIndex>(const std::string& databasePath,
                                                const std::vector<std::string>& instruments)>
        index;
    std::function<std::shared_ptr<IPlaylistAccess>(PresetBrowserController& browser)> playlists;
};

// Seconds since 1970 of a file's last write; throws std::filesystem's error.
uint64_t LastWriteSeconds(const std::filesystem::path& path);

class PresetBrowserController : public juce::MultiTimer
{
public:
    // Timer 0 follows the preset database: the end of this instance's
    // population and what other instances write into the shared file. It
    // polls every kTimerPeriodMs; its first poll comes after kScanTickMs
    // while this instance scans in the background, after kWaitTickMs while it
    // waits for another instance's scan.
    static constexpr int kDatabaseTimer = 0;
    static constexpr int kTimerPeriodMs = 5000;
    static constexpr int kScanTickMs = 1000;
    static constexpr int kWaitTickMs = 500;

    // databasePath: the database file ("db.db3" in the presets root, '/'
    // separators; empty: no database); instruments: the display names of
    // the products whose presets the browser shows (none: this product's).
    // The preset location is the database path without its extension.
    PresetBrowserController(const std::string& databasePath, IPresetManager* presetManager,
                            const std::vector<std::string>& instruments = {}, PresetDatabaseMakers makers = {});
    ~PresetBrowserController() override;
    PresetBrowserController(const PresetBrowserController&) = delete;
    PresetBrowserController& operator=(const PresetBrowserController&) = delete;

    // The sound store's controller when this controller is one.
    virtual SoundStoreController* GetSoundStoreController() { return nullptr; }
    // The packs that the store put into this library: a preset of one of
    // them (unless it is a factory pack) stays loaded when the store closes.
    std::set<std::string>& GetStorePackNames() { return mStorePackNames; }
    const std::set<std::string>& GetStorePackNames() const { return mStorePackNames; }
    // The sound store's controller clears its state flag (the browse section
    // changed while the store is active); nothing here.
    virtual void ClearStoreStateFlag() {}
    // Throws std::logic_error for a controller made without one.
    IPresetManager& GetPresetManager() const;
    IPresetManager* FindPresetManager() const { return mPresetManager; }
    const std::string& GetDatabasePath() const { return mDatabasePath; }

    // Run once when the preset manager takes the controller over: the
    // playlist controller is made, the index comes in step with the preset
    // files (on a worker when asynchronous) and timer 0 takes its first
    // period from that.
    virtual void Initialize(bool asynchronous);
    bool IsInitialised() const { return mInitialised; }
    // The playlist controller over this controller's index (none without a
    // maker of one).
    virtual std::shared_ptr<IPlaylistAccess> CreatePlaylistController();
    // Timer 0 (see kDatabaseTimer); other timers are a derived controller's.
    void timerCallback(int timerId) override;

    // ---- the preset folders in the database (the index's population) ----
    // Walks a product folder: new and changed preset files are written in
    // batches of 33 per transaction, the folders of "Playlists" become
    // playlist files. True when a file was written.
    bool processPresetsFiles(const std::string& folder, PathsAndStamps& pathsAndStamps,
                             const std::string& packFilter, bool hidden);
    // The stored path, save time and key of every row of an instrument
    // (111: of every row).
    void GetPathsAndStamps(PathsAndStamps& pathsAndStamps, int32_t instrumentId);
    // One row of that query into the map: three columns, a path that is not
    // empty; a path already there keeps its first value. Always 0.
    static int FillPathsAndStamps(PathsAndStamps& pathsAndStamps, const std::vector<std::string>& columns);
    void RemoveMissingPresets();
    // A new file's row; its key (the walks write theirs on the scan's own
    // thread, past this).
    virtual uint64_t AddPresetToDatabase(const PresetDataId& id, const std::string& path, PresetKeyMaps& keys,
                                         uint64_t time, bool useTransaction, int32_t hidden);
    // A changed file's row, in the caller's transaction.
    void UpdatePresetInDatabase(const PresetDataId& id, const std::string& keyId, PresetKeyMaps& keys,
                                uint64_t time, int32_t hidden);
    // A saved or imported preset (time 0: its file's last write time); its
    // key, 0 without a database. The browser's lists follow it.
    virtual uint64_t AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t time,
                                       bool useTransaction = true);
    void RepairPresetsWithoutType();
    // The population of the database from every product folder, on the
    // calling thread.
    void populateDatabase();
    void BumpUpdateCounter();
    void FixDefaultVariations();
    bool FixPresetVariationAndMode(const std::string& path);
    // The descriptions of filter items ("descriptions.xml" of the resources).
    bool ImportDescriptions();
    // The built-in tags in step with their tag files.
    void SyncBuiltInTags();

    // The names the files of a walk use, each set without duplicates.
    struct PresetTaxonomyCollector
    {
        std::set<int32_t> instruments;
        std::set<std::pair<std::string, bool>> packs;  // (name, factory)
        std::set<std::string> typesV2;
        std::set<std::string> types;
        std::set<std::pair<std::string, std::string>> subtypes;  // (subtype, type)
        std::set<std::string> soundDesigners;
        std::set<std::string> artists;
        std::map<std::string, std::set<std::string>> characteristics;

        void Add(const PresetDataId& id);
    };
    // One file queued by a walk: for a changed file the key of its row, for
    // a new one its path.
    struct ScannedPresetFile
    {
        PresetDataId id;
        std::string keyOrPath;
        uint64_t stamp = 0;
        bool fromPlaylists = false;
    };
    // The step of a walk for one directory entry, against the stored paths
    // and save times: true when it takes the entry (a preset file, unchanged
    // or queued as changed or new with its names collected).
    class PresetFileVisitor
    {
    public:
        explicit PresetFileVisitor(const PathsAndStamps& pathsAndStamps) : mPathsAndStamps(pathsAndStamps) {}
        bool operator()(const std::filesystem::directory_entry& entry);

        // The entries come through the "Playlists" folder.
        bool fromPlaylists = false;
        PresetTaxonomyCollector collector;
        std::deque<ScannedPresetFile> changedFiles;
        std::deque<ScannedPresetFile> newFiles;

    private:
        const PathsAndStamps& mPathsAndStamps;
    };

    // Loads a preset file into the whole preset, asynchronously; the read
    // option goes to the preset file reader, and an edited sound brought
    // back from a file is marked modified again.
    void LoadPreset(const std::filesystem::path& path, int32_t productId, int32_t readOption = 1,
                    bool markModified = false);
    // The browser's own load of a preset file (kind 0 at once, else queued;
    // slot 0 the whole preset): through the preset index's browser, with its
    // timing and its refusal while the info panel saves. False without one.
    bool LoadPresetFromPath(int32_t kind, int32_t slot, const std::string& path, int32_t flags);
    virtual bool CanLoadPresets() const { return true; }
    // Whether the hardware view is the source of the current preset (a
    // browser of a unit's presets answers; the others never are).
    virtual bool IsLoadedFromHardware() const { return false; }

    // Hooks: empty in this product.
    virtual void OnPresetLoaded(const PresetData& preset);
    // A preset was selected by SelectPresetByText with notification.
    virtual void OnPresetSelected(const std::string& text, int32_t kind);
    // A preset file was loaded (the preset loader tells it, on its thread).
    virtual void UpdateTimeLastOpen(const std::string& path);
    virtual void OnSlotPresetLoaded(bool part);
    virtual void OnBeforeSave(PresetData& preset);

    // Result list refresh and filters.
    virtual void UpdatePresetList(bool refilter, bool showCurrentPreset);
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
    virtual void Refresh() { UpdatePresetList(true, true); }
    // The result list's header shows again what the preferences keep (its
    // third column's choice, liked first, featured first); the browser asks
    // once it is built. Nothing without a preset database or a browser.
    virtual void ApplyResultListPreferences();
    // The store's pack tables were written again from the catalogue: the
    // preset popup menus forget the entries they listed.
    virtual void OnPacksUpdated();
    // Whether the preset index is being filled from the preset folders.
    bool IsPopulating() const { return mIndex != nullptr && mIndex->IsPopulating(); }
    // The preset database was updated: the filter and result lists are read
    // again (in the section of all presets).
    virtual void OnPresetListChanged()
    {
        if (mIndex != nullptr)
            mIndex->OnPresetListChanged();
    }

    // The preset index, made by the constructor's maker or given before the
    // preset manager takes the controller over (Initialize starts its
    // update). The controller takes the parts it works with from it.
    void SetPresetIndex(std::unique_ptr<IPresetIndex> index);
    IPresetIndex* GetPresetIndex() const { return mIndex.get(); }

    // ---- the preset database's parts ----
    // The database model, the browser over it, the source of the browser's
    // active filters, one filter category per filter list, the root of the
    // browse tree of controller keyboards and the scan of the preset
    // folders (which keeps the scanning state). The preset index holds
    // them; all null without a preset database.
    PresetBrowserModel* GetModel() const { return mModel; }
    DatabaseBrowserController* GetDatabaseBrowser() const { return mDatabaseBrowser; }
    ActiveFilterList* GetActiveFiltersSource() const { return mActiveFiltersSource; }
    PacksController* GetPacksController() const { return mPacksController; }
    FilterTypesController* GetTypesController() const { return mTypesController; }
    FilterSubtypesController* GetSubtypesController() const { return mSubtypesController; }
    FilterCharacteristicsController* GetCharacteristicsController() const { return mCharacteristicsController; }
    FilterVariationsController* GetVariationsController() const { return mVariationsController; }
    SmartFilledController* GetArtistsController() const { return mArtistsController; }
    FilterDesignersController* GetDesignersController() const { return mDesignersController; }
    PacksController* GetSoundBanksController() const { return mSoundBanksController; }
    const Visitable* GetBrowseRoot() const { return mBrowseRoot; }
    PresetDatabaseScanner* GetScanner() const { return mScanner; }
    // The folder of the user's own content; empty without a preset index.
    std::filesystem::path GetUserContentFolder() const;

    // ---- the browser over the preset database ----
    // Each is the database browser's (see GetDatabaseBrowser); without a
    // preset database they do nothing and answer false, 0 or empty.
    // The section the result list shows: 0 all presets, 1 liked presets, 2
    // the current tag's presets, 3 the user's own presets. The current one
    // changes nothing. Another one starts without filters (the user's own
    // presets keep them) from the list's first row; back to all presets the
    // filters are cleared when `keepFilters` is set, unless the user's own
    // presets were shown. The current preset is then selected again.
    virtual void SetBrowseSection(int32_t section, bool keepFilters);
    // The search text of the next list query; the caller refreshes the
    // list. A text that is not empty is reported to the preset manager as a
    // search. The sound store's controller overrides it with the store's
    // own search (SoundStoreController::SetSearchText).
    virtual void SetSearchText(const std::string& text);
    // The editor's browser opens (true) or goes with its editor (false).
    // The first opening takes up the end of a background scan not taken up
    // yet, else reads the filter lists afresh; closing forgets the browser
    // component, the active filters' row and every filter list's widgets.
    virtual void SetBrowserShown(bool shown);
    bool IsBrowserShown() const;
    // The instruments' filter list is hidden: its category is off and its
    // widgets are hidden, so the browse tree has no "Instruments" node.
    virtual void HideVariationsFilter();
    // Once per presets folder (its marker "FactoryEdit/<product>/info.txt"
    // tells it ran): the favourites of this product are written into the
    // presets' files. A failure of the import is thrown and leaves the
    // marker unwritten.
    virtual void ImportFavorites();
    // The browser's text (given with the keyboard's seventh option) and
    // value, kept so that a browser built again shows them, and the
    // browser's event.
    virtual void SetBrowserText(const std::string& text);
    virtual void SetBrowserValue(int32_t value);
    virtual void FireBrowserEvent();
    std::string GetBrowserText() const;
    int32_t GetBrowserValue() const;
    // Whether one of the preset toolbar's two overlays is showing; false
    // without a toolbar.
    virtual bool IsToolbarOverlayShown() const;
    // This instance scans the preset folders (or waits for another
    // instance's scan of the same file).
    bool IsScanning() const;
    // A controller keyboard browses the tree.
    bool IsKeyboardBrowsing() const;
    // The fraction of a step that relative preset steps carried over.
    float GetStepRemainder() const;
    // The first entry of the list is being loaded on the keyboard's request
    // (the browser hears of no preset change then).
    bool IsLoadingSelection() const;

    // Database.
    virtual bool ExistsInDatabase(const PresetDataId& id, bool checkFile) const;
    virtual std::filesystem::path GetPresetFilePath(const PresetDataId& id, bool checkFactory) const;
    virtual bool HasPresetName(const std::string& name) const;
    virtual bool HasPack(const std::string& pack) const;
    size_t GetDatabaseSize() const { return mIndex ? mIndex->GetPresetCount() : mDatabase.size(); }

    // Where preset files live; the folder part is the root of preset files.
    const std::filesystem::path& GetPresetLocation() const { return mPresetLocation; }
    void SetPresetLocation(const std::filesystem::path& location) { mPresetLocation = location; }

    // View state kept in the host state.
    virtual int32_t GetViewMode() const { return mViewMode; }
    virtual void SetViewMode(int32_t mode, bool refresh);
    // The stage view (the playlist played live) shown instead of the
    // browser; the host state keeps it, and the editor that shows it
    // listens (one at a time; `owner` names it for the removal).
    virtual bool IsStageViewShown() const { return mStageViewShown; }
    virtual void ShowStageView(bool show);
    void SetStageViewListener(const void* owner, std::function<void(bool)> listener);
    void RemoveStageViewListener(const void* owner);
    // The playlist controller, given once the preset index is set (none
    // without a preset database).
    void SetPlaylistController(std::shared_ptr<IPlaylistAccess> playlists) { mPlaylists = std::move(playlists); }
    IPlaylistAccess* GetPlaylistController() const { return mPlaylists.get(); }
    virtual bool HasPlaylistController() const { return mPlaylists != nullptr; }
    virtual std::string GetPlaylistCurrentItemUuid() const;
    virtual std::filesystem::path GetPlaylistSelectedEntryPath() const;
    // Makes the playlist item of that uuid current again (a host state
    // restored); false without a playlist controller or such an item.
    virtual bool RestorePlaylistItem(const std::string& uuid);
    // Selects a preset named by a text of the given kind. Kind 3: the text
    // is a playlist item's selection key; its item becomes current (nothing
    // for an empty key or without a playlist). With `notify` the browser
    // hears of the selection through OnPresetSelected.
    void SelectPresetByText(const std::string& text, int32_t kind, bool notify);
    static constexpr int32_t kSelectPlaylistKey = 3;

    // The information panel may read the current preset and the selection
    // again.
    virtual bool AllowsInfoUpdate() const { return true; }
    // The information of presets may not be edited at all for now (the
    // panel's fields stay read-only); never in the base controller.
    virtual bool IsEditLocked() const { return false; }

    // The editor's preset toolbar while one is shown (none without an editor).
    IPresetLoadResultView* GetPresetToolbar() const { return mToolbar; }
    void SetPresetToolbar(IPresetLoadResultView* toolbar) { mToolbar = toolbar; }

    // The preset and the backup extensions of the import; setting them
    // rebuilds the import's file filters, "*." followed by each extension.
    void SetImportExtensions(const std::string& preset, const std::string& backup);
    const std::string& GetPresetImportExtension() const { return mPresetExtension; }
    const std::string& GetBackupImportExtension() const { return mBackupExtension; }
    const std::vector<std::string>& GetImportFileFilters() const { return mImportFilters; }

    // ---- browsing from a controller keyboard ----
    // The store mode (the browser shows the sound store) and the kind of the
    // view it shows; in store mode only the store's result view (kind
    // kStoreResultsView) takes a browsed preset.
    static constexpr int32_t kStoreResultsView = 5;
    virtual bool IsStoreMode() const { return mStoreMode; }
    void SetStoreMode(bool on) { mStoreMode = on; }
    virtual int32_t GetCurrentViewKind() const { return mViewKind; }
    void SetCurrentViewKind(int32_t kind) { mViewKind = kind; }
    // The index in the result list of the preset the browser shows (-1:
    // none) and that preset (an empty identity for none).
    virtual int32_t GetShownResultIndex() const;
    void SetShownResultIndex(int32_t index) { mShownIndex = index; }
    virtual PresetDataId GetBrowsedPreset() const;
    // Loads a browsed preset (`index` is its place in the result list) from
    // the file the database knows for it; false when it knows none.
    virtual bool LoadBrowsedPreset(const PresetDataId& id, int32_t index);
    // A page of the keyboard's mapping banks while a multi is shown: an
    // answer other than 0 means the browser handled it.
    virtual int32_t HandleMappingPage(int32_t position) { return (void)position, 0; }
    // The part of a multi that the browser edits (0 the whole preset).
    virtual void SelectPart(int32_t part) { mSelectedPart = part; }
    int32_t GetSelectedPart() const { return mSelectedPart; }
    // A part button of the keyboard asks for part `part` (0 the whole
    // preset) while `selectedSlot` is controlled: taken when the loaded
    // preset holds that part.
    virtual bool HandleHardwarePartSelection(uint32_t selectedSlot, uint32_t part);
    // The slot (0 the whole preset, 1 or 2 a part) the keyboard's mappings
    // control, chosen here or told after a preset load.
    virtual void SelectSlot(uint32_t slot) { mSelectedSlot = slot; }
    void SetSelectedSlot(uint32_t slot) { mSelectedSlot = slot; }
    uint32_t GetSelectedSlot() const { return mSelectedSlot; }
    // The texts the keyboard shows for the current preset (name, then pack)
    // and the browser's own display of them.
    virtual std::vector<std::string> GetCurrentPresetDisplayTexts() const;
    virtual void UpdatePresetDisplay(const std::vector<std::string>& texts) { mDisplayTexts = texts; }
    const std::vector<std::string>& GetPresetDisplay() const { return mDisplayTexts; }
    // The MIDI controller picked and the browsing mode of the keyboard
    // (0 plug-in, 1 hardware browsing, 2 locked to the keyboard). The
    // attached browser hears of the name ("ChangeMidiController", then
    // "ShowLinkMidiControllerBtn" with the link button's flag) before it is
    // stored.
    virtual void SetMidiControllerName(const std::string& name);
    const std::string& GetMidiControllerName() const { return mMidiControllerName; }
    // Whether the browser shows the button that links a MIDI controller.
    void SetLinkMidiControllerButtonShown(bool shown) { mLinkMidiControllerButtonShown = shown; }
    bool IsLinkMidiControllerButtonShown() const { return mLinkMidiControllerButtonShown; }
    // The state of the browser's MIDI focus button; the attached browser
    // hears of it ("ChangeMidiFocusBtnState") before it is stored.
    virtual void SetMidiFocusState(int32_t state);
    int32_t GetMidiFocusState() const { return mMidiFocusState; }
    virtual void SetBrowserMode(int32_t mode) { mBrowserMode = mode; }
    int32_t GetBrowserMode() const { return mBrowserMode; }
    // The option bits of the chosen MIDI controller's definition that the
    // browser follows (bits 2, 8, 16, 32, 64, 256 and 512, in this order),
    // and whether the type filter offers its "All" entry (bit 128, given
    // with the bit-256 option).
    // The options of the connected keyboard (all off without one); its
    // browse tree follows them.
    void SetControllerOptions(const std::array<bool, 7>& options);
    // The keyboard's side of browsing the tree (its display, the end of
    // browsing, its model, its liked mark).
    void SetKeyboardBrowseHooks(KeyboardBrowseHooks hooks);
    const KeyboardBrowseHooks& GetKeyboardBrowseHooks() const { return mKeyboardHooks; }
    const std::array<bool, 7>& GetControllerOptions() const { return mControllerOptions; }
    virtual void SetTypeFilterAllEntry(bool offered, bool option256) { mTypeFilterAll = {offered, option256}; }
    std::pair<bool, bool> GetTypeFilterAllEntry() const { return mTypeFilterAll; }
    // The preset database's browse tree (null without a preset database).
    IKeyboardBrowseTree* GetBrowseTree() const;
    // Moves the shown result by `step` and answers the preset now shown:
    // without a preset database kept inside the result list, over it
    // through the database's result list (or the browse tree's categories
    // while a keyboard browses them).
    virtual PresetDataId BrowseResults(int32_t step);
    // The first entry of the results, when there is one, becomes the one
    // shown (a keyboard's filter browsing ended on the results).
    virtual void HighlightFirstEntry();
    // Preset editing, or part editing, starts (true) or ends (false) on a
    // controller keyboard. Nothing here.
    virtual void OnEditPreset(bool editing) { (void)editing; }
    virtual void OnPartEdit(bool editing) { (void)editing; }
    // In direct mode a browsed preset is selected as soon as it is shown.
    virtual bool IsDirectMode() const { return mDirectMode; }
    void SetDirectMode(bool on) { mDirectMode = on; }
    virtual void SelectPreset(const PresetDataId& id) { mSelectedPreset = id; }
    const PresetDataId& GetSelectedPreset() const { return mSelectedPreset; }
    // The current preset: its identity (the selected preset), its file and
    // its places in the result list and in the browsed list (-1: none).
    // Clearing it leaves a default identity, no file and no places.
    void SetCurrentPreset(const PresetDataId& id, const std::filesystem::path& path, int32_t resultPosition,
                          int32_t listPosition);
    void ClearCurrentPreset() { SetCurrentPreset(PresetDataId{}, {}, -1, -1); }
    const std::filesystem::path& GetCurrentPresetPath() const { return mCurrentPath; }
    std::pair<int32_t, int32_t> GetCurrentPresetPositions() const { return mCurrentPositions; }
    // Tells the preset toolbar, when one is shown, to show and load the
    // current preset; false without a toolbar.
    bool ShowCurrentPresetInToolbar();
    // The entry of the result list whose file is `path` becomes the current
    // preset; without one the current preset is cleared. Whether found.
    virtual bool SelectResultByPath(const std::filesystem::path& path);
    // Ends a browse in progress (the shown entry and the filter selection
    // being moved) and answers the current preset.
    virtual PresetDataId ResetBrowsingState(bool resetShown);
    // The view attached to the controller (none while no editor shows one)
    // and its notification when a pick left the filters as they were.
    void SetAttachedView(IPresetBrowserAttachedView* view) { mAttachedView = view; }
    IPresetBrowserAttachedView* GetAttachedView() const { return mAttachedView; }
    virtual void NotifyAttachedView(bool changed) { (void)changed; }
    // The keyboard's validate button is held.
    void SetValidating(bool on) { mValidating = on; }
    bool IsValidating() const { return mValidating; }
    // Whether the database file was there before this browser opened it
    // (true until the plug-in says otherwise).
    void SetDatabaseExisted(bool existed) { mDatabaseExisted = existed; }
    bool DatabaseExisted() const { return mDatabaseExisted; }

    // ---- the controller keyboard's buttons and what they ask of the browser ----
    // Run once before the first keyboard action reaches the browser; later
    // calls do nothing.
    virtual void CompleteStartup(bool populate);
    int32_t GetStartupCompletions() const { return mStartupCompletions; }
    // The buttons held on the keyboard.
    struct HeldButtons
    {
        bool previous = false;
        bool next = false;
        bool part1 = false;
        bool part2 = false;
        bool live = false;
        bool shift = false;
    };
    HeldButtons& GetHeldButtons() { return mHeld; }
    const HeldButtons& GetHeldButtons() const { return mHeld; }
    // Moves the shown result by the step (-1 previous, +1 next, 0 the shown
    // one again) and loads it.
    virtual void LoadNextPreset(int32_t step);
    // The previous and next buttons; `mode` 1 loads at once, 0 leaves the
    // load to the keyboard's own validation.
    virtual void PreviousPreset(int32_t mode);
    virtual void NextPreset(int32_t mode);
    // MIDI input arrived: the attached browser flashes its MIDI indicator
    // ("FlashMidiLed").
    virtual void FlashMidiLed();
    int32_t GetMidiActivityCount() const { return mMidiActivity; }
    // A MIDI bank select opens the playlist (MSB) and the song in it (LSB)
    // of that number; false when there is none.
    virtual bool SelectPlaylist(int32_t index);
    virtual bool SetCurrentSong(int32_t index);
    // The playlist's item of that number, counted from the current song;
    // false when the open playlist holds no item.
    virtual bool SelectSongItem(int32_t index);
    // A MIDI program change loads the preset of that number: in an open
    // playlist that holds items, the item counted from the current song,
    // else the entry of the result list. False when there is none.
    virtual bool SelectPresetByIndex(int32_t index);
    // Shows the start page of that number.
    virtual void ShowStartPage(int32_t index) { mStartPage = index; }
    int32_t GetStartPage() const { return mStartPage; }
    // Whether the browser takes a change of that source for itself (its key
    // handling); the reactions then skip it.
    virtual bool ClaimsInput(int32_t source, int32_t x, int32_t y) { return (void)source, (void)x, (void)y, false; }
    // The filter state the keyboard shows: the selected filter names (empty:
    // no filter).
    struct FilterState
    {
        std::vector<std::string> names;
        bool IsEmpty() const { return names.empty(); }
        bool operator==(const FilterState&) const = default;
    };
    virtual FilterState GetCurrentFilterState() const;
    // Selects the multi presets as a filter (pressed) or lets it go; false
    // when the browser cannot filter on them.
    virtual bool SelectMultiFilter(bool pressed);
    bool IsMultiFilterSelected() const { return mMultiFilter; }
    // A category button of the keyboard (`snapshot`, 1 to 64) pressed while
    // the filter display shows `display` (0 none): over the preset database
    // the button's category is selected, or cleared when it is the one lit.
    virtual void SelectSnapshot(int32_t display, int32_t snapshot);
    std::pair<int32_t, int32_t> GetSelectedSnapshot() const { return mSnapshot; }
    // Clears every filter.
    virtual void ClearFilters(int32_t mode);
    // The category step and the back step of the keyboard's filter browsing.
    virtual void CategoryStep() { ++mCategorySteps; }
    virtual void BackStep() { ++mBackSteps; }
    int32_t GetCategorySteps() const { return mCategorySteps; }
    int32_t GetBackSteps() const { return mBackSteps; }
    // Saves the current preset (the keyboard's save button).
    virtual void RunSaveCommand(int32_t mode) { (void)mode, ++mSaveCommands; }
    int32_t GetSaveCommandCount() const { return mSaveCommands; }
    // Made ready before a keyboard action.
    virtual void PrepareForKeyboard() { ++mPreparations; }
    int32_t GetPreparationCount() const { return mPreparations; }
    // Moves the filter selection by `step` and answers it; validates it.
    virtual FilterState MoveFilterSelection(int32_t step, bool flag);
    virtual FilterState ValidateFilterSelection();
    int32_t GetFilterSelection() const { return mFilterSelection; }
    const std::vector<std::string>& GetFilterNames() const { return mFilterNames; }
    void SetFilterNames(std::vector<std::string> names) { mFilterNames = std::move(names); }
    // The browser component of the editor (absent while no editor shows
    // one) and its view's reaction to the shift button.
    void SetBrowserComponent(DeclarativeUI::SmartComponent* component);
    DeclarativeUI::SmartComponent* GetBrowserComponent() const;
    virtual void UpdateShiftState() { ++mShiftUpdates; }
    int32_t GetShiftUpdateCount() const { return mShiftUpdates; }
    // The text the last announcement began with, so that one browse
    // announces its prefix only once.
    std::string& AnnouncementPrefix() { return mAnnouncementPrefix; }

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
    // Filter state: selected types and subtypes, the result list. Over a
    // preset database whose browser has type and subtype filters, the
    // selections are those filters' (set without telling their listeners);
    // otherwise this controller keeps them.
    void SetTypeSelection(std::vector<std::string> types);
    void SetSubtypeSelection(std::vector<std::string> subtypes);
    std::vector<std::string> GetTypeSelection() const;
    std::vector<std::string> GetSubtypeSelection() const;
    // Rebuilds the browser's row of active filters from its filters
    // (nothing without a preset database).
    void RefreshActiveFilters();
    // Any type, subtype or text filter.
    virtual bool IsFiltered() const
    {
        return !GetTypeSelection().empty() || !GetSubtypeSelection().empty() || mTextFilter;
    }
    // Any filter but the type filter, or a search.
    virtual bool HasFilterOrSearch() const { return !GetSubtypeSelection().empty() || mTextFilter || mMultiFilter; }
    void SetTextFilter(bool on) { mTextFilter = on; }
    void SetResultList(std::vector<PresetDataId> list) { mResultList = std::move(list); }
    const std::vector<PresetDataId>& GetResultList() const { return mResultList; }

    // The six filter panels of the browser and whether each is shown.
    enum FilterPanel : int32_t
    {
        kVariationsPanel = 0,
        kTypesPanel,
        kCharacteristicsPanel,
        kPacksPanel,
        kDesignersPanel,
        kArtistsPanel,
        kFilterPanelCount
    };
    void SetFilterPanelShown(FilterPanel panel, bool shown) { mFilterPanelsShown.at(panel) = shown; }
    bool IsFilterPanelShown(FilterPanel panel) const { return mFilterPanelsShown.at(panel); }
    // Recomputes the names of the filter lists that match the results (the
    // filter lists come with the browser's filter panels; counted here).
    virtual void RecomputeMatchingNames() { ++mMatchingNamesCount; }
    int32_t GetMatchingNamesCount() const { return mMatchingNamesCount; }

protected:
    static std::string Key(const PresetDataId& id);
    // The preset database's browser (null without a preset database), and
    // that browser when it has type and subtype filters.
    IPresetBrowserController* DatabaseBrowser() const;
    IPresetBrowserController* FilteringBrowser() const;

    IPresetManager* mPresetManager;
    // The parts of the preset index (see GetModel).
    PresetBrowserModel* mModel = nullptr;
    DatabaseBrowserController* mDatabaseBrowser = nullptr;
    ActiveFilterList* mActiveFiltersSource = nullptr;
    PacksController* mPacksController = nullptr;
    FilterTypesController* mTypesController = nullptr;
    FilterSubtypesController* mSubtypesController = nullptr;
    FilterCharacteristicsController* mCharacteristicsController = nullptr;
    FilterVariationsController* mVariationsController = nullptr;
    SmartFilledController* mArtistsController = nullptr;
    FilterDesignersController* mDesignersController = nullptr;
    PacksController* mSoundBanksController = nullptr;
    const Visitable* mBrowseRoot = nullptr;
    PresetDatabaseScanner* mScanner = nullptr;
    std::string mDatabasePath;
    std::filesystem::path mPresetLocation;
    PresetDatabaseMakers mMakers;
    bool mInitialised = false;
    int32_t mViewMode = 0;
    bool mStageViewShown = false;
    const void* mStageViewOwner = nullptr;
    std::function<void(bool)> mStageViewListener;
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
    std::unique_ptr<IPresetIndex> mIndex;
    std::shared_ptr<IPlaylistAccess> mPlaylists;
    IPresetLoadResultView* mToolbar = nullptr;
    std::vector<std::string> mTypeSelection;
    std::vector<std::string> mSubtypeSelection;
    bool mTextFilter = false;
    std::vector<PresetDataId> mResultList;
    bool mStoreMode = false;
    int32_t mViewKind = 0;
    int32_t mShownIndex = -1;
    int32_t mSelectedPart = 0;
    uint32_t mSelectedSlot = 0;
    std::vector<std::string> mDisplayTexts;
    std::string mMidiControllerName;
    bool mLinkMidiControllerButtonShown = false;
    int32_t mMidiFocusState = 0;
    int32_t mBrowserMode = 0;
    std::array<bool, 7> mControllerOptions{};
    KeyboardBrowseHooks mKeyboardHooks;
    void GiveKeyboardToBrowseTree() const;
    std::pair<bool, bool> mTypeFilterAll{false, false};
    bool mDirectMode = false;
    PresetDataId mSelectedPreset;
    std::filesystem::path mCurrentPath;
    std::pair<int32_t, int32_t> mCurrentPositions{-1, -1};
    IPresetBrowserAttachedView* mAttachedView = nullptr;
    bool mValidating = false;
    bool mDatabaseExisted = true;
    std::array<bool, kFilterPanelCount> mFilterPanelsShown{};
    int32_t mMatchingNamesCount = 0;
    int32_t mStartupCompletions = 0;
    HeldButtons mHeld;
    int32_t mMidiActivity = 0;
    int32_t mStartPage = -1;
    bool mMultiFilter = false;
    std::pair<int32_t, int32_t> mSnapshot{-1, -1};
    int32_t mCategorySteps = 0;
    int32_t mBackSteps = 0;
    int32_t mSaveCommands = 0;
    int32_t mPreparations = 0;
    int32_t mFilterSelection = -1;
    std::vector<std::string> mFilterNames;
    // A safe pointer to the component (it goes away with the editor).
    std::shared_ptr<void> mBrowserComponent;
    int32_t mShiftUpdates = 0;
    std::string mAnnouncementPrefix;
    std::string mPresetExtension;
    std::string mBackupExtension;
    std::vector<std::string> mImportFilters;
    std::set<std::string> mStorePackNames;

private:
    bool Offered(const PresetDataId& id, int32_t presetMode, int32_t factoryKind, int32_t productId) const;
    std::vector<PresetDataId> SortedByName(std::vector<PresetDataId> ids) const;
};

} // namespace Korvane::JuceKorvaneLib
