#include "jucekorvanelib/SoundStore/SoundStoreController.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <system_error>
#include <utility>

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "basictools/Timing.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PreferenceKeys.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/PresetBrowser/PresetListQuery.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"
#include "jucekorvanelib/Preset/ProductTable.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kStoreLog = "soundstore";
// The read option of the return to the user's sound.
constexpr int32_t kReturnReadOption = 2;

// "<temp>/quirvelv-store/xxxx-xxxx-xxxx-xxxx", a name not in use yet.
std::filesystem::path ChooseDownloadFolder()
{
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec)
    {
        CLog::Log(kStoreLog, kLogError, "SoundStoreController: failed to get temporary directory path: ", ec.message());
        return {};
    }
    for (;;)
    {
        const std::filesystem::path path = temp / "quirvelv-store" / FillRandomHex("%%%%-%%%%-%%%%-%%%%");
        if (!std::filesystem::exists(path, ec))
            return path;
    }
}

} // namespace

// The toolkit's timers of the controller; their ticks come on the message
// thread.
class SoundStoreController::Timers : public juce::MultiTimer
{
public:
    explicit Timers(SoundStoreController& owner) : mOwner(owner) {}
    ~Timers() override
    {
        for (int id : {kCloseTimer, kRetryTimer, kInstallQueueTimer, kSyncRetryTimer, kPreviewLoadTimer})
            stopTimer(id);
    }
    void timerCallback(int timerId) override { mOwner.TimerCallback(timerId); }

    std::map<int, int> running; // timer id -> interval in ms

private:
    SoundStoreController& mOwner;
};

SoundStoreController::SoundStoreController(const std::string& databasePath, IPresetManager* presetManager,
                                         const std::vector<std::string>& instruments, PresetDatabaseMakers makers)
    : PresetBrowserController(databasePath, presetManager, instruments, std::move(makers)),
      mPackFolder(GetPresetLocation()), mTemporaryFolder(ChooseDownloadFolder()),
      mTimers(std::make_unique<Timers>(*this))
{
    // The genre filters list their names in the base's order; a plain pick
    // replaces the selection (a Ctrl pick adds to it).
    FilterTableInfo genres;
    genres.table = "Genres";
    genres.column = "sg.genre_id";
    genres.displayName = "Genres";
    genres.alias = "g";
    genres.sortItems = true;
    genres.multiSelect = false;
    mGenresController.Init(genres, nullptr);
    FilterTableInfo subgenres = genres;
    subgenres.table = "SubGenres";
    subgenres.column = "ppg.subgenre_id";
    subgenres.displayName = "Sub-Genres";
    subgenres.alias = "sg";
    mSubgenresController.Init(subgenres, nullptr);
    mGenresController.SetStoreController(this);
    mGenresController.SetSubgenres(&mSubgenresController);
    mSubgenresController.SetStoreController(this);
    mSubgenresController.SetGenres(&mGenresController);
    mPromotionsList.InitList(*this, kListPromotions);
    mStoreList.InitList(*this, kListAll);
    mLibraryList.InitList(*this, kListOwned);
    mCartList.InitList(*this, kListCart);
    mFreeList.InitList(*this, kListFree);
    if (presetManager != nullptr)
        presetManager->SetSoundStoreCreated(true);
}

PurchasablePacksController* SoundStoreController::FindList(int32_t kind)
{
    for (PurchasablePacksController* list : {&mPromotionsList, &mStoreList, &mLibraryList, &mCartList, &mFreeList})
        if (list->GetListKind() == kind)
            return list;
    return nullptr;
}

void SoundStoreController::SetPackInfoViewer(IPackInfoPage* page)
{
    mPackInfoViewer = page;
}

void SoundStoreController::SetSoundStore(ISoundStoreView* view)
{
    for (SmartFilledController* list : std::initializer_list<SmartFilledController*>{
             &mPromotionsList, &mStoreList, &mLibraryList, &mCartList, &mFreeList, &mGenresController,
             &mSubgenresController})
        list->ClearComponents();
    mSoundStore = view;
    if (view == nullptr)
        return;
    // The lists of the view take their items and selection from the store's.
    const std::pair<const char*, SmartFilledController*> bindings[] = {
        {"Sound Banks Promos List", &mPromotionsList},
        {"Sound Banks List", &mStoreList},
        {"Home Store Preview Banks List", &mStoreList},
        {"My Library List", &mLibraryList},
        {"Store Cart List", &mCartList},
        {"Free Banks List", &mFreeList},
        {"Store Genres Filter", &mGenresController},
        {"Store Subgenres Filter", &mSubgenresController},
    };
    for (const auto& [name, list] : bindings)
        if (IFilterListView* component = view->FindStoreList(name); component != nullptr && component->BindController(list))
            list->AddComponent(component);
}

SoundStoreController::~SoundStoreController()
{
    *mStepOwner = nullptr;
    mTimers.reset();
    {
        const std::lock_guard<std::mutex> lock(mHiddenPresets->mutex);
        mHiddenPresets->storeShown = false;
    }
    RemoveDownloadFolder();
    RemoveTemporaryReturnPresets();
}

