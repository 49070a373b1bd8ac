/*
 * Serves the preset browser from one of two sources: a preset index, made from the database path
 * and asked first by the preset queries, or a small in-memory map and result list kept here when
 * there is no index. Browsing moves a shown position, in the index's browse tree or in
 * mResultList, and loading turns the preset found there into a request to the preset manager. Type
 * filters follow the same split, held by the database browser when it supports them and by this
 * controller otherwise. The constructor makes the index and arms a timer; Initialize then creates
 * the playlists, attaches the preset manager and starts the population. The index, the playlists
 * and the preset manager may each be null, in which case most calls return an empty, zero or false
 * result.
 */
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/IPresetManager.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The toolkit delivers timers only where a message manager runs (tests
// without one call timerCallback themselves).
bool CanRunTimers()
{
    // Looks for an existing manager without creating one, so that asking the question does not
    // itself change the answer.
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
}

} // namespace

// Gives the modification time in whole seconds since the epoch, following symbolic links. Parts of
// a second are dropped, so two writes within one second give the same stamp. PresetFileVisitor
// compares this number with the stored one, so the unit must stay the same on both sides. Throws
// filesystem_error when the file can't be examined; callers that can do without a time have to
// catch it.
uint64_t LastWriteSeconds(const std::filesystem::path& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0)
        throw std::filesystem::filesystem_error("cannot read the last write time", path,
                                                std::error_code(errno, std::generic_category()));
    return static_cast<uint64_t>(info.st_mtime);
}

// The preset location is the database path without its extension: "/data/presets.db" gives
// "/data/presets". The index is made here but not populated, which waits for Initialize.
PresetBrowserController::PresetBrowserController(const std::string& databasePath, IPresetManager* presetManager,
                                                 const std::vector<std::string>& instruments,
                                                 PresetDatabaseMakers makers)
    : mPresetManager(presetManager), mDatabasePath(databasePath),
      mPresetLocation(databasePath.empty() ? std::filesystem::path()
                                           : std::filesystem::path(databasePath).replace_extension()),
      mMakers(std::move(makers))
{
    // The makers were moved into mMakers, so the parameter must not be read from here on. With an
    // empty path or no index maker, mIndex stays null and the queries fall back on mDatabase.
    if (!mDatabasePath.empty() && mMakers.index)
        SetPresetIndex(mMakers.index(mDatabasePath, instruments));
    if (CanRunTimers())
        startTimer(kDatabaseTimer, kTimerPeriodMs);
}

PresetBrowserController::~PresetBrowserController()
{
    // The timer is stopped while the members still exist, so that a tick can't reach a controller
    // that is partly destroyed.
    stopTimer(kDatabaseTimer);
}

// For callers that can't work without a manager: a null one raises logic_error. The methods of
// this class test mPresetManager themselves instead and do nothing or return an empty result.
IPresetManager& PresetBrowserController::GetPresetManager() const
{
    if (mPresetManager == nullptr)
        throw std::logic_error("The preset browser controller was made without a preset manager");
    return *mPresetManager;
}

// Must follow the constructor, which made the index. The playlists come first and are created even
// without an index; the index gets its preset manager before it is asked to populate, so that the
// manager is there from the start of that work.
void PresetBrowserController::Initialize(bool asynchronous)
{
    mPlaylists = CreatePlaylistController();
    if (mIndex)
    {
        mIndex->AttachPresetManager(mPresetManager);
        // Starting a timer under an id already in use changes its interval and adds no second
        // timer. The short interval chosen here lasts for one tick, since timerCallback sets
        // kTimerPeriodMs again.
        const IPresetIndex::Population population = mIndex->Initialize(asynchronous);
        // The first look at a population comes soon; a scan done already
        // leaves the timer at its period.
        if (CanRunTimers() && population == IPresetIndex::Population::kInBackground)
            startTimer(kDatabaseTimer, kScanTickMs);
        else if (CanRunTimers() && population == IPresetIndex::Population::kWaiting)
            startTimer(kDatabaseTimer, kWaitTickMs);
    }
    mInitialised = true;
}

// The maker receives this controller itself. Without a maker the result is null, which is why uses
// of mPlaylists test it first.
std::shared_ptr<IPlaylistAccess> PresetBrowserController::CreatePlaylistController()
{
    return mMakers.playlists ? mMakers.playlists(*this) : nullptr;
}

void PresetBrowserController::timerCallback(int timerId)
{
    if (timerId != kDatabaseTimer)
        return;
    // Ends the shorter first interval that Initialize may have set. Without a message manager, as
    // when a test calls this method directly, the timer is left alone and the index still gets its
    // tick.
    if (CanRunTimers())
        startTimer(kDatabaseTimer, kTimerPeriodMs);
    if (mIndex)
        mIndex->OnDatabaseTimer();
}

void PresetBrowserController::ApplyResultListPreferences()
{
    if (IPresetBrowserController* browser = mIndex ? mIndex->GetBrowserController() : nullptr)
        browser->ApplyResultListPreferences();
}

// ------------------------------------------------ the preset folders

bool PresetBrowserController::processPresetsFiles(const std::string& folder, PathsAndStamps& pathsAndStamps,
                                                  const std::string& packFilter, bool hidden)
{
    // Without an index the answer is false and pathsAndStamps is left as it was.
    return mIndex && mIndex->ProcessPresetsFiles(folder, pathsAndStamps, packFilter, hidden);
}

void PresetBrowserController::GetPathsAndStamps(PathsAndStamps& pathsAndStamps, int32_t instrumentId)
{
    if (mIndex)
        mIndex->GetPathsAndStamps(pathsAndStamps, instrumentId);
}

// Turns one row of three texts into an entry keyed by the first, the file path; the other two fill
// the StoredStamp in their order. A row of another size or with an empty path is skipped. The
// result is 0 in every case, so it doesn't tell the caller whether the row was stored.
int PresetBrowserController::FillPathsAndStamps(PathsAndStamps& pathsAndStamps,
                                                const std::vector<std::string>& columns)
{
    if (columns.size() != 3 || columns[0].empty())
        return 0;
    try
    {
        // emplace does not overwrite: when a path comes twice, the first row's stamp stays.
        pathsAndStamps.emplace(columns[0], StoredStamp{columns[1], columns[2]});
    }
    catch (const std::exception&)
    {
        KLOG("database", kLogError, "[FillPathsAndStamps] Failed to get data for preset with file_path -> ",
             columns[0]);
    }
    return 0;
}

