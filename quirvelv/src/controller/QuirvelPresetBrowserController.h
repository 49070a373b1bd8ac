#pragma once
// The product's hardware preset browser: the mirror of the unit's 512 preset
// slots and the bank shown instead of it, the transfers of single slots
// between the instance, these sets and the unit (download, upload, erase,
// load on the unit, load into the instance, the instance's preset to the
// unit's edit buffer as the queued command "Transfer preset to HW"), the
// sample or wavetable a preset needs sent before it, the banks and backups
// on disk, and the jobs that read and write all 512 slots on the command
// queue. The browser object belongs to the preset manager; what queued
// commands and the preset resource index use lives in the controller's
// HardwarePresetState, which outlives every command.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <juce_events/juce_events.h>

#include "browser/HardwareBankStore.h"
#include "browser/HardwarePresetSet.h"
#include "HwLink.h"
#include "jucekorvanelib/DeclarativeUI/IBrowserInstrumentList.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "hwpresets/PresetResourceIndex.h"
#include "ui/IHardwarePresetBrowser.h"

namespace Korvane::JuceKorvaneLib {
class PopupsHelper;
}

namespace Korvane::Quirvel {

namespace Hardware {
class CommandQueue;
} // namespace Hardware

class QuirvelController;
class QuirvelHardwarePresetsController;

// The controller-owned state behind the browser: the two slot sets, the
// selected bank and the flags that queued commands read.
class HardwarePresetState : public Hardware::IPresetBank
{
public:
    static constexpr uint16_t kSlotCount = kHardwareSlotCount;

    // The index reads the unit's mirror, whatever the view shows.
    std::unique_lock<std::mutex> LockPresets() const override { return mHardwarePresets.Lock(); }
    View GetPresets() const override { return {kSlotCount, mHardwarePresets.Records()}; }
    // The slot of the set the view works on (the bank's while one is
    // shown); the caller holds that set's lock.
    const JuceKorvaneLib::PresetData& GetPreset(uint16_t slot) const override;

    // The set the view works on: the bank while one is selected, else the
    // mirror.
    HardwarePresetSet& Active() { return HasSelectedBank() ? mBankPresets : mHardwarePresets; }
    const HardwarePresetSet& Active() const { return HasSelectedBank() ? mBankPresets : mHardwarePresets; }
    std::string GetSelectedBank() const;
    void SetSelectedBank(std::string name);
    bool HasSelectedBank() const;

    HardwarePresetSet mHardwarePresets;
    HardwarePresetSet mBankPresets;

    std::atomic<bool> hardwareTransfer{false};
    // The instance's preset was loaded from a slot or the unit's edit buffer
    // (or a bank was selected).
    std::atomic<bool> mLoadedFromHardwareSlot{false};
    std::atomic<uint64_t> transfersDone{0};
    std::atomic<bool> lastTransferResult{false};
    std::atomic<bool> hardwareBrowsing{false};
    // The slot last loaded into the instance from the view.
    std::atomic<uint16_t> mCurrentHardwareSlot{IHardwarePresetBrowser::kNoHardwareIndex};
    // 0 not read, 1 being read, 2 read.
    std::atomic<int32_t> mLoadingState{0};
    // Set once the unit's preset list has been read into the mirror.
    std::atomic<bool> bankRead{false};
    // Counts the times the mirror was emptied: a read that started before
    // stops, and leaves the mirror unread.
    std::atomic<uint32_t> clears{0};
    // While set, the sample of the transfer goes to the unit's temporary
    // area: it holds the number of the send of the instance's preset that set
    // it, 0 when clear. Only that send's end clears it, so an older send
    // ending late leaves a newer one's mark alone.
    std::atomic<uint64_t> mTransferToTemporaryArea{0};
    std::atomic<uint64_t> currentPresetSends{0};
    // Whether the next preset loaded into the instance goes to the unit's
    // edit buffer, and whether it keeps the marks of a preset from the unit;
    // (true, false) at rest, changed for one load at a time.
    std::atomic<bool> mSendLoadedPresetToHardware{true};
    std::atomic<bool> mKeepHardwareSlotSelection{false};
    // Cancels the preset transfer in progress; each new one replaces it.
    std::mutex transferCancelLock;
    std::shared_ptr<std::atomic<bool>> mTransferCancelFlag;
    // Held by a preset transfer from its content's upload to its store.
    std::mutex transferRunLock;
    // The last backup imported (".qrvdump").
    std::mutex backupLock;
    std::vector<JuceKorvaneLib::PresetData> backups;

private:
    mutable std::mutex mBankNameLock;
    std::string mSelectedBank;
};

// How a job of all 512 slots reports: progress in [0, 1) and the cancel
// asked by the user, tested before each slot.
struct SlotJobProgress
{
    std::function<void(double)> report;
    std::function<bool()> cancelled;
};

// How a bank job shows itself, each called on the message thread: the
// synchronization popup opens with the message and what its Cancel does,
// follows the progress (0 to 1) and closes at the end.
struct SlotJobPopup
{
    std::function<void(const std::string& message, std::function<void()> cancel)> open;
    std::function<void(float)> progress;
    std::function<void()> close;