Database* SoundStoreController::GetDatabase() const
{
    if (mModel == nullptr)
        return nullptr;
    Database* db = mModel->GetDatabase();
    return db != nullptr && db->IsOpen() ? db : nullptr;
}

PresetDatabaseIndex* SoundStoreController::GetDatabaseIndex() const
{
    return dynamic_cast<PresetDatabaseIndex*>(GetPresetIndex());
}

bool SoundStoreController::IsPresetBrowserUpdating() const
{
    return IsScanning();
}

void SoundStoreController::ReportStoreEvent(const std::string& action, const std::optional<std::string>& packName)
{
    GetPresetManager().AddUsageEvent("Store", action, packName ? nlohmann::json(*packName) : nlohmann::json(), 0);
}

// ---------------------------------------------------------------- the pack table

void SoundStoreController::SetPurchasablePacks(std::vector<PurchasablePackInfo> packs)
{
    mPacks = std::move(packs);
    ++mStoreViewUpdates;
    SynchronisePackTable();
}

void SoundStoreController::SynchronisePackTable()
{
    if (GetDatabase() == nullptr)
        return;
    if (IsPresetBrowserUpdating() || !SyncPurchasablePacks(mPacks))
    {
        // The population of the database holds it: the table is written
        // once it is done.
        StartTimer(kSyncRetryTimer, 250);
        return;
    }
    StopTimer(kSyncRetryTimer);
    OnPacksUpdated();
}

const PurchasablePackInfo* SoundStoreController::FindPurchasablePack(int32_t packId) const
{
    for (const PurchasablePackInfo& pack : mPacks)
        if (pack.productId == packId)
            return &pack;
    return nullptr;
}

void SoundStoreController::OnPacksUpdated()
{
    PresetBrowserController::OnPacksUpdated();
    UpdateStoreLists(false);
    if (mViewerState != kStateNone)
        AdvanceStoreState();
}

void SoundStoreController::FilterSelectionChanged(SmartFilledController& filter)
{
    if (&filter == &mCartList)
        return;
    if (&filter == &mGenresController || &filter == &mSubgenresController)
    {
        UpdateStoreLists(false);
        return;
    }
    for (PurchasablePacksController* list : {&mStoreList, &mLibraryList, &mPromotionsList, &mFreeList})
        if (&filter == list)
        {
            PurchasablePackSelected(*list);
            return;
        }
    Refresh();
}

void SoundStoreController::UpdateStoreLists(bool forceAll)
{
    // Every list is read again whether the view shows it or not: a list
    // shown later never shows an earlier search.
    (void)forceAll;
    LoadPresetPackShortInfos();
    for (auto& [name, info] : mShortInfos)
    {
        UpdatePackStatus(info.productId);
        if (const auto it = mPackStates.find(info.productId); it != mPackStates.end())
            info.state = it->second;
    }
    // While searching, the store, library and free lists come by search
    // rank first (the promotions and the cart keep their own order).
    for (PurchasablePacksController* list : {&mStoreList, &mLibraryList, &mFreeList})
        list->SetExtraOrder(DefaultExtraOrder(list->GetListKind(), !mSearchText.empty()));
    // The current list keeps its selection: the shown pack stays shown
    // while a search or a filter hides its tile.
    mStoreList.RefreshItems(&mStoreList != mCurrentList);
    if (IsPresetBrowserUpdating())
    {
        // The packs' presets are still being read: the store waits, with no
        // promotions and no collection, until the refresh that follows the
        // pack tables' writing at the update's end.
        if (mSoundStore == nullptr)
            return;
        mSoundStore->ShowStoreInitializing(true);
        if (!mStoreOpenedOnce)
            mSoundStore->UpdateNewPackCounts();
        mSoundStore->ShowPromotions(false);
        mSoundStore->SetCollectionMode(false, false);
        return;
    }
    RefreshGenreFilters(mSearchText);
    for (PurchasablePacksController* list : {&mPromotionsList, &mLibraryList, &mFreeList})
        list->RefreshItems(list != mCurrentList);
    UpdateCartTotal();
    if (mSoundStore == nullptr)
        return;
    const bool waiting = IsWaitingForPacks();
    mSoundStore->ShowStoreInitializing(waiting);
    const bool filtered = mGenresController.GetSelectedCount() != 0 || mSubgenresController.GetSelectedCount() != 0;
    mSoundStore->ShowPromotions(!waiting && mSearchText.empty() && !filtered && !mPromotionsList.GetItems().empty());
    mSoundStore->SetCollectionMode((mSearchText.empty() && filtered) || !mStoreList.GetItems().empty(),
                             !mSearchText.empty());
    mSoundStore->ShowNoResults(!mSearchText.empty() && mStoreList.GetItems().empty()
                             ? "No results found for \"" + mSearchText + "\""
                             : std::string());
    mSoundStore->OnPacksChanged();
    // The shown pack's presets may have changed with the tables.
    UpdateStorePresetList();
    // Before the store is first opened the badges tell what is new.
    if (!mStoreOpenedOnce)
        mSoundStore->UpdateNewPackCounts();
}

void SoundStoreController::PreviousPreset(int32_t mode)
{
    if (mStoreShown)
        SelectPreviousPreviewPreset();
    else
        PresetBrowserController::PreviousPreset(mode);
}