void PresetBrowserController::RemoveMissingPresets()
{
    if (mIndex)
        mIndex->RemoveMissingPresets();
}

uint64_t PresetBrowserController::AddPresetToDatabase(const PresetDataId& id, const std::string& path,
                                                      PresetKeyMaps& keys, uint64_t time, bool useTransaction,
                                                      int32_t hidden)
{
    // Without an index nothing is stored and the result is 0.
    return mIndex ? mIndex->AddPresetToDatabase(id, path, keys, time, useTransaction, hidden) : 0;
}

void PresetBrowserController::UpdatePresetInDatabase(const PresetDataId& id, const std::string& keyId,
                                                     PresetKeyMaps& keys, uint64_t time, int32_t hidden)
{
    if (mIndex)
        mIndex->UpdatePresetInDatabase(id, keyId, keys, time, hidden);
}

void PresetBrowserController::RepairPresetsWithoutType()
{
    if (mIndex)
        mIndex->RepairPresetsWithoutType();
}

void PresetBrowserController::populateDatabase()
{
    if (mIndex)
        mIndex->PopulateDatabase();
}

void PresetBrowserController::BumpUpdateCounter()
{
    if (mIndex)
        mIndex->BumpUpdateCounter();
}

void PresetBrowserController::FixDefaultVariations()
{
    if (mIndex)
        mIndex->FixDefaultVariations();
}

bool PresetBrowserController::FixPresetVariationAndMode(const std::string& path)
{
    return mIndex && mIndex->FixPresetVariationAndMode(path);
}

bool PresetBrowserController::ImportDescriptions()
{
    return mIndex && mIndex->ImportDescriptions();
}

void PresetBrowserController::SyncBuiltInTags()
{
    if (mIndex)
        mIndex->SyncBuiltInTags();
}

// Gathers the instruments, packs, types and other names that scanned presets use.
// PresetFileVisitor calls it for new and changed files, so names that occur in unchanged files
// alone don't appear here.
void PresetBrowserController::PresetTaxonomyCollector::Add(const PresetDataId& id)
{
    instruments.insert(id.mInstrumentId);
    // Multi-part host products name their parts' products too.
    if (id.mInstrumentId == 1 || id.mInstrumentId == 50 || id.mInstrumentId == 60)
    {
        if (id.mInstrumentPart1 != 0)
            instruments.insert(id.mInstrumentPart1);
        if (id.mInstrumentPart2 != 0)
            instruments.insert(id.mInstrumentPart2);
    }
    // The factory flag is part of the entry, so a factory pack and a user pack of the same name
    // stay apart. Subtypes are paired with their type below for the same reason.
    packs.insert({id.mPack, id.mIsFactory});
    typesV2.insert(id.mType);
    types.insert(id.mLegacyType);
    subtypes.insert({id.mSubtype, id.mType});
    soundDesigners.insert(id.mSoundDesigner);
    // An empty artist is left out, whereas the pack, types, subtype and designer above are
    // inserted even when empty.
    if (!id.mArtist.empty())
        artists.insert(id.mArtist);
    // Indexing by group creates the group's entry, so a group without names is still recorded.
    for (const auto& [group, names] : id.mCharacteristics)
        characteristics[group].insert(names.begin(), names.end());
}

// Sorts one directory entry into unchanged, changed or new by comparing its write time with the
// stored stamp. True means a preset the scan accepts: an unchanged one is recorded nowhere, a
// changed one goes to changedFiles and an unknown one to newFiles. False means the entry was
// skipped. A failure to read the write time leaves as the exception LastWriteSeconds throws, so
// the caller must be ready for it.
bool PresetBrowserController::PresetFileVisitor::operator()(const std::filesystem::directory_entry& entry)
{
    std::error_code statusError;
    // With the error code overload, an entry whose status can't be read counts as no regular file
    // and raises no exception.
    if (!entry.is_regular_file(statusError))
        return false;
    const std::string name = entry.path().filename().string();
    // Names such as ".hidden" are passed over before the file's time or content is read.
    if (name.size() >= 2 && name[0] == '.')
        return false;
    const std::string path = entry.path().string();
    const uint64_t stamp = LastWriteSeconds(entry.path());
    const auto found = mPathsAndStamps.find(path);
    ScannedPresetFile scanned;
    scanned.stamp = stamp;
    scanned.fromPlaylists = fromPlaylists;
    // Files reached through playlists are read without the kReadCheckFileSystem flag; both kinds
    // are normalized.
    const unsigned mode = fromPlaylists ? kReadNormalize : (kReadCheckFileSystem | kReadNormalize);
    if (found != mPathsAndStamps.end())
    {
        // The whole text must be an unsigned decimal number in range: a sign,
        // a blank or trailing characters make it no time.
        const std::string& text = found->second.saveTime;
        uint64_t stored = 0;
        // Besides the cases above, a number too large for 64 bits is refused through the error
        // value. "1700000000" passes; "1700000000x" stops before its end and fails the pointer
        // comparison.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), stored);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return false;
        // The test is for equality, not for a later time, so a file replaced by an older copy is
        // also read again. An unchanged file returns here without being opened, which keeps a
        // repeated scan cheap.
        if (stored == stamp)
            return true;
        if (!PresetData::ReadPresetId(entry.path(), scanned.id, mode))
            return false;
        // keyOrPath has two meanings: the database key for an entry of changedFiles, the file path
        // for one of newFiles.
        scanned.keyOrPath = found->second.keyId;
        // The collector must read the id before the next line moves it away; the same order holds
        // for new files below.
        collector.Add(scanned.id);
        changedFiles.push_back(std::move(scanned));
        return true;
    }
    if (!PresetData::ReadPresetId(entry.path(), scanned.id, mode))
        return false;
    if (scanned.id.mSoundDesigner.empty())
        scanned.id.mSoundDesigner = name;
    scanned.keyOrPath = path;
    collector.Add(scanned.id);
    newFiles.push_back(std::move(scanned));
    return true;
}

