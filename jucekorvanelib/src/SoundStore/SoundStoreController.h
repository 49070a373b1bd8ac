#pragma once
// The preset browser controller of the in-plug-in sound store. It keeps the
// store tables of the preset database in step with the pack catalogue (by
// content hash), holds the cart, the selected pack and its install flow, and
// installs delivered packs into the user's preset, shared and sample folders.
// All of it runs on the message thread; the slow steps run from the
// controller's timers (1 closing, 2 content request retry, 4 install queue).
//
// The store tables live in the preset database of the browser's preset index
// (a PresetDatabaseIndex); without one the controller keeps the pack table in
// memory only and every database step does nothing.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/SoundStore/PurchasablePacks.h"
#include "jucekorvanelib/SoundStore/PurchasablePacksController.h"
#include "jucekorvanelib/SoundStore/StoreGenreFilters.h"

namespace Korvane::JuceKorvaneLib {

class PresetDatabaseIndex;

// One preset of the shown pack in the store's preset list.
struct StorePresetRow
{
    std::string presetName;
    std::string packName;
    std::string typeName;
    std::string soundDesigner;
    std::string instrumentName;
    std::string filePath;
    int32_t presetKey = 0;
    bool allowed = false; // may be loaded
};

// The page of the shown pack as the controller drives it (the store's pack
// information page). Every call comes on the message thread.
class IPackInfoPage
{
public:
    virtual ~IPackInfoPage() = default;
    // The current pack changed: its record (a default one when no pack is
    // chosen); the page is on screen only while one is.
    virtual void ShowCurrentPack(const PurchasablePackInfo& pack, bool chosen) = 0;
    // The install-flow state of the shown pack.
    virtual void ShowInstallState(int32_t state) = 0;
    // The status of the shown pack (Install, Installed, Installing).
    virtual void ShowPackStatus(int32_t status) = 0;
    // Download progress of the shown pack (0 to 1).
    virtual void ShowProgress(float progress) = 0;
};

// What the store's top component is told by the controller. Every call
// comes on the message thread; the default does nothing.
class ISoundStoreView
{
public:
    virtual ~ISoundStoreView() = default;
    // A pack's status (Install, Installed, Installing) was set, changed or
    // not: its tiles follow.
    virtual void OnPackStatusChanged(int32_t productId, int32_t status) { (void)productId, (void)status; }
    // Download progress of a pack (0 to 1; 0 also when none runs).
    virtual void OnPackProgress(int32_t productId, float progress) { (void)productId, (void)progress; }
    // The content indicator of the selected pack.
    virtual void ShowPackDownloading(bool shown) { (void)shown; }
    virtual void SetCartSummary(int32_t count, const std::string& total) { (void)count, (void)total; }
    // The store's lists were read again (after the pack table, the search
    // or a filter changed).
    virtual void OnPacksChanged() {}
    // ---- what the lists' refresh shows ----
    // The waiting indicator: the store has no pack to offer yet.
    virtual void ShowStoreInitializing(bool shown) { (void)shown; }
    // The promotions area.
    virtual void ShowPromotions(bool shown) { (void)shown; }
    // The collection area and its title ("SEARCH RESULTS" while searching).
    virtual void SetCollectionMode(bool hasResults, bool searching) { (void)hasResults, (void)searching; }
    // The no-result label with its text; an empty text hides it.
    virtual void ShowNoResults(const std::string& message) { (void)message; }
    // A list of the view that the store's lists bind by name ("Sound Banks
    // List", "Store Cart List", "Store Genres Filter", ...); null without one.
    virtual IFilterListView* FindStoreList(const std::string& name) { return (void)name, nullptr; }
    // Whether one of the store's pack pages (home, browse, library) is on
    // screen.
    virtual bool IsPackPanelShown() const { return false; }
    // The current pack changed, or is announced again: the pack's preset
    // area starts over.
    virtual void OnCurrentPackChanged() {}
    // The store result list's rows replaced (the shown pack's presets) and
    // the list refreshed.
    virtual void ShowStorePresetRows(const std::vector<StorePresetRow>& rows) { (void)rows; }
    // The number of new packs may have changed (the badges).
    virtual void UpdateNewPackCounts() {}
    // The store has closed: its search is cleared.
    virtual void OnStoreClosed() {}
    // A pack was chosen outside the store (the browser's preview of the
    // store's packs): the store's page is to come up.
    virtual void OpenStore() {}
    // ---- the preview preset list (the shown pack's presets) ----
    virtual bool HasPreviewList() const { return false; }
    virtual int32_t GetPreviewRowCount() const { return 0; }
    // The selected row (the one selected last, while it stays selected);
    // -1 when none is.
    virtual int32_t GetSelectedPreviewRow() const { return -1; }
    // The first of the rows the list marks as selected; -1 when it marks none.
    virtual int32_t GetFirstMarkedPreviewRow() const { return -1; }
    // Selects that row alone (scrolled into view) and shows its comment.
    virtual void SelectPreviewRow(int32_t row) { (void)row; }
    // A row of the list; an empty row that may not be loaded beyond them.
    virtual StorePresetRow GetPreviewRow(int32_t row) const { return (void)row, StorePresetRow(); }
    // Chooses the first row of that preset name as a click would (nothing
    // without one).
    virtual void SelectPreviewPresetByName(const std::string& name) { (void)name; }
    // Gives the list the keyboard focus and chooses its first row as a
    // click would (nothing without rows).
    virtual void SelectFirstPreviewPreset() {}
};

class SoundStoreController : public PresetBrowserController
{
public:
    // Install-flow states of the selected pack.
    enum StoreState : int32_t
    {
        kStateNone = 0,
        kStateEvaluate = 1,
        kStateDownloading = 2,
        kStateContentComplete = 3,
        kStateReadyToInstall = 7,
        kStateInstalling = 8,
        kStateInstalled = 9,
        kStatePresetsPreview = 10,
    };
    // Pack statuses (the texts of the pack page's button).
    enum PackStatus : int32_t
    {
        kStatusInstall = 2,
        kStatusInstalled = 3,
        kStatusInstalling = 5,
    };
    // The controller's timers.
    enum Timer : int
    {
        kCloseTimer = 1,
        kRetryTimer = 2,
        kInstallQueueTimer = 4,
        // The store tables are written again while the preset database is
        // busy with its population.
        kSyncRetryTimer = 6,
        // The preview preset stepped to is loaded once the steps pause.
        kPreviewLoadTimer = 5,
    };
    static constexpr int kPreviewLoadDelayMs = 1000;
    static constexpr int32_t kInstrumentId = 66;

