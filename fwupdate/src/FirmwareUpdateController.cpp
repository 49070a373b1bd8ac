#include "fwupdate/FirmwareUpdateController.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>
#include <system_error>
#include <thread>

#include <boost/filesystem/operations.hpp>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "fwupdate/FlashingToolWords.h"
#include "fwupdate/HardwareInfosCollector.h"
#include "fwupdate/UpdateReport.h"
#include "korvaneusblib/DeviceManager.h"
#include "korvaneusblib/UsbTypes.h"
#include "updatemanager/UpdateManager.h"

namespace fs = std::filesystem;

namespace Korvane::Brindle {

namespace {
constexpr const char* kControllerCategory = "usb.update";
constexpr const char* kRecoveryText = "Zorvik61_RECOVERY";
constexpr const char* kPluginVersion = "5.0.0.6875";
constexpr const char* kFirmwareGroup = "firmware";

bool InResourcesFolders(const std::string& name)
{
    std::string folder;
    return !name.empty() && Resources::GetInstance().FindFile(name, folder);
}
} // namespace

const char* UpdateStepName(int32_t step)
{
    static constexpr const char* kNames[] = {"None",           "Setup",   "BuildPackage",
                                             "PrepareInstall", "Install", "WaitForRestart"};
    return step >= 0 && step <= 5 ? kNames[step] : "Unknown";
}

const char* UpdateTypeText(int32_t type)
{
    switch (type)
    {
    case FromFile: return "Update from file";
    case FromServer: return "Update from server";
    case Production: return "Production update";
    default: return "Unknown update type";
    }
}

FirmwareVersion ParseVersion(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, '.'))
        parts.push_back(part);
    if (!text.empty() && text.back() == '.')
        parts.emplace_back();
    if (parts.size() != 3 && parts.size() != 4)
    {
        CLog::Log(kControllerCategory, kLogWarning, "Invalid version format: ", text);
        return {};
    }
    FirmwareVersion version;
    uint16_t* fields[] = {&version.major, &version.minor, &version.patch};
    for (size_t i = 0; i < 3; ++i)
    {
        // The whole part is a decimal number, or the text is no version.
        int number = 0;
        const char* begin = parts[i].data();
        const char* end = begin + parts[i].size();
        const auto [stop, error] = std::from_chars(begin, end, number);
        if (parts[i].empty() || error != std::errc() || stop != end)
        {
            CLog::Log(kControllerCategory, kLogWarning, "Cannot parse version ", text);
            return {};
        }
        *fields[i] = static_cast<uint16_t>(number);
    }
    return version;
}

FirmwareVersion DecodeBcdVersion(uint16_t value, int w0, int w1, int w2)
{
    const auto field = [value](int shift, int width) {
        const uint32_t bits = (static_cast<uint32_t>(value) >> shift) & ((1u << width) - 1u);
        uint32_t result = 0;
        uint32_t scale = 1;
        for (int at = 0; at < width; at += 4, scale *= 10)
            result += ((bits >> at) & 0xFu) * scale;
        return static_cast<uint16_t>(result);
    };
    return {field(w1 + w2, w0), field(w2, w1), field(0, w2)};
}