void PresetBrowserController::UpdateTimeLastOpen(const std::string& path)
{
    if (mIndex)
        mIndex->UpdateTimeLastOpen(path);
}

std::filesystem::path PresetBrowserController::GetUserContentFolder() const
{
    return mIndex ? mIndex->GetUserContentFolder() : std::filesystem::path();
}

std::string PresetBrowserController::GetPlaylistCurrentItemUuid() const
{
    return mPlaylists ? mPlaylists->GetCurrentItemUuid() : std::string();
}

std::filesystem::path PresetBrowserController::GetPlaylistSelectedEntryPath() const
{
    return mPlaylists ? mPlaylists->GetSelectedEntryPath() : std::filesystem::path();
}

// An empty uuid is refused here and isn't passed on, so false can mean no playlists, no uuid or a
// failed restore.
bool PresetBrowserController::RestorePlaylistItem(const std::string& uuid)
{
    return mPlaylists != nullptr && !uuid.empty() && mPlaylists->RestoreCurrentItem(uuid);
}

// Packs the arguments into a request for slot 0 and hands it to the preset manager. Nothing is
// reported back, and without a manager the request is dropped.
void PresetBrowserController::LoadPreset(const std::filesystem::path& path, int32_t productId, int32_t readOption,
                                         bool markModified)
{
    PresetLoadRequest request;
    request.path = path.wstring();
    request.slot = 0;
    request.targetProductId = productId;
    request.readOption = readOption;
    request.markModified = markModified;
    request.setIndex = 1;
    if (mPresetManager != nullptr)
        mPresetManager->RequestPresetLoad(request);
}

// False covers a missing index and a missing browser as well as a load that the browser refuses.
bool PresetBrowserController::LoadPresetFromPath(int32_t kind, int32_t slot, const std::string& path, int32_t flags)
{
    IPresetBrowserController* browser = mIndex ? mIndex->GetBrowserController() : nullptr;
    return browser != nullptr && browser->LoadPresetFromPath(kind, slot, path, flags);
}

void PresetBrowserController::OnPacksUpdated()
{
    if (mPresetManager != nullptr)
        mPresetManager->RefreshPresetPopupMenus();
}

// Takes ownership of the index and replaces the part members together, so that none still refers
// to the previous index. A null index gives default parts and puts the controller back on its own
// map and list.
void PresetBrowserController::SetPresetIndex(std::unique_ptr<IPresetIndex> index)
{
    mIndex = std::move(index);
    const PresetBrowserParts parts = mIndex ? mIndex->GetBrowserParts() : PresetBrowserParts{};
    mModel = parts.model;
    mDatabaseBrowser = parts.browser;
    mActiveFiltersSource = parts.activeFilters;
    mPacksController = parts.packs;
    mTypesController = parts.types;
    mSubtypesController = parts.subtypes;
    mCharacteristicsController = parts.characteristics;
    mVariationsController = parts.variations;
    mArtistsController = parts.artists;
    mDesignersController = parts.designers;
    mSoundBanksController = parts.soundBanks;
    mBrowseRoot = parts.browseRoot;
    mScanner = parts.scanner;
    // Options and hooks may have been set before this index arrived, so they are handed over
    // again. The two setters below do the same, which lets the three calls come in any order.
    GiveKeyboardToBrowseTree();
}

void PresetBrowserController::SetControllerOptions(const std::array<bool, 7>& options)
{
    mControllerOptions = options;
    // The seventh option says whether the browser offers its link button.
    mLinkMidiControllerButtonShown = options[6];
    GiveKeyboardToBrowseTree();
}

void PresetBrowserController::SetKeyboardBrowseHooks(KeyboardBrowseHooks hooks)
{
    mKeyboardHooks = std::move(hooks);
    GiveKeyboardToBrowseTree();
}

// Passes the stored options and hooks to the tree of the current index. It may run many times, so
// the hooks are kept here and not moved out: a later index needs them again.
void PresetBrowserController::GiveKeyboardToBrowseTree() const
{
    // The tree itself, without the catch-up on rows that a browse step does.
    auto* tree = dynamic_cast<IKeyboardBrowseTree*>(mIndex ? mIndex->GetBrowserController() : nullptr);
    if (tree == nullptr)
        return;
    const auto& o = mControllerOptions;
    tree->SetKeyboardOptions({o[0], o[1], o[2], o[3], o[4], o[5], o[6]});
    tree->SetKeyboardBrowseHooks(mKeyboardHooks);
}

// Decides who owns the browsing position. With a tree, position, selection and stepping belong to
// it; with null, mResultList and mShownIndex in this controller serve. Code that browses must ask
// here first, or it would move one position and read the other.
IKeyboardBrowseTree* PresetBrowserController::GetBrowseTree() const
{
    IPresetBrowserController* browser = mIndex ? mIndex->GetBrowserController() : nullptr;
    return browser != nullptr ? browser->GetBrowseTree() : nullptr;
}

// Tells whether a part can be chosen in the current preset, without changing the selection. Part 0
// is accepted whenever there is a preset manager; parts above 2 are refused.
bool PresetBrowserController::HandleHardwarePartSelection(uint32_t selectedSlot, uint32_t part)
{
    (void)selectedSlot;
    if (part > 2 || mPresetManager == nullptr)
        return false;
    const PresetData& preset = mPresetManager->GetCurrentPreset();
    // Parts count from 1 and children from 0: part 2 looks at mChildren[1], so with a single child
    // it gives false before the index is used. A child with instrument id 0 counts as empty.
    return part == 0 || (part <= preset.mChildren.size() && preset.mChildren[part - 1].mInstrumentId != 0);
}

