#include "korvaneusblib/DeviceManager.h"
#include "korvaneusblib/TUSBDeviceManager.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "basictools/Log.h"
#include "basictools/SystemTools.h"

namespace Korvane::USB {

namespace {
std::atomic<int32_t> gLiveTokens{0};
std::mutex gSlotMutex;
std::atomic<bool> gSlotCreated{false};
LibusbHotplugHandler* gHandler = nullptr;
} // namespace

std::atomic<bool> LibusbHotplugHandler::sMakerDevicesOnly{true};

std::mutex& HotplugHandler::RegistryMutex() { return ProcessLocks::DeviceManagerList(); }

std::list<HotplugHandler::HotplugListener*>& HotplugHandler::Registry()
{
    // Never destroyed: the events thread reads it until the process ends.
    static auto* const registry = new std::list<HotplugListener*>();
    return *registry;
}

namespace {
// Made when the module loads, before the first instance, with the locks.
[[maybe_unused]] const bool kRegistryBuilt = (HotplugHandler::Registry(), true);
} // namespace

HotplugHandler::HotplugHandler() { ++gLiveTokens; }

HotplugHandler::~HotplugHandler()
{
    if (--gLiveTokens != 0)
        return;
    std::lock_guard<std::mutex> lock(gSlotMutex);
    if (gSlotCreated.load())
    {
        delete gHandler;
        gHandler = nullptr;
        gSlotCreated = false;
    }
}

LibusbHotplugHandler* HotplugHandler::GetHotplugHandler()
{
    if (!gSlotCreated.load())
    {
        std::lock_guard<std::mutex> lock(gSlotMutex);
        if (!gSlotCreated.load())
        {
            auto* fresh = new LibusbHotplugHandler();
            delete gHandler;
            gHandler = fresh;
            gSlotCreated = true;
        }
    }
    return gHandler;
}

bool HotplugHandler::HasHotplugHandler() { return gSlotCreated.load(); }
int32_t HotplugHandler::GetLiveCount() { return gLiveTokens.load(); }

void HotplugHandler::AddHotplugListener(HotplugListener* listener)
{
    GetHotplugHandler();
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().push_back(listener);
}

void HotplugHandler::RemoveHotplugListener(HotplugListener* listener)
{
    GetHotplugHandler();
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().remove(listener);
}

LibusbHotplugHandler::LibusbHotplugHandler()
{
    LibusbWrapper::GetInstance().Init(kLibusbLibrary);
    const int r = Usb().HotplugRegisterCallback(nullptr, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                                             LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                                                0, -1, -1, -1, &LibusbHotplugHandler::OnHotplug, this, nullptr);
    if (r != 0)
        CLog::Log("manager", kLogError, "LibusbHotplugHandler: hotplug_register_callback failed (", r, ")");
    mStop = false;
    mThread = std::thread([this] { HandleEvents(); });
    mProcessEnd = std::make_unique<ProcessEnd::Step>([this] { Stop(); });
}

LibusbHotplugHandler::~LibusbHotplugHandler()
{
    mProcessEnd.reset();
    Stop();
    try
    {
        LibusbWrapper::GetInstance().Release();
    }
    catch (...)
    {
    }
}

int LIBUSB_CALL LibusbHotplugHandler::OnHotplug(libusb_context* ctx, libusb_device* device,
                                                libusb_hotplug_event event, void* userData)
{
    libusb_device_descriptor descriptor{};
    Usb().GetDeviceDescriptor(device, &descriptor);
    if (ctx == nullptr || (sMakerDevicesOnly.load() && descriptor.idVendor != kMakerVendorId))
        return 0;
    {
        std::lock_guard<std::mutex> lock(HotplugHandler::RegistryMutex());
        if (HotplugHandler::Registry().empty())
            return 0;
    }
    auto* self = static_cast<LibusbHotplugHandler*>(userData);
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)
        self->QueueEvent(device, descriptor, true);
    else if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT)
        self->QueueEvent(device, descriptor, false);
    return 0;
}

void LibusbHotplugHandler::QueueEvent(libusb_device* device, const libusb_device_descriptor& descriptor, bool arrived)
{
    std::lock_guard<std::mutex> lock(ProcessLocks::HotplugQueue());
    mQueue.push_back(HotplugEvent{arrived, descriptor, device});
}

