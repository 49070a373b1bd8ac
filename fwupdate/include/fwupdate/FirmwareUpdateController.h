#pragma once
// The firmware update of one plug-in instance from its start to its report:
// the steps Setup, BuildPackage, PrepareInstall, Install and WaitForRestart,
// the unit it is for, the progress it forwards to its view, the state its
// listeners follow, and the report every run leaves.
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "fwupdate/FirmwareVersion.h"
#include "fwupdate/Progression.h"
#include "fwupdate/Result.h"
#include "fwupdate/UpdateController.h"
#include "fwupdate/UpdateSettings.h"
#include "fwupdate/Updater.h"
#include "korvaneusblib/connection/ConnectionManager.h"

namespace Korvane::UpdateManager {
class UpdateManager;
}

namespace Korvane::Brindle {

using FwUpdate::Result;

enum class UpdateStep : int32_t
{
    None = 0,
    Setup = 1,
    BuildPackage = 2,
    PrepareInstall = 3,
    Install = 4,
    WaitForRestart = 5,
};
const char* UpdateStepName(int32_t step);




class UpdateStateListener
{
public:
    virtual ~UpdateStateListener() = default;
    virtual void OnUpdateStateChanged(const UpdateState& state) = 0;
};

class FirmwareUpdateController : public IUpdateController
{
public:
    static constexpr int32_t kRestartTimeoutSeconds = 90;

    explicit FirmwareUpdateController(Pansync::IConnectionManager* connectionManager,
                                      FwUpdate::Progression* progression = &FwUpdate::Progression::Instance());
    ~FirmwareUpdateController() override;
    FirmwareUpdateController(const FirmwareUpdateController&) = delete;
    FirmwareUpdateController& operator=(const FirmwareUpdateController&) = delete;

    // The editor's face.
    int32_t GetStep() const override { return static_cast<int32_t>(mStep.load()); }
    int32_t GetMode() const override { return mState.load(); }
    bool HasFailed() const override { return mAborted.load(); }
    void SetView(IView* view) override;
    IView* GetView() const override;

    // Runs one update on the calling thread (never the message thread).
    Result& RunUpdate(Result& out, const UpdateType& type, std::optional<std::string> file) override;
    // Locked while another instance updates, Idle when it is done.
    void SetUpdateState(UpdateState state) override;

    void SetConnection(const Pansync::ConnectionId& id);
    void SelectDeviceByProductId(std::optional<Pansync::ConnectionId> selection);
    void ResetTarget() override;
    bool IsDeviceInUpdateMode();
    bool EnterUpdateMode() override;
    bool ProbeTargetInterface() override;
    void RefreshDeviceVersion() override;
    // Registers the product's firmware with the update service (the unit's
    // version as the installed one) and tells the view the latest version.
    void RefreshLatestVersion();
    // For a server update: the product's package downloaded by the update
    // manager, taken as the package to install only once the manager has
    // verified its size and checksum.
    void DownloadPackage();
    // Removes what a server update downloaded.
    Result& Finalize(Result& out) override;
    // The update service's address and extra request headers, from the
    // settings and the marker files of the resources folders.
    std::string SelectServiceAddress() const;
    std::map<std::string, std::string> MakeCustomHeaders() const;

    FirmwareVersion GetCurrentVersion() const;
    FirmwareVersion GetLatestVersion() const;
    std::string GetProductSku() const;
    // The firmware file patterns of the bound unit's description.
    std::string GetProductText() const;
    USB::UniqueDeviceIdentifier GetTarget() const;
    const Pansync::ConnectionId& GetConnection() const { return mConnection; }
    // The connection manager went away before the controller: it is not
    // asked for anything any more.
    void ForgetConnectionManager() { mConnectionManager = nullptr; }
    // The unit of the running update is back after its restart (the hardware
    // link's manager sees it first when it comes back).
    void MarkDeviceBack() { mDeviceBack.exchange(true); }
    bool IsDeviceBack() const { return mDeviceBack.load(); }
    FwUpdate::KorvaneUpdater& GetUpdater() { return mUpdater; }

    // Where the reports go (default: "update_reports" in the resources folder).
    void SetReportFolder(std::filesystem::path folder) { mReportFolder = std::move(folder); }
    std::filesystem::path GetReportFolder() const;
    void SetRestartTimeout(int32_t seconds) { mRestartTimeout = seconds; }

    void ConnectionChanged(const Pansync::ConnectionInfo& info, bool connected) override;
    void OnProgression(int32_t status, uint64_t packageIndex, const FwUpdate::ProgressionPackage* package,
                       uint64_t packageCount, float statusProgress, float overallProgress) override;

    std::set<UpdateStateListener*> stateListeners;

    // The steps of RunUpdate.
    void Setup(Result& out) override;
    void BuildPackage(Result& out) override;
    void PrepareInstall(Result& out) override;
    void Install(Result& out) override;

private:
    void ReportProgress(float value);
    void InstallImages(Result& out);
    void WaitForRestart(Result& out);
    void WriteHeader(class UpdateReportOutput& report, const std::optional<std::string>& file);
    USB::IDeviceManager* DeviceManager() const;
    template <typename F>
    void WithView(F&& call);

    std::atomic<UpdateStep> mStep{UpdateStep::None};
    std::atomic<int32_t> mState{Idle};
    Pansync::ConnectionId mConnection;
    mutable std::mutex mTargetMutex;
    USB::UniqueDeviceIdentifier mTarget;
    uint16_t mProductId = 0;
    std::string mPackagePath;
    std::string mProductSku;
    // The verified file of this server update, removed by Finalize.
    std::string mDownloadedPackage;
    std::string mProductText;
    UpdateType mUpdateType = FromServer;
    FwUpdate::UpdateSettings mSettings;
    // The update manager serves one thread at a time.
    mutable std::mutex mUpdateManagerMutex;
    std::unique_ptr<UpdateManager::UpdateManager> mUpdateManager;
    FwUpdate::Progression* mProgression;
    std::string mStatusMessage;
    mutable std::mutex mStatusMutex;
    std::atomic<bool> mAborted{false};
    int32_t mRestartTimeout = kRestartTimeoutSeconds;
    FwUpdate::PackageInfo mPackage;
    FwUpdate::KorvaneUpdater mUpdater;
    FirmwareVersion mCurrentVersion;
    FirmwareVersion mLatestVersion;
    mutable std::mutex mViewMutex;
    IView* mView = nullptr;
    std::filesystem::path mReportFolder;
};

} // namespace Korvane::Brindle