// A negative index from this controller's own list means that nothing is shown; ResetBrowsingState
// sets it so.
int32_t PresetBrowserController::GetShownResultIndex() const
{
    if (const IKeyboardBrowseTree* tree = GetBrowseTree())
        return tree->GetSelectedPresetIndex();
    return mShownIndex;
}

PresetDataId PresetBrowserController::GetBrowsedPreset() const
{
    if (const IKeyboardBrowseTree* tree = GetBrowseTree())
        return tree->GetSelectedPresetId();
    // mShownIndex can lie outside the list, since LoadBrowsedPreset stores whatever index its
    // caller gave, so both ends are checked. The empty id returned then has an empty name, which
    // LoadNextPreset takes as nothing to load.
    if (mShownIndex < 0 || static_cast<size_t>(mShownIndex) >= mResultList.size())
        return {};
    return mResultList[static_cast<size_t>(mShownIndex)];
}

// Moves by a signed number of entries and returns the preset reached, or an empty id when there is
// none. On this controller's own list it moves the position without loading.
PresetDataId PresetBrowserController::BrowseResults(int32_t step)
{
    // Over the preset database: a keyboard browsing the categories moves
    // through them (no preset is reached until it is at a result list);
    // else the step goes through the database's result list.
    if (IKeyboardBrowseTree* tree = GetBrowseTree()) {
        if (tree->IsKeyboardBrowsing() && !tree->IsAtPresetLevel()) {
            tree->Turn(step, 0.0f, true);
            // The turn may have entered a result list, so the level is asked again; while still
            // among the categories there is no preset to return.
            if (!tree->IsAtPresetLevel())
                return {};
            return tree->GetSelectedPresetId();
        }
        return tree->StepPreset({step, 0.0f});
    }
    if (mResultList.empty())
        return {};
    const auto last = static_cast<int64_t>(mResultList.size()) - 1;
    // With nothing shown, a forward step starts before the first entry and any other step after
    // the last. For five entries, +1 goes from -1 to 0 and -1 goes from 5 to 4. The ends don't
    // wrap: from index 3, a step of 3 gives 6 and is clamped to 4. The 64-bit sum can't overflow
    // with 32-bit positions and steps.
    const int64_t from = mShownIndex < 0 ? (step > 0 ? -1 : last + 1) : mShownIndex;
    mShownIndex = static_cast<int32_t>(std::clamp<int64_t>(from + step, 0, last));
    return GetBrowsedPreset();
}

// In this controller's own list this moves the position to the first entry and loads nothing; an
// empty list leaves the position unchanged.
void PresetBrowserController::HighlightFirstEntry()
{
    if (IKeyboardBrowseTree* tree = GetBrowseTree()) {
        tree->HighlightFirstEntry();
        return;
    }
    if (!mResultList.empty())
        mShownIndex = 0;
}

// Tries three ways in order: the selected item of a playlist shown by the tree, the matching entry
// of the database's result list, then the preset's file. In the first case id and index are not
// used.
bool PresetBrowserController::LoadBrowsedPreset(const PresetDataId& id, int32_t index)
{
    IPresetBrowserController* browser = mIndex ? mIndex->GetBrowserController() : nullptr;
    if (IKeyboardBrowseTree* tree = browser != nullptr ? browser->GetBrowseTree() : nullptr;
        tree != nullptr && tree->IsPlaylistMode()) {
        // A playlist shown: its selected item, loaded as the playlist's.
        tree->LoadSelected();
        return true;
    }
    if (browser != nullptr && browser->GetBrowseTree() != nullptr) {
        // The entry at `index` when it is that preset, else the first entry
        // of the database's result list that is.
        const std::vector<PresetDataId> list = browser->GetResultList();
        // Two entries count as the same by name, pack and instrument, a looser match than Key,
        // which includes the factory flag too.
        const auto same = [&id](const PresetDataId& entry) {
            return entry.mName == id.mName && entry.mPack == id.mPack && entry.mInstrumentId == id.mInstrumentId;
        };
        int32_t found = -1;
        // The index is a hint that tells apart several matching entries. If the list has changed
        // and the preset moved from 7 to 9, entry 7 no longer matches and the search finds 9. The
        // range test must precede the access.
        if (index >= 0 && static_cast<size_t>(index) < list.size() && same(list[static_cast<size_t>(index)]))
            found = index;
        else if (const auto it = std::find_if(list.begin(), list.end(), same); it != list.end())
            found = static_cast<int32_t>(it - list.begin());
        // Two ids without a name, pack and instrument would match each other, so an empty name
        // never loads by position.
        if (found >= 0 && !id.mName.empty())
        {
            mShownIndex = found;
            return browser->LoadPreset(found);
        }
        // A preset outside the shown list (a playlist's) loads from its file.
    }
    // An empty path means that the preset is unknown; the shown index is then left as it was.
    const std::filesystem::path path = GetPresetFilePath(id, true);
    if (path.empty())
        return false;
    // The caller's index is stored unchecked, as the preset may be in no shown list;
    // GetBrowsedPreset checks the range when it reads it.
    mShownIndex = index;
    LoadPreset(path, id.mInstrumentId);
    return true;
}

// The name comes first and the pack second; without a preset manager the list is empty, so check
// its size before indexing.
std::vector<std::string> PresetBrowserController::GetCurrentPresetDisplayTexts() const
{
    if (mPresetManager == nullptr)
        return {};
    const PresetDataId& id = mPresetManager->GetCurrentPreset().mId;
    return {id.mName, id.mPack};
}

void PresetBrowserController::OnPresetLoaded(const PresetData&)
{
}

// For kSelectPlaylistKey the text is the uuid of a playlist item. Whether the item was restored
// doesn't matter for the notification, which depends on notify alone.
void PresetBrowserController::SelectPresetByText(const std::string& text, int32_t kind, bool notify)
{
    if (kind == kSelectPlaylistKey)
        RestorePlaylistItem(text);
    if (notify)
        OnPresetSelected(text, kind);
}

void PresetBrowserController::OnPresetSelected(const std::string&, int32_t)
{
}

void PresetBrowserController::OnSlotPresetLoaded(bool part)
{
    if (mIndex)
        mIndex->OnPresetLoaded(part);
}