void LibusbHotplugHandler::HandleEvents()
{
    try
    {
        SetCurrentThreadName("KorvaneUsbLib.HandleEvents");
    }
    catch (...)
    {
    }
    timeval tv{0, 100000};
    while (!mStop.load())
    {
        {
            std::lock_guard<std::mutex> lock(ProcessLocks::UsbLibrary());
            timeval wait = tv;
            Usb().HandleEventsTimeout(nullptr, &wait);
        }
        while (ProcessLocks::UsbLibraryWaiters().load() > 0 && !mStop.load())
            std::this_thread::yield();
        for (;;)
        {
            HotplugEvent event;
            {
                std::lock_guard<std::mutex> lock(ProcessLocks::HotplugQueue());
                if (mQueue.empty())
                    break;
                event = mQueue.front();
                mQueue.pop_front();
            }
            std::lock_guard<std::mutex> lock(HotplugHandler::RegistryMutex());
            for (auto* listener : HotplugHandler::Registry())
                listener->OnHotplugEvent(event.device, event.descriptor, event.arrived);
        }
    }
}

void LibusbHotplugHandler::Stop()
{
    mStop.exchange(true);
    if (mThread.joinable())
        mThread.join();
}

IDeviceManager::IDeviceManager(int32_t kind, std::vector<SupportedProduct> products)
    : mKind(kind), mProducts(std::move(products))
{
}

void IDeviceManager::AddListener(ManagerListener* listener)
{
    std::lock_guard<std::mutex> lock(mListenerLock);
    mListeners.push_back(listener);
}

void IDeviceManager::RemoveListener(ManagerListener* listener)
{
    std::lock_guard<std::mutex> lock(mListenerLock);
    mListeners.remove(listener);
}

void IDeviceManager::NotifyListeners(UniqueDeviceIdentifier identifier, bool arrived)
{
    std::lock_guard<std::mutex> lock(mListenerLock);
    for (auto* listener : mListeners)
        listener->OnUsbDeviceEvent(this, identifier, arrived);
}

bool IDeviceManager::UpdateDeviceIdentifier(UniqueDeviceIdentifier& identifier)
{
    if (!IsDeviceConnected(identifier))
        return false;
    const auto devices = GetDevices();
    auto it = devices.find(identifier);
    if (it == devices.end())
        return false;
    const bool same = it->IsSameDevice(identifier);
    identifier = *it;
    return !same;
}

bool IDeviceManager::IsSupported(uint16_t productId, int32_t* forcedKind) const
{
    if (forcedKind != nullptr)
        *forcedKind = kInterfaceNone;
    if (mProducts.empty())
        return true;
    for (const auto& product : mProducts)
        if (product.productId == productId)
        {
            if (forcedKind != nullptr)
                *forcedKind = product.forcedKind;
            return true;
        }
    return false;
}

LibusbDeviceManager::LibusbDeviceManager(int32_t kind, std::vector<SupportedProduct> products, int32_t libraryKind,
                                         bool hotplug, bool makerDevicesOnly)
    : IDeviceManager(kind, std::move(products)), mMakerDevicesOnly(makerDevicesOnly)
{
    LibusbWrapper::GetInstance().Init(libraryKind);
    Usb().SetDebug(nullptr, CLog::GetInstance().IsEnabled("libusb", kLogDebug) ? 4 : 0);
    if (!Refresh())
        CLog::Log("manager", kLogError, "LibusbDeviceManager: Devices enumeration failed.");
    if (hotplug)
    {
        HotplugHandler::GetHotplugHandler();
        LibusbHotplugHandler::sMakerDevicesOnly = makerDevicesOnly;
        HotplugHandler::AddHotplugListener(this);
    }
}

LibusbDeviceManager::~LibusbDeviceManager()
{
    HotplugHandler::RemoveHotplugListener(this);
    // A DFU worker still running is waited for: the thread object must not be
    // destroyed while joinable.
    if (mDfuWorker.joinable() && mDfuWorker.get_id() != std::this_thread::get_id())
        mDfuWorker.join();
    {
        std::lock_guard<std::mutex> lock(mDeviceLock);
        mDevices.clear();
        mArrival.clear();
        LibusbWrapper::GetInstance().Release();
    }
    mDfuDevice.reset();
}

void LibusbDeviceManager::AddDevice(libusb_device* device, UniqueDeviceIdentifier& identifier)
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    int32_t forced = kInterfaceNone;
    for (const auto& product : mProducts)
        if (product.productId == static_cast<uint16_t>(identifier.mProductId))
        {
            forced = product.forcedKind;
            break;
        }
    if (mDevices.count(identifier.mUid) != 0)
        return;
    AccessRecord access;
    access.libusbDevice = device;
    auto created = std::make_unique<Device>(identifier, access, GetKind(), forced);
    identifier.mSerialNumber = created->GetInfo().identifier.mSerialNumber;
    mDevices.emplace(identifier.mUid, std::move(created));
    mArrival[identifier.mUid] = ++mArrivals;
}

