/*
 * Moves presets between the unit's slots, their mirror in memory, the banks on disk and the
 * plug-in's instance. Transfers and longer jobs run on the controller's command queue or on
 * background threads, and their results return to the message thread through posted calls. The
 * state shared with the controller holds the mirror, the selected bank and the marks that tell a
 * finished load whether to send its preset to the unit. The job guard, shared with each queued
 * job, lets the destructor stop new work and wait for work in progress. A newer transfer cancels
 * the one before it through a shared flag.
 */
#include "QuirvelPresetBrowserController.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "browser/HardwarePresetUtils.h"
#include "browser/QuirvelHardwarePresetsController.h"
#include "hwpresets/AudioSampleRecord.h"
#include "hwpresets/QuirvelPresetHwVstConverter.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/HardwareFilesystem.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "QuirvelController.h"
#include "wrapperlib/VST3/AsyncPresetLoader.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "basictools/Log.h"

namespace Korvane::Quirvel {

namespace {
// Set on the thread of a task of RunInBackground.
thread_local bool tOnBackgroundTask = false;
} // namespace

// Throws for a slot outside the range instead of answering with an empty record, so a caller
// checks its index first or catches the exception.
const JuceKorvaneLib::PresetData& HardwarePresetState::GetPreset(uint16_t slot) const
{
    if (slot >= kSlotCount)
        throw std::out_of_range("preset slot " + std::to_string(slot));
    return Active().Records()[slot];
}

// Returns a copy made under the lock, so the caller's text stays whole when another thread selects
// a different bank. An empty name means that the unit itself is shown.
std::string HardwarePresetState::GetSelectedBank() const
{
    std::lock_guard<std::mutex> lock(mBankNameLock);
    return mSelectedBank;
}

void HardwarePresetState::SetSelectedBank(std::string name)
{
    std::lock_guard<std::mutex> lock(mBankNameLock);
    mSelectedBank = std::move(name);
}

// The answer holds just for the moment of the call. Code that needs both the test and the name
// takes one copy from GetSelectedBank, as UpdatePreset does.
bool HardwarePresetState::HasSelectedBank() const
{
    std::lock_guard<std::mutex> lock(mBankNameLock);
    return !mSelectedBank.empty();
}

QuirvelPresetBrowserController::QuirvelPresetBrowserController(const std::string& databasePath,
                                                               JuceKorvaneLib::IPresetManager* manager,
                                                               const std::vector<std::string>& instruments,
                                                               QuirvelController& controller,
                                                               JuceKorvaneLib::PresetDatabaseMakers makers)
    : SoundStoreController(databasePath, manager, instruments, std::move(makers)), mController(controller),
      mState(controller.GetHardwarePresetState()),
      mBankStore(std::filesystem::path(JuceKorvaneLib::GetHardwarePresetsFolder()) /
                 HardwarePresetFiles::kBanksFolderName),
      mInstrumentNames{JuceKorvaneLib::GetProductName(JuceKorvaneLib::kOwnProductId)}
{
    // Registered in the body, when the members are built, because OnStateChanged can arrive on the
    // link's thread from here on.
    mController.AddStateListener(this);
    mListening = true;
}

// Can be called ahead of the destructor, which calls it again: the exchange lets only the first
// call remove the listener.
void QuirvelPresetBrowserController::DetachFromLink()
{
    // The link never notifies a browser that has gone (a notification in
    // progress ends first).
    if (mListening.exchange(false))
        mController.RemoveStateListener(this);
}

QuirvelPresetBrowserController::~QuirvelPresetBrowserController()
{
    // The order matters: first the sources of new work are cut off (timer, link, stop flag), then
    // running work is waited for, and only then is the browser marked as gone.
    stopTimer(kLoadRefreshTimer);
    DetachFromLink();
    // Queued jobs find the browser gone; a running one ends first, and so do
    // the tasks running in the background.
    mJobs->stop = true;
    {
        // RunInBackground tests the stop flag and raises the count under this same lock. A call
        // therefore either sees the flag and gives up, or is already counted when the wait begins.
        std::unique_lock<std::mutex> lock(mJobs->backgroundLock);
        mJobs->backgroundIdle.wait(lock, [this] { return mJobs->background == 0; });
    }
    // Taking this lock waits for a queued job or slot reading in progress. Those that get the lock
    // afterwards find alive false and leave the browser alone.
    std::lock_guard<std::mutex> lock(mJobs->running);
    mJobs->alive = false;
}

// Runs the task on a thread of its own and then the continuation on the message thread. Once the
// browser is stopping, neither is started; the continuation is tested again when its message is
// handled.
void QuirvelPresetBrowserController::RunInBackground(std::function<void()> task, std::function<void()> then)
{
    {
        std::lock_guard<std::mutex> lock(mJobs->backgroundLock);
        if (mJobs->stop.load())
            return;
        ++mJobs->background;
    }
    // Holds the guard and not the browser, and lowers the count under the lock, so that the
    // destructor's wait cannot miss the last task ending.
    const auto done = [guard = mJobs] {
        std::lock_guard<std::mutex> lock(guard->backgroundLock);
        --guard->background;
        guard->backgroundIdle.notify_all();
    };
    // The task's thread owns a share of the guard, so the lock and the count outlive the browser
    // until the last call to done has returned.
    const bool started = juce::Thread::launch([guard = mJobs, task = std::move(task), then = std::move(then), done] {
        tOnBackgroundTask = true;
        if (!guard->stop.load())
        {
            task();
            // The posted message holds only a weak pointer: a continuation still waiting in the
            // message queue does not keep the guard alive, and does nothing when the guard is
            // gone.
            if (then)
                juce::MessageManager::callAsync([weak = std::weak_ptr<JobGuard>(guard), then] {
                    if (const auto held = weak.lock(); held && !held->stop.load())
                        then();
                });
        }
        done();
    });
    // Without a thread nobody else would lower the count, and the destructor would wait forever.
    // Neither the task nor its continuation runs in this case.
    if (!started)
        done();
}

// Builds on the other overload: the task's answer is kept in a shared flag, and the single
// continuation picks the success or the failure function by it. If the browser stops meanwhile,
// neither is called.
void QuirvelPresetBrowserController::RunInBackground(std::function<bool()> task, std::function<void()> onSuccess,
                                                     std::function<void()> onFailure)
{
    // Written by the task's thread before the continuation is posted.
    auto succeeded = std::make_shared<bool>(false);
    RunInBackground([task = std::move(task), succeeded] { *succeeded = task(); },
                    [succeeded, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)] {
                        const auto& next = *succeeded ? onSuccess : onFailure;
                        if (next)
                            next();
                    });
}

