#pragma once
// The device manager of units that run under the vendor USB-audio class
// driver (platform/UsbAudioDriver.h). The driver addresses units by their
// position in its enumeration, so every change of the unit set may renumber
// them: arrivals (learnt from the USB library's hot-plug handler) reindex the
// known units. A firmware update of one selected unit runs through the
// driver's DFU functions.
//
// Each unit is a Device whose interfaces are the driver-based ones
// (korvaneusblib/DriverInterfaces.h); the interface look-ups hand them out.
//
// Where no driver exists (Linux), Create throws and the manager is not
// available; the rest of the USB layer works without it.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "korvaneusblib/DeviceManager.h"
#include "korvaneusblib/UsbInterfaces.h"
#include "platform/UsbAudioDriver.h"

namespace Korvane::USB {

class TUSBDeviceManager : public IDeviceManager
{
public:
    static constexpr const char* kDriverMissing =
        "The Korvane USB driver can not be found on the system, please launch the driver installer to use the "
        "device.";

    // Loads the driver registered under the class id and listens to hot-plug
    // events; throws std::runtime_error(kDriverMissing) when the driver
    // cannot be used.
    TUSBDeviceManager(int32_t kind, std::vector<SupportedProduct> products, std::wstring_view classId);
    // Over a driver already loaded (tests use a scripted one); holds the USB
    // library (its real implementation unless another user chose one) for
    // its lifetime, and registers with the hot-plug handler when asked.
    TUSBDeviceManager(int32_t kind, std::vector<SupportedProduct> products,
                      std::unique_ptr<Platform::IUsbAudioDriver> driver, bool listenToHotplug);
    ~TUSBDeviceManager() override;

    void OnHotplugEvent(libusb_device* device, const libusb_device_descriptor& descriptor, bool arrived) override;
    // The hot-plug processing with the event's key (the library device) and identity.
    void HandleArrival(const void* key, const UniqueDeviceIdentifier& identity, uint16_t productId);
    void HandleDeparture(const void* key, uint16_t productId);

    int32_t GetDeviceCount() override;
    std::set<UniqueDeviceIdentifier> GetDevices() override;
    bool IsDeviceConnected(const UniqueDeviceIdentifier& identifier) override;
    std::weak_ptr<AudioInterface> GetAudioInterface(const UniqueDeviceIdentifier& identifier) override;
    std::weak_ptr<DfuInterface> GetDfuInterface(const UniqueDeviceIdentifier& identifier) override;
    std::weak_ptr<BulkInterface> GetBulkInterface(const UniqueDeviceIdentifier& identifier) override;
    std::weak_ptr<BulkInterface> GetDataInterface(const UniqueDeviceIdentifier& identifier) override;
    std::weak_ptr<BulkInterface> GetAuxDataInterface(const UniqueDeviceIdentifier& identifier) override;
    std::weak_ptr<LoaderInterface> GetLoaderInterface(const UniqueDeviceIdentifier& identifier) override;
    UsbStatus GetDeviceDescriptor(const UniqueDeviceIdentifier& identifier,
                                  libusb_device_descriptor& descriptor) override;
    UsbStatus SelectDfuDevice(const UniqueDeviceIdentifier& identifier) override;
    UsbStatus StartDfuDownload(uint32_t target, uint8_t mode) override;
    UsbStatus StartDfuUpload() override;
    UsbStatus GetDfuStatus(DfuTransferStatus& status) override;
    UsbStatus EndDfu(bool leaveDfuMode) override;
    bool HasDfuDevice() override;
    bool Refresh() override;

    // The driver index of a known unit (by uid); none when unknown.
    std::optional<uint32_t> IndexOf(const std::string& uid);

private:
    struct Unit
    {
        UniqueDeviceIdentifier identifier;
        std::shared_ptr<Device> device;
    };

    bool Accepts(uint16_t productId) const;
    int32_t ForcedKindOf(int32_t productId) const;
    AccessRecord AccessFor(uint32_t index, int32_t interfaceKind);
    // Adds a unit unless its uid is listed; the serial number the driver
    // reports goes into identity.
    void AddUnit(UniqueDeviceIdentifier& identity, uint32_t index, int32_t accessKind);
    std::shared_ptr<ICommunicationInterface> FindInterface(const UniqueDeviceIdentifier& identifier,
                                                           InterfaceKind kind);

    std::unique_ptr<Platform::IUsbAudioDriver> mDriver;
    // Library device -> uid of the unit; guarded by mDriverLock.
    std::map<const void*, std::string> mHotplugUnits;
    std::map<std::string, Unit> mUnits;
    std::mutex mDeviceLock;
    std::optional<UniqueDeviceIdentifier> mSelected;
    std::mutex mDriverLock;
    bool mListening = false;
};

} // namespace Korvane::USB