namespace {
// Reads the configuration of a device that is not opened.
bool ArrivesInDfuMode(libusb_device* device)
{
    LibusbInterface probe(std::make_shared<DeviceInfo>(), device);
    uint16_t number = 0;
    bool inDfuMode = false;
    return probe.FindDfuInterface(number, inDfuMode) == kUsbSuccess && inDfuMode;
}
} // namespace

void LibusbDeviceManager::OnHotplugEvent(libusb_device* device, const libusb_device_descriptor& descriptor,
                                         bool arrived)
{
    if (!IsSupported(descriptor.idProduct))
        return;
    if (arrived)
    {
        UniqueDeviceIdentifier identifier(device);
        CLog::Log("manager", kLogInfo, "LibusbDeviceManager Hotplug callback: connected device ", identifier);
        AddDevice(device, identifier);
        std::lock_guard<std::mutex> lock(mDfuLock);
        // The unit is back when it arrives in DFU mode: a late arrival of
        // the unit as it was before DFU mode was asked for is not its return.
        if (mDfuDevice && identifier.IsSameDevice(*mDfuDevice) && ArrivesInDfuMode(device))
        {
            CLog::Log("manager", kLogInfo, identifier, " is the dfu device");
            mDfuFlag = true;
            mDfuCondition.notify_one();
        }
        NotifyListeners(identifier, true);
        return;
    }
    const std::string uid = UidOf(device);
    UniqueDeviceIdentifier identifier;
    {
        std::lock_guard<std::mutex> lock(mDeviceLock);
        auto it = mDevices.find(uid);
        if (it == mDevices.end())
            return;
        identifier = it->second->GetInfo().identifier;
    }
    CLog::Log("manager", kLogInfo, "LibUSB Hotplug callback: disconnected device ", identifier);
    NotifyListeners(identifier, false);
    std::unique_ptr<Device> removed;
    {
        std::lock_guard<std::mutex> lock(mDeviceLock);
        auto it = mDevices.find(uid);
        if (it != mDevices.end())
        {
            removed = std::move(it->second);
            mDevices.erase(it);
            mArrival.erase(uid);
        }
        removed.reset();
    }
}

bool LibusbDeviceManager::Refresh()
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    mDevices.clear();
    mArrival.clear();
    libusb_device** list = nullptr;
    const int64_t count = Usb().GetDeviceList(nullptr, &list);
    if (count < 0)
        return false;
    for (int64_t i = 0; i < count && list != nullptr; ++i)
    {
        libusb_device* device = list[i];
        libusb_device_descriptor descriptor{};
        if (Usb().GetDeviceDescriptor(device, &descriptor) != 0)
            continue;
        if (!IsSupported(descriptor.idProduct))
            continue;
        if (mMakerDevicesOnly && descriptor.idVendor != kMakerVendorId)
            continue;
        UniqueDeviceIdentifier identifier(device);
        int32_t forced = kInterfaceNone;
        IsSupported(descriptor.idProduct, &forced);
        if (mDevices.count(identifier.mUid) == 0)
        {
            AccessRecord access;
            access.libusbDevice = device;
            mDevices.emplace(identifier.mUid, std::make_unique<Device>(identifier, access, GetKind(), forced));
            mArrival[identifier.mUid] = ++mArrivals;
        }
    }
    Usb().FreeDeviceList(list, 1);
    return true;
}

int32_t LibusbDeviceManager::GetDeviceCount()
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    return static_cast<int32_t>(mDevices.size());
}

std::set<UniqueDeviceIdentifier> LibusbDeviceManager::GetDevices()
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    std::set<UniqueDeviceIdentifier> result;
    for (const auto& [uid, device] : mDevices)
        result.insert(device->GetInfo().identifier);
    return result;
}

bool LibusbDeviceManager::IsProductConnected(uint16_t productId, uint16_t vendorId)
{
    libusb_device** list = nullptr;
    const int64_t count = Usb().GetDeviceList(nullptr, &list);
    if (count < 0)
        return false;
    bool found = false;
    for (int64_t i = 0; i < count && list != nullptr && !found; ++i)
    {
        libusb_device_descriptor descriptor{};
        found = Usb().GetDeviceDescriptor(list[i], &descriptor) == 0 && descriptor.idProduct == productId &&
                descriptor.idVendor == vendorId;
    }
    Usb().FreeDeviceList(list, 1);
    return found;
}