    // The arguments of the preset browser's controller, which it is given as
    // they are. The preset location is also where the store's deliveries are
    // auditioned from (the samples folder of the shown pack lies below it).
    SoundStoreController(const std::string& databasePath, IPresetManager* presetManager,
                         const std::vector<std::string>& instruments = {}, PresetDatabaseMakers makers = {});
    ~SoundStoreController() override;
    SoundStoreController* GetSoundStoreController() override { return this; }
    // The store's state flag, which the browser clears when its section
    // changes while the store is active.
    void SetStateFlag(bool on) { mStateFlag = on; }
    bool GetStateFlag() const { return mStateFlag; }
    void ClearStoreStateFlag() override { mStateFlag = false; }

    // ---- the pack table ----
    // Replaces the table of purchasable packs, synchronises the store tables
    // with it and updates the store view.
    void SetPurchasablePacks(std::vector<PurchasablePackInfo> packs);
    const std::vector<PurchasablePackInfo>& GetPurchasablePacks() const { return mPacks; }
    // The stored record of a pack, or null.
    const PurchasablePackInfo* FindPurchasablePack(int32_t packId) const;

    // Brings the store tables of this instrument up to date with the records,
    // in one transaction whose values are all bound: packs gone from the
    // records are deleted, packs whose hash changed are rewritten with their
    // previews, preset names, genres and demo songs, new ones are added. False
    // (nothing written) when the transaction cannot begin or a statement
    // fails.
    bool SyncPurchasablePacks(const std::vector<PurchasablePackInfo>& packs);
    // Rebuilds the short records of the packs of this instrument.
    void LoadPresetPackShortInfos();
    // A copy of a pack's short record; a default record when unknown.
    PurchasablePackShortInfo GetPresetPackShortInfo(const std::string& name) const;
    const std::unordered_map<std::string, PurchasablePackShortInfo>& GetShortInfos() const { return mShortInfos; }