void SoundStoreController::NextPreset(int32_t mode)
{
    if (mStoreShown)
        SelectNextPreviewPreset();
    else
        PresetBrowserController::NextPreset(mode);
}

int32_t SoundStoreController::SelectNextPreviewPreset()
{
    if (mSoundStore == nullptr || !mSoundStore->HasPreviewList())
        return -1;
    int32_t current = mSoundStore->GetSelectedPreviewRow();
    if (current < 0)
    {
        current = mSoundStore->GetFirstMarkedPreviewRow();
        if (current < 0)
        {
            mSoundStore->SelectPreviewRow(0);
            StartTimer(kPreviewLoadTimer, kPreviewLoadDelayMs);
            return -1;
        }
    }
    const int32_t next = current + 1;
    if (next >= mSoundStore->GetPreviewRowCount())
        return -1;
    mSoundStore->SelectPreviewRow(next);
    StartTimer(kPreviewLoadTimer, kPreviewLoadDelayMs);
    return -1;
}

int32_t SoundStoreController::SelectPreviousPreviewPreset()
{
    if (mSoundStore == nullptr || !mSoundStore->HasPreviewList())
        return -1;
    int32_t current = mSoundStore->GetSelectedPreviewRow();
    if (current < 0)
        current = mSoundStore->GetFirstMarkedPreviewRow();
    if (current - 1 < 0)
        return -1;
    mSoundStore->SelectPreviewRow(current - 1);
    StartTimer(kPreviewLoadTimer, kPreviewLoadDelayMs);
    return -1;
}

void SoundStoreController::Refresh()
{
    // The browser's own results are refreshed as well: the product's browser
    // is the store's controller. The presets page reads the database again
    // (the store may have written rows, and its hidden-presets condition
    // follows the store's opening).
    PresetBrowserController::Refresh();
    if (PresetDatabaseIndex* index = GetDatabaseIndex())
        index->RefreshBrowserLists();
    ++mStoreViewUpdates;
}

// ---------------------------------------------------------------- lookups

std::string SoundStoreController::GetPackName(int32_t packId) const
{
    if (mUpdatingShortInfos)
    {
        CLog::Log("database", kLogWarning, "GetPackName called during update for productid ", packId);
        return {};
    }
    for (const auto& [name, info] : mShortInfos)
        if (info.productId == packId)
            return name;
    if (const PurchasablePackInfo* pack = FindPurchasablePack(packId))
        return pack->name;
    CLog::Log(kStoreLog, kLogError, "[GetPackName] Cannot find pack ", packId);
    return {};
}

int32_t SoundStoreController::GetPackProductId(const std::string& name) const
{
    if (mUpdatingShortInfos)
    {
        CLog::Log("database", kLogWarning, "GetPackProductId during update for pack ", name);
        return -1;
    }
    if (const auto it = mShortInfos.find(name); it != mShortInfos.end())
        return it->second.productId;
    for (const PurchasablePackInfo& pack : mPacks)
        if (pack.name == name)
            return pack.productId;
    CLog::Log(kStoreLog, kLogError, "[GetPackProductId] Cannot find pack ", name);
    return -1;
}

bool SoundStoreController::PackIsFree(int32_t packId) const
{
    if (mUpdatingShortInfos)
    {
        CLog::Log("database", kLogWarning, "PackIsFree called during update for productid ", packId);
        return false;
    }
    for (const auto& [name, info] : mShortInfos)
        if (info.productId == packId)
            return info.isFree;
    CLog::Log(kStoreLog, kLogError, "[PackIsFree] Cannot find pack ", packId);
    return false;
}

bool SoundStoreController::PackIsInCart(int32_t packId) const
{
    if (mUpdatingShortInfos)
    {
        CLog::Log("database", kLogWarning, "PackIsInCart called during update for productid ", packId);
        return false;
    }
    for (const auto& [name, info] : mShortInfos)
        if (info.productId == packId)
            return info.inCart;
    CLog::Log(kStoreLog, kLogError, "[PackIsInCart] Cannot find pack ", packId);
    return false;
}

// ---------------------------------------------------------------- store page and selection