void PresetBrowserController::OnBeforeSave(PresetData&)
{
}

void PresetBrowserController::UpdatePresetList(bool, bool)
{
    // Records the request by raising the counter; mResultList is not touched here.
    ++mRefreshCount;
}

void PresetBrowserController::RefreshFilters(bool)
{
}

// Builds the map key from instrument, factory or user letter, pack and name: instrument 7, user
// pack "Keys" and name "Soft" give "7\nU\nKeys\nSoft". The line breaks keep pack "AB" with name
// "C" apart from pack "A" with name "BC". Changes to an id's fields change its key, so methods
// that add and look up must both go through here.
std::string PresetBrowserController::Key(const PresetDataId& id)
{
    return std::to_string(id.mInstrumentId) + '\n' + (id.mIsFactory ? "F" : "U") + '\n' + id.mPack + '\n' + id.mName;
}

// With an index the call is passed on whole. Without one the entry goes into mDatabase, and the
// result is 0.
uint64_t PresetBrowserController::AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t time,
                                                    bool useTransaction)
{
    if (mIndex)
        return mIndex->AddOrUpdatePreset(id, path, time, useTransaction);
    // A time of 0 asks for the file's own write time. When that can't be read, for instance
    // because the file doesn't exist, the present time in the same unit of seconds takes its
    // place.
    if (time == 0)
    {
        try
        {
            time = LastWriteSeconds(path);
        }
        catch (const std::filesystem::filesystem_error&)
        {
            time = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
        }
    }
    // A second call with an id of the same key replaces the path and time of the first.
    mDatabase[Key(id)] = Entry{id, path, time};
    return 0;
}

bool PresetBrowserController::ExistsInDatabase(const PresetDataId& id, bool) const
{
    if (mIndex)
        return mIndex->Exists(id);
    return mDatabase.count(Key(id)) != 0;
}

// An empty path is the answer for an unknown preset; LoadBrowsedPreset and SelectResultByPath rely
// on that.
std::filesystem::path PresetBrowserController::GetPresetFilePath(const PresetDataId& id, bool checkFactory) const
{
    if (mIndex)
        return mIndex->GetFilePath(id, checkFactory);
    const auto it = mDatabase.find(Key(id));
    return it == mDatabase.end() ? std::filesystem::path() : it->second.path;
}

// Looks for the name in any pack and for any instrument. The map's keys combine four fields, so
// its entries have to be walked one by one.
bool PresetBrowserController::HasPresetName(const std::string& name) const
{
    if (mIndex)
        return mIndex->HasPresetName(name);
    for (const auto& [key, entry] : mDatabase)
        if (entry.id.mName == name)
            return true;
    return false;
}

bool PresetBrowserController::HasPack(const std::string& pack) const
{
    if (mIndex)
        return mIndex->HasPack(pack);
    for (const auto& [key, entry] : mDatabase)
        if (entry.id.mPack == pack)
            return true;
    return false;
}

void PresetBrowserController::SetViewMode(int32_t mode, bool)
{
    mViewMode = mode;
}

// Calls the listener on a real change alone, and after the new state is stored, so that a listener
// asking for it sees the value it was given.
void PresetBrowserController::ShowStageView(bool show)
{
    const bool changed = show != mStageViewShown;
    mStageViewShown = show;
    if (changed && mStageViewListener)
        mStageViewListener(show);
}

// There is room for one listener: a second registration replaces the first. The current state
// isn't reported at registration, so the caller has to read it if needed.
void PresetBrowserController::SetStageViewListener(const void* owner, std::function<void(bool)> listener)
{
    mStageViewOwner = owner;
    mStageViewListener = std::move(listener);
}

// The owner serves as a token to compare and is not dereferenced. If A registers, then B, a late
// removal by A does nothing and B keeps its listener.
void PresetBrowserController::RemoveStageViewListener(const void* owner)
{
    if (owner != mStageViewOwner)
        return;
    mStageViewOwner = nullptr;
    mStageViewListener = nullptr;
}

// ------------------------------------------------------------ menu queries

namespace {
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Orders by the lowered text and settles ties by the original, so "Bass" and "bass" stand
// together, with "Bass" first. The tie break makes the order of different names independent of how
// they arrived.
bool LessWithoutCase(const std::string& a, const std::string& b)
{
    const std::string la = Lower(a);
    const std::string lb = Lower(b);
    return la != lb ? la < lb : a < b;
}

// Keeps names in the order of their first appearance; the callers sort afterwards.
void AddDistinct(std::vector<std::string>& names, const std::string& name)
{
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}
} // namespace

// The common filter of the menu queries on mDatabase. Factory kind 0 lets factory presets through,
// 1 user presets, and another value, such as the 2 that GetPresets passes, both. Preset mode 1
// takes ids whose mMode is 1, mode 0 the rest and mode 2 both; other modes match nothing.
bool PresetBrowserController::Offered(const PresetDataId& id, int32_t presetMode, int32_t factoryKind,
                                      int32_t productId) const
{
    if (id.mInstrumentId != productId)
        return false;
    if ((factoryKind == 0 && !id.mIsFactory) || (factoryKind == 1 && id.mIsFactory))
        return false;
    return presetMode == 2 || (presetMode == 0 && id.mMode != 1) || (presetMode == 1 && id.mMode == 1);
}

// The sort is stable, so presets whose names are equal keep the order in which the map gave them.
std::vector<PresetDataId> PresetBrowserController::SortedByName(std::vector<PresetDataId> ids) const
{
    std::stable_sort(ids.begin(), ids.end(),
                     [](const PresetDataId& a, const PresetDataId& b) { return LessWithoutCase(a.mName, b.mName); });
    return ids;
}

std::vector<std::string> PresetBrowserController::GetAvailablePacks(int32_t factoryKind, int32_t presetMode,
                                                                    int32_t productId) const
{
    if (mIndex)
        return mIndex->GetAvailablePacks(factoryKind, presetMode, productId);
    std::vector<std::string> packs;
    for (const auto& [key, entry] : mDatabase)
        if (Offered(entry.id, presetMode, factoryKind, productId))
            AddDistinct(packs, entry.id.mPack);
    std::sort(packs.begin(), packs.end(), LessWithoutCase);
    return packs;
}

