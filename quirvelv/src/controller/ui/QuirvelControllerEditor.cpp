// The product controller's side of the editor: its UI builder, the device
// selector's road to the instance, the content actions' host, and the
// hardware browser's requests to the unit.
#include <array>
#include <utility>

#include <juce_events/juce_events.h>

#include "ParamConverter.h"
#include "QuirvelContentHost.h"
#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "basictools/Log.h"
#include "ui/DeviceSelectorComponent.h"
#include "ui/QuirvelUIBuilder.h"

namespace Korvane::Quirvel {

std::unique_ptr<WrapperLib::GuiBuilder> QuirvelController::CreateUIBuilder(
    uint32_t slot, JuceKorvaneLib::DeclarativeUI::SmartComponent* root)
{
    auto builder = std::make_unique<QuirvelUIBuilder>(*this, root, static_cast<int32_t>(slot));
    builder->GetShared().mNumericConstants["SHOW_FW_BUTTONS"] = 1.0;
    builder->SelectSkin();
    return builder;
}

HwVstTools::IDeviceSelectorHost& QuirvelController::GetDeviceSelectorHost()
{
    if (!mDeviceSelectorHost)
        mDeviceSelectorHost = std::make_unique<HwVstTools::LinkDeviceSelectorHost>(
            *this, [this] { return GetUpdateController(); });
    return *mDeviceSelectorHost;
}

void QuirvelController::SetDeviceSelector(HwVstTools::DeviceSelectorComponent* selector)
{
    mDeviceSelector = std::make_unique<juce::Component::SafePointer<HwVstTools::DeviceSelectorComponent>>(selector);
}

HwVstTools::DeviceSelectorComponent* QuirvelController::GetDeviceSelector() const
{
    return mDeviceSelector ? mDeviceSelector->getComponent() : nullptr;
}

void QuirvelController::OnConnectionTableShown(const HwVstTools::ConnectionTable& table)
{
    // The refresh runs on the message thread with this notification's copy
    // of the table; a selector gone with its editor is skipped.
    PostIfAlive([this, table] {
        if (HwVstTools::DeviceSelectorComponent* selector = GetDeviceSelector())
            selector->RefreshFromNotification(table, GetCurrentConnectionId());
    });
}

void QuirvelController::MarkConnectionUpdating(const Pansync::ConnectionId& id, bool updating)
{
    PostIfAlive([this, id, updating] {
        if (HwVstTools::DeviceSelectorComponent* selector = GetDeviceSelector())
            selector->SetConnectionUpdating(id, updating);
    });
}

IContentHost& QuirvelController::GetContentHost()
{
    if (!mContentHost)
        mContentHost = std::make_unique<QuirvelContentHost>(*this);
    return *mContentHost;
}

uint32_t QuirvelController::RemapHardwareId(uint32_t hardwareId)
{
    // (hardware id, id on the unit): the Quirvel's firmware takes every slot
    // command under its own id, so the table holds no row; a firmware that
    // moves one gets its row here.
    static constexpr std::array<std::pair<uint32_t, uint32_t>, 0> kRemappedHardwareIds{};
    for (const auto& [from, to] : kRemappedHardwareIds)
        if (from == hardwareId)
            return to;
    return hardwareId;
}

bool QuirvelController::SendSlotParam(uint32_t hardwareId, uint16_t slot)
{
    const auto transferer = HoldTransferer();
    if (transferer == nullptr)
        return false;
    const uint32_t remoteId = RemapHardwareId(hardwareId);
    const float normalized = SlotParamValue(slot);
    HwVstTools::ParamEntry entry;
    entry.hardwareId = remoteId;
    entry.value = static_cast<int16_t>(HwVstTools::ParamConverter::NormalizedToHardware(
        normalized, GetNormalizationType(remoteId), HwVstTools::ParamRange{}));
    return transferer->SendParameters({entry}).IsOk();
}

bool QuirvelController::ImportHardwareBackup(const std::filesystem::path& file)
{
    auto* converter = GetPresetConverter();
    if (converter == nullptr)
        return false;
    std::vector<uint8_t> data;
    converter->ReadRawPresetFile(data, file.wstring());
    JuceKorvaneLib::PresetData preset;
    if (data.empty() || !converter->ConvertPresetFromDataToSDK(data, preset))
        return false;
    std::lock_guard<std::mutex> lock(GetHardwarePresetState().backupLock);
    GetHardwarePresetState().backups.push_back(std::move(preset));
    return true;
}

} // namespace Korvane::Quirvel