// The name and the priority are the queue's; the job itself is wrapped so that it is skipped once
// the browser has gone.
void QuirvelPresetBrowserController::QueueJob(std::string_view name, int32_t priority, std::function<void()> job)
{
    mController.GetCommandQueue().Add(name, GuardJob(std::move(job)), priority);
}

// Makes a queue command from a job that may use the browser. The command owns a share of the guard
// and runs the job only while alive is true, with the running lock held, so the destructor cannot
// finish in the middle of it.
std::function<void(Hardware::CommandQueue&)> QuirvelPresetBrowserController::GuardJob(std::function<void()> job)
{
    // Counts its job as ended once: when it has run, or when the queue drops
    // it unrun.
    class JobEnd
    {
    public:
        // The job counts as queued from the moment it is wrapped, before the queue has it, so a
        // mark taken in between already sees it as open.
        explicit JobEnd(std::shared_ptr<JobGuard> guard) : mGuard(std::move(guard))
        {
            std::lock_guard<std::mutex> lock(mGuard->counted);
            ++mGuard->queued;
        }
        // Covers the dropped job: when the queue destroys the last copy of the command, the end is
        // counted here.
        ~JobEnd() { End(); }
        JobEnd(const JobEnd&) = delete;
        JobEnd& operator=(const JobEnd&) = delete;
        void End()
        {
            // A job that ran calls End itself and the destructor calls it again later; the
            // exchange makes the second call do nothing.
            if (mEnded.exchange(true))
                return;
            std::lock_guard<std::mutex> lock(mGuard->counted);
            ++mGuard->ended;
        }

    private:
        std::shared_ptr<JobGuard> mGuard;
        std::atomic<bool> mEnded{false};
    };
    // std::function may copy what it holds, while a JobEnd cannot be copied. All copies of the
    // command share this one, so one job gives one end.
    auto end = std::make_shared<JobEnd>(mJobs);
    return [guard = mJobs, job = std::move(job), end](Hardware::CommandQueue&) {
        {
            // The lock is held for the whole job, which also keeps two guarded jobs of this
            // browser from running at the same time.
            std::lock_guard<std::mutex> lock(guard->running);
            if (guard->alive)
                job();
        }
        // Counted after the running lock is released, and also when the job was skipped because
        // the browser had gone.
        end->End();
    };
}

// Takes the counts that DownloadPresetToMirror later compares with. Both job counts are read under
// one lock, so they belong to the same moment; the mark must be taken before the read from the
// unit starts.
QuirvelPresetBrowserController::JobMark QuirvelPresetBrowserController::MarkJobs() const
{
    std::lock_guard<std::mutex> lock(mJobs->counted);
    return JobMark{mJobs->queued, mJobs->ended, mState.clears.load()};
}

bool QuirvelPresetBrowserController::IsHardwareSynchronised() const
{
    return mController.IsHardwareReady();
}

// Makes the flag of a new transfer and raises the flag of the one before. The older transfer keeps
// its own share of its flag and notices the cancel at its next test; the first transfer finds no
// flag to raise.
std::shared_ptr<std::atomic<bool>> QuirvelPresetBrowserController::NewTransferCancel()
{
    auto fresh = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(mState.transferCancelLock);
    if (mState.mTransferCancelFlag)
        mState.mTransferCancelFlag->store(true);
    mState.mTransferCancelFlag = fresh;
    return fresh;
}

// Sends a preset to the unit's edit buffer, not to a stored slot. On the queue's worker it runs to
// its end here, otherwise it is queued and this method returns at once; lastTransferResult and
// transfersDone then tell the outcome.
void QuirvelPresetBrowserController::TransferPresetToHardware(const JuceKorvaneLib::PresetData& preset)
{
    SetHardwareTransfer(true);
    // The sample or wavetable of the instance's preset goes to the unit's
    // temporary content area until this transfer has run.
    const uint64_t send = ++mState.currentPresetSends;
    // The mark is the number of the send, with 0 for none. If send 8 starts while 7 is still open,
    // the end of 7 finds 8 and leaves it; the end of 8 sets it back to 0.
    mState.mTransferToTemporaryArea = send;
    auto cancel = NewTransferCancel();
    HardwarePresetState& state = mState;
    const auto finish = [&state, send](TransferOutcome outcome) {
        // Cancelled or not, the mark ends with its send: a slot written next
        // keeps its sample in the unit's own area.
        uint64_t mine = send;
        state.mTransferToTemporaryArea.compare_exchange_strong(mine, 0);
        // A cancelled transfer leaves the last result and the count as they are, so whoever
        // watches the count sees only transfers that were stored or failed.
        if (outcome != TransferOutcome::Cancelled)
        {
            state.lastTransferResult = outcome == TransferOutcome::Stored;
            ++state.transfersDone;
        }
        state.hardwareTransfer = false;
    };
    const uint16_t editBuffer = static_cast<uint16_t>(QuirvelController::kEditBufferIndex);
    Hardware::CommandQueue& queue = mController.GetCommandQueue();
    if (queue.IsOnWorkerThread())
    {
        // The worker handles the transfer itself: put into its own queue, it would have to wait
        // until the current command has ended.
        finish(RunTransfer(editBuffer, preset, *cancel));
        return;
    }
    // The flags live in the controller's state, which outlives the queue:
    // they are settled even when this browser has gone meanwhile.
    queue.Add(
        kTransferCommandName,
        [this, guard = mJobs, finish, editBuffer, preset, cancel](Hardware::CommandQueue&) {
            // Stays Cancelled when the browser has gone by the time the command runs, so finish
            // settles the flags without reporting a result.
            TransferOutcome outcome = TransferOutcome::Cancelled;
            {
                std::lock_guard<std::mutex> lock(guard->running);
                if (guard->alive)
                    outcome = RunTransfer(editBuffer, preset, *cancel);
            }
            finish(outcome);
        },
        kTransferPriority);
}

