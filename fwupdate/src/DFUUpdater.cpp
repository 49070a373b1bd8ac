#include "fwupdate/DFUUpdater.h"
#include "fwupdate/CobwireUpdater.h"
#include "fwupdate/RKUpdater.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "basictools/Log.h"
#include "korvaneusblib/DeviceManager.h"
#include "korvaneusblib/UsbTypes.h"

namespace Korvane::FwUpdate {

namespace {
constexpr const char* kDfuCategory = "usb.update";

bool IsEndState(USB::DfuUpdateState state)
{
    return state == USB::kDfuEnteringAppMode || state == USB::kDfuFinished || state == USB::kDfuFailed;
}
} // namespace

DFUUpdater::DFUUpdater(uint16_t productId, Progression* progression) : IUpdater(productId, progression)
{
    mProgression->SetStatus(kStatusUnknown, 0.0f);
}

Result DFUUpdater::UpdateFW(UpdateParameters* base)
{
    auto* parameters = dynamic_cast<DfuUpdateParameters*>(base);
    if (parameters == nullptr || parameters->deviceManager == nullptr)
        return kUpdateError;
    USB::IDeviceManager& manager = *parameters->deviceManager;
    const std::string identity = parameters->unit.ToString();
    if (!std::filesystem::exists(std::filesystem::u8path(parameters->imagePath)))
    {
        CLog::Log(kDfuCategory, kLogError, "FW file ", parameters->imagePath, " not found.");
        return kPackagePathNotFound;
    }
    const float count = static_cast<float>(std::max<uint64_t>(parameters->imageCount, 1));
    const float base0 =
        parameters->imageCount == 1 ? 0.0f : static_cast<float>(parameters->imageNumber) / count;

    std::shared_ptr<USB::DfuInterface> dfu;
    bool entered = true;
    if (parameters->firstAttempt && manager.SelectDfuDevice(parameters->unit) != USB::kUsbSuccess)
    {
        manager.EndDfu(true);
        entered = false;
    }
    if (entered)
    {
        dfu = manager.GetDfuInterface(parameters->unit).lock();
        if (!dfu)
            CLog::Log(kDfuCategory, kLogError, "Failed to get DFU interface.");
    }
    if (!dfu)
    {
        CLog::Log(kDfuCategory, kLogError, "Failed to enter DFU mode for device ", identity);
        return kBootloaderRestartFailed;
    }
    if (parameters->startDelaySeconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(parameters->startDelaySeconds));
    if (dfu->SetFirmwareFile(parameters->imagePath) != USB::kUsbSuccess)
    {
        CLog::Log(kDfuCategory, kLogError, "Failed to load firmware file '", parameters->imagePath, "' into memory.");
        return kUpdateError;
    }
    if (manager.StartDfuDownload(static_cast<uint32_t>(parameters->imageNumber), parameters->isLastImage ? 1 : 0) != USB::kUsbSuccess)
    {
        manager.EndDfu(true);
        CLog::Log(kDfuCategory, kLogError, "Failed to start firmware ", "download", " for device ", identity);
        return kUpdateError;
    }

    USB::DfuTransferStatus status;
    USB::UsbStatus query = manager.GetDfuStatus(status);
    if (query == USB::kUsbSuccess)
        mLastDfuStatus = status.dfuStatus;
    USB::DfuUpdateState previous = status.state;
    int32_t stalledMs = 0;
    uint64_t progressPolls = 0;
    for (;;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        if (query != USB::kUsbSuccess)
            break;
        if (status.state == USB::kDfuInProgress)
        {
            if (status.total != 0)
            {
                const float fraction = std::min(1.0f, static_cast<float>(status.transferred) /
                                                          static_cast<float>(static_cast<uint32_t>(status.total)));
                mProgression->SetStatus(kStatusInstalling, fraction / count + base0);
                const int share = static_cast<int>(100.0f * mProgression->GetCurrentPackageShare());
                SetStatusText("Update progress: " + std::to_string(share) + "%");
            }
            if (progressPolls++ % 20 == 0)
                mProgression->PrintStatus();
            stalledMs = 0;
        }
        else if (status.state == previous)
        {
            stalledMs += kPollMs;
            if (stalledMs >= mStallLimitMs)
            {
                CLog::Log(kDfuCategory, kLogError, "The device is blocked in \"", USB::DfuUpdateStateText(status.state),
                          "\" during more than ", mStallLimitMs / 1000, " seconds. FW Update is aborted.");
                return kUpdateError;
            }
        }
        else
            stalledMs = 0;
        previous = status.state;
        query = manager.GetDfuStatus(status);
        if (query == USB::kUsbSuccess)
            mLastDfuStatus = status.dfuStatus;
        if (IsEndState(status.state))
            break;
    }
    mProgression->SetStatus(kStatusDone, 1.0f);

    std::string message;
    Result result = kUpdateError;
    if (query != USB::kUsbSuccess)
        message = std::string("Firmware ") + "download" + " failed for device " + identity +
                  ". Reason: " + USB::UsbStatusText(query);
    else
    {
        CLog::Log(kDfuCategory, kLogNotice, "Finished: ", USB::DfuStatusText(status.dfuStatus));
        if (status.state == USB::kDfuFailed)
            message = status.dfuStatus != 0 ? USB::DfuStatusText(status.dfuStatus)
                                            : "DFU Status is OK. The device may have been disconected.";
        else
        {
            message = std::string("Firmware ") + "download" + " successful for device " + identity;
            result = kSuccess;
        }
    }
    manager.EndDfu(parameters->isLastImage);
    CLog::Log(kDfuCategory, result.Ok() ? kLogNotice : kLogError, message);
    return result;
}

std::unique_ptr<IUpdater> CreateUpdater(int32_t method, uint16_t productId, Progression* progression)
{
    switch (method)
    {
    case kMethodDfu: return std::make_unique<DFUUpdater>(productId, progression);
    case kMethodCobwire: return std::make_unique<CobwireUpdater>(productId, progression);
    case kMethodRkUpdate: return std::make_unique<RKUpdater>(productId, progression);
    default: throw std::runtime_error("Unknown Updater type to construct.");
    }
}

} // namespace Korvane::FwUpdate