void SoundStoreController::SetStoreOpened(bool open)
{
    if (!open)
    {
        StartTimer(kCloseTimer, 20);
        return;
    }
    StopTimer(kCloseTimer);
    mStoreShown = true;
    SetStoreMode(true);
    // The browser lists the store's deliveries while the store is shown
    // (its queries may run on its worker: the state is locked).
    if (mDatabaseBrowser != nullptr && !mHiddenConditionInstalled)
    {
        mHiddenConditionInstalled = true;
        mDatabaseBrowser->SetHiddenConditionSource(
            [state = mHiddenPresets](bool listsOnly) { return HiddenPresetsCondition(*state, listsOnly); });
        // While the store is shown the browser lists every section's presets
        // and keeps the user's own section, order and marks for the return.
        mDatabaseBrowser->SetStoreViewTest([state = mHiddenPresets] {
            const std::lock_guard<std::mutex> lock(state->mutex);
            return state->storeShown;
        });
        // The browser's previous and next steps (the preset toolbar's) go
        // through the shown pack's preview list while the store is shown.
        mDatabaseBrowser->SetPresetStepTaker([owner = mStepOwner](int32_t step) {
            SoundStoreController* store = *owner;
            if (store == nullptr || !store->IsStoreShown())
                return false;
            step > 0 ? store->SelectNextPreviewPreset() : store->SelectPreviousPreviewPreset();
            return true;
        });
    }
    {
        const std::lock_guard<std::mutex> lock(mHiddenPresets->mutex);
        mHiddenPresets->storeShown = true;
        mHiddenPresets->downloadFolder = mTemporaryFolder;
    }
    if (mStoreShownListener)
        mStoreShownListener(true);
    if (!mStoreOpenedOnce)
    {
        mStoreOpenedOnce = true;
        CreateDownloadFolder();
        GetPresetManager().UpdatePurchasablePacks();
    }
    PurgeCart();
    UpdateStoreLists(true);
    // Back before the close took effect, still auditioning: the sound to
    // come back to is still the one remembered before.
    if (!mPreviewMode)
        RememberReturnPreset();
    // How many packs (of every instrument) the user has now been shown.
    if (Database* db = GetDatabase())
        GetPresetManager().SetPreference(PreferenceKeys::kSoundStorePacksViewedCount,
                               static_cast<float>(std::max(
                                   0, db->ExecuteInt(PresetListQuery::kPackCount))));
    // The store opens on no pack.
    if (mCurrentList->GetSelectedCount() != 0)
        mCurrentList->ClearSelection(true);
    ReportStoreEvent("Open", std::nullopt);
}

void SoundStoreController::RememberReturnPreset()
{
    RemoveTemporaryReturnPresets();
    mReturnPreset.clear();
    mReturnPresetFromManager = false;
    if (GetPresetManager().IsModified())
    {
        // The edited sound is kept as it is, in a file of its own.
        std::string path;
        try
        {
            if (GetPresetManager().WriteEditedToTempPresetFile(path) && !path.empty())
            {
                mReturnPreset = std::filesystem::u8path(path);
                mReturnPresetFromManager = true;
                mTemporaryReturnPresets.push_back(mReturnPreset);
                return;
            }
        }
        catch (const std::exception& e)
        {
            CLog::Log(kStoreLog, kLogError, "The edited sound could not be kept: ", e.what());
        }
    }
    mReturnPreset = std::filesystem::path(GetPresetManager().GetCurrentPath());
}

void SoundStoreController::ReturnToUserSound()
{
    // A preset of a pack the store put into the library is the user's
    // choice, unless the pack is one of the factory's: it stays. Any other
    // sound is an audition (or the user's own sound): the remembered one
    // comes back.
    const PresetData& current = GetPresetManager().GetCurrentPreset();
    const bool stays = mStorePackNames.count(current.mId.mPack) != 0 && FactoryPackNames().count(current.mId.mPack) == 0;
    if (!stays && !mReturnPreset.empty())
    {
        // Read without checking it against the folders (a temporary file
        // lies outside them); the edited sound comes back as an edit, not
        // as a saved preset.
        LoadPreset(mReturnPreset, static_cast<int32_t>(kOwnProductId), kReturnReadOption, mReturnPresetFromManager);
    }
    // A temporary file that is being read again is removed once its load is
    // surely done: at the next opening, or with the controller.
    if (stays || mReturnPreset.empty())
        RemoveTemporaryReturnPresets();
    mReturnPreset.clear();
    mReturnPresetFromManager = false;
}

std::set<std::string> SoundStoreController::FactoryPackNames() const
{
    std::set<std::string> names;
    if (Database* db = GetDatabase())
        // A pack the store installs lands in the instrument's factory folder
        // and is listed as factory content; it is still no pack of the
        // instrument's own.
        db->Execute("SELECT name FROM Packs WHERE factory = 1 AND name NOT IN (SELECT name FROM Purchasable_Packs)", {},
                    [&names](const Database::Row& row) {
                        names.insert(row.GetText(0));
                        return true;
                    });
    return names;
}

void SoundStoreController::RemoveTemporaryReturnPresets()
{
    for (const std::filesystem::path& path : mTemporaryReturnPresets)
    {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    mTemporaryReturnPresets.clear();
}

std::string SoundStoreController::HiddenPresetsCondition(HiddenPresetsState& state, bool listsOnly)
{
    std::filesystem::path downloadFolder;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.storeShown || listsOnly)
            return PresetListQuery::kVisiblePresets;
        downloadFolder = state.downloadFolder;
    }
    if (downloadFolder.empty())
        return PresetListQuery::kVisiblePresets;
    std::error_code ec;
    if (!std::filesystem::exists(downloadFolder, ec))
    {
        if (ec)
            CLog::Log(kStoreLog, kLogError, "SoundStoreController: temporary directory error: ", ec.message());
        return PresetListQuery::kVisiblePresets;
    }
    const std::filesystem::path folder = std::filesystem::canonical(downloadFolder, ec);
    if (ec)
    {
        CLog::Log(kStoreLog, kLogError, "SoundStoreController: temporary directory error: ", ec.message());
        return PresetListQuery::kVisiblePresets;
    }
    // The folder is written into the text: its quotes are doubled and the
    // wildcards of LIKE escaped.
    std::string pattern;
    for (char c : GetNormalizedPath(folder.string(), true))
    {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return "(pi.hide_in_browser = 0 OR pi.file_path LIKE '" + Database::EscapeString(pattern) +
           "%' ESCAPE '\\')";
}