bool LibusbDeviceManager::IsDeviceConnected(const UniqueDeviceIdentifier& identifier)
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    for (const auto& [uid, device] : mDevices)
        if (device->GetInfo().identifier.IsSameDevice(identifier))
            return true;
    return false;
}

std::shared_ptr<ICommunicationInterface> LibusbDeviceManager::FindInterface(const UniqueDeviceIdentifier& identifier,
                                                                            InterfaceKind kind)
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    // A unit that re-enumerated (into DFU mode and back) can be listed twice
    // until its departure is handled: the entry that arrived last is the unit.
    Device* found = nullptr;
    uint64_t newest = 0;
    for (const auto& [uid, device] : mDevices)
    {
        if (!device->GetInfo().identifier.IsSameDevice(identifier))
            continue;
        const auto order = mArrival.find(uid);
        const uint64_t arrival = order == mArrival.end() ? 0 : order->second;
        if (found == nullptr || arrival > newest)
        {
            found = device.get();
            newest = arrival;
        }
    }
    if (found != nullptr)
    {
        Device* device = found;
        auto object = device->GetInterface(kind).lock();
        if (!object)
            return nullptr;
        if (object->HasGenericInterface())
            return object;
        return device->OpenInterface(kind, device->GetAccessRecord()).lock();
    }
    return nullptr;
}

std::weak_ptr<AudioInterface> LibusbDeviceManager::GetAudioInterface(const UniqueDeviceIdentifier& id)
{
    return std::dynamic_pointer_cast<AudioInterface>(FindInterface(id, kInterfaceAudio));
}
std::weak_ptr<DfuInterface> LibusbDeviceManager::GetDfuInterface(const UniqueDeviceIdentifier& id)
{
    return std::dynamic_pointer_cast<DfuInterface>(FindInterface(id, kInterfaceDfu));
}
std::weak_ptr<BulkInterface> LibusbDeviceManager::GetBulkInterface(const UniqueDeviceIdentifier& id)
{
    return std::dynamic_pointer_cast<BulkInterface>(FindInterface(id, kInterfaceCobwire));
}
std::weak_ptr<BulkInterface> LibusbDeviceManager::GetDataInterface(const UniqueDeviceIdentifier& id)
{
    return std::dynamic_pointer_cast<BulkInterface>(FindInterface(id, kInterfaceCobwire));
}
std::weak_ptr<BulkInterface> LibusbDeviceManager::GetAuxDataInterface(const UniqueDeviceIdentifier& id)
{
    return std::dynamic_pointer_cast<BulkInterface>(FindInterface(id, kInterfaceVelmora));
}
std::weak_ptr<LoaderInterface> LibusbDeviceManager::GetLoaderInterface(const UniqueDeviceIdentifier& id)
{
    return std::dynamic_pointer_cast<LoaderInterface>(FindInterface(id, kInterfaceSysOsLoader));
}

UsbStatus LibusbDeviceManager::GetDeviceDescriptor(const UniqueDeviceIdentifier& identifier,
                                                   libusb_device_descriptor& descriptor)
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    auto it = mDevices.find(identifier.mUid);
    if (it == mDevices.end() || it->second->GetGenericInterface() == nullptr)
        return kUsbGenericFailure;
    return it->second->GetGenericInterface()->GetDeviceDescriptor(descriptor);
}

bool LibusbDeviceManager::HasLoaderInterface(const UniqueDeviceIdentifier& identifier)
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    auto it = mDevices.find(identifier.mUid);
    return it != mDevices.end() && it->second->HasInterface(kInterfaceSysOsLoader);
}

void LibusbDeviceManager::SetDfuTarget(const UniqueDeviceIdentifier& identifier)
{
    std::lock_guard<std::mutex> lock(mDfuLock);
    mDfuDevice = std::make_unique<UniqueDeviceIdentifier>(identifier);
}

