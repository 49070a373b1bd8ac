// The product controller's side of the editor: its UI builder, the device
// selector's road to the instance, the content actions' host, and the
// hardware browser's requests to the unit.
#include <juce_events/juce_events.h>

#include "ParamConverter.h"
#include "QuirvelContentHost.h"
#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "basictools/Log.h"
#include "ui/DeviceSelectorComponent.h"
#include "ui/QuirvelUIBuilder.h"

namespace Korvane::Quirvel {

namespace {
constexpr uint32_t kLoadPresetAtId = 0x7014;
} // namespace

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

bool QuirvelController::SendSlotParam(uint32_t hardwareId, uint16_t slot)
{
    const auto transferer = HoldTransferer();
    if (transferer == nullptr)
        return false;
    const float normalized = static_cast<float>(slot) / 511.0f;
    HwVstTools::ParamEntry entry;
    entry.hardwareId = hardwareId;
    entry.value = static_cast<int16_t>(HwVstTools::ParamConverter::NormalizedToHardware(
        normalized, GetNormalizationType(hardwareId), HwVstTools::ParamRange{}));
    return transferer->SendParameters({entry}).IsOk();
}

void QuirvelController::SendLoadPresetAt(uint16_t index)
{
    const auto transferer = HoldTransferer();
    if (transferer == nullptr)
    {
        KLOG("comm", kLogInfo, "No unit: preset ", index, " is not loaded on the unit");
        return;
    }
    const float normalized = static_cast<float>(index) / 511.0f;
    HwVstTools::ParamEntry entry;
    entry.hardwareId = kLoadPresetAtId;
    entry.value = static_cast<int16_t>(HwVstTools::ParamConverter::NormalizedToHardware(
        normalized, GetNormalizationType(kLoadPresetAtId), HwVstTools::ParamRange{}));
    if (!transferer->SendParameters({entry}).IsOk())
        KLOG("comm", kLogError, "The unit did not take LoadPresetAt ", index);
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
