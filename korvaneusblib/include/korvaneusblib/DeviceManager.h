#pragma once
// Device managers: the interface through which the system sees USB units,
// the process-wide hot-plug registry and handler, the factory, the manager
// without devices and the manager over libusb.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "korvaneusblib/DeviceIdentifier.h"
#include "korvaneusblib/Libusb.h"
#include "korvaneusblib/UsbInterfaces.h"
#include "basictools/ProcessEnd.h"

namespace Korvane::USB {

class IDeviceManager;

// Keeps the process-wide hot-plug handler alive while any manager exists.
class HotplugHandler
{
public:
    class HotplugListener
    {
    public:
        virtual ~HotplugListener() = default;
        virtual void OnHotplugEvent(libusb_device* device, const libusb_device_descriptor& descriptor,
                                    bool arrived) = 0;
    };

    HotplugHandler();
    virtual ~HotplugHandler();
    HotplugHandler(const HotplugHandler&) = delete;
    HotplugHandler& operator=(const HotplugHandler&) = delete;

    static void AddHotplugListener(HotplugListener* listener);
    static void RemoveHotplugListener(HotplugListener* listener);
    static class LibusbHotplugHandler* GetHotplugHandler();
    static bool HasHotplugHandler();
    static int32_t GetLiveCount();

    // The registry of device managers (guarded by ProcessLocks::DeviceManagerList(),
    // held while events are delivered).
    static std::mutex& RegistryMutex();
    static std::list<HotplugListener*>& Registry();
};

// One thread "KorvaneUsbLib.HandleEvents" lets the library handle events
// every 100 ms and delivers queued arrivals and departures to the registry.
class LibusbHotplugHandler
{
public:
    struct HotplugEvent
    {
        bool arrived = false;
        libusb_device_descriptor descriptor{};
        libusb_device* device = nullptr;
    };

    LibusbHotplugHandler();
    ~LibusbHotplugHandler();
    LibusbHotplugHandler(const LibusbHotplugHandler&) = delete;
    LibusbHotplugHandler& operator=(const LibusbHotplugHandler&) = delete;

    static int LIBUSB_CALL OnHotplug(libusb_context* ctx, libusb_device* device, libusb_hotplug_event event,
                                     void* userData);
    void QueueEvent(libusb_device* device, const libusb_device_descriptor& descriptor, bool arrived);
    void Stop();

    static std::atomic<bool> sMakerDevicesOnly;

private:
    void HandleEvents();

    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::deque<HotplugEvent> mQueue; // guarded by ProcessLocks::HotplugQueue()
    // The thread stops when the process ends with the handler alive: the
    // library it waits in may be torn down by then.
    std::unique_ptr<ProcessEnd::Step> mProcessEnd;
};

struct SupportedProduct
{
    uint16_t productId = 0;
    std::string name;
    int32_t forcedKind = kInterfaceNone;
};

struct DeviceManagerSettings
{
    int32_t kind = 0;
    std::vector<SupportedProduct> products;
    int32_t hotplug = 1;
    std::wstring driverClassId;
    int32_t makerDevicesOnly = 1;
};

class IDeviceManager : public HotplugHandler::HotplugListener
{
public:
    class ManagerListener
    {
    public:
        virtual ~ManagerListener() = default;
        virtual void OnUsbDeviceEvent(IDeviceManager* manager, const UniqueDeviceIdentifier& identifier,
                                      bool arrived) = 0;
    };

    IDeviceManager(int32_t kind, std::vector<SupportedProduct> products);
    ~IDeviceManager() override = default;

    void AddListener(ManagerListener* listener);
    void RemoveListener(ManagerListener* listener);
    void NotifyListeners(UniqueDeviceIdentifier identifier, bool arrived);

    virtual int32_t GetDeviceCount() = 0;
    virtual std::set<UniqueDeviceIdentifier> GetDevices() = 0;
    virtual bool IsProductConnected(uint16_t productId, uint16_t vendorId) { return false; }
    virtual bool IsDeviceConnected(const UniqueDeviceIdentifier& identifier) = 0;
    virtual bool UpdateDeviceIdentifier(UniqueDeviceIdentifier& identifier);
    virtual std::weak_ptr<AudioInterface> GetAudioInterface(const UniqueDeviceIdentifier& identifier) = 0;
    virtual std::weak_ptr<DfuInterface> GetDfuInterface(const UniqueDeviceIdentifier& identifier) = 0;
    virtual std::weak_ptr<BulkInterface> GetBulkInterface(const UniqueDeviceIdentifier& identifier) = 0;
    virtual std::weak_ptr<BulkInterface> GetDataInterface(const UniqueDeviceIdentifier& identifier) = 0;
    virtual std::weak_ptr<BulkInterface> GetAuxDataInterface(const UniqueDeviceIdentifier& identifier) = 0;
    virtual std::weak_ptr<LoaderInterface> GetLoaderInterface(const UniqueDeviceIdentifier& identifier) = 0;
    virtual UsbStatus GetDeviceDescriptor(const UniqueDeviceIdentifier& identifier,
                                          libusb_device_descriptor& descriptor) = 0;
    virtual UsbStatus SelectDfuDevice(const UniqueDeviceIdentifier& identifier) = 0;
    // Makes the unit the DFU target, asks it to switch to its DFU mode and
    // waits for it to come back so: 0 on success, 3 when the unit is absent,
    // 4 when it did not come back in time (the DFU target is then cleared).
    UsbStatus EnterDfuMode(const UniqueDeviceIdentifier& identifier) { return SelectDfuDevice(identifier); }
    // Starts writing the firmware to the DFU target; target and mode are
    // the image's number and whether it is the last one (the libusb manager
    // passes the target on as the download's 16-bit value, the vendor driver
    // receives both).
    virtual UsbStatus StartDfuDownload(uint32_t target, uint8_t mode) = 0;
    virtual UsbStatus StartDfuUpload() = 0;
    virtual UsbStatus GetDfuStatus(DfuTransferStatus& status) = 0;
    virtual UsbStatus EndDfu(bool leaveDfuMode) = 0;
    virtual bool HasDfuDevice() = 0;
    virtual bool Refresh() = 0;