// Prepares the preset, uploads its sample or wavetable and then stores the preset in the slot. The
// order is fixed: the files found while preparing give the unit's record its path, that record
// tells SendResource what to upload, and storing needs the unit path noted during the upload.
QuirvelPresetBrowserController::TransferOutcome QuirvelPresetBrowserController::RunTransfer(
    uint16_t slot, const JuceKorvaneLib::PresetData& preset, const std::atomic<bool>& cancel)
{
    // Tested before any work and again after the upload; a transfer already being stored is not
    // interrupted.
    const auto cancelled = [&] {
        if (!cancel.load())
            return false;
        KLOG_LOC("comm", kLogDebug, "Cancelled transfer of preset ", preset.mId.mName);
        return true;
    };
    if (cancelled())
        return TransferOutcome::Cancelled;
    // One transfer at a time, whichever thread runs it: the converter holds
    // the unit path of the content uploaded for the preset until the preset
    // is stored, and a second transfer in between would take it over.
    std::lock_guard<std::mutex> one(mState.transferRunLock);
    // The steps below rewrite the preset for the unit, so they work on a copy and the caller's
    // preset stays as it was.
    JuceKorvaneLib::PresetData sent = preset;
    std::vector<JuceKorvaneLib::FileToExport> resources;
    mController.PrepareToSendToHardware(sent, resources, false);
    NameSampleFilesForUnit(sent, resources);
    SendResource(sent);
    // A newer transfer may have come while the content was uploaded: the
    // content stays on the unit, the preset is not stored.
    if (cancelled())
        return TransferOutcome::Cancelled;
    if (mController.StorePreset(slot, sent))
        return TransferOutcome::Stored;
    KLOG_LOC("comm", kLogError, "Cannot send preset (no further information available at this point)");
    return TransferOutcome::Failed;
}

// Writes one slot, at once or through the queue. The return value gives the outcome of a direct
// write, for which onFailed is not called; for Queued the outcome is still open and onFailed
// reports a failure later.
QuirvelPresetBrowserController::TransferOutcome QuirvelPresetBrowserController::StartSlotTransfer(
    uint16_t slot, const JuceKorvaneLib::PresetData& preset, std::function<void()> onFailed)
{
    // Raised before the choice below, so a direct write also cancels a queued one that has not
    // been stored yet.
    auto cancel = NewTransferCancel();
    Hardware::CommandQueue& queue = mController.GetCommandQueue();
    // A command or a background task that writes several slots waits for
    // each write where it runs: queued, each write would cancel the one
    // before it that still waits.
    if (queue.IsOnWorkerThread() || tOnBackgroundTask)
        return RunTransfer(slot, preset, *cancel);
    // A transfer cancelled by a newer one is no failure and stays silent.
    QueueJob(kTransferCommandName, kTransferPriority, [this, slot, preset, cancel, onFailed = std::move(onFailed)] {
        if (RunTransfer(slot, preset, *cancel) == TransferOutcome::Failed && onFailed)
            onFailed();
    });
    return TransferOutcome::Queued;
}

bool QuirvelPresetBrowserController::TransferPresetToHardwareAsync(uint16_t slot,
                                                                   const JuceKorvaneLib::PresetData& preset)
{
    // True when the transfer was handed to the command queue; false when it
    // ran to its end here (on the queue's own worker).
    return StartSlotTransfer(slot, preset, {}) == TransferOutcome::Queued;
}

// Sets the marks for the next load and so must be called before the load starts. AfterPresetLoaded
// reads them once and puts them back to their defaults.
void QuirvelPresetBrowserController::MarkLoadedFromHardware(bool sendToUnit)
{
    mState.hardwareTransfer = true;
    mState.mLoadedFromHardwareSlot = true;
    mState.mSendLoadedPresetToHardware = sendToUnit;
    mState.mKeepHardwareSlotSelection = true;
}

void QuirvelPresetBrowserController::OnSlotPresetLoaded(bool partOnly)
{
    SoundStoreController::OnSlotPresetLoaded(partOnly);
    // Read now and handed on, because the undo step may be over by the time a posted message runs.
    const bool replay = IsUndoReplaying();
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        AfterPresetLoaded(replay);
        return;
    }
    // A load finished on the loader's thread: the rest runs on the message
    // thread, unless the browser is gone by then.
    juce::MessageManager::callAsync([this, replay, guard = std::weak_ptr<JobGuard>(mJobs)] {
        if (const auto held = guard.lock(); held && !held->stop.load())
            AfterPresetLoaded(replay);
    });
}

void QuirvelPresetBrowserController::OnPresetSelected(const std::string& text, int32_t kind)
{
    SoundStoreController::OnPresetSelected(text, kind);
    // An undo or redo step put a preset back into the instance: it goes to
    // the unit as a load does (a load itself ends in OnSlotPresetLoaded).
    if (GetPresetManager().IsApplyingUndo())
        AfterPresetLoaded(true);
}

bool QuirvelPresetBrowserController::IsUndoReplaying() const
{
    // The history is busy while it steps through its changes.
    return mController.GetUndoSystem().IsBusy();
}