std::vector<std::string> PresetBrowserController::GetAvailableTypes(int32_t presetMode, const std::string& pack,
                                                                    int32_t factoryKind, int32_t productId) const
{
    if (mIndex)
        return mIndex->GetAvailableTypes(presetMode, pack, factoryKind, productId);
    std::vector<std::string> types;
    // An empty pack stands for no restriction by pack.
    for (const auto& [key, entry] : mDatabase)
        if (Offered(entry.id, presetMode, factoryKind, productId) && (pack.empty() || entry.id.mPack == pack))
            AddDistinct(types, entry.id.mType);
    // Types are sorted by plain character values, so "Zither" comes before "bass"; packs, in
    // contrast, are sorted without regard to case.
    std::sort(types.begin(), types.end());
    return types;
}

// Asks with factory kind 2 and empty filters, which leaves mode and product as the only
// restrictions.
std::vector<PresetDataId> PresetBrowserController::GetPresets(int32_t presetMode, int32_t productId) const
{
    return GetPresetsByTypesAndPacks(presetMode, {}, 2, {}, productId, {}, {}, true);
}

// Empty pack, type and subtype texts don't restrict the result; those given must match together.
// The result is sorted by name without regard to case when it comes from mDatabase.
std::vector<PresetDataId> PresetBrowserController::GetPresetsByTypesAndPacks(
    int32_t presetMode, const std::string& pack, int32_t factoryKind, const std::string& type, int32_t productId,
    const std::string& subtype, const std::vector<std::string>& characteristics, bool) const
{
    if (mIndex)
        return mIndex->GetPresetsByTypesAndPacks(presetMode, pack, factoryKind, type, productId, subtype,
                                                 characteristics);
    std::vector<PresetDataId> out;
    for (const auto& [key, entry] : mDatabase)
    {
        const PresetDataId& id = entry.id;
        if (!Offered(id, presetMode, factoryKind, productId) || (!pack.empty() && id.mPack != pack) ||
            (!type.empty() && id.mType != type) || (!subtype.empty() && id.mSubtype != subtype))
            continue;
        // A characteristic may name a group or a value in it, and the preset must have the whole
        // list. With group "Mood" holding "Warm", asking for "Mood" or for "Warm" succeeds, while
        // "Warm" with "Dark" fails. An empty list is met by any preset.
        const bool hasAll = std::all_of(characteristics.begin(), characteristics.end(), [&id](const std::string& c) {
            for (const auto& [group, values] : id.mCharacteristics)
                if (group == c || std::find(values.begin(), values.end(), c) != values.end())
                    return true;
            return false;
        });
        if (hasAll)
            out.push_back(id);
    }
    return SortedByName(std::move(out));
}

// ------------------------------------------------ controller keyboard

void PresetBrowserController::CompleteStartup(bool populate)
{
    (void)populate;
    // Repeated calls leave the count at 1, so startup is completed once.
    if (mStartupCompletions == 0)
        mStartupCompletions = 1;
}

// Step 0 loads the preset already shown. It must not go through BrowseResults, which on this
// controller's own list would move to the last entry when nothing is shown. The index is read
// after the step, so it belongs to the new position.
void PresetBrowserController::LoadNextPreset(int32_t step)
{
    const PresetDataId shown = step != 0 ? BrowseResults(step) : GetBrowsedPreset();
    if (!shown.mName.empty())
        LoadBrowsedPreset(shown, GetShownResultIndex());
}

bool PresetBrowserController::SelectPlaylist(int32_t index)
{
    return mPlaylists != nullptr && mPlaylists->SelectPlaylistByIndex(index);
}

bool PresetBrowserController::SetCurrentSong(int32_t index)
{
    return mPlaylists != nullptr && mPlaylists->SetCurrentSong(index);
}

bool PresetBrowserController::SelectSongItem(int32_t index)
{
    // Playlists without items refuse the selection before it reaches them.
    return mPlaylists != nullptr && mPlaylists->HasItems() && mPlaylists->SelectSongItem(index);
}

// The same index means different things by state: a song item while the playlists have items, else
// an entry of the database browser's result list, else one of mResultList. The first source
// present decides, and its failure isn't followed by a try of the next.
bool PresetBrowserController::SelectPresetByIndex(int32_t index)
{
    if (mPlaylists != nullptr && mPlaylists->HasItems())
        return SelectSongItem(index);
    // The result list of the preset database, when there is one; else the
    // list this controller keeps.
    if (IPresetBrowserController* browser = mIndex ? mIndex->GetBrowserController() : nullptr)
        return browser->LoadPreset(index);
    if (index < 0 || static_cast<size_t>(index) >= mResultList.size())
        return false;
    return LoadBrowsedPreset(mResultList[static_cast<size_t>(index)], index);
}

// A mode other than 0 loads the preset reached; 0 just moves to it. The tree gets the same choice
// as a bool. NextPreset mirrors this in the other direction.
void PresetBrowserController::PreviousPreset(int32_t mode)
{
    if (IKeyboardBrowseTree* tree = GetBrowseTree()) {
        tree->Previous(mode != 0);
        return;
    }
    if (mode != 0)
        LoadNextPreset(-1);
    else
        BrowseResults(-1);
}

void PresetBrowserController::NextPreset(int32_t mode)
{
    if (IKeyboardBrowseTree* tree = GetBrowseTree()) {
        tree->Next(mode != 0);
        return;
    }
    if (mode != 0)
        LoadNextPreset(1);
    else
        BrowseResults(1);
}

// Settles whether the type and subtype selections live in the database browser or in this
// controller. The setters and getters below share this choice, so that a selection is read from
// the place where it was written.
IPresetBrowserController* PresetBrowserController::FilteringBrowser() const
{
    IPresetBrowserController* browser = DatabaseBrowser();
    return browser != nullptr && browser->HasTypeFilters() ? browser : nullptr;
}

