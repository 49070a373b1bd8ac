#pragma once
// The product's hardware preset browser as far as the controller and the
// toolbar use it: the bank of the unit's 512 preset slots that the preset
// resource index reads, the transfer of the instance's preset to the unit's
// edit buffer as the queued command "Transfer preset to HW", the marks of a
// preset that came from the unit, stepping through the unit's slots and
// importing backups. The browser object belongs to the preset manager; what
// queued commands and the index use lives in the controller's
// HardwarePresetState, which outlives every command.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IBrowserInstrumentList.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "hwpresets/PresetResourceIndex.h"
#include "ui/IHardwarePresetBrowser.h"

namespace Korvane::Quirvel {

class QuirvelController;

// The controller-owned state behind the browser.
class HardwarePresetState : public Hardware::IPresetBank
{
public:
    static constexpr uint16_t kSlotCount = 512;

    HardwarePresetState() : mBank(kSlotCount) {}

    View GetPresets() const override { return {mBank.size(), mBank.data()}; }
    const JuceKorvaneLib::PresetData& GetPreset(uint16_t slot) const override;
    void SetPreset(uint16_t slot, const JuceKorvaneLib::PresetData& preset);

    std::atomic<bool> hardwareTransfer{false};
    std::atomic<bool> loadedFromHardware{false};
    std::atomic<bool> shownAsHardware{false};
    std::atomic<uint64_t> transfersDone{0};
    std::atomic<bool> lastTransferResult{false};
    std::atomic<bool> hardwareBrowsing{false};
    std::atomic<uint16_t> hardwareIndex{IHardwarePresetBrowser::kNoHardwareIndex};
    // Set once the unit's preset list has been read into the bank.
    std::atomic<bool> bankRead{false};
    // The last backup imported (".qrvdump").
    std::mutex backupLock;
    std::vector<JuceKorvaneLib::PresetData> backups;

private:
    std::vector<JuceKorvaneLib::PresetData> mBank;
};

class QuirvelPresetBrowserController : public JuceKorvaneLib::PresetBrowserController,
                                       public IHardwarePresetBrowser,
                                       public JuceKorvaneLib::DeclarativeUI::IBrowserInstrumentList
{
public:
    static constexpr uint16_t kSlotCount = HardwarePresetState::kSlotCount;
    static constexpr const char* kTransferCommandName = "Transfer preset to HW";
    static constexpr int32_t kTransferPriority = 0;

    QuirvelPresetBrowserController(JuceKorvaneLib::IPresetManager& manager, std::filesystem::path presetLocation,
                                   QuirvelController& controller);

    // Queues the sending of the preset to the unit's edit buffer; the
    // hardware-transfer flag stays set until the command has ended.
    void TransferPresetToHardware(const JuceKorvaneLib::PresetData& preset);

    void SetHardwareTransfer(bool busy) { mState.hardwareTransfer = busy; }
    bool IsHardwareTransfer() const { return mState.hardwareTransfer.load(); }
    // The two marks of a preset loaded from the unit.
    void MarkLoadedFromHardware();
    bool IsLoadedFromHardware() const { return mState.loadedFromHardware.load() && mState.shownAsHardware.load(); }
    // Transfers ended and the last one's result.
    uint64_t GetTransfersDone() const { return mState.transfersDone.load(); }
    bool GetLastTransferResult() const { return mState.lastTransferResult.load(); }

    // The bank: slot presets as last read from the unit (empty until then).
    const JuceKorvaneLib::PresetData& GetPreset(uint16_t slot) const { return mState.GetPreset(slot); }
    void SetPreset(uint16_t slot, const JuceKorvaneLib::PresetData& preset) { mState.SetPreset(slot, preset); }

    // The instruments the browser shows: the product alone (its name in the
    // product table) unless the preset database's configuration names
    // others. The editor's builder counts them.
    std::vector<std::string> GetInstrumentKeys() const override { return mInstrumentNames; }
    void SetInstrumentNames(std::vector<std::string> names) { mInstrumentNames = std::move(names); }

    // IHardwarePresetBrowser
    void SetHardwareBrowsing(bool on) { mState.hardwareBrowsing = on; }
    bool IsHardwareBrowsing() const override { return mState.hardwareBrowsing.load(); }
    uint16_t GetCurrentHardwareIndex() const override { return mState.hardwareIndex.load(); }
    void SetCurrentHardwareIndex(uint16_t index) override { mState.hardwareIndex = index; }
    void SelectHardwareRow(uint16_t) override {}
    bool HasHardwarePresets() const override { return mState.bankRead.load(); }
    void LoadHardwarePreset(uint16_t index) override;
    void AskUnitToLoadPreset(uint16_t index) override;
    bool ImportBackup(const std::filesystem::path& file) override;
    void ReloadBackups() override {}

private:
    QuirvelController& mController;
    HardwarePresetState& mState;
    std::vector<std::string> mInstrumentNames;
};

} // namespace Korvane::Quirvel
