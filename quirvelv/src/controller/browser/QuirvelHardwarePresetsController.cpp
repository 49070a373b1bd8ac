/*
 * Keeps one display summary per slot for the hardware presets view and carries out that view's
 * operations over several slots: reset, copy, drop, import and save into a library bank. An empty
 * mBankName means the unit is shown, and InitSlot, CopySlots and AddUniquePresetsToBank choose
 * their path by it. Long operations enter the command queue through Queue, and their effects on
 * the view come back through OnMessageThread, which drops them once the model is gone. mLock
 * guards the summaries, clipboard, dragged slots and last import folder; it is held for short
 * copies and searches, not across a download or a write.
 */
#include "browser/QuirvelHardwarePresetsController.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <utility>

#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "basictools/Log.h"
#include "browser/HardwareBankStore.h"
#include "hwpresets/PresetResourceIndex.h"
#include "hwstorage/CommandQueue.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetExchange.h"
#include "jucekorvanelib/Preset/ProductTable.h"

#include <juce_core/juce_core.h>

namespace Korvane::Quirvel {

QuirvelHardwarePresetsController::QuirvelHardwarePresetsController(QuirvelPresetBrowserController& browser,
                                                                   Hardware::PresetResourceIndex& index,
                                                                   Hardware::CommandQueue& commandQueue,
                                                                   Post postToMessageThread)
    : mBrowserController(browser), mResourceIndex(index), mCommandQueue(commandQueue),
      mPost(std::move(postToMessageThread)), mSummaries(kHardwareSlotCount)
{
    // SetSummary files a summary under its own slot number, so each entry must carry its index
    // from the start; by default they would all claim slot 0.
    for (uint16_t slot = 0; slot < kHardwareSlotCount; ++slot)
        mSummaries[slot].slot = slot;
    mBankNames = mBrowserController.ListBanks();
    mLastImportFolder =
        juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getFullPathName().toStdString();
}

// Posted functions share the flag and outlive the model through it, so those still waiting find
// false and do nothing. The flag is a plain bool tested just before the call, so destruction
// belongs on the message thread, where it cannot fall between the test and the call.
QuirvelHardwarePresetsController::~QuirvelHardwarePresetsController()
{
    *mAlive = false;
}

void QuirvelHardwarePresetsController::OnMessageThread(std::function<void()> function)
{
    // The flag is captured as a shared pointer of its own, because reading mAlive through "this"
    // would already touch a destroyed model.
    mPost([alive = mAlive, function = std::move(function)] {
        if (*alive)
            function();
    });
}

void QuirvelHardwarePresetsController::Queue(std::string_view name, std::function<void()> job)
{
    // All jobs of the model enter the queue here, so each one gets the browser's guard; adding to
    // mCommandQueue directly would bypass it.
    mCommandQueue.Add(name, mBrowserController.GuardJob(std::move(job)), 0);
}

HardwarePresetSummary QuirvelHardwarePresetsController::SummaryOf(uint16_t slot, const HardwarePresetSlot& value) const
{
    // The fields are filled by position. The last three are all strings, so swapping two of them
    // would still compile and show, say, the type as the name.
    return HardwarePresetSummary{value.isInit, slot, value.preset.mId.mName, value.preset.mId.mType,
                                 value.preset.mId.mSoundDesigner};
}

HardwarePresetSummary QuirvelHardwarePresetsController::GetSummary(uint16_t slot) const
{
    std::lock_guard<std::mutex> lock(mLock);
    // Returns a copy, so the caller keeps no reference into the vector once the lock is released.
    // A slot of kHardwareSlotCount or more throws std::out_of_range.
    return mSummaries.at(slot);
}

void QuirvelHardwarePresetsController::SetSummary(const HardwarePresetSummary& summary)
{
    std::lock_guard<std::mutex> lock(mLock);
    mSummaries.at(summary.slot) = summary;
}

void QuirvelHardwarePresetsController::RefreshSlots()
{
    // The summaries are replaced before the view is told, so a row that asks for its summary while
    // refreshing gets the new one. The lock is taken per slot, so another thread may meanwhile see
    // new and old summaries side by side.
    for (uint16_t slot = 0; slot < kHardwareSlotCount; ++slot)
        SetSummary(SummaryOf(slot, mBrowserController.GetSlot(slot)));
    OnMessageThread([this] {
        // The view is tested when the function runs, not when it is posted, since SetView may have
        // detached it in between.
        if (mView)
            for (uint16_t slot = 0; slot < kHardwareSlotCount; ++slot)
                mView->RefreshSlotItem(slot);
    });
}

void QuirvelHardwarePresetsController::RefreshSlotFromHardware(uint16_t slot, bool metadataOnly)
{
    // The view is not told here; a caller that wants the row redrawn has to ask for it.
    SetSummary(SummaryOf(slot, mBrowserController.DownloadPresetToMirror(slot, metadataOnly)));
}

void QuirvelHardwarePresetsController::RefreshSummary(uint16_t slot)
{
    SetSummary(SummaryOf(slot, mBrowserController.GetSlot(slot)));
}

void QuirvelHardwarePresetsController::RescanResources()
{
    // A failed scan is logged and goes no further, so the caller's remaining steps still run.
    try
    {
        mResourceIndex.Rescan();
    }
    catch (const std::exception& e)
    {
        KLOG_LOC("controller", kLogError, e.what());
    }
}

std::filesystem::path QuirvelHardwarePresetsController::GetLastImportFolder() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mLastImportFolder;
}