    // The synchronization popup of an owner's popups helper; nothing
    // happens once the owner is gone (`alive` expired or false).
    static SlotJobPopup Of(JuceKorvaneLib::PopupsHelper& popups, std::weak_ptr<bool> alive);
};

class QuirvelPresetBrowserController : public JuceKorvaneLib::SoundStoreController,
                                       public IHardwarePresetBrowser,
                                       public JuceKorvaneLib::DeclarativeUI::IBrowserInstrumentList,
                                       public HwVstTools::IStateListener,
                                       public Hardware::IPresetBank
{
public:
    static constexpr uint16_t kSlotCount = HardwarePresetState::kSlotCount;
    static constexpr const char* kTransferCommandName = "Transfer preset to HW";
    // A transfer waits behind every other command of the browser: the jobs
    // of whole banks first, then the loading of the unit's presets.
    static constexpr int32_t kBankJobPriority = 0;
    static constexpr int32_t kLoadingPriority = -10;
    static constexpr int32_t kTransferPriority = -100;
    // "LoadPresetAt" and "ErasePresetAt" of the unit: slot × 1/511.
    static constexpr uint32_t kLoadPresetAtId = 0x7014;
    static constexpr uint32_t kErasePresetAtId = 0x7017;
    static constexpr float kSlotStep = 0.0019569471f;
    // A load on the unit asked with a refresh: the unit's edit buffer comes
    // into the instance this long after.
    static constexpr int kLoadRefreshTimer = 7;
    static constexpr int kLoadRefreshDelayMs = 200;

    // The arguments of the store's controller (the browser's database), then
    // the product's controller.
    QuirvelPresetBrowserController(const std::string& databasePath, JuceKorvaneLib::IPresetManager* manager,
                                   const std::vector<std::string>& instruments, QuirvelController& controller,
                                   JuceKorvaneLib::PresetDatabaseMakers makers = {});
    ~QuirvelPresetBrowserController() override;

    // Sends the preset to the unit's edit buffer, its sample or wavetable
    // first (to the temporary content area): at once on the command queue's
    // worker, else queued. Like a slot transfer it cancels the older ones
    // not yet stored and is cancelled by a newer one. The hardware-transfer
    // flag stays set until it has ended.
    void TransferPresetToHardware(const JuceKorvaneLib::PresetData& preset);
    // Sends a preset to a slot of the unit (its sample first when the unit
    // lacks it): at once on the command queue's worker (answers false), else
    // handed to the queue (answers true). A newer transfer cancels an older
    // one still waiting.
    bool TransferPresetToHardwareAsync(uint16_t slot, const JuceKorvaneLib::PresetData& preset);

    void SetHardwareTransfer(bool busy) { mState.hardwareTransfer = busy; }
    // The unit's edit buffer read and loaded into the instance (in the
    // background, while the link is ready), as the unit settled on a slot.
    void RefreshCurrentHardwarePreset();
    // The instance's preset manager: the library that slots are saved into.
    JuceKorvaneLib::IPresetManager* GetLibraryManager() const;
    bool IsHardwareTransfer() const { return mState.hardwareTransfer.load(); }
    // The two marks of a preset loaded from the unit, kept by the load that
    // follows; that load goes back to the unit's edit buffer when
    // `sendToUnit` (a bank's slot), not when it came from there.
    void MarkLoadedFromHardware(bool sendToUnit);
    // The hardware view is left: the instance's preset no longer counts as
    // one from the unit or a bank.
    void ClearLoadedFromHardware() { mState.mLoadedFromHardwareSlot = false; }
    // After every load into the instance: the loaded preset goes to the
    // unit's edit buffer while the link is up (unless it came from there),
    // the marks of a preset from the unit go unless this load keeps them,
    // and the toolbar takes the colour that says so.
    void OnSlotPresetLoaded(bool partOnly) override;
    // Also told when an undo or redo step puts a preset back: that preset
    // goes to the unit's edit buffer whatever the load marks say.
    void OnPresetSelected(const std::string& text, int32_t kind) override;
    // Whether the instance's undo history is replaying a step.
    bool IsUndoReplaying() const;
    bool IsLoadedFromHardware() const override { return mState.mLoadedFromHardwareSlot.load(); }
    // Transfers ended and the last one's result.
    uint64_t GetTransfersDone() const { return mState.transfersDone.load(); }
    bool GetLastTransferResult() const { return mState.lastTransferResult.load(); }

    // --- the slot sets ---
    HardwarePresetSet& GetHardwarePresets() { return mState.mHardwarePresets; }
    HardwarePresetSet& GetBankPresets() { return mState.mBankPresets; }
    // The slot of the set the view shows.
    HardwarePresetSlot GetSlot(uint16_t slot) const;
    void SetPreset(uint16_t slot, const JuceKorvaneLib::PresetData& preset) { mState.mHardwarePresets.SetPreset(slot, preset); }
    void ResetHardwarePresets() { mState.mHardwarePresets.Reset(); }
    void ResetBankPresets() { mState.mBankPresets.Reset(); }
    int32_t GetLoadingState() const { return mState.mLoadingState.load(); }
    // 0 not read, 1 being read, 2 read.
    void SetLoadingState(int32_t state) { mState.mLoadingState = state; }
    uint32_t GetClearCount() const { return mState.clears.load(); }

    // --- single slots ---
    // True when the link is synchronised (false, at once, when its state
    // is being changed).
    bool IsHardwareSynchronised() const;
    // The slot read from the unit; the placeholder when not synchronised or
    // when the transfer fails.
    HardwarePresetSlot DownloadPreset(uint16_t slot, bool metadataOnly);
    HardwarePresetSlot DownloadPresetToMirror(uint16_t slot, bool metadataOnly);
    // The browser's queued jobs so far: a read of the unit begun off the
    // queue takes one, to learn afterwards whether a job may have written
    // the slot meanwhile.
    struct JobMark
    {
        uint64_t queued = 0;
        uint64_t ended = 0;
        uint32_t clears = 0;
    };
    JobMark MarkJobs() const;
    // The slot read from the unit off the queue (on a thread of its own):
    // the read goes into the mirror and the view's model only when, since
    // `since` was taken, no job of the browser has been waiting, running or
    // queued and the mirror has not been emptied; otherwise the read is
    // stale (a job may have written the slot while it ran) and the slot is
    // what the mirror holds. Answers what the slot holds now.
    HardwarePresetSlot DownloadPresetToMirror(uint16_t slot, bool metadataOnly, const JobMark& since);
    // Stores a slot into the shown set and its backing store: the unit for
    // the mirror, the bank's files for a bank.
    void UpdatePreset(uint16_t slot, const HardwarePresetSlot& value);
    // Uploads (or erases, for a placeholder) a slot of the shown set. False
    // only when the write failed: the link is down, or the slot was stored
    // or erased at once and the unit refused it. A transfer that had to be
    // queued has not failed; it logs its own failure when it runs.
    bool WritePresetToQuirvel(uint16_t slot, bool takeCurrentIfModified);
    bool ErasePresetOnHardware(uint16_t slot);
    void StoreCurrentPresetInMirror(uint16_t slot);
    // Sends the preset's sample or wavetable when the unit lacks it.
    void SendResource(const JuceKorvaneLib::PresetData& preset);
    // Gives the unit's sample records of a preset prepared for the unit the
    // files found for the description's sample parameters, where it has none.
    static void NameSampleFilesForUnit(JuceKorvaneLib::PresetData& preset,
                                       const std::vector<JuceKorvaneLib::FileToExport>& files);
    std::optional<std::pair<Hardware::LocalPath, Hardware::RemotePath>>
    GetResourceTransferPaths(const JuceKorvaneLib::PresetData& preset) const;
    // The mirror emptied (not read), the view's slots and the preset
    // browser refreshed.
    void ClearHardwarePresets();
    // The preset browser, when there is one, notes whether it is on screen
    // and refreshes (it lists the unit's presets and the shown bank's).
    void RefreshPresetBrowser();
    // Whether the preset browser was on screen when it was last refreshed.
    bool WasPresetBrowserVisible() const { return mPresetBrowserWasVisible; }

    // The view's model, made on first use.
    QuirvelHardwarePresetsController& GetHardwarePresetsController();
    // A ".qrvdump" decoded by the product's converter; false when it cannot
    // be read or decoded.
    bool ReadDumpFile(const std::filesystem::path& file, JuceKorvaneLib::PresetData& preset);
    bool ConvertPreset(JuceKorvaneLib::PresetData& preset);

    // --- banks ---
    // The files of the banks; the views go through the operations below.
    HardwareBankStore& GetBankStore() { return mBankStore; }
    // Selects a bank (read into the bank set) or, with an empty name, the
    // unit's mirror.
    void SelectBank(const std::string& name);
    // Reads the bank's files into the bank set, converted, over what the set
    // holds; nothing while the unit's mirror is shown.
    void LoadHWPresetsFromBank(const std::string& name);
    std::string GetSelectedBank() const { return mState.GetSelectedBank(); }
    // The saved banks (folders with their JSON), sorted without regard to
    // letter case.
    std::vector<std::string> ListBanks() const { return mBankStore.ListBanks(); }
    static bool CompareBankNames(const std::string& a, const std::string& b)
    {
        return HardwareBankStore::CompareBankNames(a, b);
    }
    // The bank's folder, created; an empty name gives one named after the
    // local time ("Backup 20240131-235959").
    std::filesystem::path MakeBankFolder(const std::string& name) const { return mBankStore.MakeBankFolder(name); }
    // The 512 slots of the shown set (the bank's while one is selected, else
    // the unit's mirror) saved as the bank of that name, replacing one of the
    // same name; an empty name saves a new bank named after the local time.
    // False when a slot's file cannot be written: no bank is listed then and
    // an existing one stays as it was.
    bool SaveBank(const std::string& name);
    // A new bank of 512 placeholder slots.
    bool CreateBank(const std::string& name) const { return mBankStore.CreateBank(name); }
    bool WriteBankJson(const JsonData::HardwareBank& bank) const { return mBankStore.WriteBankJson(bank); }
    // Points the slot's entry of the bank's JSON at a new file, removing the
    // old one.
    void UpdateBankJson(const std::string& bank, uint16_t slot, const std::string& fileName) const
    {
        mBankStore.UpdateBankJson(bank, slot, fileName);
    }
    // Throws std::filesystem::filesystem_error when the folder cannot move.
    void RenameBank(const std::string& oldName, const std::string& newName) const
    {
        mBankStore.RenameBank(oldName, newName);
    }
    bool DuplicateBankDirectory(const std::string& source, const std::string& destination) const
    {
        return mBankStore.DuplicateBankDirectory(source, destination);
    }
    bool DeleteBank(const std::string& name) const { return mBankStore.DeleteBank(name); }
    bool ExportBackup(const std::filesystem::path& destination, const std::string& bank) const
    {
        return mBankStore.ExportBackup(destination, bank);
    }
    // A backup archive as a new bank; the bank's name, none on failure.
    std::optional<std::string> ImportBackupArchive(const std::filesystem::path& archive);

    // --- jobs of all 512 slots (run on the command queue's worker) ---
    // Queues a job that uses this browser: it is dropped once the browser
    // goes, and the browser's destruction waits for a running one (told to
    // stop through IsStopping).
    void QueueJob(std::string_view name, int32_t priority, std::function<void()> job);
    // The same job as a command for the instance's command queue, for a
    // caller that queues it itself: it runs under the browser's job lock, is
    // dropped once the browser goes, and counts (MarkJobs) as queued from now
    // and as ended once it has run or been dropped unrun.
    std::function<void(Hardware::CommandQueue&)> GuardJob(std::function<void()> job);
    bool IsStopping() const { return mJobs->stop.load(); }
    // Reads every slot of the unit into the mirror; false when cancelled or
    // not synchronised.
    bool ReadAllSlots(bool metadataOnly, const SlotJobProgress& progress);
    // Reads the unit's slots in full, but those known to hold no preset, and
    // saves the mirror as a new bank; its name. None when cancelled, not
    // synchronised or when the bank cannot be saved.
    std::optional<std::string> BackupUnitToBank(const SlotJobProgress& progress);
    // Writes a bank to the unit, slot by slot, on the queue's worker: a slot
    // that cannot be written is logged and the next one follows; only a
    // cancel stops it. True when every slot was written.
    bool WriteBankToUnit(const std::string& bank, const SlotJobProgress& progress);

    // Runs the task on a thread of its own, then `then` on the message
    // thread; neither runs once the browser is going, whose destruction
    // waits for a running task. A slot the task writes reaches the unit
    // before the write returns.
    void RunInBackground(std::function<void()> task, std::function<void()> then);
    // The same for a task that tells whether it succeeded: a true result
    // posts `onSuccess`, a false one `onFailure` (either may be empty).
    void RunInBackground(std::function<bool()> task, std::function<void()> onSuccess,
                         std::function<void()> onFailure);

    // The unit backed up into a new bank, and a bank written to the unit,
    // as queued jobs under the "Synchronization" popup: its Cancel is
    // tested before each slot; progress, the popup's closing and done (the
    // result; the new bank's name for a backup) come on the message thread.
    void QueueBackupUnit(SlotJobPopup popup, std::function<void(std::optional<std::string>)> done);
    void QueueWriteBank(const std::string& bank, SlotJobPopup popup,
                        std::function<void(bool)> done);

    // The instruments the browser shows: the product alone (its name in the
    // product table) unless the preset database's configuration names
    // others. The editor's builder counts them.
    std::vector<std::string> GetInstrumentKeys() const override { return mInstrumentNames; }
    void SetInstrumentNames(std::vector<std::string> names) { mInstrumentNames = std::move(names); }

    // While set, the information panel shows the presets read-only.
    bool IsEditLocked() const override { return mEditLocked; }
    void SetEditLocked(bool locked) { mEditLocked = locked; }

    // IStateListener
    void OnStateChanged(int32_t state) override;

    // IPresetBank, answered by the controller-owned state, which is the bank
    // the preset resource index reads (the index is made before any browser
    // and outlives it): the presets are the unit's mirror, whatever the view
    // shows; a slot asked by number is the shown set's (its reader holds
    // that set's lock).
    std::unique_lock<std::mutex> LockPresets() const override { return mState.LockPresets(); }
    View GetPresets() const override { return mState.GetPresets(); }
    using SoundStoreController::GetPresets;
    const JuceKorvaneLib::PresetData& GetPreset(uint16_t slot) const override { return mState.GetPreset(slot); }

    // Leaves the link's state listeners; the product controller calls it
    // when it goes before this browser (the link is gone by then).
    void DetachFromLink();

    // IHardwarePresetBrowser
    void SetHardwareBrowsing(bool on) { mState.hardwareBrowsing = on; }
    bool IsHardwareBrowsing() const override { return mState.hardwareBrowsing.load(); }
    uint16_t GetCurrentHardwareIndex() const override { return mState.mCurrentHardwareSlot.load(); }
    void SetCurrentHardwareIndex(uint16_t index) override { mState.mCurrentHardwareSlot = index; }
    // The hardware presets view, when there is one, selects the slot's row.
    void SelectHardwareRow(uint16_t index) override;
    // Whether the unit's preset list has been read.
    bool HasHardwarePresets() const { return mState.bankRead.load(); }
    bool IsShowingBank() const override { return mState.HasSelectedBank(); }
    // The slot of the shown set loaded into the instance (which sends it to
    // the unit's edit buffer); it becomes the current slot, selected in the
    // view.
    void LoadHardwareSlotInPlugin(uint16_t index) override;
    // While synchronised the unit loads its slot ("LoadPresetAt"); with
    // refreshAfterwards its edit buffer comes into the instance 200 ms later.
    void LoadPresetOnHardware(uint16_t index, bool refreshAfterwards) override;
    // A ".qrvdump" goes to the backups of the unit's presets; any other file
    // is read as a backup archive and becomes a bank.
    bool ImportBackup(const std::filesystem::path& file) override;
    // The saved banks read again and the backups list rebuilt.
    void ReloadBackups() override;

private:
    enum class TransferOutcome
    {
        Stored,
        Failed,
        Cancelled,
        Queued
    };
    // A slot transfer started: run at once on the queue's worker or on the
    // thread of a background task, else queued; a queued one that fails
    // calls onFailed on the worker.
    TransferOutcome StartSlotTransfer(uint16_t slot, const JuceKorvaneLib::PresetData& preset,
                                      std::function<void()> onFailed);
    TransferOutcome WriteSlot(uint16_t slot, bool takeCurrentIfModified, std::function<void()> onFailed);
    // The content the preset needs, then the preset, unless the flag is set
    // before either.
    TransferOutcome RunTransfer(uint16_t slot, const JuceKorvaneLib::PresetData& preset,
                                const std::atomic<bool>& cancel);
    std::shared_ptr<std::atomic<bool>> NewTransferCancel();
    // The progress of a job shown in the popup, its Cancel in the flag.
    SlotJobProgress PopupProgress(const std::shared_ptr<SlotJobPopup>& popup,
                                  const std::shared_ptr<std::atomic<bool>>& cancel);

    // Every slot's name read from the unit into the mirror and the view's
    // model, without a view to show the progress.
    void ReadSlotsInBackground();
    // The part of OnSlotPresetLoaded that runs on the message thread.
    void AfterPresetLoaded(bool replay);
    // Timer 7: the unit's edit buffer into the instance after a load on the
    // unit; timer 0 is the preset database's, the others the store's.
    void timerCallback(int timerId) override;

    struct JobGuard
    {
        std::mutex running;
        bool alive = true;
        // Jobs queued and jobs ended (run, or dropped unrun), under `counted`.
        mutable std::mutex counted;
        uint64_t queued = 0;
        uint64_t ended = 0;
        std::atomic<bool> stop{false};
        // Tasks of RunInBackground running.
        std::mutex backgroundLock;
        std::condition_variable backgroundIdle;
        int background = 0;
    };

    QuirvelController& mController;
    HardwarePresetState& mState;
    std::shared_ptr<JobGuard> mJobs = std::make_shared<JobGuard>();
    std::atomic<bool> mListening{false};
    HardwareBankStore mBankStore;
    std::unique_ptr<QuirvelHardwarePresetsController> mHardwarePresetsController;
    std::vector<std::string> mInstrumentNames;
    bool mEditLocked = false;
    bool mPresetBrowserWasVisible = false;
};

} // namespace Korvane::Quirvel
