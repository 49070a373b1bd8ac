#include "QuirvelPresetBrowserController.h"

#include <stdexcept>

#include "jucekorvanelib/Preset/ProductTable.h"
#include "QuirvelController.h"
#include "wrapperlib/VST3/AsyncPresetLoader.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "basictools/Log.h"
#include "hwstorage/CommandQueue.h"

namespace Korvane::Quirvel {

const JuceKorvaneLib::PresetData& HardwarePresetState::GetPreset(uint16_t slot) const
{
    if (slot >= mBank.size())
        throw std::out_of_range("preset slot " + std::to_string(slot));
    return mBank[slot];
}

void HardwarePresetState::SetPreset(uint16_t slot, const JuceKorvaneLib::PresetData& preset)
{
    if (slot >= mBank.size())
        throw std::out_of_range("preset slot " + std::to_string(slot));
    mBank[slot] = preset;
}

QuirvelPresetBrowserController::QuirvelPresetBrowserController(JuceKorvaneLib::IPresetManager& manager,
                                                               std::filesystem::path presetLocation,
                                                               QuirvelController& controller)
    : PresetBrowserController(manager, std::move(presetLocation)), mController(controller),
      mState(controller.GetHardwarePresetState()),
      mInstrumentNames{JuceKorvaneLib::GetProductName(JuceKorvaneLib::kOwnProductId)}
{
}

void QuirvelPresetBrowserController::TransferPresetToHardware(const JuceKorvaneLib::PresetData& preset)
{
    SetHardwareTransfer(true);
    // The command uses the controller and its state only: the queue ends
    // before them, while this browser may go with the preset manager.
    QuirvelController& controller = mController;
    HardwarePresetState& state = mState;
    controller.GetCommandQueue().Add(
        kTransferCommandName,
        [&controller, &state, preset](Hardware::CommandQueue&) {
            const bool stored =
                controller.StorePreset(static_cast<uint16_t>(QuirvelController::kEditBufferIndex), preset);
            if (!stored)
                KLOG("comm", kLogError, "Transfer preset to HW failed: ", preset.mId.mName);
            state.lastTransferResult = stored;
            ++state.transfersDone;
            state.hardwareTransfer = false;
        },
        kTransferPriority);
}

void QuirvelPresetBrowserController::MarkLoadedFromHardware()
{
    mState.hardwareTransfer = true;
    mState.loadedFromHardware = true;
    mState.shownAsHardware = true;
}

void QuirvelPresetBrowserController::LoadHardwarePreset(uint16_t index)
{
    if (index >= kSlotCount)
        return;
    JuceKorvaneLib::PresetData preset = mState.GetPreset(index);
    if (auto* manager = mController.GetPresetManager())
    {
        MarkLoadedFromHardware();
        if (auto* loader = manager->GetAsyncLoader())
            loader->ResetCurrentRequest();
        JuceKorvaneLib::PresetLoadRequest request;
        request.setIndex = 1;
        manager->LoadPreset(preset, request, 0);
    }
}

void QuirvelPresetBrowserController::AskUnitToLoadPreset(uint16_t index)
{
    if (index >= kSlotCount)
        return;
    mController.SendLoadPresetAt(index);
}

bool QuirvelPresetBrowserController::ImportBackup(const std::filesystem::path& file)
{
    return mController.ImportHardwareBackup(file);
}

} // namespace Korvane::Quirvel