void QuirvelHardwarePresetsController::SetLastImportFolder(std::filesystem::path folder)
{
    std::lock_guard<std::mutex> lock(mLock);
    mLastImportFolder = std::move(folder);
}

void QuirvelHardwarePresetsController::LoadBank(const std::string& name)
{
    mBankName = name;
    // The set has to be switched before RefreshSlots at the end, which reads through GetSlot; the
    // other way round the summaries would describe the set shown before.
    mBrowserController.SelectBank(name);
    // A slot number belongs to one set: slot 12 of the unit is not slot 12 of a bank. Both the
    // current index and the view's selection are therefore cleared on a switch.
    mBrowserController.SetCurrentHardwareIndex(IHardwarePresetBrowser::kNoHardwareIndex);
    if (mView)
    {
        mView->SelectSlot(-1);
        mView->ShowBank(name);
    }
    if (mBackupsList)
        mBackupsList->RebuildItems(false);
    RefreshSlots();
}

void QuirvelHardwarePresetsController::RefreshBankNames(bool notifyList)
{
    mBankNames = mBrowserController.ListBanks();
    if (notifyList && mBackupsList)
        mBackupsList->RebuildItems(true);
}

void QuirvelHardwarePresetsController::MakeUniqueBankName(std::string& name) const
{
    // Compares with the names kept by the last RefreshBankNames, not with the disk, so that has to
    // run after banks were added or removed for the result to be unique.
    name = HardwareBankStore::MakeUniqueBankName(name, mBankNames);
}

void QuirvelHardwarePresetsController::InitSlot(uint16_t slot)
{
    const HardwarePresetSlot init = MakeInitSlot();
    if (!mBankName.empty())
    {
        mBrowserController.UpdatePreset(slot, init);
    }
    else
    {
        // With the unit shown there are two copies to change: the mirror, which the summary is
        // rebuilt from, and the unit's own preset.
        mBrowserController.GetHardwarePresets().Set(slot, init);
        (void)mBrowserController.ErasePresetOnHardware(slot);
    }
    SetSummary(SummaryOf(slot, mBrowserController.GetSlot(slot)));
}

void QuirvelHardwarePresetsController::ResetSlots(const std::set<uint16_t>& slots)
{
    // Without a view nobody can confirm, so nothing is reset.
    if (slots.empty() || mView == nullptr)
        return;
    const bool one = slots.size() == 1;
    const std::string title = "Reset " + std::to_string(slots.size()) + (one ? " preset" : " presets");
    const std::string message = std::string("You will replace ") + (one ? "this preset" : "these presets") +
                                " with an init state. You will not be able to recover your preset. Do you want to "
                                "continue?";
    // The answer may come long after this method returned, so the closure owns a copy of the slots
    // and tests the flag before it touches the model.
    mView->AskToContinue(title, message, [this, alive = mAlive, slots] {
        if (*alive)
            ReinitializeSlots(slots);
    });
}