std::string VersionToString(const FirmwareVersion& v)
{
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

void IUpdateController::WaitForReconnection(FwUpdate::Result& out, int32_t seconds)
{
    int32_t n = seconds;
    while (!mDeviceBack.load())
    {
        if (n <= 1)
        {
            out = FwUpdate::kRebootTimeout;
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        --n;
    }
    out = FwUpdate::kSuccess;
}

FirmwareUpdateController::FirmwareUpdateController(Pansync::IConnectionManager* connectionManager,
                                                   FwUpdate::Progression* progression)
    : IUpdateController(connectionManager), mSettings(FwUpdate::LoadUpdateSettings()), mProgression(progression),
      mUpdater(progression)
{
    mUpdateManager = std::make_unique<UpdateManager::UpdateManager>("", SelectServiceAddress(),
                                                                    std::map<std::string, std::string>());
    mUpdateManager->requestParameters = MakeCustomHeaders();
    mUpdater.SetTrust(mSettings.trust);
    if (mConnectionManager != nullptr)
        mConnectionManager->AddConnectionListener(this);
    mUpdater.SetRetryOnFailure(true);
    mUpdater.SetRetryCount(5);
    mProgression->AddHandler(this);
}

FirmwareUpdateController::~FirmwareUpdateController()
{
    if (auto* lifetime = dynamic_cast<IViewLifetime*>(GetView()))
        lifetime->OnControllerGone();
    if (mConnectionManager != nullptr)
        mConnectionManager->RemoveConnectionListener(this);
    mProgression->RemoveHandler(this);
}

void FirmwareUpdateController::SetView(IView* view)
{
    std::lock_guard<std::mutex> lock(mViewMutex);
    mView = view;
}

IUpdateController::IView* FirmwareUpdateController::GetView() const
{
    std::lock_guard<std::mutex> lock(mViewMutex);
    return mView;
}

template <typename F>
void FirmwareUpdateController::WithView(F&& call)
{
    if (IView* view = GetView())
        call(*view);
}

USB::IDeviceManager* FirmwareUpdateController::DeviceManager() const
{
    return mConnectionManager != nullptr ? mConnectionManager->GetDeviceManager() : nullptr;
}

fs::path FirmwareUpdateController::GetReportFolder() const
{
    if (!mReportFolder.empty())
        return mReportFolder;
    return fs::path(Resources::GetInstance().GetResourcesFolder()) / kReportFolderName;
}

FirmwareVersion FirmwareUpdateController::GetCurrentVersion() const
{
    std::lock_guard<std::mutex> lock(mTargetMutex);
    return mCurrentVersion;
}

FirmwareVersion FirmwareUpdateController::GetLatestVersion() const
{
    std::lock_guard<std::mutex> lock(mTargetMutex);
    return mLatestVersion;
}

std::string FirmwareUpdateController::GetProductSku() const
{
    std::lock_guard<std::mutex> lock(mTargetMutex);
    return mProductSku;
}

std::string FirmwareUpdateController::GetProductText() const
{
    std::lock_guard<std::mutex> lock(mTargetMutex);
    return mProductText;
}

USB::UniqueDeviceIdentifier FirmwareUpdateController::GetTarget() const
{
    std::lock_guard<std::mutex> lock(mTargetMutex);
    return mTarget;
}

void FirmwareUpdateController::SetUpdateState(UpdateState state)
{
    if (mState.load() == state)
        return;
    mState = state;
    switch (state)
    {
    case Idle:
        RefreshDeviceVersion();
        WithView([](IView& v) {
            v.Refresh();
            v.OnDeviceConnected();
            v.SetControlsEnabled(true);
        });
        break;
    case Updating: WithView([](IView& v) { v.SetControlsEnabled(false); }); break;
    case Locked: WithView([](IView& v) { v.OnDeviceUnavailable(); }); break;
    }
    const UpdateState current = state;
    for (UpdateStateListener* listener : stateListeners)
        listener->OnUpdateStateChanged(current);
}

void FirmwareUpdateController::ReportProgress(float value)
{
    mProgression->Reset();
    mProgression->AddPackage({"", 1, 0.0f, 0.0f, 1.0f});
    mProgression->SetStatus(FwUpdate::kStatusChecking, value);
}

void FirmwareUpdateController::WriteHeader(UpdateReportOutput& report, const std::optional<std::string>& file)
{
    std::ostringstream header;
    header << "### [Update Report] ###\n"
           << "# Application: Quirvel V\n"
           << "# Version: \"" << kPluginVersion << "\"\n"
           << "# Device: " << mConnection << std::dec << "\n"
           << "# Version: " << VersionToString(GetCurrentVersion()) << "\n"
           << "# Type: " << UpdateTypeText(mUpdateType) << "\n";
    if (file)
        header << "# File: " << *file << "\n";
    header << "#######################\n";
    report.Write(header.str());
}

Result& FirmwareUpdateController::RunUpdate(Result& out, const UpdateType& type, std::optional<std::string> file)
{
    mUpdateType = type;
    if (file)
    {
        mPackagePath = *file;
        SetUpdateFilesFolder(fs::path(*file).parent_path().string());
    }
    if (mConnectionManager != nullptr)
        mConnectionManager->RemoveConnectionListener(this);
    SetUpdateState(Updating);
    mAborted = false;
    out = FwUpdate::kSuccess;

    // The report's folder: an update that cannot have one does not start,
    // and leaves the controller as it found it.
    const fs::path folder = GetReportFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder))
    {
        CLog::Log(kControllerCategory, kLogError, "Cannot create the update report folder ", folder.string(), ": ",
                  ec.message());
        out = FwUpdate::kInvalidDestination;
        if (mConnectionManager != nullptr)
            mConnectionManager->AddConnectionListener(this);
        WithView([&](IView& v) { v.OnUpdateFailed(out); });
        SetUpdateState(Idle);
        return out;
    }
    UpdateReportOutput report(folder);
    WriteHeader(report, file);

    CLog& log = CLog::GetInstance();
    const bool wasOn = log.GetLogInRelease();
    log.SetLogInRelease(true);
    log.SetOutput(&report);

    struct Step
    {
        UpdateStep step;
        std::function<void(Result&)> run;
    };
    const Step steps[] = {
        {UpdateStep::Setup, [&](Result& r) { ReportProgress(2.0f); Setup(r); }},
        {UpdateStep::BuildPackage, [&](Result& r) { ReportProgress(2.0f); BuildPackage(r); }},
        {UpdateStep::PrepareInstall, [&](Result& r) { ReportProgress(2.0f); PrepareInstall(r); }},
        {UpdateStep::Install,
         [&](Result& r) {
             {
                 std::lock_guard<std::mutex> lock(mStatusMutex);
                 mStatusMessage.clear();
             }
             Install(r);
         }},
        {UpdateStep::WaitForRestart, [&](Result& r) { WaitForRestart(r); }},
    };
    for (const Step& step : steps)
    {
        if (step.step != UpdateStep::WaitForRestart)
            mStep = step.step;
        Result status;
        step.run(status);
        // A unit lost during a step that itself went through fails the update.
        if (status.Ok() && mAborted.load())
            status = FwUpdate::kConnectionLost;
        out = status;
        if (!status.Ok())
        {
            CLog::Log(kControllerCategory, kLogError, "Step failed: {step=",
                      UpdateStepName(static_cast<int32_t>(mStep.load())), " ; status=", FwUpdate::ResultText(status),
                      "}");
            mAborted = true;
            break;
        }
    }
    ReportProgress(1.0f);
    const bool failed = mAborted.load();
    if (failed)
        CLog::Log(kControllerCategory, kLogInfo, "Update failed, see the above logs for more information.");
    else
        CLog::Log(kControllerCategory, kLogInfo, "Update successful!");
    log.SetOutput(nullptr);
    log.SetLogInRelease(wasOn);
    if (failed)
    {
        ArchiveReport(report);
        WithView([&](IView& v) { v.OnUpdateFailed(out); });
    }
    Result finalized;
    Finalize(finalized);
    {
        std::lock_guard<std::mutex> lock(mStatusMutex);
        mStatusMessage.clear();
    }
    mProgression->Reset();
    mPackage.images.clear();
    mPackage.folder.clear();
    mStep = UpdateStep::None;
    SetUpdateState(Idle);
    report.Close();
    return out;
}

