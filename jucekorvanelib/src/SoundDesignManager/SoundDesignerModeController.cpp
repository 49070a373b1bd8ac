/*
 * Runs sound design tasks one at a time, keeps the status message they report, and finds, saves
 * and deletes the presets they work on. A task started by RunTask moves the state from idle to
 * running to finished on a worker thread; ReportTaskEnded then tells the observers and returns it
 * to idle, and no other task starts before that. EnterUiLock lets the worker take the message
 * manager's lock, and gives up by throwing once the window closes. Errors travel as exceptions and
 * end as a status message, either in the worker or in Guarded.
 */
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "basictools/SystemTools.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetFileChecks.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/PreferenceKeys.h"
#include "jucekorvanelib/Preset/PresetValidator.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"
#include "jucekorvanelib/SoundDesignManager/BottomInfoBar.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

const char* const kNoBrowserControllerText = "The preset Browser Controller hasn't been created yet";
// LoadPack compares the chosen name with these two texts before it treats it as a pack, so they
// are reserved: a real pack of either name could not be selected.
const char* const kFullResultList = "Full Result List";
const char* const kFromSelection = "From Selection";

namespace {

// The folder is joined to the name as FindFile gives it, with no separator added. An empty result
// means the resource was not found.
std::string FindResource(const std::string& name)
{
    std::string folder;
    if (Korvane::Resources::GetInstance().FindFile(name, folder, false))
        return folder + name;
    return {};
}

}  // namespace

// mAlive is a shared token that points to this object. Callbacks posted to the message thread keep
// only a weak reference to it, so they can tell whether the controller still exists.
SoundDesignerModeController::SoundDesignerModeController(IPresetManager* presetManager, int instrumentId)
    : mPresetManager(presetManager),
      mInstrumentId(instrumentId),
      mErrors(GetPresetsRootFolder()),
      mWarnings(GetPresetsRootFolder()),
      mAlive(std::make_shared<SoundDesignerModeController*>(this))
{
    mResourcesFolder = Korvane::Resources::GetInstance().GetResourcesFolder();
    mModulePath = Korvane::GetDyLibFullPath();
    // The folder chosen last is kept among the instance's preferences.
    if (mPresetManager != nullptr)
        mPresetManager->GetTextPreference(PreferenceKeys::kSoundDesignExportFolderPath, mExportFolderChoice);
    ApplyExportFolderRule();
    const std::string aff = FindResource("dictionary/en_US.aff");
    const std::string dic = FindResource("dictionary/en_US.dic");
    const std::string own = FindResource("dictionary/en_US_korvane.dic");
    // The spell checker exists only if both main dictionary files are there and load; otherwise
    // the pointer stays null, and its users must allow for that.
    if (!aff.empty() && !dic.empty() && fs::exists(aff) && fs::exists(dic))
    {
        mSpellChecker = std::make_unique<SpellChecker>(aff, dic);
        if (mSpellChecker->IsLoaded())
            mSpellChecker->AddDictionary(own);
        else
            mSpellChecker.reset();
    }
    // On the message thread the pause keeps dispatching events, so the window stays responsive. On
    // any other thread it returns at once without waiting.
    mFixPause = [](int ms) {
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
            mm->runDispatchLoopUntil(ms);
    };
}

SoundDesignerModeController::~SoundDesignerModeController()
{
    // The worker uses the members of this object, so it must be joined before they go. Clearing
    // the token afterwards turns refreshes that are still queued into no-ops.
    StopTask();
    *mAlive = nullptr;
}

void SoundDesignerModeController::StopTask()
{
    // The order matters. mClosing must be set before the abort, so that a worker woken in
    // EnterUiLock sees it and throws instead of trying again. Without the abort, join() on the
    // message thread could wait forever for a worker that is itself waiting for that thread.
    mClosing = true;
    mTaskState = kTaskStopRequested;
    mUiLock.abort();
    if (mWorker.joinable())
        mWorker.join();
}

// ------------------------------------------------------------ task model

void SoundDesignerModeController::RunTask(std::function<void()> task)
{
    const int state = mTaskState.load();
    if (state == kTaskRunning)
    {
        SetMessage(kStatusWarning, "A task is running. Wait or cancel it");
        RefreshBottomInfoBar();
        return;
    }
    // This also covers a task that has finished but is not yet reported, and one asked to stop; in
    // both cases the new task is dropped without a message.
    if (state != kTaskIdle || mClosing)
        return;
    // The previous thread has done its work but stays joinable until joined, and assigning to a
    // joinable std::thread terminates the program.
    if (mWorker.joinable())
        mWorker.join();
    mProgress = 0.0;
    // Set before the thread starts; otherwise a very short task could store kTaskFinished first
    // and have it overwritten by kTaskRunning.
    mTaskState = kTaskRunning;
    RefreshBottomInfoBar();
    mWorker = std::thread([this, copy = std::move(task)] {
        // An exception that leaves a thread's function terminates the program, so whatever the
        // task throws becomes a status message here.
        try
        {
            copy();
        }
        catch (const std::exception& error)
        {
            SetMessage(kStatusError, error.what());
        }
        catch (...)
        {
            SetMessage(kStatusError, "Unknown error");
        }
        mTaskState = kTaskFinished;
    });
}