    // ---- lookups (neutral values and a log line when the pack is unknown) ----
    std::string GetPackName(int32_t packId) const;
    int32_t GetPackProductId(const std::string& name) const;
    bool PackIsFree(int32_t packId) const;
    bool PackIsInCart(int32_t packId) const;

    // ---- the store page and the selected pack ----
    // Attaches the view (null: detaches it) and binds the store's lists and
    // filters to the view's lists of their names.
    void SetSoundStore(ISoundStoreView* view);
    ISoundStoreView* GetSoundStore() const { return mSoundStore; }
    // The page of the shown pack, which the view finds among its parts
    // before it attaches itself (null: none). The controller keeps it told
    // of the current pack, its status, progress and install-flow state.
    void SetPackInfoViewer(IPackInfoPage* page);
    IPackInfoPage* GetPackInfoViewer() const { return mPackInfoViewer; }
    // The view tells when the store page opens or closes; closing takes
    // effect at the close timer's tick.
    void SetStoreOpened(bool open);
    bool IsStoreShown() const { return mStoreShown; }
    // Told when the store page opens (before the catalogue is asked for) and
    // when it has closed.
    void SetStoreShownListener(std::function<void(bool)> listener) { mStoreShownListener = std::move(listener); }
    // Told when the store starts auditioning presets of its packs (the first
    // preview preset loaded) and when that ends (the store closed).
    void SetPreviewModeListener(std::function<void(bool)> listener) { mPreviewModeListener = std::move(listener); }
    bool IsPreviewMode() const { return mPreviewMode; }
    // Loads a preset of a store pack for listening, in preview mode: a row
    // chosen in the preview list is queued for the loader; the row the
    // preview steps stopped on (the delayed load) is loaded at once.
    enum class Audition
    {
        Chosen,
        Stepped
    };
    void AuditionPreset(const std::filesystem::path& path, Audition how = Audition::Chosen);
    // Selects the pack of that name in the first of the browsing lists that
    // lists it (the store, library, promotions and free lists), which makes
    // it the current pack and runs its install flow; empty: no current pack.
    // Chosen while the store is not shown, the store's page is brought up.
    void SelectPurchasablePack(const std::string& name);
    // A browsing list's selection changed: its first name becomes the
    // current pack (none when it selects nothing), and it the current list.
    void PurchasablePackSelected(PurchasablePacksController& list);
    // A list or filter of the store changed its selection.
    void FilterSelectionChanged(SmartFilledController& filter);

