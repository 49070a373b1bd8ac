#pragma once
// Firmware updates of the simulated unit over the virtual USB link, for the
// tests and the benchmarks: the link's folder, the unit with the device
// manager that lists it, and one update read and installed by the frame.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "fwupdate/Updater.h"
#include "korvaneusblib/DeviceManager.h"
#include "unitsim/testsupport/UnitSimProcess.h"

namespace Korvane::FwUpdate::Testing {

// The virtual USB link's folder under the system's temporary folder, named in
// the environment while it lives (one at a time in a process).
class VirtualUsbFolder
{
public:
    VirtualUsbFolder();
    ~VirtualUsbFolder();
    VirtualUsbFolder(const VirtualUsbFolder&) = delete;
    VirtualUsbFolder& operator=(const VirtualUsbFolder&) = delete;

private:
    std::filesystem::path mPath;
};

// The device manager settings the tests' units are listed with: every kind
// of unit, hot-plug on, only the maker's units unless makerDevicesOnly is
// false (the flashing tool's loader has the processor vendor's ids).
USB::DeviceManagerSettings UnitListing(bool makerDevicesOnly = true);

// A simulated unit and the device manager that lists it.
class UnitOnUsb
{
public:
    UnitOnUsb() = default;
    ~UnitOnUsb();
    UnitOnUsb(const UnitOnUsb&) = delete;
    UnitOnUsb& operator=(const UnitOnUsb&) = delete;

    // Starts the unit and waits (at most 30 s each) until it reports its
    // ports and until the manager lists it; false otherwise, with the wait
    // that failed in startFailure.
    bool StartUnit(const UnitSim::Testing::UnitSimProcess::Options& options,
                   const USB::DeviceManagerSettings& settings = UnitListing());
    // The manager first, then the unit.
    void StopUnit();
    // Takes the listed unit of the serial number and product id started.
    bool FindUnit();
    // The bcdDevice of the unit once it is listed again in its run-time mode;
    // 0 when it is not within 20 s.
    // The version the unit's USB descriptor gives; with `expected`, once it
    // gives that one (a unit restarting still lists its old descriptor for a
    // moment), or the last one read after the wait.
    uint16_t DescriptorVersion(uint16_t expected = 0);
    // The text after "key " in the first such line of the unit's reply to
    // command; empty when there is none.
    std::string Reply(const std::string& command, const std::string& key) const;
    // That text as a number (decimal, or hexadecimal after "0x"); all bits
    // set when there is none.
    uint64_t Number(const std::string& command, const std::string& key) const;
    // Reads the package at path for the unit's product and installs it on
    // the unit as listed now.
    Result Update(KorvaneUpdater& updater, const std::string& path);

    std::unique_ptr<UnitSim::Testing::UnitSimProcess> unit;
    std::unique_ptr<USB::IDeviceManager> manager;
    USB::UniqueDeviceIdentifier identifier;
    std::string startFailure;
};

} // namespace Korvane::FwUpdate::Testing