// Ends each load: sends the instance's preset to the unit if wanted, settles whether it still
// counts as loaded from a slot, and resets the marks. Example: after MarkLoadedFromHardware(false)
// nothing is sent and the slot mark stays; the next ordinary load is sent and clears it.
void QuirvelPresetBrowserController::AfterPresetLoaded(bool replay)
{
    // An undo or redo step always reaches the unit and drops the marks of a
    // preset from the unit. The link is tested again right before the
    // preset is taken.
    if ((mState.mSendLoadedPresetToHardware.load() || replay) && IsHardwareSynchronised() && IsHardwareSynchronised())
    {
        const JuceKorvaneLib::PresetData preset = mController.GetCurrentPresetData();
        TransferPresetToHardware(preset);
    }
    if (!mState.mKeepHardwareSlotSelection.load() || replay)
        mState.mLoadedFromHardwareSlot = false;
    if (mHardwarePresetsController)
        if (IHardwarePresetsView* view = mHardwarePresetsController->GetView())
            view->UpdateToolbarColor();
    // Back to the defaults of an ordinary load. Left as they were, the marks of one slot load
    // would also apply to the next preset, whatever its source.
    mState.mSendLoadedPresetToHardware = true;
    mState.mKeepHardwareSlotSelection = false;
}

HardwarePresetSlot QuirvelPresetBrowserController::GetSlot(uint16_t slot) const
{
    return mState.Active().Get(slot);
}

// Reads one slot from the unit without touching the mirror. A bad index, a missing link and a
// failed read all give an init slot, so the caller cannot tell them from an empty slot; only the
// failed read is logged.
HardwarePresetSlot QuirvelPresetBrowserController::DownloadPreset(uint16_t slot, bool metadataOnly)
{
    if (slot >= kSlotCount || !IsHardwareSynchronised())
        return MakeInitSlot();
    JuceKorvaneLib::PresetData record;
    const bool ok = metadataOnly ? mController.RetrievePresetMetadata(slot, record)
                                 : mController.RetrievePreset(slot, record);
    if (!ok)
    {
        KLOG_LOC("comm", kLogWarning, "Preset transfer failed, returning init preset");
        return MakeInitSlot();
    }
    // Worked out before the record is moved into the result, since the moved-from names could no
    // longer be tested. One missing text, name or pack, is enough to count as init.
    const bool isInit = record.mId.mName.empty() || record.mId.mPack.empty();
    return HardwarePresetSlot{std::move(record), isInit};
}

// Stores whatever was read without asking for other jobs, unlike the overload with a mark. The
// index is tested again because DownloadPreset answers a bad one with an init slot instead of
// failing.
HardwarePresetSlot QuirvelPresetBrowserController::DownloadPresetToMirror(uint16_t slot, bool metadataOnly)
{
    HardwarePresetSlot value = DownloadPreset(slot, metadataOnly);
    if (slot < kSlotCount)
        mState.mHardwarePresets.Set(slot, value);
    return value;
}

// Reads a slot while other jobs may be writing to it, and lets the result into the mirror only if
// nothing happened since the mark was taken. Otherwise the mirror's own value wins and is
// returned.
HardwarePresetSlot QuirvelPresetBrowserController::DownloadPresetToMirror(uint16_t slot, bool metadataOnly,
                                                                         const JobMark& since)
{
    HardwarePresetSlot value = DownloadPreset(slot, metadataOnly);
    if (slot >= kSlotCount)
        return value;
    // Jobs are counted under this lock: none can be queued between the test
    // and the write, and one queued after the write comes after the read.
    std::lock_guard<std::mutex> lock(mJobs->counted);
    // No job may have been open at the mark, and none queued, ended or cleared since. Example:
    // with a mark of 5 queued and 5 ended, a write queued during the read makes it 6, so the read
    // is dropped; a mark of 5 and 4 is refused from the start.
    const bool current = since.queued == since.ended && mJobs->queued == since.queued &&
                         mJobs->ended == since.ended && mState.clears.load() == since.clears;
    if (current)
        mState.mHardwarePresets.Set(slot, value);
    else
        value = mState.mHardwarePresets.Get(slot);
    // The row shows the value that won, which after a dropped read is the mirror's and not the one
    // just read.
    if (mHardwarePresetsController)
        mHardwarePresetsController->SetSummary(HardwarePresetSummary{
            value.isInit, slot, value.preset.mId.mName, value.preset.mId.mType, value.preset.mId.mSoundDesigner});
    return value;
}

// Built on first use. Code that only wants to update an existing view tests the pointer instead,
// so that it does not create the model by the way.
QuirvelHardwarePresetsController& QuirvelPresetBrowserController::GetHardwarePresetsController()
{
    if (!mHardwarePresetsController)
    {
        // The posting function holds the controller and not this browser, so it does not depend on
        // the browser's lifetime.
        QuirvelController& controller = mController;
        mHardwarePresetsController = std::make_unique<QuirvelHardwarePresetsController>(
            *this, controller.GetPresetResourceIndex(), controller.GetCommandQueue(),
            [&controller](std::function<void()> function) { controller.PostStorageCall(std::move(function)); });
    }
    return *mHardwarePresetsController;
}

// False when there is no converter, when the file gives no data or when the data cannot be
// converted. Test the result before using the preset.
bool QuirvelPresetBrowserController::ReadDumpFile(const std::filesystem::path& file, JuceKorvaneLib::PresetData& preset)
{
    auto* converter = mController.GetPresetConverter();
    if (converter == nullptr)
        return false;
    std::vector<uint8_t> data;
    converter->ReadRawPresetFile(data, file.wstring());
    return !data.empty() && converter->ConvertPresetFromDataToSDK(data, preset);
}

bool QuirvelPresetBrowserController::ConvertPreset(JuceKorvaneLib::PresetData& preset)
{
    return mController.ConvertPreset(preset);
}

