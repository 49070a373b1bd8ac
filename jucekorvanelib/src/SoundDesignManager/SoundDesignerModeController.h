#pragma once
// The controller of the sound-design window: the pack (or the browser's
// result list, or its selection) that the tools work on, the validation
// issues, the status line and progress that the window's bottom bar shows,
// and the worker thread on which long operations run, one at a time.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetIssueList.h"

namespace Korvane::JuceKorvaneLib {
class IPresetManager;
class DatabaseBrowserController;
class SpellChecker;
}  // namespace Korvane::JuceKorvaneLib

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

class BottomInfoBar;

// The text of the error raised when the preset manager has no browser.
extern const char* const kNoBrowserControllerText;

// Status kinds of the status line.
enum MessageStatus : int
{
    kStatusError = 0,
    kStatusSuccess = 1,
    kStatusWarning = 2,
    kStatusInProgress = 3,
    kStatusHelp = 4,
};

// Run states of the task model.
enum TaskState : int
{
    kTaskIdle = 0,
    kTaskStopRequested = 1,
    kTaskRunning = 2,
    kTaskFinished = 3,
};

// The pseudo-pack names of the pack selector.
extern const char* const kFullResultList;
extern const char* const kFromSelection;

class ObserverSoundDesigner
{
public:
    virtual ~ObserverSoundDesigner() = default;
    // After every LoadPack, whatever its result.
    virtual void OnPackSelected() {}
    // After a task has been reported and after a fix; the tab is the
    // window's current tab.
    virtual void OnTaskEnded(const int& currentTab) { (void)currentTab; }
};

class SoundDesignerModeController
{
public:
    SoundDesignerModeController(IPresetManager* presetManager, int instrumentId);
    virtual ~SoundDesignerModeController();
    SoundDesignerModeController(const SoundDesignerModeController&) = delete;
    SoundDesignerModeController& operator=(const SoundDesignerModeController&) = delete;

    // ---- task model ----
    // Runs the task on a thread of its own when no other task runs (state
    // 0); refuses with a message while one runs, silently while one stops
    // or waits to be reported. An exception that leaves the task becomes the
    // status line (kind 0); the run state still reaches 3.
    void RunTask(std::function<void()> task);
    // Asks the running task to stop and waits for its thread (a task waiting
    // for the message-manager lock gives up); the controller takes no task
    // afterwards.
    void StopTask();
    // The bottom bar's report of a finished task (state 3): the observers
    // are told and the state returns to 0. Message thread.
    void ReportTaskEnded();
    void SetMessage(const int& status, const std::string& text);
    // The status line as one copy.
    std::pair<int, std::string> GetMessage() const;
    // Restarts the bottom bar's progress display; from another thread the
    // call is handed to the message thread.
    void RefreshBottomInfoBar();
    void AddObserver(ObserverSoundDesigner* observer) { mObservers.push_back(observer); }
    const std::vector<ObserverSoundDesigner*>& GetObservers() const { return mObservers; }
    void NotifyTaskEnded();
    // Runs `task` and turns an exception into the status line (kind 0); the
    // message-thread handlers of the window call their operations through it.
    bool Guarded(const std::function<void()>& task);

    // ---- selection ----
    bool LoadPack(const std::string& name);
    std::vector<std::string> GetPackNames();
    std::vector<PresetDataId> GetPresetsToProcess();

    // ---- validation and fixes ----
    void ValidatePack();
    bool FixIssue(PresetIssue& issue);
    bool CommitFix(PresetIssue& issue, bool report);
    bool FixIssues(std::vector<PresetIssue>& issues);
    virtual void ValidatePresetExtra(PresetIssueList& errors, PresetIssueList& warnings, PresetData& preset);

    // ---- presets ----
    bool SavePreset(const PresetData& preset);
    void DeletePresetFile(const std::string& path);

    // The browser over the preset database; throws std::runtime_error
    // kNoBrowserControllerText when the preset manager has none.
    DatabaseBrowserController& GetBrowser() const;
    IPresetManager* GetPresetManager() const { return mPresetManager; }
    SpellChecker* GetSpellChecker() const { return mSpellChecker.get(); }
    // The pause of FixIssues after each issue (the message loop runs for the
    // given milliseconds so that the window repaints and CANCEL can be hit).
    void SetFixPause(std::function<void(int)> pause) { mFixPause = std::move(pause); }

    IPresetManager* mPresetManager = nullptr;
    int mInstrumentId = 66;
    std::vector<ObserverSoundDesigner*> mObservers;
    BottomInfoBar* mBottomInfoBar = nullptr;
    bool mSameInstrument = false;
    bool mSameInstrumentIsHost = false;
    bool mUseResultList = false;
    bool mUseSelection = false;
    PresetIssueList mErrors;
    PresetIssueList mWarnings;
    std::string mImportFilePath;
    std::string mImportFactoryBank;
    std::string mMessage;
    int mMessageStatus = kStatusSuccess;
    std::string mSelectedPack;
    std::thread mWorker;
    std::mutex mMutex;
    std::atomic<int> mTaskState{kTaskIdle};
    std::atomic<double> mProgress{0.0};
    std::string mResourcesFolder;
    std::string mExportFolder;
    int mCurrentTab = 0;
    std::unique_ptr<SpellChecker> mSpellChecker;
    bool mCheckMacros = false;
    bool mCheckModWheel = false;
    bool mCheckVelocity = false;
    bool mCheckAftertouch = false;
    bool mCheckMpe = false;
    bool mCheckMacro1Mono = false;
    int mMacroCount = 4;

private:
    friend class UiLock;
    // Takes the message-manager lock from a worker (nothing to take on the
    // message thread); gives up when the controller is being destroyed.
    bool EnterUiLock();
    void ExitUiLock();

    mutable std::mutex mMessageLock;
    juce::MessageManager::Lock mUiLock;
    std::atomic<bool> mUiLockHeld{false};
    std::atomic<bool> mClosing{false};
    // Lets a call handed to the message thread see that the controller went.
    std::shared_ptr<SoundDesignerModeController*> mAlive;
    std::function<void(int)> mFixPause;
};

// The message-manager lock around database and browser changes of a task.
class UiLock
{
public:
    explicit UiLock(SoundDesignerModeController& controller) : mController(controller), mHeld(controller.EnterUiLock()) {}
    ~UiLock()
    {
        if (mHeld)
            mController.ExitUiLock();
    }
    UiLock(const UiLock&) = delete;
    UiLock& operator=(const UiLock&) = delete;
    bool IsHeld() const { return mHeld; }

private:
    SoundDesignerModeController& mController;
    bool mHeld;
};

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