    int32_t GetKind() const { return mKind; }

protected:
    // The forced kind of a product; kInterfaceNone when not listed. With an
    // empty list every product is supported.
    bool IsSupported(uint16_t productId, int32_t* forcedKind = nullptr) const;

    std::mutex mListenerLock;
    std::list<ManagerListener*> mListeners;
    int32_t mKind = 0;
    std::vector<SupportedProduct> mProducts;
    HotplugHandler mHotplugToken;
};

class NullDeviceManager : public IDeviceManager
{
public:
    explicit NullDeviceManager(int32_t kind) : IDeviceManager(kind, {}) {}
    void OnHotplugEvent(libusb_device*, const libusb_device_descriptor&, bool) override {}
    int32_t GetDeviceCount() override { return 0; }
    std::set<UniqueDeviceIdentifier> GetDevices() override { return {}; }
    bool IsDeviceConnected(const UniqueDeviceIdentifier&) override { return false; }
    std::weak_ptr<AudioInterface> GetAudioInterface(const UniqueDeviceIdentifier&) override { return {}; }
    std::weak_ptr<DfuInterface> GetDfuInterface(const UniqueDeviceIdentifier&) override { return {}; }
    std::weak_ptr<BulkInterface> GetBulkInterface(const UniqueDeviceIdentifier&) override { return {}; }
    std::weak_ptr<BulkInterface> GetDataInterface(const UniqueDeviceIdentifier&) override { return {}; }
    std::weak_ptr<BulkInterface> GetAuxDataInterface(const UniqueDeviceIdentifier&) override { return {}; }
    std::weak_ptr<LoaderInterface> GetLoaderInterface(const UniqueDeviceIdentifier&) override { return {}; }
    UsbStatus GetDeviceDescriptor(const UniqueDeviceIdentifier&, libusb_device_descriptor&) override { return 0; }
    UsbStatus SelectDfuDevice(const UniqueDeviceIdentifier&) override { return 0; }
    UsbStatus StartDfuDownload(uint32_t, uint8_t) override { return 0; }
    UsbStatus StartDfuUpload() override { return 0; }
    UsbStatus GetDfuStatus(DfuTransferStatus&) override { return 0; }
    UsbStatus EndDfu(bool) override { return 0; }
    bool HasDfuDevice() override { return true; }
    bool Refresh() override { return true; }
};

class LibusbDeviceManager : public IDeviceManager
{
public:
    LibusbDeviceManager(int32_t kind, std::vector<SupportedProduct> products, int32_t libraryKind, bool hotplug,
                        bool makerDevicesOnly);
    ~LibusbDeviceManager() override;

    void OnHotplugEvent(libusb_device* device, const libusb_device_descriptor& descriptor, bool arrived) override;
    int32_t GetDeviceCount() override;
    std::set<UniqueDeviceIdentifier> GetDevices() override;
    bool IsProductConnected(uint16_t productId, uint16_t vendorId) override;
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

    bool HasLoaderInterface(const UniqueDeviceIdentifier& identifier);
    // Makes the unit the target of the DFU operations (replacing the one
    // before), as the device-protocol updater does for the unit it updates.
    void SetDfuTarget(const UniqueDeviceIdentifier& identifier);

    // How long SelectDfuDevice waits for the unit to come back in DFU mode.
    static constexpr int kDfuReturnWaitMs = 30000;

private:
    void AddDevice(libusb_device* device, UniqueDeviceIdentifier& identifier);
    std::shared_ptr<ICommunicationInterface> FindInterface(const UniqueDeviceIdentifier& identifier,
                                                           InterfaceKind kind);
    UsbStatus StartDfuWorker(bool download, uint16_t value);

    std::map<std::string, std::unique_ptr<Device>> mDevices;
    // Order in which the listed devices arrived (by uid).
    std::map<std::string, uint64_t> mArrival;
    uint64_t mArrivals = 0;
    std::thread mDfuWorker;
    std::mutex mDfuLock;
    std::condition_variable mDfuCondition;
    bool mDfuFlag = false;
    std::unique_ptr<UniqueDeviceIdentifier> mDfuDevice;
    std::mutex mDeviceLock;
    bool mMakerDevicesOnly = false;
};

// Kinds 0-2: libusb manager (library kind = kind), 3: the vendor-driver
// manager, 4: null manager; null for any other kind. The managers'
// construction errors leave it: kind 3 throws std::runtime_error where the
// vendor driver cannot be used (always so on this platform).
std::unique_ptr<IDeviceManager> CreateDeviceManager(const DeviceManagerSettings& settings);

} // namespace Korvane::USB