// The bool given to the browser tells the two selections apart: false for types, true for
// subtypes. The same flag is used when reading them back.
void PresetBrowserController::SetTypeSelection(std::vector<std::string> types)
{
    if (IPresetBrowserController* browser = FilteringBrowser())
        browser->SetTypeFilterSelection(false, types);
    else
        mTypeSelection = std::move(types);
}

void PresetBrowserController::SetSubtypeSelection(std::vector<std::string> subtypes)
{
    if (IPresetBrowserController* browser = FilteringBrowser())
        browser->SetTypeFilterSelection(true, subtypes);
    else
        mSubtypeSelection = std::move(subtypes);
}

std::vector<std::string> PresetBrowserController::GetTypeSelection() const
{
    const IPresetBrowserController* browser = FilteringBrowser();
    return browser != nullptr ? browser->GetTypeFilterSelection(false) : mTypeSelection;
}

std::vector<std::string> PresetBrowserController::GetSubtypeSelection() const
{
    const IPresetBrowserController* browser = FilteringBrowser();
    return browser != nullptr ? browser->GetTypeFilterSelection(true) : mSubtypeSelection;
}

void PresetBrowserController::RefreshActiveFilters()
{
    if (IPresetBrowserController* browser = FilteringBrowser())
        browser->RefreshActiveFilters();
}

// Types come first and subtypes follow in the same list, with nothing to mark where one ends and
// the other begins.
PresetBrowserController::FilterState PresetBrowserController::GetCurrentFilterState() const
{
    FilterState state;
    state.names = GetTypeSelection();
    const std::vector<std::string> subtypes = GetSubtypeSelection();
    state.names.insert(state.names.end(), subtypes.begin(), subtypes.end());
    return state;
}

// Returns whether the request could be met. Pressing with no preset of mode 1 in mDatabase leaves
// the filter off and gives false; releasing turns it off and gives true.
bool PresetBrowserController::SelectMultiFilter(bool pressed)
{
    // Without a database of multi presets there is nothing to filter on.
    const bool anyMulti = std::any_of(mDatabase.begin(), mDatabase.end(),
                                      [](const auto& entry) { return entry.second.id.mMode == 1; });
    mMultiFilter = pressed && anyMulti;
    return mMultiFilter || !pressed;
}

void PresetBrowserController::SelectSnapshot(int32_t display, int32_t snapshot)
{
    // The pair is remembered even when there is no tree to pass it to.
    mSnapshot = {display, snapshot};
    if (IKeyboardBrowseTree* tree = GetBrowseTree())
        tree->SelectHardwareCategory(display, snapshot);
}

void PresetBrowserController::SetCurrentPreset(const PresetDataId& id, const std::filesystem::path& path,
                                               int32_t resultPosition, int32_t listPosition)
{
    SelectPreset(id);
    mCurrentPath = path;
    mCurrentPositions = {resultPosition, listPosition};
}

// False means that there is no toolbar to show the preset in.
bool PresetBrowserController::ShowCurrentPresetInToolbar()
{
    if (mToolbar == nullptr)
        return false;
    mToolbar->ShowCurrentPreset(mSelectedPreset, mCurrentPath);
    return true;
}

// Finds the first result whose file is the given path and makes it current and shown, without
// loading it. When none matches, the current preset is cleared, so a failed call changes state
// too.
bool PresetBrowserController::SelectResultByPath(const std::filesystem::path& path)
{
    for (std::size_t i = 0; i < mResultList.size(); ++i)
        if (!path.empty() && GetPresetFilePath(mResultList[i], true) == path) {
            SetCurrentPreset(mResultList[i], path, static_cast<int32_t>(i), -1);
            mShownIndex = static_cast<int32_t>(i);
            return true;
        }
    ClearCurrentPreset();
    return false;
}

// Drops the filter highlight and, if asked, the shown position. The selected preset survives the
// reset and is returned.
PresetDataId PresetBrowserController::ResetBrowsingState(bool resetShown)
{
    if (resetShown)
        mShownIndex = -1;
    mFilterSelection = -1;
    mValidating = false;
    return mSelectedPreset;
}

void PresetBrowserController::ClearFilters(int32_t)
{
    // The selections and flags are cleared before the two refreshes, so that these work from the
    // empty state.
    SetTypeSelection({});
    SetSubtypeSelection({});
    mTextFilter = false;
    mMultiFilter = false;
    RefreshActiveFilters();
    Refresh();
}

// Moves the highlight and returns the highlighted name alone; the type selection stays unchanged
// until ValidateFilterSelection.
PresetBrowserController::FilterState PresetBrowserController::MoveFilterSelection(int32_t step, bool)
{
    if (!mFilterNames.empty())
    {
        const auto last = static_cast<int64_t>(mFilterNames.size()) - 1;
        // Follows the same rule as BrowseResults: with three names and no highlight, +1 gives 0
        // and -1 gives 2, and a step past either end stops there.
        const int64_t from = mFilterSelection < 0 ? (step > 0 ? -1 : last + 1) : mFilterSelection;
        mFilterSelection = static_cast<int32_t>(std::clamp<int64_t>(from + step, 0, last));
    }
    FilterState state;
    if (mFilterSelection >= 0)
        state.names.push_back(mFilterNames[static_cast<size_t>(mFilterSelection)]);
    return state;
}

// Toggles the highlighted name in the type selection: with "Bass" selected, validating "Bass"
// removes it, and validating it again adds it back. Without a valid highlight nothing changes. The
// returned state holds the whole selection, not just the toggled name.
PresetBrowserController::FilterState PresetBrowserController::ValidateFilterSelection()
{
    if (mFilterSelection >= 0 && static_cast<size_t>(mFilterSelection) < mFilterNames.size())
    {
        const std::string& name = mFilterNames[static_cast<size_t>(mFilterSelection)];
        std::vector<std::string> types = GetTypeSelection();
        const auto it = std::find(types.begin(), types.end(), name);
        if (it == types.end())
            types.push_back(name);
        else
            types.erase(it);
        SetTypeSelection(std::move(types));
        Refresh();
    }
    return GetCurrentFilterState();
}