    // ---- the store's lists ----
    PurchasablePacksController& GetPromotionsList() { return mPromotionsList; }
    PurchasablePacksController& GetStoreList() { return mStoreList; }
    PurchasablePacksController& GetLibraryList() { return mLibraryList; }
    PurchasablePacksController& GetCartList() { return mCartList; }
    PurchasablePacksController& GetFreeList() { return mFreeList; }
    // The list whose selection is the current pack.
    PurchasablePacksController& GetCurrentList() { return *mCurrentList; }
    // The list of that kind (the promotions, store, library, cart and free
    // lists); null for another kind.
    PurchasablePacksController* FindList(int32_t kind);
    // The product ids (as the table writes them) of the packs of those names
    // of this instrument, in the table's order.
    std::vector<std::string> ReadPackProductIds(const std::vector<std::string>& names) const;
    // The preset database's keys of this product's instruments, joined with
    // "," ("NULL" when it has none).
    std::string GetInstrumentKeysText() const;
    // The store's search text: the lists keep the packs it finds. It takes
    // the place of the preset browser's search text for this controller;
    // the browser's own search goes to the database browser
    // (DatabaseBrowserController::SetSearchText).
    void SetSearchText(const std::string& text) override { mSearchText = text; }
    const std::string& GetSearchText() const { return mSearchText; }
    // The editor that showed the store is built again: no pack is current,
    // the store list is the current one, the lists and genre filters select
    // nothing and the lists are empty until the new page reads them.
    void ResetSelectionAndLists();
    // Reads every list and filter again (their selections reconciled, the
    // current list's kept), the short records, the pack statuses and the
    // cart total, and shows what the view shows of them: the waiting
    // indicator, the promotions (only without search and genre filter), the
    // collection and the no-result label.
    void UpdateStoreLists(bool forceAll = false);
    // A pack, and one of its presets (empty: none), found by the browser's
    // search: the store comes up with the pack's page and the preset chosen.
    virtual void ShowStorePack(const std::string& pack, const std::string& preset);
    const std::string& GetCurrentPackName() const { return mCurrentPackName; }
    const PurchasablePackInfo& GetCurrentPack() const { return mCurrentPack; }
    void InitCurrentPresetPackInfo();
    int32_t GetCurrentPackId() const { return mCurrentPackId; }
    void SetCurrentPackId(int32_t packId) { mCurrentPackId = packId; }
    const std::filesystem::path& GetPackFolder() const { return mPackFolder; }

    void Refresh() override;
    // After the pack table was written: the browser's own part, the lists,
    // then the selected pack's install flow goes on.
    void OnPacksUpdated() override;
    // While the store is shown the previous and next preset steps go
    // through the shown pack's preview list: the row stepped to is selected
    // at once and loaded when no other step came for a second. Else the
    // browser's own steps.
    void PreviousPreset(int32_t mode) override;
    void NextPreset(int32_t mode) override;
    // The browser's condition on hidden presets: while the store is shown
    // (listsOnly false) the presets delivered into the download folder are
    // listed as well, hidden as they are; else only those not hidden.
    std::string GetHiddenPresetsCondition(bool listsOnly) const;
    // Always -1. The steps stop at either end of the list.
    int32_t SelectNextPreviewPreset();
    int32_t SelectPreviousPreviewPreset();
    int32_t GetStoreViewUpdateCount() const { return mStoreViewUpdates; }

    // The pack names of a list of the store (its PurchasableListKind),
    // narrowed to names, baselines or designers holding the search text.
    using enum PurchasableListKind;
    // The store's list (kind 0) and the promotions follow the genre and
    // sub-genre filters as well. A search ranks the packs by where the text
    // is found (name, baseline, designer, description, parent packs); the
    // cart is not searched.
    // The terms before the date order are the extra order given, else the
    // one the store's list of that kind takes (DefaultExtraOrder).
    std::vector<std::string> GetPackNames(int32_t kind, const std::string& search = {},
                                          const std::optional<std::string>& extraOrder = std::nullopt) const;
    // The cart by name; while searching, the store, library and free lists
    // by search rank; the others by date only.
    static std::string DefaultExtraOrder(int32_t kind, bool searching);
    // The search rank of the packs of that alias: column ", CASE ... END
    // search_found " (1 to 5, NULL when the text is nowhere) and condition
    // " WHERE search_found ". The text is bound, once per rank, in values.
    static void BuildPackSearchRanking(const std::string& search, const std::string& alias, std::string& column,
                                       std::string& condition, std::vector<Database::Value>& values);

