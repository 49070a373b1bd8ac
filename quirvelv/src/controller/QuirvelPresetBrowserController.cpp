#include "QuirvelPresetBrowserController.h"

#include <stdexcept>

#include "QuirvelController.h"
#include "basictools/Log.h"
#include "hwstorage/CommandQueue.h"

namespace Korvane::Quirvel {

QuirvelPresetBrowserController::QuirvelPresetBrowserController(QuirvelController& controller)
    : mController(controller), mBank(kSlotCount)
{
}

void QuirvelPresetBrowserController::TransferPresetToHardware(const JuceKorvaneLib::PresetData& preset)
{
    SetHardwareTransfer(true);
    mController.GetCommandQueue().Add(
        kTransferCommandName,
        [this, preset](Hardware::CommandQueue&) {
            // The queue ends before this object: the command may use it.
            const bool stored = mController.StorePreset(static_cast<uint16_t>(QuirvelController::kEditBufferIndex),
                                                        preset);
            if (!stored)
                KLOG("comm", kLogError, "Transfer preset to HW failed: ", preset.mId.mName);
            mLastTransferResult = stored;
            ++mTransfersDone;
            SetHardwareTransfer(false);
        },
        kTransferPriority);
}

void QuirvelPresetBrowserController::MarkLoadedFromHardware()
{
    mHardwareTransfer = true;
    mLoadedFromHardware = true;
    mShownAsHardware = true;
}

const JuceKorvaneLib::PresetData& QuirvelPresetBrowserController::GetPreset(uint16_t slot) const
{
    if (slot >= mBank.size())
        throw std::out_of_range("preset slot " + std::to_string(slot));
    return mBank[slot];
}

void QuirvelPresetBrowserController::SetPreset(uint16_t slot, const JuceKorvaneLib::PresetData& preset)
{
    if (slot >= mBank.size())
        throw std::out_of_range("preset slot " + std::to_string(slot));
    mBank[slot] = preset;
}

} // namespace Korvane::Quirvel