// Puts a changed slot where the view's content comes from. With no bank selected that is the
// mirror and then the unit; with a bank it is the bank in memory and its file, and the unit is not
// written.
void QuirvelPresetBrowserController::UpdatePreset(uint16_t slot, const HardwarePresetSlot& value)
{
    if (mHardwarePresetsController)
        mHardwarePresetsController->SetSummary(HardwarePresetSummary{
            value.isInit, slot, value.preset.mId.mName, value.preset.mId.mType, value.preset.mId.mSoundDesigner});
    // One copy serves both the test and the store, so a selection changed meanwhile cannot send
    // the slot to a bank other than the one tested.
    const std::string bank = mState.GetSelectedBank();
    if (bank.empty())
    {
        // Must come before WriteSlot, which takes the preset to send from the active set and not
        // from this value.
        mState.mHardwarePresets.Set(slot, value);
        // A queued write reports its failure when it has run.
        const auto failed = [function = __func__] {
            ::CLog::LogWithLocation(__FILE__, __LINE__, function, "comm", kLogError, "Writing preset to Quirvel failed");
        };
        // A write that fails before or without being queued only returns Failed, and a queued one
        // only calls the function, so the message is logged once in both cases.
        if (WriteSlot(slot, false, failed) == TransferOutcome::Failed)
            failed();
        return;
    }
    mState.mBankPresets.Set(slot, value);
    (void)mBankStore.WriteSlot(bank, slot, value.preset);
}

// A write that was only queued also gives true: the answer means that nothing has failed so far,
// not that the unit has stored the preset.
bool QuirvelPresetBrowserController::WritePresetToQuirvel(uint16_t slot, bool takeCurrentIfModified)
{
    return WriteSlot(slot, takeCurrentIfModified, {}) != TransferOutcome::Failed;
}

// Writes the slot as the active set holds it. An init slot is erased on the unit instead of being
// sent, and Failed comes back at once for a bad index or a missing link.
QuirvelPresetBrowserController::TransferOutcome QuirvelPresetBrowserController::WriteSlot(
    uint16_t slot, bool takeCurrentIfModified, std::function<void()> onFailed)
{
    if (slot >= kSlotCount || !IsHardwareSynchronised())
        return TransferOutcome::Failed;
    // The instance's edited preset replaces the slot's content only while the unit is shown; with
    // a bank selected the slot is written as the bank has it.
    if (!mState.HasSelectedBank() && takeCurrentIfModified)
    {
        auto* manager = mController.GetPresetManager();
        if (manager != nullptr && manager->IsModified())
            StoreCurrentPresetInMirror(slot);
    }
    // Read after the step above, so that a preset just taken from the instance is the one that is
    // sent.
    const HardwarePresetSlot value = mState.Active().Get(slot);
    if (value.isInit)
        return ErasePresetOnHardware(slot) ? TransferOutcome::Stored : TransferOutcome::Failed;
    return StartSlotTransfer(slot, value.preset, std::move(onFailed));
}

// Blocks the calling thread for the pause, whether or not the command was accepted. Erasing many
// slots in a row adds a tenth of a second for each.
bool QuirvelPresetBrowserController::ErasePresetOnHardware(uint16_t slot)
{
    const bool erased = mController.SendSlotParam(kErasePresetAtId, slot);
    // The unit takes a moment to erase before it answers anything else.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return erased;
}

void QuirvelPresetBrowserController::StoreCurrentPresetInMirror(uint16_t slot)
{
    mState.mHardwarePresets.SetPreset(slot, mController.GetCurrentPresetData());
}

// Gives the local file of the preset's sample and its place on the unit, or nothing when the
// preset has none. SendResource uses the pair for the upload.
std::optional<std::pair<Hardware::LocalPath, Hardware::RemotePath>>
QuirvelPresetBrowserController::GetResourceTransferPaths(const JuceKorvaneLib::PresetData& preset) const
{
    std::optional<Hardware::LocalPath> local;
    try
    {
        local = HardwarePresetUtils::GetSamplePath(preset);
    }
    catch (const std::out_of_range&)
    {
        return std::nullopt; // no oscillator type: no sample
    }
    if (!local)
        return std::nullopt;
    // Set while a send to the edit buffer is open; content for a stored slot normally finds 0 here
    // and goes to the lasting area.
    const bool temporary = mState.mTransferToTemporaryArea.load() != 0;
    // A file with a unit path of its own keeps it. Any other goes to the user area, at a place
    // that depends on the oscillator type.
    if (auto remote = local->ToRemotePath())
        return std::make_pair(*local, remote->Rebase(temporary));
    const uint16_t type = HardwarePresetUtils::GetOsc1TypeIndex(preset);
    return std::make_pair(*local, local->ToUserRemotePath(type).Rebase(temporary));
}

void QuirvelPresetBrowserController::NameSampleFilesForUnit(JuceKorvaneLib::PresetData& preset,
                                                            const std::vector<JuceKorvaneLib::FileToExport>& files)
{
    // A sample or wavetable chosen in the plug-in is named only under the
    // description's parameter; the unit reads its own record, which then
    // names the file found for that parameter.
    auto& texts = preset.mDataParameters;
    // Handles the wavetable and the sample alike, each as a pair of the unit's record name and the
    // description's parameter name.
    for (const auto& [unitName, paramName] :
         {std::pair{kOsc1WavetableObject, kOsc1WavetableParam}, std::pair{kOsc1SampleObject, kOsc1SampleParam}})
    {
        const auto param = texts.find(paramName);
        // A record the unit can already read is never overwritten, and without the parameter there
        // is nothing to take a name from.
        if (texts.count(unitName) != 0 || param == texts.end())
            continue;
        JuceKorvaneLib::ISamplesManager::AudioSample record =
            JuceKorvaneLib::ISamplesManager::DeserializeAudioSample(param->second);
        const std::string text = record.GetPath();
        // Going through u8string makes the path read the text as UTF-8. Built from the plain
        // string, names with accents would depend on the platform's code page.
        const std::filesystem::path named(std::u8string(text.begin(), text.end()));
        // Files are matched by their archive path, compared with the path in the record. An empty
        // path matches no file, so a record without a name is left alone.
        const auto file = std::find_if(files.begin(), files.end(), [&](const JuceKorvaneLib::FileToExport& f) {
            return !named.empty() && f.mArchivePath == named;
        });
        if (file == files.end())
            continue;
        // The unit's record gets the place on disk, with dots resolved and forward slashes on each
        // platform, because the upload reads the file from there.
        const std::u8string path = file->mDiskPath.lexically_normal().generic_u8string();
        record.SetPath(std::string(path.begin(), path.end()));
        // Only the unit's record is added; the description's own parameter keeps its text.
        texts[unitName] = JuceKorvaneLib::ISamplesManager::SerializeAudioSample(record);
    }
}