void FirmwareUpdateController::Setup(Result& out)
{
    out = FwUpdate::kSuccess;
}

void FirmwareUpdateController::PrepareInstall(Result& out)
{
    out = FwUpdate::kSuccess;
}

void FirmwareUpdateController::Install(Result& out)
{
    InstallImages(out);
}

void FirmwareUpdateController::BuildPackage(Result& out)
{
    DownloadPackage();
    // A server update without a verified download falls back on the package
    // of an earlier update from a file; with none there is nothing to read.
    const std::string path = mDownloadedPackage.empty() ? mPackagePath : mDownloadedPackage;
    if (mUpdateType == FromServer && path.empty())
    {
        CLog::Log(kControllerCategory, kLogError, "No firmware package downloaded and none from an earlier update.");
        out = FwUpdate::kDownloadComponentsFailed;
        return;
    }
    mPackage = FwUpdate::PackageInfo();
    mUpdater.ReadPackage(out, mProductId, mPackage, path);
}

void FirmwareUpdateController::InstallImages(Result& out)
{
    if (mUpdateType != Production)
    {
        static const std::regex kLoaderImages(FwUpdate::FlashingToolWords::kBootLoaderImagePattern,
                                              std::regex::ECMAScript);
        std::vector<FwUpdate::ImageInfo> kept;
        for (auto& image : mPackage.images)
            if (!std::regex_match(image.fileName, kLoaderImages))
                kept.push_back(std::move(image));
        mPackage.images = std::move(kept);
    }
    mUpdater.Install(out, GetTarget(), mPackage, DeviceManager());
}