    // The store has nothing to offer yet: its tables hold no pack of any
    // instrument (the catalogue has not arrived), or the preset database is
    // being populated. Lists that a search or a filter empties do not count.
    bool IsWaitingForPacks() const;

    // ---- new packs ----
    // Packs of every instrument not seen in the store yet; with freeOnly the
    // free ones among them. 0 when the database cannot tell.
    int32_t CountNewPacks(bool freeOnly) const;
    // Every pack counts as seen from now on; the view's badges follow.
    void MarkAllPacksAsSeen();

    // ---- genre and sub-genre filters ----
    // Their lists are attached by the store view ("Store Genres Filter",
    // "Store Subgenres Filter").
    FilterGenresController& GetGenresController() { return mGenresController; }
    FilterSubgenresController& GetSubgenresController() { return mSubgenresController; }
    // The genres of the packs (of every instrument) narrowed by the search
    // text, and the sub-genres they offer; selections no longer offered go.
    void RefreshGenreFilters(const std::string& search = {});
    // The genre a sub-genre belongs to; none for an unknown sub-genre.
    std::optional<std::string> GetGenreOfSubgenre(const std::string& subgenre) const;
    // The sub-genres of a genre, in the table's order.
    std::vector<std::string> GetSubgenresOfGenre(const std::string& genre) const;
    // The presets of the shown pack that the preset database holds, in the
    // order of the preset list's sort column (0 name, 1 designer, 2
    // instrument, 3 type), loadable ones first when sorted by name. A preset
    // of another instrument than this product's is listed but not allowed.
    std::vector<StorePresetRow> GetCurrentPackPresetRows() const;
    // The view's store result list shows the current list's pack presets
    // (empty without a chosen pack).
    void UpdateStorePresetList();
    void SetPresetSort(int32_t column, bool ascending)
    {
        mSortColumn = column;
        mSortAscending = ascending;
    }
    int32_t GetSortColumn() const { return mSortColumn; }
    bool IsSortAscending() const { return mSortAscending; }
    // The comment of the preset at that path in the preset database (empty
    // when none).
    std::string GetPresetComment(const std::string& path) const;
    // The database's cart mark of the shown pack.
    bool IsCurrentPackInCart() const;

    // The first demo song of the shown pack, streamed through the preset
    // manager (the empty address when it has none, so the last pack's song
    // is not played for this one).
    void PlayCurrentPackDemoSong();
    std::string GetCurrentPackDemoSongUrl() const;

    // ---- cart and actions ----
    std::vector<int32_t> GetCartProductIds() const;
    void RemoveFromCart(int32_t productId);
    void RemovePacksFromCart(std::vector<int32_t> productIds);
    void PurgeCart();
    // Count of the packs in the cart and their total ("----" when empty),
    // handed to the view; nothing while the preset database is being filled.
    std::optional<std::pair<int32_t, std::string>> UpdateCartTotal();
    // The pack page's button for the selected pack, and a tile's button.
    void PackInfoViewerAction();
    void PackTileAction(const std::string& name);

    // ---- download events of the content service, on the message thread ----
    struct FinishedDownload
    {
        int32_t packId = 0;
        bool success = false;
        std::string component; // "" the whole pack, "samples" its samples
    };
    virtual void SetPackDownloadProgress(int32_t packId, float progress);
    virtual void PackDownloadFinished(int32_t packId, bool success, const std::string& component);
    // The last progress of a pack's download (0 when none runs).
    float GetPackDownloadProgress(int32_t packId) const;
    const std::vector<FinishedDownload>& GetFinishedDownloads() const { return mFinishedDownloads; }

