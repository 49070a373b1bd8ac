#pragma once
// Installs the images of the flashing-tool method: the unit's firmware is
// asked to restart into its processor's loader, each image is written with
// the processor vendor's flashing tool, and at the end the unit is reset,
// waited for in its normal firmware, given the package version and
// restarted.
#include <cstdint>
#include <string>
#include <vector>

#include "fwupdate/RKExecWrapper.h"
#include "fwupdate/Updater.h"

namespace Korvane::FwUpdate {

// The tool's path in the resources folders; throws std::runtime_error
// "Could not find executable tool to process the update." when it is not
// there.
std::string FindRKUpdaterTool();

class RKUpdater : public IUpdater
{
public:
    static constexpr int kLoaderPolls = 60;
    static constexpr int kReturnPolls = 119;
    static constexpr int kPollMs = 500;

    RKUpdater(uint16_t productId, Progression* progression);

    void UpdateSetup(Result& out, UpdaterContext& context) override;
    Result UpdateFW(UpdateParameters* parameters) override;
    void UpdateTearDown(Result& out, UpdaterContext& context, bool isLast) override;

    bool WaitRebootInLoader(UpdaterContext& context);
    // The loader's device path: each one the registry lists for the
    // loader's USB devices is tried until the tool reads the flash through
    // it. Where the platform has no registry, the loader units that the USB
    // layer lists stand for those entries.
    bool FindSerialDevice();

    // The registry key of the loader's USB devices, below HKEY_LOCAL_MACHINE.
    static constexpr const char* kLoaderDevicesKey = "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_2207&PID_330C";

    RKExecWrapper& GetTool() { return mTool; }
    bool IsReady() const { return mReady; }

private:
    static bool IsLoaderIdentity(const USB::UniqueDeviceIdentifier& unit);
    // The unit of the given serial number listed in its loader; none when
    // it is not there.
    std::optional<USB::UniqueDeviceIdentifier> ListedLoader(const std::string& serial);
    bool TryDevicePaths(const std::vector<std::string>& paths);

    RKExecWrapper mTool;
    bool mReady = false;
    USB::IDeviceManager* mDeviceManager = nullptr;
    USB::UniqueDeviceIdentifier mUnit;
};

} // namespace Korvane::FwUpdate