void QuirvelHardwarePresetsController::ReinitializeSlots(const std::set<uint16_t>& slots)
{
    // Decided once, before queueing, so that the popup, the cancel test and the progress reports
    // agree for the whole job.
    const bool hardware = mBankName.empty();
    // Set by the popup's Cancel and read by the worker, hence atomic. Both closures share
    // ownership, so it stays valid whichever of them is released last.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    if (hardware && mView)
        mView->ShowTransfer(1, [cancelled] { cancelled->store(true); });
    const std::string name = "Reinitializing " + std::to_string(slots.size()) + " slots";
    Queue(name, [this, slots, hardware, cancelled] {
        std::size_t done = 0;
        for (const uint16_t slot : slots)
        {
            // Stopping leaves at once and posts no ending, whereas a cancel breaks out of the loop
            // so that the rows are still refreshed and the popup closed.
            if (mBrowserController.IsStopping())
                return;
            // Tested between slots, so the slot in progress is completed. Cancelling four slots
            // during the second leaves two reset and two untouched.
            if (hardware && cancelled->load())
                break;
            InitSlot(slot);
            ++done;
            if (hardware)
            {
                // The count is raised first, so four slots report 0.25, 0.5, 0.75 and 1. Inside
                // the loop the set cannot be empty, so there is no division by zero.
                const float progress = static_cast<float>(done) / static_cast<float>(slots.size());
                OnMessageThread([this, progress] {
                    if (mView)
                        mView->SetTransferProgress(progress);
                });
            }
        }
        // A cancelled reset ends as a whole one does: the rows show what the
        // slots hold now, the ones reset before the cancel among them, and
        // the instance plays what its slot holds.
        OnMessageThread([this, slots] {
            if (mView == nullptr)
                return;
            for (const uint16_t slot : slots)
                mView->RefreshSlotItem(slot);
            // Also reached for a bank, where ShowTransfer was not called, so a view has to accept
            // an end without a start.
            mView->EndTransfer();
            // Slot 0 is not taken back into the instance, as no current slot.
            if (const int32_t current = mView->GetCurrentSlot(); current > 0)
                mBrowserController.LoadHardwareSlotInPlugin(static_cast<uint16_t>(current));
        });
    });
}

void QuirvelHardwarePresetsController::CopySlots(const std::set<uint16_t>& slots)
{
    // Gathered in a local list without the lock, because downloads take time and would block every
    // reader of the summaries. If one throws, the previous clipboard stays as it was.
    std::vector<HardwarePresetSlot> copied;
    for (const uint16_t slot : slots)
        copied.push_back(mBankName.empty() ? mBrowserController.DownloadPresetToMirror(slot, false) : mBrowserController.GetSlot(slot));
    std::lock_guard<std::mutex> lock(mLock);
    mClipboard = std::move(copied);
}

void QuirvelHardwarePresetsController::SetClipboard(const std::vector<JuceKorvaneLib::PresetData>& presets)
{
    std::lock_guard<std::mutex> lock(mLock);
    mClipboard.clear();
    for (const auto& preset : presets)
        mClipboard.push_back({preset, false});
}

std::vector<HardwarePresetSlot> QuirvelHardwarePresetsController::GetClipboard() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mClipboard;
}

std::vector<HardwarePresetSlot> QuirvelHardwarePresetsController::TakeClipboard()
{
    std::lock_guard<std::mutex> lock(mLock);
    // With GetClipboard followed by a separate clearing, presets copied in between by another
    // thread would be lost.
    return std::exchange(mClipboard, {});
}