UsbStatus LibusbDeviceManager::SelectDfuDevice(const UniqueDeviceIdentifier& identifier)
{
    if (!IsDeviceConnected(identifier))
        return kUsbInvalidDevice;
    std::unique_lock<std::mutex> dfuLock(mDfuLock);
    {
        auto dfu = GetDfuInterface(identifier).lock();
        UsbStatus s = kUsbGenericFailure;
        if (dfu)
        {
            mDfuDevice = std::make_unique<UniqueDeviceIdentifier>(identifier);
            mDfuFlag = false;
            s = dfu->EnterDfuMode(mDfuFlag);
        }
        if (!dfu || s != kUsbSuccess)
        {
            mDfuDevice.reset();
            return kUsbGenericFailure;
        }
    }
    if (mDfuFlag)
        return kUsbSuccess;
    {
        std::lock_guard<std::mutex> lock(mDeviceLock);
        Device* found = nullptr;
        for (const auto& [uid, device] : mDevices)
            if (device->GetInfo().identifier.IsSameDevice(identifier))
            {
                found = device.get();
                break;
            }
        if (found == nullptr)
            return kUsbInvalidDevice;
        found->CloseInterfaces();
    }
    if (!mDfuCondition.wait_for(dfuLock, std::chrono::milliseconds(kDfuReturnWaitMs), [this] { return mDfuFlag; }))
    {
        mDfuDevice.reset();
        return kUsbTimeout;
    }
    return kUsbSuccess;
}

UsbStatus LibusbDeviceManager::StartDfuWorker(bool download, uint16_t value)
{
    UniqueDeviceIdentifier target;
    {
        std::lock_guard<std::mutex> lock(mDfuLock);
        if (!mDfuDevice)
            return kUsbInvalidDevice;
        target = *mDfuDevice;
    }
    // The worker holds its own reference, so the interface outlives a
    // departure of the unit during the transfer.
    std::shared_ptr<DfuInterface> dfu = GetDfuInterface(target).lock();
    if (!dfu)
        return kUsbSuccess;
    if (mDfuWorker.joinable())
        mDfuWorker.join();
    mDfuWorker = std::thread([dfu, download, value] {
        if (download)
            dfu->Download(dfu->GetFirmwareFile(), value);
        else
            dfu->Upload(dfu->GetFirmwareFile());
    });
    return kUsbSuccess;
}

UsbStatus LibusbDeviceManager::StartDfuDownload(uint32_t target, uint8_t)
{
    return StartDfuWorker(true, static_cast<uint16_t>(target));
}
UsbStatus LibusbDeviceManager::StartDfuUpload() { return StartDfuWorker(false, 0); }

UsbStatus LibusbDeviceManager::GetDfuStatus(DfuTransferStatus& status)
{
    UniqueDeviceIdentifier target;
    {
        std::lock_guard<std::mutex> lock(mDfuLock);
        if (!mDfuDevice)
            return kUsbInvalidDevice;
        target = *mDfuDevice;
    }
    auto dfu = GetDfuInterface(target).lock();
    if (!dfu)
        return kUsbGenericFailure;
    uint16_t number = 0;
    bool inDfu = false;
    dfu->FindDfuInterface(number, inDfu);
    const UsbStatus r = dfu->GetUpdateStatus(status);
    CLog::Log("manager", kLogDebug, "state: ", DfuUpdateStateText(status.state), " transferred: ", status.transferred,
              "/", status.total);
    return r;
}

UsbStatus LibusbDeviceManager::EndDfu(bool leaveDfuMode)
{
    if (mDfuWorker.joinable())
    {
        if (mDfuWorker.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        mDfuWorker.join();
    }
    UniqueDeviceIdentifier target;
    {
        std::lock_guard<std::mutex> lock(mDfuLock);
        if (!mDfuDevice)
            return kUsbInvalidDevice;
        if (!leaveDfuMode)
            return kUsbSuccess;
        target = *mDfuDevice;
    }
    auto dfu = GetDfuInterface(target).lock();
    if (!dfu)
        return kUsbGenericFailure;
    std::lock_guard<std::mutex> lock(mDfuLock);
    mDfuFlag = false;
    const UsbStatus r = dfu->EndTransfer(0);
    mDfuDevice.reset();
    return r;
}

bool LibusbDeviceManager::HasDfuDevice()
{
    std::lock_guard<std::mutex> lock(mDfuLock);
    return mDfuDevice != nullptr;
}

std::unique_ptr<IDeviceManager> CreateDeviceManager(const DeviceManagerSettings& settings)
{
    switch (settings.kind)
    {
    case 0:
    case 1:
    case 2:
        return std::make_unique<LibusbDeviceManager>(settings.kind, settings.products, settings.kind,
                                                     (settings.hotplug & 0xFF) != 0,
                                                     (settings.makerDevicesOnly & 0xFF) != 0);
    case 3:
        // Throws when the vendor driver cannot be used (always so on Linux).
        return std::make_unique<TUSBDeviceManager>(settings.kind, settings.products, settings.driverClassId);
    case 4: return std::make_unique<NullDeviceManager>(settings.kind);
    default: return nullptr;
    }
}

} // namespace Korvane::USB