std::string SoundStoreController::GetHiddenPresetsCondition(bool listsOnly) const
{
    return HiddenPresetsCondition(*mHiddenPresets, listsOnly);
}

std::string SoundStoreController::GetPresetComment(const std::string& path) const
{
    std::string comment;
    if (Database* db = GetDatabase())
        db->Execute("SELECT comment FROM Preset_Id WHERE file_path=?", {Database::Value{GetNormalizedPath(path, true)}},
                    [&comment](const Database::Row& row) {
                        if (!row.IsNull(0))
                            comment = row.GetText(0);
                        return true;
                    });
    return comment;
}

bool SoundStoreController::IsCurrentPackInCart() const
{
    std::string mark;
    if (Database* db = GetDatabase())
        db->Execute("SELECT in_cart FROM Purchasable_Packs WHERE product_id=? AND instrument_id = ?",
                    {Database::Value{int64_t{mCurrentPack.productId}}, Database::Value{int64_t{kInstrumentId}}},
                    [&mark](const Database::Row& row) {
                        mark += row.GetText(0);
                        return true;
                    });
    return mark == "1";
}

void SoundStoreController::AuditionPreset(const std::filesystem::path& path, Audition how)
{
    if (!mPreviewMode)
    {
        mPreviewMode = true;
        if (mPreviewModeListener)
            mPreviewModeListener(true);
    }
    if (how == Audition::Chosen)
        LoadPresetFromPath(1, 0, path.string(), 2);
    else
        LoadPresetFromPath(0, 0, path.string(), 3);
}

void SoundStoreController::CloseStore()
{
    StopTimer(kCloseTimer);
    StopTimer(kPreviewLoadTimer);
    if (mPreviewMode)
    {
        mPreviewMode = false;
        if (mPreviewModeListener)
            mPreviewModeListener(false);
    }
    mCurrentList->SetSelectedItems({}, false);
    if (mViewerState != kStateNone)
    {
        SetStoreState(kStateNone);
        AnnounceCurrentPack();
    }
    mStoreShown = false;
    // The store opens again on no search, with or without its view.
    mSearchText.clear();
    {
        const std::lock_guard<std::mutex> lock(mHiddenPresets->mutex);
        mHiddenPresets->storeShown = false;
    }
    SetStoreMode(false);
    if (mSoundStore != nullptr)
        mSoundStore->OnStoreClosed();
    Refresh();
    ReturnToUserSound();
    if (mStoreShownListener)
        mStoreShownListener(false);
}

void SoundStoreController::SelectPurchasablePack(const std::string& name)
{
    if (name.empty())
    {
        mCurrentList->SetSelectedItems({}, false);
        ClearCurrentPack();
        return;
    }
    // Chosen from outside the store (the browser's preview of its packs), the
    // store comes up first.
    if (!mStoreShown && mSoundStore != nullptr)
        mSoundStore->OpenStore();
    if (!mStoreShown)
        return;
    UpdateStoreLists(false);
    for (PurchasablePacksController* list : {&mStoreList, &mLibraryList, &mPromotionsList, &mFreeList})
    {
        const std::vector<std::string>& items = list->GetItems();
        if (std::find(items.begin(), items.end(), name) != items.end())
        {
            list->SetSelectedItems({name}, true);
            return;
        }
    }
    CLog::Log(kStoreLog, kLogWarning, "[SelectPurchasablePack] No store list holds the pack ", name);
}

void SoundStoreController::PurchasablePackSelected(PurchasablePacksController& list)
{
    const CTiming timing("[SoundStore] PurchasablePackSelected", kLogInfo, "timing");
    if (list.GetSelectedCount() == 0)
    {
        UpdateStorePresetList();
        ClearCurrentPack();
        return;
    }
    if (mCurrentList != &list)
    {
        mCurrentList->SetSelectedItems({}, false);
        mCurrentList = &list;
    }
    // No pack becomes current while the store is not shown (a tile of the
    // browser's preview of the store's list).
    if (!mStoreShown)
    {
        list.SetSelectedItems({}, false);
        return;
    }
    const std::string name = list.GetSelectedItems().front();
    if (name == mCurrentPackName)
    {
        // The shown pack chosen again is announced again: its page comes up
        // with its presets from the top, and its demo song starts over.
        if (mSoundStore != nullptr)
        {
            UpdateStorePresetList();
            AnnounceCurrentPack();
            PlayCurrentPackDemoSong();
        }
        return;
    }
    MakeCurrentPack(name);
}

void SoundStoreController::ResetSelectionAndLists()
{
    ClearCurrentPack();
    mCurrentList = &mStoreList;
    for (PurchasablePacksController* list : {&mPromotionsList, &mStoreList, &mLibraryList, &mCartList, &mFreeList})
        list->ClearItems();
    mGenresController.ClearSelection(false);
    mSubgenresController.ClearSelection(false);
}

