#pragma once
// The model behind the hardware presets view: one display summary per slot
// of the set the view shows (the unit's mirror, or a saved bank), the names
// of the saved banks, a clipboard of copied presets and the slots being
// dragged, and the operations of the view over several slots. Long
// operations run on the command queue's worker, as jobs the browser guards;
// whatever reaches the view is posted to the message thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "browser/HardwarePresetSet.h"

namespace Korvane::Quirvel {

class QuirvelPresetBrowserController;
namespace Hardware {
class CommandQueue;
class PresetResourceIndex;
} // namespace Hardware

struct HardwarePresetSummary
{
    bool isInit = true;
    uint16_t slot = 0;
    std::string name;
    std::string type;
    std::string soundDesigner;
    bool operator==(const HardwarePresetSummary&) const = default;
};

// What the model tells the view (on the message thread).
class IHardwarePresetsView
{
public:
    virtual ~IHardwarePresetsView() = default;
    virtual void RefreshSlotItem(uint16_t slot) = 0;
    // -1: no slot.
    virtual void SelectSlot(int32_t slot) = 0;
    // The view now shows the bank (empty: the unit).
    virtual void ShowBank(const std::string& bankName) = 0;
    virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
    // A warning asking whether to go on: "Yes" runs the action, "Cancel"
    // only closes.
    virtual void AskToContinue(const std::string& title, const std::string& text, std::function<void()> onYes)
    {
        (void)title;
        (void)text;
        (void)onYes;
    }
    // The "Synchronization" popup of a transfer from (0) or to (1) the
    // unit, its progress and its end. Its Cancel button, when pressed, runs
    // onCancel (none: the transfer cannot be cancelled).
    virtual void ShowTransfer(int direction, std::function<void()> onCancel = {})
    {
        (void)direction;
        (void)onCancel;
    }
    virtual void SetTransferProgress(float fraction) { (void)fraction; }
    virtual void EndTransfer() {}
    // The toolbar's colour after a load into the instance.
    virtual void UpdateToolbarColor() {}
    // The unit's slots read into the view (the link is synchronised).
    virtual void LoadHardwarePresets() {}
    // The slot the view shows as current; -1 when none is.
    virtual int32_t GetCurrentSlot() const { return -1; }
};

// What the model tells the backups list (on the message thread).
class IHardwareBackupsList
{
public:
    virtual ~IHardwareBackupsList() = default;
    // One row per saved bank again (rebuild), and the highlights refreshed.
    virtual void RebuildItems(bool rebuild) = 0;
};

class QuirvelHardwarePresetsController
{
public:
    using Post = std::function<void(std::function<void()>)>;

    // The queue is the instance's command queue: the model's jobs run on its
    // worker, guarded by the browser (dropped once the browser goes).
    QuirvelHardwarePresetsController(QuirvelPresetBrowserController& browser, Hardware::PresetResourceIndex& index,
                                     Hardware::CommandQueue& commandQueue, Post postToMessageThread);
    ~QuirvelHardwarePresetsController();

    void SetView(IHardwarePresetsView* view) { mView = view; }
    IHardwarePresetsView* GetView() const { return mView; }
    void SetBackupsList(IHardwareBackupsList* list) { mBackupsList = list; }
    IHardwareBackupsList* GetBackupsList() const { return mBackupsList; }

    HardwarePresetSummary GetSummary(uint16_t slot) const;
    void SetSummary(const HardwarePresetSummary& summary);
    // Every summary rebuilt from the shown set, and its item refreshed.
    void RefreshSlots();
    // One slot downloaded into the mirror and its summary rebuilt (worker).
    void RefreshSlotFromHardware(uint16_t slot, bool metadataOnly);
    // The slot's summary rebuilt from the shown set.
    void RefreshSummary(uint16_t slot);
    // The index of the unit's samples and wavetables read again.
    void RescanResources();

    // Where the next import's file chooser starts (the last import's folder).
    std::filesystem::path GetLastImportFolder() const;
    void SetLastImportFolder(std::filesystem::path folder);

    // Shows a bank, or the unit with an empty name.
    void LoadBank(const std::string& name);
    const std::string& GetBankName() const { return mBankName; }
    // The saved banks read again; with notifyList the backups list rebuilds
    // its rows.
    void RefreshBankNames(bool notifyList = false);
    const std::vector<std::string>& GetBankNames() const { return mBankNames; }
    // name, else "name (1)", "name (2)"... the first not saved.
    void MakeUniqueBankName(std::string& name) const;