// Runs the task on the calling thread and goes straight from running to idle, so ReportTaskEnded
// has nothing left to do. Observers are told before the state is idle, so they cannot start the
// next task from OnTaskEnded.
void SoundDesignerModeController::RunTaskNow(const std::function<void()>& task)
{
    if (mTaskState.load() != kTaskIdle || mClosing)
    {
        if (mTaskState.load() == kTaskRunning)
        {
            SetMessage(kStatusWarning, "A task is running. Wait or cancel it");
            RefreshBottomInfoBar();
        }
        return;
    }
    mProgress = 0.0;
    mTaskState = kTaskRunning;
    RefreshBottomInfoBar();
    Guarded(task);
    NotifyTaskEnded();
    mTaskState = kTaskIdle;
}

void SoundDesignerModeController::ReportTaskEnded()
{
    if (mTaskState.load() != kTaskFinished)
        return;
    NotifyTaskEnded();
    mTaskState = kTaskIdle;
}

void SoundDesignerModeController::NotifyTaskEnded()
{
    const int tab = mCurrentTab;
    // Each observer has its own guard, so one that throws does not keep the others from being
    // told.
    for (ObserverSoundDesigner* observer : mObservers)
        Guarded([observer, tab] { observer->OnTaskEnded(tab); });
}

bool SoundDesignerModeController::Guarded(const std::function<void()>& task)
{
    try
    {
        task();
        return true;
    }
    catch (const std::exception& error)
    {
        KLOG("preset", kLogError, std::string("Sound design - ") + error.what());
        SetMessage(kStatusError, error.what());
    }
    catch (...)
    {
        SetMessage(kStatusError, "Unknown error");
    }
    RefreshBottomInfoBar();
    return false;
}

void SoundDesignerModeController::SetMessage(const int& status, const std::string& text)
{
    // Status and text change under one lock, so GetMessage never pairs the status of one message
    // with the text of another.
    const std::lock_guard<std::mutex> lock(mMessageLock);
    mMessageStatus = status;
    mMessage = text;
}

std::pair<int, std::string> SoundDesignerModeController::GetMessage() const
{
    const std::lock_guard<std::mutex> lock(mMessageLock);
    return {mMessageStatus, mMessage};
}

void SoundDesignerModeController::RefreshBottomInfoBar()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        if (mBottomInfoBar != nullptr)
            mBottomInfoBar->ShowTaskBar();
        return;
    }
    // Off the message thread the refresh is posted. The callback may run after the controller has
    // gone, so it first checks that the token exists and is not null.
    std::weak_ptr<SoundDesignerModeController*> alive = mAlive;
    juce::MessageManager::callAsync([alive] {
        if (const auto token = alive.lock(); token && *token != nullptr)
            (*token)->RefreshBottomInfoBar();
    });
}

// Returns true only when this call took the lock; false means there is no message manager or the
// thread already holds it, and then ExitUiLock must not be called.
bool SoundDesignerModeController::EnterUiLock()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->currentThreadHasLockedMessageManager())
        return false;
    // tryEnter() also fails when the lock is aborted, so the loop tries again unless the window is
    // closing.
    while (!mUiLock.tryEnter())
        if (mClosing)
            throw std::runtime_error("Sound design window closed");
    mUiLockHeld = true;
    return true;
}

void SoundDesignerModeController::ExitUiLock()
{
    mUiLockHeld = false;
    mUiLock.exit();
}

// ------------------------------------------------------------ selection

DatabaseBrowserController& SoundDesignerModeController::GetBrowser() const
{
    // Either step may yield null, which ends in the exception below, so callers can use the
    // returned reference without a check.
    PresetBrowserController* controller =
        mPresetManager != nullptr ? mPresetManager->FindPresetBrowserController() : nullptr;
    DatabaseBrowserController* database = controller != nullptr ? controller->GetDatabaseBrowser() : nullptr;
    if (database == nullptr)
        throw std::runtime_error(kNoBrowserControllerText);
    return *database;
}

bool SoundDesignerModeController::LoadPack(const std::string& name)
{
    SetMessage(kStatusSuccess, "Loading Pack " + name);
    if (name == kFullResultList)
    {
        mUseResultList = true;
        mUseSelection = false;
        mSelectedPack = kFullResultList;
    }
    else if (name == kFromSelection)
    {
        // Both list modes store kFullResultList as the pack; mUseSelection alone tells them apart.
        mUseResultList = true;
        mUseSelection = true;
        mSelectedPack = kFullResultList;
    }
    else
    {
        mUseResultList = false;
        mUseSelection = false;
        mSelectedPack = name;
    }
    // The presets are really looked up, so the message tells whether the choice yields any. It
    // replaces the one GetPresetsToProcess may have set.
    const bool found = !GetPresetsToProcess().empty();
    SetMessage(found ? kStatusSuccess : kStatusError, (found ? "Selected Pack " : "No Preset in bank ") + name);
    for (ObserverSoundDesigner* observer : mObservers)
        Guarded([observer] { observer->OnPackSelected(); });
    RefreshBottomInfoBar();
    return found;
}

