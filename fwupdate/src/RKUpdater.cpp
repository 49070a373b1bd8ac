#include "fwupdate/RKUpdater.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "basictools/Log.h"
#include "fwupdate/CommunicationHelper.h"
#include "fwupdate/FlashingToolWords.h"
#include "korvaneusblib/DeviceManager.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;

namespace Korvane::FwUpdate {

namespace {
constexpr const char* kRkCategory = "usb.update";
constexpr int32_t kRkLoaderVendorId = 0x2207;
constexpr int32_t kRkLoaderProductId = 0x330C;
constexpr int32_t kLoaderProductIdOfUnit = 0x702;
constexpr uint32_t kRkCommandTimeoutMs = 5000;
constexpr int32_t kRkCommandPollMs = 50;
constexpr int kRebootTries = 5;

void RkPause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Characters of a UTF-8 text.
size_t RkCharacters(const std::string& text)
{
    size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u)
            ++count;
    return count;
}

std::string RkLower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

std::string FindRKUpdaterTool()
{
    const auto found = RKExecWrapper::FindTool();
    if (!found)
        throw std::runtime_error("Could not find executable tool to process the update.");
    CLog::Log(kRkCategory, kLogNotice, "Found RKUpdater at ", found->string());
    return found->string();
}

RKUpdater::RKUpdater(uint16_t productId, Progression* progression)
    : IUpdater(productId, progression), mTool(progression)
{
    mTool.SetToolPath(FindRKUpdaterTool());
}

bool RKUpdater::IsLoaderIdentity(const USB::UniqueDeviceIdentifier& unit)
{
    return unit.mVendorId == kRkLoaderVendorId || unit.mProductId == kLoaderProductIdOfUnit;
}

std::optional<USB::UniqueDeviceIdentifier> RKUpdater::ListedLoader(const std::string& serial)
{
    if (mDeviceManager == nullptr)
        return std::nullopt;
    mDeviceManager->Refresh();
    auto* libusb = dynamic_cast<USB::LibusbDeviceManager*>(mDeviceManager);
    for (const auto& device : mDeviceManager->GetDevices())
        if (device.mVendorId == kRkLoaderVendorId && device.mProductId == kRkLoaderProductId &&
            (serial.empty() || RkLower(device.mSerialNumber) == RkLower(serial)) &&
            (libusb == nullptr || libusb->HasLoaderInterface(device)))
            return device;
    return std::nullopt;
}

bool RKUpdater::TryDevicePaths(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
    {
        mTool.SetDevicePath(path);
        if (mTool.ReadFlashInfo())
            return true;
    }
    return false;
}

bool RKUpdater::FindSerialDevice()
{
    if (!Platform::HasRegistry())
    {
        std::vector<std::string> listed;
        if (mDeviceManager == nullptr)
            return false;
        mDeviceManager->Refresh();
        for (const auto& device : mDeviceManager->GetDevices())
            if (device.mVendorId == kRkLoaderVendorId && device.mProductId == kRkLoaderProductId)
                listed.push_back(device.mUid);
        return TryDevicePaths(listed);
    }
    std::vector<std::string> subKeys;
    if (!Platform::ListLocalMachineSubKeys(kLoaderDevicesKey, subKeys) || subKeys.empty())
        return false;
    // The registry's limits: a sub-key name of 255 characters, a key path of
    // 512 and a device path of 512 bytes; an entry beyond them is skipped
    // as one that cannot be read.
    std::vector<std::string> paths;
    for (const std::string& name : subKeys)
    {
        if (RkCharacters(name) > 255)
            continue;
        const std::string parameters = std::string(kLoaderDevicesKey) + "\\" + name + "\\Device Parameters";
        if (RkCharacters(parameters) > 512)
            continue;
        std::string symbolicName;
        if (!Platform::ReadLocalMachineText(parameters, "SymbolicName", symbolicName) || symbolicName.size() >= 512)
            continue;
        paths.push_back(std::move(symbolicName));
    }
    return TryDevicePaths(paths);
}

void RKUpdater::UpdateSetup(Result& out, UpdaterContext& context)
{
    mDeviceManager = context.deviceManager;
    bool inLoader = false;
    std::string serial;
    uint16_t productId = 0;
    if (IsLoaderIdentity(context.unit))
    {
        const auto listed = mTool.GetDevice(context.unit);
        if (listed && !listed->maskrom)
        {
            inLoader = true;
            serial = listed->serialNumber;
            productId = listed->productId;
            if (!FindSerialDevice())
            {
                CLog::Log(kRkCategory, kLogError, "RKUpdater::UpdateSetup: Cannot find serial device from registry");
                out = kUpdateError;
                return;
            }
        }
    }
    else if (const auto loader = ListedLoader(context.unit.mSerialNumber))
    {
        inLoader = true;
        serial = loader->mSerialNumber;
        productId = static_cast<uint16_t>(loader->mProductId);
    }
    if (inLoader)
    {
        mReady = true;
        mTool.SetProductId(productId);
        mTool.SetSerialNumber(serial);
        CLog::Log(kRkCategory, kLogWarning, "RKUpdater::UpdateSetup: Device already in loader mode");
        out = kSuccess;
        return;
    }

    mProgression->SetStatus(kStatusUnknown, 0.0f);
    SetStatusText("Rebooting device...");
    if (mProgression->GetTotalWeight() != 0 &&
        mProgression->GetCurrentPackageIndex() < mProgression->GetPackageCount())
        mProgression->UpdateOverallProgress();
    mUnit = context.unit;
    Result sent = Updater::StartRemoteCommand(context.unit, context.deviceManager, context.maxPacketSize,
                                              "[dfu].rebootloader", {}, kRkCommandTimeoutMs, kRkCommandPollMs);
    for (int left = kRebootTries - 1; !sent.Ok() && left > 0; --left)
    {
        CLog::Log(kRkCategory, kLogError, "Failed to send [dfu].rebootloader command. ", left, " tries left.");
        sent = Updater::StartRemoteCommand(context.unit, context.deviceManager, context.maxPacketSize,
                                           "[dfu].rebootloader", {}, kRkCommandTimeoutMs, kRkCommandPollMs);
    }
    if (WaitRebootInLoader(context))
    {
        CLog::Log(kRkCategory, kLogNotice, "RKUpdater::UpdateSetup: Device successfuly reboot in loader mode");
        out = kSuccess;
        return;
    }
    CLog::Log(kRkCategory, kLogError, "Failed to reboot device in loader mode");
    out = kUpdateError;
}

bool RKUpdater::WaitRebootInLoader(UpdaterContext& context)
{
    CLog::Log(kRkCategory, kLogInfo, "RKUpdater::WaitRebootInLoader: waiting for loader device ",
              context.unit.ToString());
    bool found = false;
    for (int poll = 0; poll < kLoaderPolls && !found; ++poll)
    {
        if (IsLoaderIdentity(context.unit))
        {
            const auto listed = mTool.GetDevice(context.unit);
            if (listed && !listed->maskrom)
            {
                mTool.SetSerialNumber(listed->serialNumber);
                mTool.SetProductId(listed->productId);
                if (!FindSerialDevice())
                    return false;
                found = true;
            }
        }
        else if (const auto loader = ListedLoader(context.unit.mSerialNumber))
        {
            mTool.SetSerialNumber(loader->mSerialNumber);
            mTool.SetProductId(static_cast<uint16_t>(loader->mProductId));
            found = true;
        }
        if (!found)
            RkPause(kPollMs);
    }
    mReady = found;
    if (!found)
        CLog::Log(kRkCategory, kLogError, "RKUpdater::WaitRebootInLoader: watchdog expired");
    if (found)
        CLog::Log(kRkCategory, kLogInfo, "RKUpdater::WaitRebootInLoader: loader device found!");
    else
        CLog::Log(kRkCategory, kLogError, "RKUpdater::WaitRebootInLoader: loader device not found");
    return found;
}

Result RKUpdater::UpdateFW(UpdateParameters* parameters)
{
    if (!mReady)
    {
        CLog::Log(kRkCategory, kLogError,
                  "RKUpdater is not initialized. Something went wrong during the setup phase.");
        return kUpdateError;
    }
    mProgression->SetStatus(kStatusInstalling, 0.0f);
    const uint64_t n = mProgression->GetCurrentPackageIndex() + 1;
    SetStatusText("Installing image " + std::to_string(n) + "/" + std::to_string(parameters->imageCount));
    if (mProgression->GetTotalWeight() != 0 &&
        mProgression->GetCurrentPackageIndex() < mProgression->GetPackageCount())
        mProgression->UpdateOverallProgress();
    // The unit as the parameters name it; in its loader it keeps its serial
    // number.
    mTool.SetProductId(static_cast<uint16_t>(parameters->unit.mProductId));
    mTool.SetSerialNumber(parameters->unit.mSerialNumber);

    const fs::path file = fs::u8path(parameters->imagePath);
    const std::string extension = file.extension().string();
    std::string partition = file.stem().string();
    if (extension == FlashingToolWords::kFileSystemImageExtension)
        partition = FlashingToolWords::kFileSystemPartition;
    else if (const size_t underscore = partition.find('_'); underscore != std::string::npos)
        partition = partition.substr(0, underscore);
    int64_t offset = 0;
    if (auto* rk = dynamic_cast<RKUpdateParameters*>(parameters))
        offset = rk->offset;
    else
        CLog::Log(kRkCategory, kLogWarning, "RKUpdater could not get offset");

    const std::string& path = parameters->imagePath;
    bool written = false;
    if (extension == FlashingToolWords::kPartitionTableExtension)
        written = mTool.WriteGpt(path);
    else if (offset != 0)
        written = mTool.WriteLba(path, static_cast<uint64_t>(offset));
    else
        written = mTool.WritePartition(partition, path);
    if (!written)
    {
        mTool.ResetDevice();
        if (extension != FlashingToolWords::kPartitionTableExtension && offset != 0)
            CLog::Log(kRkCategory, kLogError, "Image ", n, " (", path, ") failed to be sent to the device, with offset ",
                      offset, ".");
        else
            CLog::Log(kRkCategory, kLogError, "Image ", n, " (", path, ") failed to be sent to the device.");
        return kUpdateError;
    }
    mProgression->SetStatus(kStatusDone, 1.0f);
    CLog::Log(kRkCategory, kLogNotice, "Image ", n, " (", path, ") successfully sent to the device.");
    return kSuccess;
}

void RKUpdater::UpdateTearDown(Result& out, UpdaterContext& context, bool isLast)
{
    mTool.ResetDevice();
    RkPause(kPollMs);
    if (context.failed)
    {
        CLog::Log(kRkCategory, kLogError, "RKUpdater::UpdateTearDown: failed to perform RK update.");
        out = kUpdateError;
        return;
    }
    bool found = false;
    auto* libusb = dynamic_cast<USB::LibusbDeviceManager*>(context.deviceManager);
    for (int poll = 0; poll < kReturnPolls && !found && context.deviceManager != nullptr; ++poll)
    {
        context.deviceManager->Refresh();
        for (const auto& device : context.deviceManager->GetDevices())
        {
            const bool match =
                mProductId == kLoaderProductIdOfUnit
                    ? device.mProductId == kLoaderProductIdOfUnit
                    : RkLower(device.mSerialNumber) == RkLower(context.unit.mSerialNumber) &&
                          device.mProductId == context.unit.mProductId &&
                          (libusb == nullptr || !libusb->HasLoaderInterface(device));
            if (match)
            {
                CLog::Log(kRkCategory, kLogNotice, "RKUpdater::UpdateTearDown: device found.");
                context.unit = device;
                found = true;
                break;
            }
        }
        RkPause(kPollMs);
    }
    if (!found)
    {
        CLog::Log(kRkCategory, kLogError, "RKUpdater::UpdateTearDown: Device not found after reboot: ",
                  context.unit.ToString());
        out = kUpdateError;
        return;
    }
    if (isLast)
    {
        SetStatusText("Setting version...");
        const Result version = Updater::RunRemoteCommand(context.unit, context.deviceManager, context.maxPacketSize,
                                                         "[dfu].set_master_vers", {context.version},
                                                         kRkCommandTimeoutMs, kRkCommandPollMs);
        if (!version.Ok())
        {
            CLog::Log(kRkCategory, kLogError, "RKUpdater::UpdateTearDown: Failed to set master version.");
            out = version;
            return;
        }
        if (!Updater::StartRemoteCommand(context.unit, context.deviceManager, context.maxPacketSize, "[dfu].reboot",
                                         {}, kRkCommandTimeoutMs, kRkCommandPollMs)
                 .Ok())
        {
            CLog::Log(kRkCategory, kLogError, "Failed to reboot.");
            out = kUpdateError;
            return;
        }
    }
    CLog::Log(kRkCategory, kLogNotice, "RKUpdater::UpdateTearDown: device found");
    out = kSuccess;
}

} // namespace Korvane::FwUpdate