// Uploads the sample or wavetable the preset needs, if it needs one, and tells the converter the
// path on the unit. It must run before StorePreset, under the transfer lock of RunTransfer.
void QuirvelPresetBrowserController::SendResource(const JuceKorvaneLib::PresetData& preset)
{
    // Null when the product uses another kind of converter; the upload still happens then, only
    // the path is not handed over.
    auto* converter = dynamic_cast<QuirvelPresetHwVstConverter*>(mController.GetPresetConverter());
    std::optional<Hardware::LocalPath> local;
    try
    {
        local = HardwarePresetUtils::GetSamplePath(preset);
    }
    catch (const std::out_of_range&)
    {
        return;
    }
    if (!local)
        return;
    // Content already at its own place on the unit is not sent again. The pending path is cleared,
    // so that one left by an earlier preset is not used for this one.
    if (const auto remote = local->ToRemotePath(); remote && mController.GetStorageController().ExistsOnRemote(*remote))
    {
        if (converter)
            converter->SetPendingSampleRemotePath(std::nullopt);
        return;
    }
    const auto paths = GetResourceTransferPaths(preset);
    if (!paths)
        return;
    KLOG_LOC("comm", kLogInfo, "Transfering content to hardware: ", paths->first.ToString(), " -> ",
             paths->second.ToString());
    // Set anew for each upload, replacing the path of the preset before.
    if (converter)
        converter->SetPendingSampleRemotePath(paths->second);
    mController.GetHardwareFilesystem().Upload(paths->second, paths->first);
    KLOG_LOC("comm", kLogInfo, "                           Done: ", paths->first.ToString(), " -> ",
             paths->second.ToString());
}

void QuirvelPresetBrowserController::ClearHardwarePresets()
{
    // Raised before the mirror is emptied, so that a slot reading in progress sees a new count and
    // stops, and reads made under an older mark are refused.
    ++mState.clears;
    mState.mLoadingState = 0;
    mState.bankRead = false;
    mState.mHardwarePresets.Reset();
    // The view's model and the preset browser belong to the message thread.
    mController.PostStorageCall([this, guard = std::weak_ptr<JobGuard>(mJobs)] {
        const auto held = guard.lock();
        if (!held || held->stop.load())
            return;
        if (mHardwarePresetsController)
            mHardwarePresetsController->RefreshSlots();
        // The preset browser shows the unit's presets too: it refreshes
        // unless a bank is shown in their place.
        if (!mState.HasSelectedBank())
            RefreshPresetBrowser();
    });
}

// Does nothing while no browser component exists. The visibility is noted before the refresh is
// asked for, as it was at this moment.
void QuirvelPresetBrowserController::RefreshPresetBrowser()
{
    if (auto* component = dynamic_cast<JuceKorvaneLib::PresetBrowser*>(GetBrowserComponent()))
    {
        mPresetBrowserWasVisible = component->IsBrowserVisible();
        RequestRefresh();
    }
}

void QuirvelPresetBrowserController::OnStateChanged(int32_t state)
{
    // A slot being set up changes the link's state on its way: nothing to do.
    if (mController.IsAnySlotFlagged())
        return;
    // State 1 is the synchronised link. In any other state the mirror no longer speaks for the
    // unit and is emptied.
    if (state != 1)
    {
        // With a bank selected the mark stays: the preset came from the bank on disk, which is
        // still there without the unit.
        if (!mState.HasSelectedBank())
            mState.mLoadedFromHardwareSlot = false;
        ClearHardwarePresets();
        return;
    }
    // Synchronised: the unit's slots are read (their names only). The link's
    // thread hands over to the message thread, where the view lives.
    mController.PostStorageCall([this, guard = std::weak_ptr<JobGuard>(mJobs)] {
        const auto held = guard.lock();
        if (!held || held->stop.load())
            return;
        QuirvelHardwarePresetsController& model = GetHardwarePresetsController();
        // A view starts the reading itself; only without one does the browser read the slots on
        // its own.
        if (IHardwarePresetsView* view = model.GetView())
        {
            view->LoadHardwarePresets();
            return;
        }
        ReadSlotsInBackground();
    });
}

// Fills the mirror with the slots' metadata. The clear count and the model are taken on the
// calling thread, before the new thread starts, so a clear that comes before its first step is
// noticed too.
void QuirvelPresetBrowserController::ReadSlotsInBackground()
{
    // A one-off thread; the browser's destruction stops it and waits for it.
    // The mirror emptied meanwhile (the link lost) stops it.
    juce::Thread::launch([this, guard = mJobs, &model = GetHardwarePresetsController(), clears = GetClearCount()] {
        // Held for the whole pass: the destructor waits for it, and so do the guarded jobs of the
        // queue.
        std::lock_guard<std::mutex> lock(guard->running);
        if (!guard->alive || GetClearCount() != clears)
            return;
        mState.mLoadingState = 1;
        for (uint16_t slot = 0; slot < kSlotCount; ++slot)
        {
            // The loading state is not touched here, since ClearHardwarePresets has already set it
            // to 0 and a newer reading may have begun.
            if (GetClearCount() != clears)
                return;
            // Tested before each slot, so that closing the browser waits for one slot at most and
            // not for the rest of the pass.
            if (guard->stop.load())
            {
                mState.mLoadingState = 0;
                return;
            }
            model.RefreshSlotFromHardware(slot, true);
        }
        // 2 stands for a complete pass, 1 for one in progress and 0 for none.
        mState.mLoadingState = 2;
    });
}

