#pragma once
// The firmware update controller of a plug-in instance: it hears the
// connection manager (the unit leaves and comes back during an update) and
// the process-wide progress of firmware updates, runs the steps of an update
// and reports to its view, the editor's firmware panel
// (FirmwareUpdateController is the one implementation).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "fwupdate/Progression.h"
#include "fwupdate/Result.h"
#include "korvaneusblib/connection/ConnectionManager.h"

namespace Korvane::Brindle {

enum UpdateState : int32_t
{
    Idle = 0,
    Updating = 1,
    Locked = 2,
};

enum UpdateType : int32_t
{
    FromFile = 0,
    FromServer = 1,
    Production = 2,
};
const char* UpdateTypeText(int32_t type);

class IUpdateController : public Pansync::IConnectionManager::ConnectionListener,
                          public FwUpdate::IProgressionHandler
{
public:
    // What the controller tells the panel. The controller never owns its
    // view and never deletes through this interface.
    class IView
    {
    public:
        // A target unit was selected, or an update ended.
        virtual void OnDeviceConnected() = 0;
        // Another instance updates its unit, or the target went away.
        virtual void OnDeviceUnavailable() = 0;
        virtual void OnUpdateFailed(const FwUpdate::Result& status) = 0;
        // The versions or the state changed: show them again.
        virtual void Refresh() = 0;
        // False while an update runs (a click beside the panel's pop-up
        // must not close it), true once it ended.
        virtual void SetControlsEnabled(bool enabled) = 0;
        // A progress value to show as it is; showPercentage not 0 adds the
        // percentage.
        virtual void SetProgressValue(float value, int showPercentage) = 0;
        // Progress of the running update; a value above 1 has no percentage.
        virtual void OnProgress(float progression, const std::string& text) = 0;
        // The newest firmware the update service knows (empty: none).
        virtual void OnLatestVersion(const std::string& version) = 0;

    protected:
        ~IView() = default;
    };

    // A view that wants to hear when its controller is destroyed before it.
    class IViewLifetime
    {
    public:
        virtual void OnControllerGone() = 0;

    protected:
        ~IViewLifetime() = default;
    };

    // States: no update, an update of this instance runs, an update runs in
    // another instance.
    static constexpr int32_t kModeIdle = 0;
    static constexpr int32_t kModeUpdating = 1;
    static constexpr int32_t kModeOtherInstance = 2;
    // Step 0: no update runs.
    static constexpr int32_t kStepIdle = 0;

    // The connection manager (may be null) is not owned; the implementation
    // registers as its listener once it is built.
    explicit IUpdateController(Pansync::IConnectionManager* connectionManager)
        : mConnectionManager(connectionManager)
    {
    }
    ~IUpdateController() override = default;
    IUpdateController(const IUpdateController&) = delete;
    IUpdateController& operator=(const IUpdateController&) = delete;

    // Runs one update on the calling thread (never the message thread):
    // from the given file, else the package the update service offers.
    virtual FwUpdate::Result& RunUpdate(FwUpdate::Result& out, const UpdateType& type,
                                        std::optional<std::string> file) = 0;
    // Locked while another instance updates, Idle when it is done.
    virtual void SetUpdateState(UpdateState state) = 0;

    // The unit to update becomes none and its version 0.0.0.
    virtual void ResetTarget() = 0;
    // Switches the target into its update (DFU) mode and waits for it to
    // come back so; true on success.
    virtual bool EnterUpdateMode() = 0;
    // True when the target's update interface is there and answers.
    virtual bool ProbeTargetInterface() = 0;
    // Reads the firmware version of the connected unit.
    virtual void RefreshDeviceVersion() = 0;

    // The steps of an update, in the order they run.
    virtual void Setup(FwUpdate::Result& out) = 0;
    virtual void BuildPackage(FwUpdate::Result& out) = 0;
    virtual void PrepareInstall(FwUpdate::Result& out) = 0;
    virtual void Install(FwUpdate::Result& out) = 0;
    // Waits at most `seconds` for the unit to be back (checked once a
    // second): 0 when it is, 24 (reboot timeout) when not.
    virtual void WaitForReconnection(FwUpdate::Result& out, int32_t seconds);
    // Clean-up after a run; its result is always 0.
    virtual FwUpdate::Result& Finalize(FwUpdate::Result& out) = 0;

    virtual int32_t GetStep() const = 0;
    virtual int32_t GetMode() const = 0;
    // Set when the last update failed (cleared when the next one starts):
    // the unit may be left half updated and wants a restart.
    virtual bool HasFailed() const = 0;
    // The view the controller reports to (null: none).
    virtual void SetView(IView* view) = 0;
    virtual IView* GetView() const = 0;

    // The folder where update files are looked for: the folder of the last
    // file an update ran from (empty before the first).
    std::string GetUpdateFilesFolder() const
    {
        const std::lock_guard<std::mutex> lock(mUpdateFilesFolderMutex);
        return mUpdateFilesFolder;
    }
    void SetUpdateFilesFolder(std::string folder)
    {
        const std::lock_guard<std::mutex> lock(mUpdateFilesFolderMutex);
        mUpdateFilesFolder = std::move(folder);
    }

protected:
    Pansync::IConnectionManager* mConnectionManager;
    // Set when the unit of the running update is back after its restart.
    std::atomic<bool> mDeviceBack{false};

private:
    mutable std::mutex mUpdateFilesFolderMutex;
    std::string mUpdateFilesFolder;
};

} // namespace Korvane::Brindle
