/*
 * Runs a simulated unit as a process of its own on a virtual USB folder and gives update tests
 * access to it. StartUnit starts the process and then the device manager, and waits until the
 * manager lists the unit; the other methods depend on both being there. FindUnit refreshes the
 * shared identifier that descriptor reads and installs use, while Reply and Number query the
 * simulator directly.
 */
#include "UnitUpdateSupport.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <system_error>

#include "testsupport/WaitFor.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace fs = std::filesystem;

namespace Korvane::FwUpdate::Testing {

// The process id in the name keeps test programs that run at the same time out of each other's
// folder.
VirtualUsbFolder::VirtualUsbFolder()
    : mPath(fs::temp_directory_path() / ("qv_fwupdate_vusb_" + std::to_string(::getpid())))
{
    fs::create_directories(mPath);
    ::setenv(UnitSim::VirtualUsb::kFolderVariable, mPath.c_str(), 1);
}

VirtualUsbFolder::~VirtualUsbFolder()
{
    ::unsetenv(UnitSim::VirtualUsb::kFolderVariable);
    std::error_code ec;
    // The overload with an error code is used so that a failed removal does not throw from the
    // destructor.
    fs::remove_all(mPath, ec);
}

USB::DeviceManagerSettings UnitListing(bool makerDevicesOnly)
{
    USB::DeviceManagerSettings settings;
    settings.kind = 0;
    settings.hotplug = 1;
    settings.makerDevicesOnly = makerDevicesOnly ? 1 : 0;
    return settings;
}

UnitOnUsb::~UnitOnUsb() { StopUnit(); }

bool UnitOnUsb::StartUnit(const UnitSim::Testing::UnitSimProcess::Options& options,
                          const USB::DeviceManagerSettings& settings)
{
    startFailure.clear();
    unit = std::make_unique<UnitSim::Testing::UnitSimProcess>(options);
    if (!unit->Start())
    {
        startFailure = "the simulated unit " + options.serialNumber + " did not report its ports within 30 s";
        return false;
    }
    manager = USB::CreateDeviceManager(settings);
    if (TestSupport::WaitFor([&] { return FindUnit(); }, std::chrono::seconds(30)))
        return true;
    startFailure = "the device manager did not list the simulated unit " + options.serialNumber + " within 30 s";
    return false;
}

void UnitOnUsb::StopUnit()
{
    // The manager goes before the unit it lists. Either may be missing if StartUnit failed or was
    // never called.
    manager.reset();
    if (unit)
        unit->Stop();
}

bool UnitOnUsb::FindUnit()
{
    manager->Refresh();
    const auto& options = unit->GetOptions();
    for (const auto& id : manager->GetDevices())
        if (id.mSerialNumber == options.serialNumber && id.mProductId == static_cast<int32_t>(options.productId))
        {
            identifier = id;
            return true;
        }
    return false;
}

// Polls for up to 20 seconds until the unit reports mode 0, is listed and has the expected
// version; 0 accepts any version. On timeout it returns the last version read, or 0 if none was.
uint16_t UnitOnUsb::DescriptorVersion(uint16_t expected)
{
    uint16_t bcd = 0;
    TestSupport::WaitFor(
        [&] {
            if (Number("usb-stats", "MODE") != 0 || !FindUnit())
                return false;
            libusb_device_descriptor descriptor{};
            if (manager->GetDeviceDescriptor(identifier, descriptor) != 0)
                return false;
            bcd = descriptor.bcdDevice;
            return expected == 0 || bcd == expected;
        },
        std::chrono::milliseconds(20000));
    return bcd;
}

std::string UnitOnUsb::Reply(const std::string& command, const std::string& key) const
{
    for (const auto& line : unit->Command(command))
        if (line.rfind(key + " ", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// Base 0 accepts decimal and 0x-prefixed numbers. A missing or unreadable reply gives the largest
// value, so it is not mistaken for a mode of 0.
uint64_t UnitOnUsb::Number(const std::string& command, const std::string& key) const
{
    const std::string text = Reply(command, key);
    if (text.empty())
        return ~uint64_t{0};
    try
    {
        return std::stoull(text, nullptr, 0);
    }
    catch (const std::exception&)
    {
        return ~uint64_t{0};
    }
}

Result UnitOnUsb::Update(KorvaneUpdater& updater, const std::string& path)
{
    PackageInfo package;
    Result r;
    updater.ReadPackage(r, static_cast<uint16_t>(unit->GetOptions().productId), package, path);
    if (!r.Ok())
        return r;
    // Brings the identifier up to date before the install; if the unit is not listed, the last
    // known one is used.
    FindUnit();
    updater.Install(r, identifier, package, manager.get());
    return r;
}

} // namespace Korvane::FwUpdate::Testing