void QuirvelPresetBrowserController::SelectBank(const std::string& name)
{
    // The name goes in before the bank is loaded, because LoadHWPresetsFromBank does nothing while
    // no bank is selected. An empty name leads back to the unit and loads nothing.
    mState.SetSelectedBank(name);
    // What the view shows, the unit or a bank, is the source of the
    // instance's preset now.
    mState.mLoadedFromHardwareSlot = true;
    LoadHWPresetsFromBank(name);
}

void QuirvelPresetBrowserController::LoadHWPresetsFromBank(const std::string& name)
{
    if (!mState.HasSelectedBank() || name.empty())
        return;
    // Each preset passes through the converter as it is loaded; one that cannot be converted does
    // not stop the rest of the bank.
    mBankStore.LoadBank(name, mState.mBankPresets, [this](JuceKorvaneLib::PresetData& preset) {
        (void)mController.ConvertPreset(preset);
    });
}

std::optional<std::string> QuirvelPresetBrowserController::ImportBackupArchive(const std::filesystem::path& archive)
{
    return mBankStore.ImportBackup(archive, mBankStore.ListBanks());
}

// Reads the slots one after another on the calling thread. When cancelled it returns false, and
// the slots read so far stay in the mirror; bankRead is set only by a complete pass.
bool QuirvelPresetBrowserController::ReadAllSlots(bool metadataOnly, const SlotJobProgress& progress)
{
    if (!IsHardwareSynchronised())
        return false;
    mState.mLoadingState = 1;
    for (uint16_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (IsStopping() || (progress.cancelled && progress.cancelled()))
        {
            mState.mLoadingState = 0;
            return false;
        }
        (void)DownloadPresetToMirror(slot, metadataOnly);
        // Reports the share before this slot, starting at 0 and staying below 1 even for the last
        // slot, so completion is told by the return value.
        if (progress.report)
            progress.report(static_cast<double>(slot) / kSlotCount);
    }
    mState.mLoadingState = 2;
    mState.bankRead = true;
    return true;
}

// Completes the mirror with full presets and saves it as a bank, whose name is returned. Nothing
// is saved when the link is missing or the job is cancelled.
std::optional<std::string> QuirvelPresetBrowserController::BackupUnitToBank(const SlotJobProgress& progress)
{
    if (!IsHardwareSynchronised())
        return std::nullopt;
    for (uint16_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (IsStopping() || (progress.cancelled && progress.cancelled()))
            return std::nullopt;
        // A slot read before and found empty is not read again; every other
        // slot is read in full, its row refreshed while the unit is shown.
        if (!mState.mHardwarePresets.IsKnownInit(slot))
        {
            // Going through the model also updates the slot's row. With a bank shown the rows
            // belong to the bank, so only the mirror is filled.
            if (mHardwarePresetsController && !mState.HasSelectedBank())
                mHardwarePresetsController->RefreshSlotFromHardware(slot, false);
            else
                (void)DownloadPresetToMirror(slot, false);
        }
        if (progress.report)
            progress.report(static_cast<double>(slot) / kSlotCount);
    }
    return mBankStore.SaveBank("", mState.mHardwarePresets);
}

bool QuirvelPresetBrowserController::SaveBank(const std::string& name)
{
    return mBankStore.SaveBank(name, mState.Active()).has_value();
}

// Must run on the queue's worker or in a background task. Elsewhere WriteSlot answers Queued,
// which does not count as written here. When cancelled it returns false, and the slots written
// before stay on the unit.
bool QuirvelPresetBrowserController::WriteBankToUnit(const std::string& bank, const SlotJobProgress& progress)
{
    if (!IsHardwareSynchronised())
        return false;
    // Makes the bank the active set, from which WriteSlot takes its presets.
    SelectBank(bank);
    bool all = true;
    for (uint16_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (IsStopping() || (progress.cancelled && progress.cancelled()))
            return false;
        // On the queue's worker the slot is written at once; one that could
        // not be written does not stop the others.
        if (WriteSlot(slot, false, {}) == TransferOutcome::Stored)
        {
            // The mirror follows slot by slot and only where the unit took the preset, so after a
            // partial write it still shows what the unit holds. An erased init slot counts as
            // stored too.
            mState.mHardwarePresets.Set(slot, mState.mBankPresets.Get(slot));
        }
        else
        {
            all = false;
            KLOG_LOC("comm", kLogError, "Writing preset to Quirvel failed: slot ", slot, " of bank ", bank);
        }
        if (progress.report)
            progress.report(static_cast<double>(slot) / kSlotCount);
    }
    return all;
}

// Wraps the popup helper in three functions that a job can keep longer than the helper's owner
// lives. Each asks the owner's token first and does nothing once it has expired or turned false.
SlotJobPopup SlotJobPopup::Of(JuceKorvaneLib::PopupsHelper& popups, std::weak_ptr<bool> alive)
{
    JuceKorvaneLib::PopupsHelper* helper = &popups;
    const auto live = [alive] {
        const std::shared_ptr<bool> owner = alive.lock();
        return owner != nullptr && *owner;
    };
    return SlotJobPopup{
        [helper, live](const std::string& message, std::function<void()> cancel) {
            if (live())
                helper->ShowSynchronizationProgress(message, std::move(cancel));
        },
        [helper, live](float fraction) {
            // The popup may have been closed since the last report, hence the test for null.
            if (live() && helper->GetProgressPopup() != nullptr)
                helper->GetProgressPopup()->SetProgress(fraction);
        },
        [helper, live] {
            if (live() && helper->GetProgressPopup() != nullptr)
                helper->GetProgressPopup()->CloseComponent();
        }};
}

// Joins a job on the worker to its popup. Progress is posted, because the popup is not touched
// from the worker, while the cancel flag is atomic and read directly.
SlotJobProgress QuirvelPresetBrowserController::PopupProgress(const std::shared_ptr<SlotJobPopup>& popup,
                                                             const std::shared_ptr<std::atomic<bool>>& cancel)
{
    QuirvelController& controller = mController;
    return SlotJobProgress{
        [&controller, popup](double fraction) {
            controller.PostStorageCall([popup, fraction] {
                if (popup->progress)
                    popup->progress(static_cast<float>(fraction));
            });
        },
        [cancel] { return cancel->load(); }};
}