void QuirvelHardwarePresetsController::SetDraggedSlots(std::set<uint16_t> slots, bool fromHardware)
{
    // Slots and origin change under one lock, so AddDraggedPresetsFromHW, which reads both under
    // one lock, cannot pair the slots of one drag with the origin of another.
    std::lock_guard<std::mutex> lock(mLock);
    mDraggedSlots = std::move(slots);
    mDragFromHardware = fromHardware;
}

std::set<uint16_t> QuirvelHardwarePresetsController::GetDraggedSlots() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mDraggedSlots;
}

bool QuirvelHardwarePresetsController::IsDragFromHardware() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mDragFromHardware;
}

void QuirvelHardwarePresetsController::SplitByExistence(const std::set<uint16_t>& slots, const std::string& bankName,
                                                        std::set<uint16_t>& newSlots,
                                                        std::map<uint16_t, std::string>& existingSlots) const
{
    // The file a save into the bank writes (the library's save folder of the
    // preset's product).
    JuceKorvaneLib::IPresetManager* manager = mBrowserController.GetLibraryManager();
    // Results are added to the two containers, which are not cleared first. Without a library
    // manager each slot counts as new.
    for (const uint16_t slot : slots)
    {
        JuceKorvaneLib::PresetDataId id = mBrowserController.GetSlot(slot).preset.mId;
        id.mPack = bankName;
        bool exists = false;
        if (manager != nullptr)
        {
            // A negative instrument id is raised to 0 before the cast; -1 would otherwise turn
            // into 4294967295.
            const std::filesystem::path folder =
                manager->GetSaveRoot() /
                JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(std::max(id.mInstrumentId, 0)), true);
            // With an error code a failed lookup does not throw but answers false, so that slot
            // counts as new.
            std::error_code error;
            exists = std::filesystem::exists(
                JuceKorvaneLib::GetPresetFilePath(id, folder, manager->IsSoundDesignMode()), error);
        }
        if (exists)
            existingSlots.emplace(slot, id.mName);
        else
            newSlots.insert(slot);
    }
}

bool QuirvelHardwarePresetsController::SavePresetsToBank(const std::string& bankName,
                                                         const std::set<uint16_t>& slots, bool keepBoth, bool quiet,
                                                         std::string& errorText)
{
    JuceKorvaneLib::IPresetManager* manager = mBrowserController.GetLibraryManager();
    for (const uint16_t slot : slots)
    {
        JuceKorvaneLib::PresetData preset = mBrowserController.GetSlot(slot).preset;
        preset.mId.mPack = bankName;
        // Done inside the loop, so a name is chosen after the earlier slots of the same call were
        // saved.
        if (keepBoth && manager != nullptr)
            manager->MakeUniquePresetName(preset.mId);
        // A missing manager counts as a failed save.
        const bool saved = manager != nullptr && manager->SavePresetFileAndUpdatePresetList(preset, 0, false, 1).ok;
        if (!saved)
        {
            if (!quiet)
                errorText = "Could not save preset : " + preset.mId.mName + " into bank : " + preset.mId.mPack;
            // Slots saved before the failure stay saved. With slots 2, 5 and 9 and a failure at 5,
            // slot 2 is in the bank and 9 is not tried. An empty set returns true.
            return false;
        }
    }
    return true;
}

