#pragma once
// The controller of the sound-design window: the pack (or the browser's
// result list, or its selection) that the tools work on, the validation
// issues, the status line and progress that the window's bottom bar shows,
// and the worker thread on which long operations run, one at a time.
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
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

// How a preset's value is compared with the value given to a filter: the
// codes the Get list's operators stand for ("==" 0 … "!=" 5).
enum ParameterComparison : int
{
    kCompareEqual = 0,
    kCompareLessOrEqual = 1,
    kCompareGreaterOrEqual = 2,
    kCompareLess = 3,
    kCompareGreater = 4,
    kCompareNotEqual = 5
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
    // Runs the task on the calling thread as the window's synchronous
    // operations do: the observers are told at its end and the run state
    // returns to idle, so that the next task can start.
    void RunTaskNow(const std::function<void()>& task);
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

    // ---- pack description and list exports ----
    void ExportToYaml();
    void ExportToCsv();
    void ExportComments();
    void ExportArtists();
    void ExportSpellIssues();
    std::vector<PresetDataId> GetAllPresets();
    // Keeps the folder as the export folder (message thread, not a task).
    void SetExportFolder(const std::string& folder);
    // The export folder: the one set by SetExportFolder, else the Desktop.
    void ApplyExportFolderRule();
    // The spreadsheet dump (or comparison) of the presets selected in the
    // result list.
    void ExportPresetsToCsv(const std::string& path, bool compare);
    std::string FormatDataParameterValue(const std::string& name, const std::string& data) const;

    // ---- in-app package ----
    void ExportToInApp();
    bool GenerateRecommendations(const std::filesystem::path& folder, bool allPacks, bool checkOnly,
                                 bool writeDataset, bool failOnReturn);

    // ---- imports ----
    void ImportAsDefault();
    void ImportAsFactory();
    void ImportComments();
    std::string CheckPresetSamples(PresetData& preset, bool& modified);
    // The plug-in module's full path, from which the install folder and the
    // sample-parameter list are found.
    std::string mModulePath;
    // The working samples folder of a product display name: empty, the
    // "sample" folder beside the resources folder.
    std::string mWorkingSamplesFolder;

    // ---- batch edits ----
    void SetAffix(bool prefix, bool add, const std::string& affix);
    void FixNameCase();
    void ConvertToMulti();
    void ResetMacros(std::optional<int> macro);
    void RenameMacros(std::optional<int> macro, const std::array<std::string, 4>& names);
    void ReformatMacroNames();
    void DuplicateFx(const std::string& baseName);
    void ConvertToVariation(const std::string& variation);
    void ChangeInstrumentId(int target);
    void SetParameterInAllPresets(const std::string& name, const std::string& value, bool create);
    void CheckCommonInstrument();
    bool ResetPresetMacros(PresetData& preset, std::optional<int> macro);
    // What a batch edit did with one preset: edited (the progress moves on),
    // left as it was (it does not), or the pass ends (having said why).
    enum class EditOutcome { Edited, Left, Stop };
    // One pass of a batch edit: each preset to process read from its file
    // and handed to `edit`, a stop request honoured between presets when
    // `stoppable` (the macro edits run to the end once begun). A preset that
    // cannot be read ends the pass with its error message. True when every
    // preset was handed over.
    bool EditEachPresetToProcess(const std::function<EditOutcome(const std::string& file, PresetData& preset)>& edit,
                                 bool stoppable = true);

    // ---- filters ----
    void FilterBySoundDesigner(const std::string& designer);
    void FilterByParameter(const std::string& name, int comparison, float value);

    // ---- presets ----
    // The preset file of a list entry (the browser's answer).
    std::string PresetFileOf(const PresetDataId& id);
    // Deletes the preset's row and file, then saves the edited preset.
    bool ReplacePreset(const std::string& path, const PresetData& preset);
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
    // The folder chosen through SetExportFolder, kept among the preferences;
    // empty: the Desktop.
    std::string mExportFolderChoice;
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