void SoundStoreController::ClearCurrentPack()
{
    if (mViewerState == kStateNone)
        return;
    const int32_t old = mViewerState;
    mViewerState = kStateNone;
    mCurrentPack = PurchasablePackInfo();
    mCurrentPackName.clear();
    mCurrentPackId = -1;
    LeaveState(old);
    UpdateCurrentPackStatus();
    AnnounceCurrentPack();
}

void SoundStoreController::MakeCurrentPack(const std::string& name)
{
    mCurrentPackName = name;
    ReportStoreEvent("Selected", name);
    InitCurrentPresetPackInfo();
    mCurrentPackId = mCurrentPack.productId;
    if (mViewerState != kStateEvaluate)
    {
        const int32_t old = mViewerState;
        mViewerState = kStateEvaluate;
        LeaveState(old);
        UpdateCurrentPackStatus();
    }
    mInstallPending = false;
    UpdateStorePresetList();
    AnnounceCurrentPack();
    AdvanceStoreState();
    if (mSoundStore != nullptr)
        PlayCurrentPackDemoSong();
}

void SoundStoreController::ShowStorePack(const std::string& pack, const std::string& preset)
{
    SelectPurchasablePack(pack);
    if (mSoundStore != nullptr && mStoreShown && mCurrentPackName == pack && !preset.empty())
        mSoundStore->SelectPreviewPresetByName(preset);
}

std::string SoundStoreController::GetCurrentPackDemoSongUrl() const
{
    std::string url;
    if (Database* db = GetDatabase())
        db->Execute("SELECT d.url FROM Purchasable_Packs_DemoSongs p JOIN Demo_Songs d ON p.song_id = d.key_id WHERE "
                    "p.product_id = ? LIMIT 1",
                    {Database::Value{int64_t{mCurrentPack.productId}}}, [&url](const Database::Row& row) {
                        url = row.GetText(0);
                        return true;
                    });
    return url;
}

void SoundStoreController::PlayCurrentPackDemoSong()
{
    if (IPresetManager* manager = FindPresetManager())
        manager->PlayPreviewAudio(juce::String::fromUTF8(GetCurrentPackDemoSongUrl().c_str()).toWideCharPointer());
}

void SoundStoreController::LeaveState(int32_t oldState)
{
    if (oldState == kStateDownloading || oldState == kStateContentComplete || oldState == kStatePresetsPreview)
        ShowPackDownloading(false);
    if (mPackInfoViewer != nullptr)
        mPackInfoViewer->ShowInstallState(mViewerState);
}

void SoundStoreController::AnnounceCurrentPack()
{
    if (mPackInfoViewer != nullptr)
        mPackInfoViewer->ShowCurrentPack(mCurrentPack, !mCurrentPackName.empty());
    if (mSoundStore != nullptr)
        mSoundStore->OnCurrentPackChanged();
}

void SoundStoreController::ShowPackProgress(int32_t productId, float progress)
{
    if (mSoundStore != nullptr)
        mSoundStore->OnPackProgress(productId, progress);
    if (mPackInfoViewer != nullptr && productId == mCurrentPack.productId)
        mPackInfoViewer->ShowProgress(progress);
}

void SoundStoreController::ShowPackDownloading(bool shown)
{
    if (mSoundStore != nullptr)
        mSoundStore->ShowPackDownloading(shown);
}

// ---------------------------------------------------------------- cart and actions

std::vector<int32_t> SoundStoreController::GetCartProductIds() const
{
    std::vector<int32_t> ids;
    if (Database* db = GetDatabase())
        db->Execute("SELECT product_id FROM Purchasable_Packs WHERE in_cart=1 AND instrument_id=?",
                    {Database::Value{int64_t{kInstrumentId}}}, [&ids](const Database::Row& row) {
                        ids.push_back(static_cast<int32_t>(row.GetInt(0)));
                        return true;
                    });
    return ids;
}

void SoundStoreController::RemoveFromCart(int32_t productId)
{
    RemovePacksFromCart({productId});
}

void SoundStoreController::RemovePacksFromCart(std::vector<int32_t> productIds)
{
    if (Database* db = GetDatabase())
    {
        // One statement for all of them: the ids are bound, one placeholder each.
        std::string sql = "UPDATE Purchasable_Packs SET in_cart=0 WHERE instrument_id=? AND product_id IN (";
        std::vector<Database::Value> values{Database::Value{int64_t{kInstrumentId}}};
        for (size_t i = 0; i < productIds.size(); ++i)
        {
            sql += i == 0 ? "?" : ",?";
            values.emplace_back(int64_t{productIds[i]});
        }
        sql += ")";
        db->Execute(sql, values);
    }
    UpdateStoreLists();
    for (int32_t id : productIds)
        ReportStoreEvent("Removed from cart", GetPackName(id));
}

void SoundStoreController::PurgeCart()
{
    std::vector<int32_t> ids = GetCartProductIds();
    if (!ids.empty())
        RemovePacksFromCart(std::move(ids));
}