// ------------------------------------------------ the browser over the database

IPresetBrowserController* PresetBrowserController::DatabaseBrowser() const
{
    // Null when there is no index or the index has no browser; the forwarding methods below then
    // do nothing or return a default.
    return mIndex ? mIndex->GetBrowserController() : nullptr;
}

void PresetBrowserController::SetBrowseSection(int32_t section, bool keepFilters)
{
    if (IPresetBrowserController* browser = DatabaseBrowser())
        browser->SetBrowseSection(section, keepFilters);
}

void PresetBrowserController::SetSearchText(const std::string& text)
{
    if (IPresetBrowserController* browser = DatabaseBrowser())
        browser->SetSearchText(text);
}

void PresetBrowserController::SetBrowserShown(bool shown)
{
    // Hiding lets go of the component first, so later MIDI events are no longer sent to it.
    // Showing does not set one: that takes a separate call of SetBrowserComponent.
    if (!shown)
        SetBrowserComponent(nullptr);
    if (IPresetBrowserController* browser = DatabaseBrowser())
        browser->SetBrowserShown(shown);
}

bool PresetBrowserController::IsBrowserShown() const
{
    const IPresetBrowserController* browser = DatabaseBrowser();
    return browser != nullptr && browser->IsBrowserShown();
}

void PresetBrowserController::HideVariationsFilter()
{
    if (IPresetBrowserController* browser = DatabaseBrowser())
        browser->HideVariationsFilter();
}

void PresetBrowserController::ImportFavorites()
{
    if (mIndex)
        mIndex->ImportFavorites();
}

void PresetBrowserController::SetBrowserText(const std::string& text)
{
    if (IPresetBrowserController* browser = DatabaseBrowser())
        browser->SetBrowserText(text);
}

void PresetBrowserController::SetBrowserValue(int32_t value)
{
    if (IPresetBrowserController* browser = DatabaseBrowser())
        browser->SetBrowserValue(value);
}

void PresetBrowserController::FireBrowserEvent()
{
    if (IPresetBrowserController* browser = DatabaseBrowser())
        browser->FireBrowserEvent();
}

std::string PresetBrowserController::GetBrowserText() const
{
    const IPresetBrowserController* browser = DatabaseBrowser();
    return browser != nullptr ? browser->GetBrowserText() : std::string();
}

int32_t PresetBrowserController::GetBrowserValue() const
{
    const IPresetBrowserController* browser = DatabaseBrowser();
    return browser != nullptr ? browser->GetBrowserValue() : 0;
}

bool PresetBrowserController::IsToolbarOverlayShown() const
{
    const IPresetBrowserController* browser = DatabaseBrowser();
    return browser != nullptr && browser->IsToolbarOverlayShown();
}

bool PresetBrowserController::IsScanning() const
{
    return mIndex && mIndex->IsScanning();
}

bool PresetBrowserController::IsKeyboardBrowsing() const
{
    // The tree itself, without the catch-up on rows that a browse step does.
    const auto* tree = dynamic_cast<const IKeyboardBrowseTree*>(DatabaseBrowser());
    return tree != nullptr && tree->IsKeyboardBrowsing();
}

float PresetBrowserController::GetStepRemainder() const
{
    const IPresetBrowserController* browser = DatabaseBrowser();
    return browser != nullptr ? browser->GetStepRemainder() : 0.0f;
}

bool PresetBrowserController::IsLoadingSelection() const
{
    const IPresetBrowserController* browser = DatabaseBrowser();
    return browser != nullptr && browser->IsLoadingSelection();
}

// Keeps a SafePointer, which turns null when the component is deleted. The controller thus neither
// owns the component nor holds on to a dead one. Passing null forgets it.
void PresetBrowserController::SetBrowserComponent(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr)
    {
        mBrowserComponent.reset();
        return;
    }
    mBrowserComponent = std::make_shared<juce::Component::SafePointer<juce::Component>>(component);
}

DeclarativeUI::SmartComponent* PresetBrowserController::GetBrowserComponent() const
{
    if (!mBrowserComponent)
        return nullptr;
    // The type named in this cast has to be the one that SetBrowserComponent stores. The component
    // inside may be gone by now, and the dynamic_cast then passes the null on, so callers must
    // test the result on each use.
    auto* safe = static_cast<juce::Component::SafePointer<juce::Component>*>(mBrowserComponent.get());
    return dynamic_cast<DeclarativeUI::SmartComponent*>(safe->getComponent());
}

// The component, if there is one, hears the new name first and then whether to show the link
// button, sent as 1 or 0 because the event takes an int. The name is stored in either case.
void PresetBrowserController::SetMidiControllerName(const std::string& name)
{
    if (DeclarativeUI::SmartComponent* browser = GetBrowserComponent()) {
        browser->Emit<void(const std::string&)>("ChangeMidiController", name);
        browser->Emit<void(int)>("ShowLinkMidiControllerBtn", mLinkMidiControllerButtonShown ? 1 : 0);
    }
    mMidiControllerName = name;
}

void PresetBrowserController::SetMidiFocusState(int32_t state)
{
    if (DeclarativeUI::SmartComponent* browser = GetBrowserComponent())
        browser->Emit<void(int)>("ChangeMidiFocusBtnState", static_cast<int>(state));
    mMidiFocusState = state;
}

void PresetBrowserController::FlashMidiLed()
{
    // The activity is counted even when no component is there to flash.
    ++mMidiActivity;
    if (DeclarativeUI::SmartComponent* browser = GetBrowserComponent())
        browser->Emit<void()>("FlashMidiLed");
}

// Takes the extensions without their dot: "abc" and "xyz" give the filters "*.abc" and "*.xyz".
// The previous filters are replaced, not added to.
void PresetBrowserController::SetImportExtensions(const std::string& preset, const std::string& backup)
{
    mPresetExtension = preset;
    mBackupExtension = backup;
    mImportFilters = {"*." + preset, "*." + backup};
}

} // namespace Korvane::JuceKorvaneLib