std::vector<std::string> SoundDesignerModeController::GetPackNames()
{
    // Called for its exception: it proves that the manager and the browser controller used below
    // are not null.
    GetBrowser();
    std::vector<std::string> names;
    {
        UiLock lock(*this);
        names = mPresetManager->FindPresetBrowserController()->GetAvailablePacks(2, 2, mInstrumentId);
    }
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    // unique() drops only neighbouring duplicates, so the names are sorted first: {"B", "", "A",
    // "B"} ends as {"A", "B"}.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<PresetDataId> SoundDesignerModeController::GetPresetsToProcess()
{
    std::vector<PresetDataId> result;
    if (mUseResultList)
    {
        DatabaseBrowserController& browser = GetBrowser();
        std::vector<std::string> paths;
        {
            // Only the paths are collected under the lock; the preset files are read after it is
            // released, so slow disk access does not hold up the message thread.
            UiLock lock(*this);
            const std::vector<PresetListEntry>& entries = browser.GetModel().GetEntries();
            if (mUseSelection)
            {
                IPresetBrowserView* view = browser.GetBrowserView();
                if (view == nullptr)
                {
                    SetMessage(kStatusError, "Unable to get presets from the result list selection");
                    return {};
                }
                // Row numbers come from the view and entries from the model, so rows outside the
                // list are skipped.
                for (const int32_t row : view->GetSelectedRows())
                    if (row >= 0 && static_cast<size_t>(row) < entries.size())
                        paths.push_back(entries[static_cast<size_t>(row)].path);
            }
            else
            {
                for (const PresetListEntry& entry : entries)
                    paths.push_back(entry.path);
            }
            for (std::string& path : paths)
                if (!path.empty() && fs::path(path).is_relative())
                    path = (browser.GetPresetsRoot() / path).string();
        }
        for (const std::string& path : paths)
        {
            PresetDataId id;
            // Files whose id cannot be read are left out, so the result may be shorter than the
            // list.
            if (!path.empty() && PresetData::ReadPresetId(path, id, 3))
                result.push_back(id);
        }
        return result;
    }
    if (mSelectedPack.empty())
    {
        SetMessage(kStatusError, "Please select a pack");
        return {};
    }
    DatabaseBrowserController& browser = GetBrowser();
    // For an instrument set the search is widened to the presets of any instrument.
    const int instrument = mInstrumentId == DatabaseBrowserController::kInstrumentSet
                               ? DatabaseBrowserController::kAnyInstrument
                               : mInstrumentId;
    UiLock lock(*this);
    return browser.GetPresetsByTypesAndPacks(2, mSelectedPack, 2, "", instrument, "", {}, false);
}

// ------------------------------------------------------------ presets

bool SoundDesignerModeController::SavePreset(const PresetData& preset)
{
    if (mPresetManager == nullptr)
        return false;
    UiLock lock(*this);
    mPresetManager->SetImporting(true);
    const bool saved = mPresetManager->SavePresetFileAndUpdatePresetList(preset, 0, true, 1).ok;
    // A failed save leaves the flag set; clear it so the user's next save
    // still refreshes the list.
    mPresetManager->SetImporting(false);
    return saved;
}

std::string SoundDesignerModeController::PresetFileOf(const PresetDataId& id)
{
    DatabaseBrowserController& browser = GetBrowser();
    UiLock lock(*this);
    return browser.GetPresetFilePath(id, true);
}

bool SoundDesignerModeController::ReplacePreset(const std::string& path, const PresetData& preset)
{
    // Deleting comes first because the preset may be saved under the same path; the other way
    // round, the new file would be deleted.
    DeletePresetFile(path);
    return SavePreset(preset);
}

void SoundDesignerModeController::DeletePresetFile(const std::string& path)
{
    DatabaseBrowserController& browser = GetBrowser();
    UiLock lock(*this);
    // The database is searched by the normalized path, while DeletePreset gets the path as the
    // caller passed it.
    const std::string normalized = GetNormalizedPath(path, true);
    const std::string key =
        browser.GetModel().QueryText("SELECT key_id FROM Preset_Id WHERE file_path=?", {Database::Value{normalized}});
    browser.DeletePreset(key, path);
}

void SoundDesignerModeController::ValidatePresetExtra(PresetIssueList& errors, PresetIssueList& warnings,
                                                      PresetData& preset)
{
    (void)errors, (void)warnings, (void)preset;
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