    // ---- pack content and installation ----
    // The store's private folder of deliveries, one per controller, removed
    // with it. Chosen at construction below the system's temporary folder;
    // SetDownloadFolder replaces it before first use.
    const std::filesystem::path& GetDownloadFolder() const { return mTemporaryFolder; }
    void SetDownloadFolder(std::filesystem::path folder);
    bool CreateDownloadFolder();
    // Removes the download folder with all its content, when it exists.
    void RemoveDownloadFolder();
    // Where an installation copies a pack: the browser's presets folder, the
    // "Shared" folder beside it and the user samples folder.
    struct InstallFolders
    {
        std::filesystem::path presets;
        std::filesystem::path shared;
        std::filesystem::path samples;
    };
    InstallFolders GetInstallFolders() const;
    void SetSamplesFolder(std::filesystem::path folder) { mSamplesFolder = std::move(folder); }

    bool IsPackInstalled(const std::string& name);
    bool HasDownloadedPresets(const std::string& name) const;
    bool HasPreviewFlag(const std::string& name, bool value) const;
    bool SetPreviewFlag(const std::string& name, bool value);
    // Copies the delivered pack into the presets, shared and samples folders,
    // whole or not at all: a pack that names a file outside its own folders,
    // holds a link or meets one where it lands is refused before any copy.
    bool InstallPackFiles(const std::string& name);
    void InstallPack(int32_t productId, const std::string& name);
    void CleanUpInstalledPack(int32_t productId, const std::string& name);
    void AddPackPresetsToDB(int32_t productId, bool keepList);

    // ---- install flow of the selected pack ----
    int32_t GetStoreState() const { return mViewerState; }
    void SetStoreState(int32_t state);
    void AdvanceStoreState();
    void UpdatePackStatus(int32_t productId);
    void UpdateCurrentPackStatus();
    void SetPackStatus(int32_t productId, int32_t status);
    // The last status sent for a pack (0 when none).
    int32_t GetPackStatus(int32_t productId) const;
    void SetPackDownloading(int32_t productId, bool on);
    bool IsPackDownloading(int32_t productId) const;
    bool IsInstallRequested(int32_t productId) const;
    bool IsInstallPending() const { return mInstallPending; }
    void DownloadPack(int32_t productId, const std::string& name, int32_t retries);
    void InstallCurrentPack();
    bool HasPreviewPresetsOnly();
    bool HasCompleteContent();
    const std::deque<int32_t>& GetInstallQueue() const { return mInstallQueue; }

    // ---- timers ----
    // One tick of a timer (the toolkit's timer calls it; tests call it to
    // run a tick without waiting).
    void TimerCallback(int timerId);
    bool IsTimerRunning(int timerId) const;
    int GetTimerInterval(int timerId) const;

    // ---- file operations of an installation (no controller state) ----
    // CopyEntry copies source into destinationFolder, merging folders; with
    // overwrite an existing file is replaced by a file. It never removes
    // anything else to make room: a file meeting a folder (or the reverse),
    // a link at the target and a link in the pack fail with their log line.
    static bool CopyEntry(const std::filesystem::path& source, const std::filesystem::path& destinationFolder,
                          bool overwrite);
    // Every entry of sourceFolder into destinationFolder (which must exist);
    // all entries are tried. False when the source is not a folder.
    static bool CopyFolderContents(const std::filesystem::path& sourceFolder,
                                   const std::filesystem::path& destinationFolder, bool overwrite);
    // Removes path with its content; true when it does not exist.
    static bool RemoveFolder(const std::filesystem::path& path);

    // Former instrument folder names of the packs and the folder their
    // presets now belong in.
    static const std::vector<std::pair<std::string, std::string>>& SupersededInstrumentFolders();

private:
    // The pack lists run their own statements on the store's database.
    friend class PurchasablePacksController;
    class Timers;
    struct PackMarks
    {
        bool downloading = false;
        bool installRequested = false;
    };