bool QuirvelHardwarePresetsController::AddUniquePresetsToBank(const std::string& bankName,
                                                              const std::set<uint16_t>& slots, bool keepBoth,
                                                              std::string& errorText)
{
    // A bank's presets can be saved without a download, so the result and the error text are final
    // here. On the queued path true says nothing about the saving, and errorText is left
    // untouched.
    if (!mBankName.empty())
        return SavePresetsToBank(bankName, slots, keepBoth, false, errorText);
    if (mView)
        mView->ShowTransfer(0);
    const std::string name = "Downloading " + std::to_string(slots.size()) + " presets";
    Queue(name, [this, bankName, slots, keepBoth] {
        std::size_t done = 0;
        try
        {
            for (const uint16_t slot : slots)
            {
                // Leaves the loop rather than the job, so the function that saves and closes the
                // popup is still posted.
                if (mBrowserController.IsStopping())
                    break;
                (void)mBrowserController.DownloadPresetToMirror(slot, false);
                const float progress = static_cast<float>(++done) / static_cast<float>(slots.size());
                OnMessageThread([this, progress] {
                    if (mView)
                        mView->SetTransferProgress(progress);
                });
            }
        }
        catch (const std::exception& e)
        {
            // The handler sits outside the loop, so the first failed download ends the
            // downloading, while the popup is still closed by what is posted next.
            KLOG_LOC("controller", kLogError, e.what());
        }
        OnMessageThread([this, bankName, slots, keepBoth] {
            std::string ignored;
            // The caller has long returned and has no use for an error text, so the save is quiet
            // and a failure goes to the log.
            if (!SavePresetsToBank(bankName, slots, keepBoth, true, ignored))
                KLOG_LOC("preset", kLogError, "Could not save the presets into bank : ", bankName);
            if (mView)
                mView->EndTransfer();
        });
    });
    return true;
}

void QuirvelHardwarePresetsController::WriteIntoFreeSlots(const std::vector<HardwarePresetSlot>& presets)
{
    std::set<uint16_t> written;
    // Common ending of all three outcomes: complete, out of slots, or failed. It takes the written
    // slots by reference, which holds because it is called only before this method returns.
    const auto finish = [this, &written](const char* message) {
        try
        {
            // Given just the slots written so far, so the index also follows a partial copy. An
            // exception is caught here because the ending is itself called from a handler, where
            // it would escape the job.
            mResourceIndex.UpdatePresets(written);
        }
        catch (const std::exception& e)
        {
            KLOG_LOC("controller", kLogError, e.what());
        }
        // The text is copied into a string because the function runs later. Null stands for
        // success and becomes an empty text, since a string cannot be built from a null pointer.
        OnMessageThread([this, message = std::string(message ? message : "")] {
            if (!mView)
                return;
            for (uint16_t slot = 0; slot < kHardwareSlotCount; ++slot)
                mView->RefreshSlotItem(slot);
            if (!message.empty())
                mView->ShowMessage(kIncompleteCopyTitle, message);
        });
    };
    // A slot is free when its summary says Init. Returns the first such slot at or after "from",
    // or kHardwareSlotCount when there is none.
    const auto nextFree = [this](uint16_t from) {
        std::lock_guard<std::mutex> lock(mLock);
        uint16_t slot = from;
        while (slot < kHardwareSlotCount && !mSummaries[slot].isInit)
            ++slot;
        return slot;
    };
    try
    {
        uint16_t slot = nextFree(0);
        for (const auto& preset : presets)
        {
            // Tested only while a preset is still waiting, so a list that exactly fills the last
            // free slot ends without the message.
            if (slot >= kHardwareSlotCount)
            {
                finish(kNotEnoughSlotsText);
                return;
            }
            mBrowserController.UpdatePreset(slot, preset);
            written.insert(slot);
            // Searching on from the next slot keeps a slot just written from being chosen again,
            // whatever its summary says by then. With 0, 1 and 3 taken, three presets go to 2, 4
            // and 5.
            slot = nextFree(static_cast<uint16_t>(slot + 1));
        }
    }
    catch (const std::exception& e)
    {
        KLOG_LOC("controller", kLogError, e.what());
        finish("An unknown error happened, not all presets were transferred");
        return;
    }
    finish(nullptr);
}

void QuirvelHardwarePresetsController::AddDraggedPresets(std::vector<JuceKorvaneLib::PresetData> presets)
{
    std::vector<HardwarePresetSlot> slots;
    for (auto& preset : presets)
        slots.push_back({std::move(preset), false});
    // The count has to be read before the capture below moves the list away.
    const std::string name = "Sending " + std::to_string(slots.size()) + " presets";
    Queue(name, [this, slots = std::move(slots)] {
        // The drop came from the view: without it there is no one to show
        // the outcome to, and nothing is written.
        if (mView == nullptr)
        {
            KLOG_LOC("gui", kLogError, "Hardware presets view disappeared !!");
            return;
        }
        WriteIntoFreeSlots(slots);
    });
}