void FirmwareUpdateController::WaitForRestart(Result& out)
{
    if (mConnectionManager != nullptr)
        mConnectionManager->AddConnectionListener(this);
    mStep = UpdateStep::WaitForRestart;
    {
        std::lock_guard<std::mutex> lock(mStatusMutex);
        mStatusMessage = "Please wait until device reboot...";
    }
    ReportProgress(2.0f);
    if (mConnectionManager != nullptr)
    {
        const Pansync::DeviceDescription& description = mConnectionManager->GetDeviceDescription(mConnection);
        for (const Pansync::ConnectionInfo& info : mConnectionManager->ListConnections())
            if (info.GetId() == mConnection && !IsDeviceInUpdateMode() && description.rebootDetection == 0)
            {
                mDeviceBack = true;
                break;
            }
    }
    if (mRestartTimeout == 0)
    {
        out = FwUpdate::kSuccess;
        return;
    }
    WaitForReconnection(out, mRestartTimeout);
}

void FirmwareUpdateController::ConnectionChanged(const Pansync::ConnectionInfo& info, bool connected)
{
    if (info.type != Pansync::ConnectionType::USB)
        return;
    const USB::UniqueDeviceIdentifier target = GetTarget();
    const bool isTarget = (!target.mSerialNumber.empty() && info.serialNumber == target.mSerialNumber) ||
                          (!target.mUid.empty() && info.name == target.mUid);
    if (!isTarget)
        return;
    if (connected)
    {
        if (mStep.load() == UpdateStep::WaitForRestart)
            mDeviceBack = true;
        return;
    }
    // Outside an update a departure changes nothing, unless the last update
    // failed: then the view learns that the unit is gone as well. The
    // connection manager's other listeners are not held up otherwise.
    if (mStep.load() == UpdateStep::None && !mAborted.load())
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const UpdateStep step = mStep.load();
    if ((step == UpdateStep::None || step == UpdateStep::WaitForRestart) && !mAborted.load())
        return;
    mAborted = true;
    WithView([](IView& v) { v.OnUpdateFailed(FwUpdate::kConnectionLost); });
}

void FirmwareUpdateController::OnProgression(int32_t status, uint64_t, const FwUpdate::ProgressionPackage*, uint64_t,
                                             float statusProgress, float)
{
    IView* view = GetView();
    if (view == nullptr)
        return;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(mStatusMutex);
        text = mStatusMessage;
    }
    if (text.empty())
        text = mUpdater.GetCurrentStatusText();
    if (status != FwUpdate::kStatusUnknown && statusProgress <= 1.0f)
    {
        char percent[32];
        std::snprintf(percent, sizeof percent, " (%.1f%%)", statusProgress * 100.0f);
        text += percent;
    }
    view->OnProgress(statusProgress, text);
}

void FirmwareUpdateController::SetConnection(const Pansync::ConnectionId& id)
{
    mConnection = id;
    if (mConnectionManager == nullptr)
        return;
    const Pansync::DeviceDescription& description = mConnectionManager->GetDeviceDescription(id);
    if (id.type == Pansync::ConnectionType::USB)
        if (USB::IDeviceManager* manager = DeviceManager())
            for (const auto& unit : manager->GetDevices())
                if (unit.mSerialNumber == id.serialNumber && unit.mProductId == id.productId)
                {
                    std::lock_guard<std::mutex> lock(mTargetMutex);
                    mTarget = unit;
                    break;
                }
    mProductId = description.productId != 0 ? description.productId
                                             : static_cast<uint16_t>(GetTarget().mProductId);
    {
        // The product's update-file patterns are kept with the unit.
        std::lock_guard<std::mutex> lock(mTargetMutex);
        mProductText = std::string(description.firmwareFilePatterns);
    }

    // The product's key at the update service: its SKU as the hardware
    // information service lists it, else the description's product key
    // (also when anything in reading the service's reply fails).
    std::string sku(description.productKey);
    try
    {
        std::lock_guard<std::mutex> managerLock(mUpdateManagerMutex);
        HardwareInfosCollector collector(mSettings.hardwareService, mUpdateManager->requestParameters,
                                         mUpdateManager.get());
        collector.Collect();
        for (const HardwareInfo& info : collector.GetHardware())
            if (info.usbProductId == mProductId)
            {
                sku = info.productSku;
                break;
            }
    }
    catch (const std::exception& e)
    {
        CLog::Log(kControllerCategory, kLogError, "Cannot read the hardware information: ", e.what());
    }
    std::lock_guard<std::mutex> lock(mTargetMutex);
    mProductSku = sku;
}