    Database* GetDatabase() const;
    PresetDatabaseIndex* GetDatabaseIndex() const;
    // The preset database is being filled (by this instance or another).
    bool IsPresetBrowserUpdating() const;
    // A usage event of the store: with the pack's name, or with no value.
    void ReportStoreEvent(const std::string& action, const std::optional<std::string>& packName);
    void StartTimer(int timerId, int intervalMs);
    void StopTimer(int timerId);
    // Synchronises the pack table, or retries soon when the database is busy.
    void SynchronisePackTable();
    // The current pack becomes that pack (none for an empty name).
    void MakeCurrentPack(const std::string& name);
    void ClearCurrentPack();
    void CloseStore();
    // When the store opens: the sound to come back to when it closes (the
    // edited sound in a temporary preset file when it was modified).
    void RememberReturnPreset();
    // When it closes: the remembered sound again, unless a preset of a pack
    // the store installed is loaded.
    void ReturnToUserSound();
    // The names of the instrument's own factory packs in the database.
    std::set<std::string> FactoryPackNames() const;
    void RemoveTemporaryReturnPresets();
    void LeaveState(int32_t oldState);
    // The current pack to the pack page and the view's preset area.
    void AnnounceCurrentPack();
    // A pack's download progress to its tiles and, when shown, its page.
    void ShowPackProgress(int32_t productId, float progress);
    void ShowPackDownloading(bool shown);
    std::filesystem::path PackFileOf(const std::filesystem::path& presetsFolder, const std::string& name) const;

    std::filesystem::path mPackFolder;
    bool mStateFlag = false;
    std::vector<PurchasablePackInfo> mPacks;
    int32_t mCurrentPackId = -1;
    int32_t mStoreViewUpdates = 0;
    std::map<int32_t, float> mDownloadProgress;
    std::vector<FinishedDownload> mFinishedDownloads;

    ISoundStoreView* mSoundStore = nullptr;
    IPackInfoPage* mPackInfoViewer = nullptr;
    bool mStoreShown = false;
    bool mStoreOpenedOnce = false;
    std::string mCurrentPackName;
    PurchasablePackInfo mCurrentPack;
    std::unordered_map<std::string, PurchasablePackShortInfo> mShortInfos;
    bool mUpdatingShortInfos = false;
    int32_t mViewerState = kStateNone;
    std::map<int32_t, int32_t> mPackStates;
    std::filesystem::path mTemporaryFolder;
    std::filesystem::path mSamplesFolder;
    bool mInstallPending = false;
    int32_t mDownloadRetries = 1;
    std::map<int32_t, PackMarks> mPackMarks;
    std::deque<int32_t> mInstallQueue;
    std::function<void(bool)> mStoreShownListener;
    std::function<void(bool)> mPreviewModeListener;
    bool mPreviewMode = false;
    // What the browser's hidden-presets condition reads (shared with it: the
    // browser may outlive the controller).
    struct HiddenPresetsState
    {
        std::mutex mutex;
        bool storeShown = false;
        std::filesystem::path downloadFolder;
    };
    std::shared_ptr<HiddenPresetsState> mHiddenPresets = std::make_shared<HiddenPresetsState>();
    static std::string HiddenPresetsCondition(HiddenPresetsState& state, bool listsOnly);
    bool mHiddenConditionInstalled = false;
    // This controller for the browser's step taker, cleared when it goes
    // (the browser may outlive it).
    std::shared_ptr<SoundStoreController*> mStepOwner = std::make_shared<SoundStoreController*>(this);
    std::filesystem::path mReturnPreset;
    bool mReturnPresetFromManager = false;
    std::vector<std::filesystem::path> mTemporaryReturnPresets;
    int32_t mSortColumn = 0;
    bool mSortAscending = true;
    FilterGenresController mGenresController;
    FilterSubgenresController mSubgenresController;
    PurchasablePacksController mPromotionsList;
    PurchasablePacksController mStoreList;
    PurchasablePacksController mLibraryList;
    PurchasablePacksController mCartList;
    PurchasablePacksController mFreeList;
    PurchasablePacksController* mCurrentList = &mStoreList;
    std::string mSearchText;
    std::unique_ptr<Timers> mTimers;
};

} // namespace Korvane::JuceKorvaneLib