namespace {

// The amount of a price text ("€ 12,99", "10 $"): the text has its commas
// made points and its blanks removed; the number starts at the first digit.
// The currency is the text before the number, or else the text after it.
struct ParsedPrice
{
    double amount = 0.0;
    std::string currency;
    bool currencyFirst = true;
};

ParsedPrice ParsePrice(std::string text)
{
    std::replace(text.begin(), text.end(), ',', '.');
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    ParsedPrice price;
    const size_t first = text.find_first_of("0123456789");
    if (first == std::string::npos)
    {
        price.currency = text;
        return price;
    }
    size_t end = first;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    if (end + 1 < text.size() && text[end] == '.' && std::isdigit(static_cast<unsigned char>(text[end + 1])))
    {
        ++end;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
    }
    price.amount = std::stod(text.substr(first, end - first));
    if (first > 0)
        price.currency = text.substr(0, first);
    else
    {
        price.currency = text.substr(end);
        price.currencyFirst = false;
    }
    return price;
}

} // namespace

std::optional<std::pair<int32_t, std::string>> SoundStoreController::UpdateCartTotal()
{
    if (IsPresetBrowserUpdating())
        return std::nullopt;
    mCartList.RefreshItems(true);
    int32_t count = 0;
    double total = 0.0;
    std::optional<ParsedPrice> currency;
    if (Database* db = GetDatabase())
        db->Execute("SELECT price FROM Purchasable_Packs WHERE in_cart=1 AND instrument_id=? ORDER BY name",
                    {Database::Value{int64_t{kInstrumentId}}}, [&](const Database::Row& row) {
                        ++count;
                        const ParsedPrice price = ParsePrice(row.GetText(0));
                        total += price.amount;
                        if (!currency && !price.currency.empty())
                            currency = price;
                        return true;
                    });
    std::string text = "----";
    if (count > 0)
    {
        std::ostringstream amount;
        amount << static_cast<float>(std::round(total * 100.0) * 0.01);
        if (!currency)
            text = amount.str();
        else if (currency->currencyFirst)
            text = currency->currency + " " + amount.str();
        else
            text = amount.str() + " " + currency->currency;
    }
    if (mSoundStore != nullptr)
        mSoundStore->SetCartSummary(count, text);
    return std::make_pair(count, text);
}

void SoundStoreController::PackInfoViewerAction()
{
    const int32_t id = mCurrentPack.productId;
    if (GetPackStatus(id) == kStatusInstall)
    {
        SetPackStatus(id, kStatusInstalling);
        InstallCurrentPack();
    }
}

void SoundStoreController::PackTileAction(const std::string& name)
{
    const int32_t id = GetPackProductId(name);
    if (id > 0 && !IsPackInstalled(name))
        InstallPack(id, name);
}

// ---------------------------------------------------------------- download events

void SoundStoreController::SetPackDownloadProgress(int32_t packId, float progress)
{
    mDownloadProgress[packId] = progress;
    ShowPackProgress(packId, progress);
}

void SoundStoreController::PackDownloadFinished(int32_t packId, bool success, const std::string& component)
{
    mDownloadProgress[packId] = success ? 1.0f : 0.0f;
    mFinishedDownloads.push_back({packId, success, component});
    if (!IsPackDownloading(packId))
    {
        // No download of this pack runs: its tiles show none.
        SetPackDownloadProgress(packId, 0.0f);
        return;
    }
    const std::string name = GetPackName(packId);
    CLog::Log("timing", kLogNotice,
              component.empty() ? "[SoundStore] Download full for pack " + name
                                : "[SoundStore] Download component " + component + " for pack " + name,
              success ? " OK" : " NOK");
    const bool whole = component.empty() || component == "samples";
    const bool current = packId == mCurrentPack.productId && mViewerState != kStateNone;
    if (!success)
    {
        // Nothing arrived: the pack is offered for installation again (a
        // new request starts a new delivery).
        SetPackDownloading(packId, false);
        mPackMarks[packId].installRequested = false;
        mInstallPending = false;
        if (current && mViewerState != kStateEvaluate)
            SetStoreState(kStateEvaluate);
        UpdatePackStatus(packId);
        return;
    }
    SetPreviewFlag(name, !whole);
    if (current)
    {
        SetStoreState(whole ? kStateContentComplete : kStatePresetsPreview);
        AddPackPresetsToDB(packId, false);
        SetPackDownloading(packId, false);
        AdvanceStoreState();
        // Shown on its own (no pack list beside it), the pack page follows
        // at once.
        if (mSoundStore != nullptr && !mSoundStore->IsPackPanelShown())
            AnnounceCurrentPack();
        return;
    }
    AddPackPresetsToDB(packId, false);
    if (whole)
    {
        SetPackDownloading(packId, false);
        SetPackDownloadProgress(packId, 1.0f);
        if (IsInstallRequested(packId))
        {
            if (!IsTimerRunning(kInstallQueueTimer))
                StartTimer(kInstallQueueTimer, 50);
            InstallPack(packId, name);
        }
    }
}

float SoundStoreController::GetPackDownloadProgress(int32_t packId) const
{
    const auto it = mDownloadProgress.find(packId);
    return it == mDownloadProgress.end() ? 0.0f : it->second;
}

// ---------------------------------------------------------------- timers

void SoundStoreController::StartTimer(int timerId, int intervalMs)
{
    mTimers->running[timerId] = intervalMs;
    // Without a message manager (a test driving the ticks itself) nothing
    // would deliver them.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        mTimers->startTimer(timerId, intervalMs);
}