void FirmwareUpdateController::SelectDeviceByProductId(std::optional<Pansync::ConnectionId> selection)
{
    USB::IDeviceManager* manager = DeviceManager();
    if (manager == nullptr)
        return;
    bool found = false;
    for (const auto& unit : manager->GetDevices())
    {
        if (unit.mProductId != mProductId || unit.mVendorId != USB::kMakerVendorId)
            continue;
        if (selection && (unit.mSerialNumber != selection->serialNumber || unit.mProductId != selection->productId))
            continue;
        std::lock_guard<std::mutex> lock(mTargetMutex);
        mTarget = unit;
        found = true;
    }
    if (!found && manager->IsProductConnected(Pansync::kRecoveryProductId, Pansync::kRecoveryVendorId))
    {
        std::lock_guard<std::mutex> lock(mTargetMutex);
        mTarget.mVendorId = Pansync::kRecoveryVendorId;
        mTarget.mProductId = Pansync::kRecoveryProductId;
        mTarget.mUid = kRecoveryText;
        mTarget.mSerialNumber = kRecoveryText;
        found = true;
    }
    if (found)
    {
        RefreshDeviceVersion();
        WithView([](IView& v) { v.OnDeviceConnected(); });
    }
    else
        CLog::Log(kControllerCategory, kLogNotice, "Updater: No device found with pid=", mProductId, ".");
}

void FirmwareUpdateController::ResetTarget()
{
    {
        std::lock_guard<std::mutex> lock(mTargetMutex);
        mTarget = USB::UniqueDeviceIdentifier();
        mCurrentVersion = FirmwareVersion();
    }
    WithView([](IView& v) {
        v.Refresh();
        v.OnDeviceUnavailable();
    });
}

bool FirmwareUpdateController::IsDeviceInUpdateMode()
{
    USB::IDeviceManager* manager = DeviceManager();
    if (manager == nullptr)
        return false;
    const USB::UniqueDeviceIdentifier target = GetTarget();
    if (auto dfu = manager->GetDfuInterface(target).lock())
    {
        uint16_t number = 0;
        bool inDfuMode = false;
        dfu->FindDfuInterface(number, inDfuMode);
        return inDfuMode;
    }
    if (target.mVendorId == Pansync::kRecoveryVendorId)
        return true;
    if (auto* libusb = dynamic_cast<USB::LibusbDeviceManager*>(manager))
        return libusb->HasLoaderInterface(target);
    return false;
}

bool FirmwareUpdateController::EnterUpdateMode()
{
    USB::IDeviceManager* manager = DeviceManager();
    return manager != nullptr && manager->EnterDfuMode(GetTarget()) == USB::kUsbSuccess;
}

bool FirmwareUpdateController::ProbeTargetInterface()
{
    USB::IDeviceManager* manager = DeviceManager();
    if (manager == nullptr)
        return false;
    const std::shared_ptr<USB::DfuInterface> dfu = manager->GetDfuInterface(GetTarget()).lock();
    return dfu != nullptr && dfu->SendRequest(0, 0, nullptr) == USB::kUsbSuccess;
}