bool QuirvelHardwarePresetsController::AddDraggedPresetsFromHW()
{
    std::set<uint16_t> dragged;
    bool fromHardware = true;
    {
        std::lock_guard<std::mutex> lock(mLock);
        dragged = mDraggedSlots;
        fromHardware = mDragFromHardware;
    }
    if (dragged.empty())
    {
        if (mView)
            mView->ShowMessage(kIncompleteCopyTitle, "Only presets can be dropped here");
        return false;
    }
    // The presets come from the set they were dragged out of, not from
    // whatever the clipboard holds.
    std::vector<HardwarePresetSlot> presets;
    // The presets are copied now, before queueing, so a later drag or a change to the source set
    // does not alter what the job writes. The set's ascending order becomes the order in which
    // free slots are filled.
    HardwarePresetSet& source = fromHardware ? mBrowserController.GetHardwarePresets() : mBrowserController.GetBankPresets();
    for (const uint16_t slot : dragged)
        presets.push_back(source.Get(slot));
    const std::string name = "Downloading " + std::to_string(presets.size()) + " presets";
    Queue(name, [this, presets = std::move(presets)] { WriteIntoFreeSlots(presets); });
    return true;
}

bool QuirvelHardwarePresetsController::ReadHardwarePresetFile(const std::filesystem::path& file,
                                                              JuceKorvaneLib::PresetData& preset)
{
    // A file with neither extension gives false and leaves the preset as it was.
    bool read = false;
    if (HardwarePresetFiles::IsPresetFile(file))
        read = JuceKorvaneLib::PresetData::ReadPresetFile(file, preset, 0);
    else if (HardwarePresetFiles::IsDumpFile(file))
        read = mBrowserController.ReadDumpFile(file, preset);
    // The conversion answers whether it changed the preset, not whether it
    // could: an up-to-date preset converts to itself and still reads fine.
    if (read)
        (void)mBrowserController.ConvertPreset(preset);
    return read;
}

void QuirvelHardwarePresetsController::OnPresetImported(JuceKorvaneLib::PresetData& preset,
                                                         std::vector<JuceKorvaneLib::FileToImport>& files)
{
    // Without a manager the carried files are not placed, but the preset itself is still imported.
    if (JuceKorvaneLib::IPresetManager* manager = mBrowserController.GetLibraryManager())
        manager->InstallPresetFilesFromImport(preset, files, false);
}

std::vector<JuceKorvaneLib::PresetData> QuirvelHardwarePresetsController::ImportPresetFile(
    const std::filesystem::path& file)
{
    std::vector<JuceKorvaneLib::PresetData> presets;
    try
    {
        std::vector<JuceKorvaneLib::PresetDataId> failed;
        // The manager places the embedded files; the reader itself writes
        // none (no content folder).
        (void)JuceKorvaneLib::Import(
            file, presets, failed,
            [this](JuceKorvaneLib::PresetData& preset, std::vector<JuceKorvaneLib::FileToImport>& files) {
                OnPresetImported(preset, files);
            },
            JuceKorvaneLib::ContentFolders{});
    }
    catch (const std::exception& e)
    {
        // Presets read before the error are dropped, so the file is tried afresh as a hardware
        // preset file and the result does not mix both readers.
        presets.clear();
        CLog::Log("preset", kLogError, "An error occured while importing ", file.string(), " : ", e.what());
    }
    if (!presets.empty())
    {
        // Presets of earlier versions of the instrument come up to date, as
        // a hardware preset file's do.
        for (JuceKorvaneLib::PresetData& preset : presets)
            (void)mBrowserController.ConvertPreset(preset);
        return presets;
    }
    JuceKorvaneLib::PresetData preset;
    // ReadHardwarePresetFile already converts what it reads, so no second conversion follows.
    if (ReadHardwarePresetFile(file, preset))
        presets.push_back(std::move(preset));
    return presets;
}

} // namespace Korvane::Quirvel