void SoundStoreController::StopTimer(int timerId)
{
    mTimers->running.erase(timerId);
    mTimers->stopTimer(timerId);
}

bool SoundStoreController::IsTimerRunning(int timerId) const
{
    return mTimers->running.count(timerId) != 0;
}

int SoundStoreController::GetTimerInterval(int timerId) const
{
    const auto it = mTimers->running.find(timerId);
    return it == mTimers->running.end() ? 0 : it->second;
}

void SoundStoreController::TimerCallback(int timerId)
{
    if (!IsTimerRunning(timerId))
        return;
    switch (timerId)
    {
    case kCloseTimer:
        CloseStore();
        break;
    case kSyncRetryTimer:
        SynchronisePackTable();
        break;
    case kRetryTimer:
        StopTimer(kRetryTimer);
        if (mViewerState == kStateEvaluate)
            DownloadPack(mCurrentPack.productId, mCurrentPack.name, mDownloadRetries);
        break;
    case kInstallQueueTimer:
        for (const auto& [id, marks] : mPackMarks)
            if (marks.installRequested &&
                std::find(mInstallQueue.begin(), mInstallQueue.end(), id) == mInstallQueue.end())
                mInstallQueue.push_back(id);
        if (!mInstallQueue.empty())
        {
            const int32_t id = mInstallQueue.front();
            mInstallQueue.pop_front();
            InstallPack(id, GetPackName(id));
            if (!mInstallQueue.empty())
                return;
        }
        StopTimer(kInstallQueueTimer);
        break;
    case kPreviewLoadTimer:
        StopTimer(kPreviewLoadTimer);
        if (mSoundStore != nullptr && mSoundStore->HasPreviewList())
        {
            const int32_t row = mSoundStore->GetSelectedPreviewRow();
            if (row >= 0 && row < mSoundStore->GetPreviewRowCount())
            {
                const StorePresetRow preset = mSoundStore->GetPreviewRow(row);
                if (preset.allowed && !preset.filePath.empty())
                {
                    mSoundStore->SelectPreviewRow(row);
                    AuditionPreset(preset.filePath, Audition::Stepped);
                }
            }
        }
        break;
    default:
        StopTimer(timerId);
        break;
    }
}

// ---------------------------------------------------------------- file operations

bool SoundStoreController::CopyEntry(const std::filesystem::path& source,
                                    const std::filesystem::path& destinationFolder, bool overwrite)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = destinationFolder / source.filename();
    const fs::file_status from = fs::symlink_status(source, ec);
    if (ec)
    {
        CLog::Log("soundstore", kLogError, "Error when copying file:", ec.message());
        return false;
    }
    if (fs::is_symlink(from))
    {
        CLog::Log("soundstore", kLogError, "Error when copying file:", source.string(), " is a link: not followed");
        return false;
    }
    const fs::file_status there = fs::symlink_status(target, ec);
    ec.clear();
    const bool targetExists = fs::exists(there) || fs::is_symlink(there);
    if (targetExists && (fs::is_symlink(there) || fs::is_directory(there) != fs::is_directory(from)))
    {
        // Whatever stands there may be the user's: it is never removed to make room.
        CLog::Log("soundstore", kLogError, "Error when copying file:", target.string(),
                  " is in the way of ", source.string(), ": kept");
        return false;
    }
    if (fs::is_directory(from))
    {
        if (!targetExists)
            fs::create_directories(target, ec);
        if (ec)
        {
            CLog::Log("soundstore", kLogError, "Error when copying file:", ec.message());
            return false;
        }
        bool ok = true;
        for (auto it = fs::directory_iterator(source, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            ok = CopyEntry(it->path(), target, overwrite) && ok;
        if (ec)
        {
            CLog::Log("soundstore", kLogError, "Error when copying file:", ec.message());
            return false;
        }
        return ok;
    }
    if (targetExists && !overwrite)
        return true;
    fs::copy_file(source, target, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec);
    if (ec)
    {
        CLog::Log("soundstore", kLogError, "Error when copying file:", ec.message());
        return false;
    }
    return true;
}

bool SoundStoreController::CopyFolderContents(const std::filesystem::path& sourceFolder,
                                             const std::filesystem::path& destinationFolder, bool overwrite)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(sourceFolder, ec)))
        return false;
    bool ok = true;
    for (auto it = fs::directory_iterator(sourceFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (!CopyEntry(it->path(), destinationFolder, overwrite))
        {
            CLog::Log("soundstore", kLogError, "Failed to copy ", it->path().string(), " to ",
                      destinationFolder.string());
            ok = false;
        }
    if (ec)
    {
        CLog::Log("soundstore", kLogError, "Error when copying file:", ec.message());
        return false;
    }
    return ok;
}

bool SoundStoreController::RemoveFolder(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status) && !fs::is_symlink(status))
        return true;
    fs::remove_all(path, ec);
    if (ec)
    {
        CLog::Log("soundstore", kLogError, "Failed to remove folder ", path.string(), " : ", ec.message(),
                  " (error code ", ec.value(), ")");
        return false;
    }
    return true;
}

} // namespace Korvane::JuceKorvaneLib