void FirmwareUpdateController::RefreshDeviceVersion()
{
    USB::IDeviceManager* manager = DeviceManager();
    if (manager == nullptr)
        return;
    FirmwareVersion version;
    for (const auto& unit : manager->GetDevices())
    {
        if (unit.mProductId != mConnection.productId || unit.mSerialNumber != mConnection.serialNumber)
            continue;
        libusb_device_descriptor descriptor{};
        if (manager->GetDeviceDescriptor(unit, descriptor) == 0)
        {
            // 8, 4, 4 bits when the unit offers its audio interface.
            version = manager->GetAudioInterface(unit).expired() ? DecodeBcdVersion(descriptor.bcdDevice, 4, 4, 8)
                                                                 : DecodeBcdVersion(descriptor.bcdDevice, 8, 4, 4);
        }
        break;
    }
    std::lock_guard<std::mutex> lock(mTargetMutex);
    mCurrentVersion = version;
}

std::string FirmwareUpdateController::SelectServiceAddress() const
{
    for (const FwUpdate::ServiceAddressChoice& choice : mSettings.updateServiceMarkers)
        if (InResourcesFolders(choice.marker))
            return choice.address;
    return mSettings.updateService;
}

std::map<std::string, std::string> FirmwareUpdateController::MakeCustomHeaders() const
{
    if (mSettings.customHeader.first.empty())
        return {};
    for (const std::string& marker : mSettings.customHeaderMarkers)
        if (InResourcesFolders(marker))
        {
            CLog::Log(kControllerCategory, kLogInfo, "Custom request headers enabled.");
            return {mSettings.customHeader};
        }
    return {};
}

void FirmwareUpdateController::RefreshLatestVersion()
{
    const UpdateManager::ProductKey key{GetProductSku(), kFirmwareGroup};
    std::string latest;
    {
        std::lock_guard<std::mutex> lock(mUpdateManagerMutex);
        mUpdateManager->AddProduct(key, VersionToString(GetCurrentVersion()), "");
        if (mUpdateManager->HasProduct(key))
            latest = mUpdateManager->GetProduct(key).latestVersion;
        else
            CLog::Log("parameters", kLogError, "Can't get latest firmware version: ", "invalid map<K, T> key");
    }
    if (!latest.empty())
    {
        const FirmwareVersion version = ParseVersion(latest);
        std::lock_guard<std::mutex> lock(mTargetMutex);
        mLatestVersion = version;
    }
    WithView([&](IView& v) { v.OnLatestVersion(latest); });
}

void FirmwareUpdateController::DownloadPackage()
{
    if (mUpdateType != FromServer)
        return;
    const UpdateManager::ProductKey key{GetProductSku(), kFirmwareGroup};
    std::lock_guard<std::mutex> lock(mUpdateManagerMutex);
    UpdateManager::UpdateManager& manager = *mUpdateManager;
    if (!manager.HasProduct(key))
    {
        CLog::Log(kControllerCategory, kLogError, "No firmware download: the update service does not know ",
                  key.first.empty() ? std::string("the product") : key.first, ".");
        return;
    }
    // The manager writes the file in its download folder and marks it
    // complete (installer available) only once its size and checksum are
    // the announced ones: nothing else of the file is ever taken.
    manager.LaunchDownload(key, 0, "", "");
    do
    {
        manager.UpdateStates();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (manager.GetProduct(key).installer.status == UpdateManager::kStatusDownloadInProgress);
    manager.UpdateStates();
    const UpdateManager::Installer& installer = manager.GetProduct(key).installer;
    boost::system::error_code ec;
    if (installer.status == UpdateManager::kStatusInstallerAvailable &&
        boost::filesystem::is_regular_file(installer.installerPath, ec))
    {
        mDownloadedPackage = installer.installerPath.string();
        CLog::Log(kControllerCategory, kLogInfo, "Firmware package downloaded: ", mDownloadedPackage);
    }
    else
        CLog::Log(kControllerCategory, kLogError, "Firmware package download failed (",
                  UpdateManager::ProductStatusText(installer.status), ").");
}

Result& FirmwareUpdateController::Finalize(Result& out)
{
    out = FwUpdate::kSuccess;
    if (mUpdateType != FromServer)
        return out;
    mDownloadedPackage.clear();
    const UpdateManager::ProductKey key{GetProductSku(), kFirmwareGroup};
    std::lock_guard<std::mutex> lock(mUpdateManagerMutex);
    // Removes the downloaded file and its confirm file; a failure leaves them.
    if (mUpdateManager->HasProduct(key))
        mUpdateManager->CancelDownload(key);
    return out;
}

} // namespace Korvane::Brindle