void QuirvelPresetBrowserController::QueueBackupUnit(SlotJobPopup shown,
                                                     std::function<void(std::optional<std::string>)> done)
{
    // Shared by the popup, which raises it, and the job, which reads it between two slots; a slot
    // being read is finished first.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto popup = std::make_shared<SlotJobPopup>(std::move(shown));
    // Opened before the job is queued, so it is already visible while other commands run first.
    if (popup->open)
        popup->open(HardwareBrowserNames::SyncProgressTexts().at(HardwareBrowserNames::kReadingPresets),
                    [cancel] { cancel->store(true); });
    QueueJob("Downloading presets", kBankJobPriority, [this, popup, cancel, done = std::move(done)] {
        auto name = BackupUnitToBank(PopupProgress(popup, cancel));
        // The popup closes before done is called, so done can open another one. A cancelled or
        // failed backup calls done without a name.
        mController.PostStorageCall([popup, done, name] {
            if (popup->close)
                popup->close();
            if (done)
                done(name);
        });
    });
}

void QuirvelPresetBrowserController::QueueWriteBank(const std::string& bank, SlotJobPopup shown,
                                                    std::function<void(bool)> done)
{
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto popup = std::make_shared<SlotJobPopup>(std::move(shown));
    // The popup tells what happens; the command is named after the bank.
    if (popup->open)
        popup->open(HardwareBrowserNames::SyncProgressTexts().at(HardwareBrowserNames::kWritingPresets),
                    [cancel] { cancel->store(true); });
    // Written on the worker, where each slot's outcome is known at once, as WriteBankToUnit needs
    // it.
    QueueJob("Overwriting bank " + bank, kBankJobPriority, [this, bank, popup, cancel, done = std::move(done)] {
        const bool written = WriteBankToUnit(bank, PopupProgress(popup, cancel));
        // Set back however the write ended, since it was no reading of the unit's slots.
        mState.mLoadingState = 0;
        mController.PostStorageCall([popup, done, written] {
            if (popup->close)
                popup->close();
            if (done)
                done(written);
        });
    });
}

// Loads a slot of the active set, unit or bank, into the instance. The current slot and the
// selected row follow even when there is no preset manager to load it.
void QuirvelPresetBrowserController::LoadHardwareSlotInPlugin(uint16_t index)
{
    if (index >= kSlotCount)
        return;
    JuceKorvaneLib::PresetData preset = GetSlot(index).preset;
    if (auto* manager = mController.GetPresetManager())
    {
        // Must precede LoadPreset, whose end reads the marks. True sends the preset on to the
        // unit's edit buffer.
        MarkLoadedFromHardware(true);
        // Drops a request still pending in the loader, so that an older load does not compete with
        // this one.
        if (auto* loader = manager->GetAsyncLoader())
            loader->ResetCurrentRequest();
        JuceKorvaneLib::PresetLoadRequest request;
        request.setIndex = 1;
        manager->LoadPreset(preset, request, 0);
    }
    mState.mCurrentHardwareSlot = index;
    SelectHardwareRow(index);
}

// Passes -1 for an index outside the slots, so the view selects no row. Without a model or a view
// there is nothing to do.
void QuirvelPresetBrowserController::SelectHardwareRow(uint16_t index)
{
    if (mHardwarePresetsController)
        if (IHardwarePresetsView* view = mHardwarePresetsController->GetView())
            view->SelectSlot(index < kSlotCount ? static_cast<int32_t>(index) : -1);
}

void QuirvelPresetBrowserController::ReloadBackups()
{
    GetHardwarePresetsController().RefreshBankNames(true);
}

void QuirvelPresetBrowserController::RefreshCurrentHardwarePreset()
{
    mController.PullStateFromHardware();
}

JuceKorvaneLib::IPresetManager* QuirvelPresetBrowserController::GetLibraryManager() const
{
    return mController.GetPresetManager();
}

void QuirvelPresetBrowserController::LoadPresetOnHardware(uint16_t index, bool refreshAfterwards)
{
    if (index >= kSlotCount)
        return;
    if (!IsHardwareSynchronised())
    {
        KLOG("comm", kLogInfo, "No unit: preset ", index, " is not loaded on the unit");
        return;
    }
    if (!mController.SendSlotParam(kLoadPresetAtId, index))
        KLOG_LOC("comm", kLogError, "The unit did not take LoadPresetAt ", index);
    // Starting a running timer restarts it, so quick steps through several slots end in one
    // refresh, after the last of them.
    if (refreshAfterwards)
        startTimer(kLoadRefreshTimer, kLoadRefreshDelayMs);
}

void QuirvelPresetBrowserController::timerCallback(int timerId)
{
    // Timers are told apart by id: the database timer and unknown ids go to the inherited
    // handlers, and only the load refresh is handled here.
    if (timerId == kDatabaseTimer)
    {
        SoundStoreController::timerCallback(timerId);
        return;
    }
    if (timerId != kLoadRefreshTimer)
    {
        TimerCallback(timerId);
        return;
    }
    // JUCE timers repeat until stopped; without this the edit buffer would be pulled again and
    // again.
    stopTimer(kLoadRefreshTimer);
    // The unit has settled on the slot: its edit buffer comes into the
    // instance, and is not sent back.
    RefreshCurrentHardwarePreset();
}

bool QuirvelPresetBrowserController::ImportBackup(const std::filesystem::path& file)
{
    // A dump file goes to the controller's import. Anything else is taken as a backup archive,
    // which counts as imported when it yields a bank name.
    if (HardwarePresetFiles::IsDumpFile(file))
        return mController.ImportHardwareBackup(file);
    return ImportBackupArchive(file).has_value();
}

} // namespace Korvane::Quirvel
