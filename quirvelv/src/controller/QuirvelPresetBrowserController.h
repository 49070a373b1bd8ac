#pragma once
// The product's hardware preset browser as far as the controller uses it:
// the bank of the unit's 512 preset slots that the preset resource index
// reads, the transfer of the instance's preset to the unit's edit buffer as
// the queued command "Transfer preset to HW", and the marks of a preset
// that came from the unit. The browser's views come with the editor.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Preset/PresetData.h"
#include "hwpresets/PresetResourceIndex.h"

namespace Korvane::Quirvel {

class QuirvelController;

class QuirvelPresetBrowserController : public Hardware::IPresetBank
{
public:
    static constexpr uint16_t kSlotCount = 512;
    static constexpr const char* kTransferCommandName = "Transfer preset to HW";
    static constexpr int32_t kTransferPriority = 0;

    explicit QuirvelPresetBrowserController(QuirvelController& controller);

    // Queues the sending of the preset to the unit's edit buffer; the
    // hardware-transfer flag stays set until the command has ended.
    void TransferPresetToHardware(const JuceKorvaneLib::PresetData& preset);

    void SetHardwareTransfer(bool busy) { mHardwareTransfer = busy; }
    bool IsHardwareTransfer() const { return mHardwareTransfer.load(); }
    // The two marks of a preset loaded from the unit.
    void MarkLoadedFromHardware();
    bool IsLoadedFromHardware() const { return mLoadedFromHardware.load() && mShownAsHardware.load(); }
    // Transfers ended and the last one's result.
    uint64_t GetTransfersDone() const { return mTransfersDone.load(); }
    bool GetLastTransferResult() const { return mLastTransferResult.load(); }

    // The bank: slot presets as last read from the unit (empty until then).
    View GetPresets() const override { return {mBank.size(), mBank.data()}; }
    const JuceKorvaneLib::PresetData& GetPreset(uint16_t slot) const override;
    void SetPreset(uint16_t slot, const JuceKorvaneLib::PresetData& preset);

private:
    QuirvelController& mController;
    std::vector<JuceKorvaneLib::PresetData> mBank;
    std::atomic<bool> mHardwareTransfer{false};
    std::atomic<bool> mLoadedFromHardware{false};
    std::atomic<bool> mShownAsHardware{false};
    std::atomic<uint64_t> mTransfersDone{0};
    std::atomic<bool> mLastTransferResult{false};
};

} // namespace Korvane::Quirvel