    // The Init preset into a slot: the bank's file in a bank, erased on the
    // unit otherwise.
    void InitSlot(uint16_t slot);
    // Asks the view's user whether the slots are to be put back to Init
    // ("Reset N presets"); "Yes" reinitializes them. Nothing for no slot.
    void ResetSlots(const std::set<uint16_t>& slots);
    // The Init preset into each slot, in ascending order, as the queued
    // command "Reinitializing N slots". On the unit it runs under the
    // synchronization popup, whose Cancel stops it before the next slot;
    // then the slots' rows are refreshed, the popup hidden and the view's
    // current slot (above 0) loaded into the instance again.
    void ReinitializeSlots(const std::set<uint16_t>& slots);

    // The clipboard: the presets of the slots, in slot order (downloaded
    // from the unit in full when the unit is shown).
    void CopySlots(const std::set<uint16_t>& slots);
    void SetClipboard(const std::vector<JuceKorvaneLib::PresetData>& presets);
    std::vector<HardwarePresetSlot> GetClipboard() const;
    // The clipboard's presets, leaving it empty (one step under the lock).
    std::vector<HardwarePresetSlot> TakeClipboard();

    // The slots dragged out of the view, and whether they are the unit's.
    void SetDraggedSlots(std::set<uint16_t> slots, bool fromHardware);
    std::set<uint16_t> GetDraggedSlots() const;
    bool IsDragFromHardware() const;

    // The slots whose preset, put into the library's bank `bankName`,
    // already has a file there (with the preset's name), and the others.
    void SplitByExistence(const std::set<uint16_t>& slots, const std::string& bankName,
                          std::set<uint16_t>& newSlots, std::map<uint16_t, std::string>& existingSlots) const;
    // The slots' presets of the shown set saved into the library's bank
    // (with keepBoth under names made unique); at the first failure false,
    // and unless quiet the error text.
    bool SavePresetsToBank(const std::string& bankName, const std::set<uint16_t>& slots, bool keepBoth, bool quiet,
                           std::string& errorText);
    // A bank shown: saved at once. The unit shown: the slots are read in
    // full first ("Downloading %1% presets", under the view's popup), then
    // saved on the message thread; true once queued.
    bool AddUniquePresetsToBank(const std::string& bankName, const std::set<uint16_t>& slots, bool keepBoth,
                                std::string& errorText);

    // Presets dragged from the preset browser's result rows, written into
    // the free slots in ascending order ("Sending %1% presets").
    void AddDraggedPresets(std::vector<JuceKorvaneLib::PresetData> presets);
    // Any other drop: the dragged slots read again from the set they came
    // from ("Downloading %1% presets"). Refused, with a message, when no
    // slot was dragged out of the view.
    bool AddDraggedPresetsFromHW();

    // A ".qrvx" or ".qrvdump" file (any case) read and converted.
    bool ReadHardwarePresetFile(const std::filesystem::path& file, JuceKorvaneLib::PresetData& preset);
    // Each preset the library's importer reads for a slot, with the files it
    // carries (samples, wavetables): the instance's preset manager places
    // them, as an import into the library does.
    void OnPresetImported(JuceKorvaneLib::PresetData& preset, std::vector<JuceKorvaneLib::FileToImport>& files);
    // The presets of one chosen file: the library's importer first (preset
    // files and preset archives), a file it finds nothing in then read as a
    // hardware preset file. Empty when neither reads it.
    std::vector<JuceKorvaneLib::PresetData> ImportPresetFile(const std::filesystem::path& file);

    static constexpr const char* kIncompleteCopyTitle = "Incomplete copy";
    static constexpr const char* kNotEnoughSlotsText = "There were not enough free slots to copy all the presets";

private:
    HardwarePresetSummary SummaryOf(uint16_t slot, const HardwarePresetSlot& value) const;
    // Writes the presets into the free slots (worker).
    void WriteIntoFreeSlots(const std::vector<HardwarePresetSlot>& presets);
    void OnMessageThread(std::function<void()> function);
    // A job of the model on the command queue, at priority 0.
    void Queue(std::string_view name, std::function<void()> job);

    QuirvelPresetBrowserController& mBrowserController;
    Hardware::PresetResourceIndex& mResourceIndex;
    Hardware::CommandQueue& mCommandQueue;
    Post mPost;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);

    mutable std::mutex mLock; // the summaries, clipboard and dragged slots
    std::vector<HardwarePresetSummary> mSummaries;
    std::vector<HardwarePresetSlot> mClipboard;
    std::set<uint16_t> mDraggedSlots;
    bool mDragFromHardware = true;

    std::vector<std::string> mBankNames;
    std::string mBankName;
    std::filesystem::path mLastImportFolder;
    IHardwarePresetsView* mView = nullptr;
    IHardwareBackupsList* mBackupsList = nullptr;
};

} // namespace Korvane::Quirvel
