#include "korvaneusblib/TUSBDeviceManager.h"

#include <stdexcept>

#include "basictools/Log.h"
#include "korvaneusblib/UsbAudioDriverSupport.h"

namespace Korvane::USB {

namespace {
void Log(int32_t level, const std::string& text) { CLog::GetInstance().Write("usb", level, text); }
} // namespace

TUSBDeviceManager::TUSBDeviceManager(int32_t kind, std::vector<SupportedProduct> products, std::wstring_view classId)
    : TUSBDeviceManager(kind, std::move(products), LoadVendorDriver(classId), true)
{
}

TUSBDeviceManager::TUSBDeviceManager(int32_t kind, std::vector<SupportedProduct> products,
                                     std::unique_ptr<Platform::IUsbAudioDriver> driver, bool listenToHotplug)
    : IDeviceManager(kind, std::move(products)), mDriver(std::move(driver))
{
    if (!mDriver)
        throw std::runtime_error(kDriverMissing);
    const uint32_t version = mDriver->GetApiVersion();
    Log(kLogInfo, "Using TUSB API " + std::to_string((version >> 16) & 0xFF) + "." + std::to_string(version & 0xFF));
    // The USB library is read for the units present now (Refresh) and
    // carries the hot-plug events later.
    LibusbWrapper::GetInstance().Init(kLibusbLibrary);
    if (!Refresh())
        Log(kLogError, "TUsbDeviceManager: Devices enumeration failed.");
    if (listenToHotplug)
    {
        HotplugHandler::AddHotplugListener(this);
        mListening = true;
    }
}

TUSBDeviceManager::~TUSBDeviceManager()
{
    if (mListening)
        HotplugHandler::RemoveHotplugListener(this);
    LibusbWrapper::GetInstance().Release();
}

bool TUSBDeviceManager::Accepts(uint16_t productId) const
{
    if (mProducts.empty())
        return true;
    for (const auto& product : mProducts)
        if (product.productId == productId)
            return true;
    return false;
}

int32_t TUSBDeviceManager::ForcedKindOf(int32_t productId) const
{
    for (const auto& product : mProducts)
        if (product.productId == productId)
            return product.forcedKind;
    return kInterfaceNone;
}

AccessRecord TUSBDeviceManager::AccessFor(uint32_t index, int32_t interfaceKind)
{
    return AccessRecord{nullptr, mDriver.get(), index, mKind, interfaceKind};
}

void TUSBDeviceManager::AddUnit(UniqueDeviceIdentifier& identity, uint32_t index, int32_t accessKind)
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    if (mUnits.count(identity.mUid) != 0)
        return;
    auto device =
        std::make_shared<Device>(identity, AccessFor(index, accessKind), mKind, ForcedKindOf(identity.mProductId));
    // The listed identifier carries the serial number the unit itself
    // reports (the instance id's one when the driver could not open it).
    identity.mSerialNumber = device->GetInfo().identifier.mSerialNumber;
    mUnits.emplace(identity.mUid, Unit{identity, std::move(device)});
}

bool TUSBDeviceManager::Refresh()
{
    // An owner may refresh while the hot-plug thread handles an event: both
    // change the unit map under the driver-call lock.
    std::lock_guard<std::mutex> driverLock(mDriverLock);
    {
        std::lock_guard<std::mutex> lock(mDeviceLock);
        mUnits.clear();
    }
    mHotplugUnits.clear();
    if (mDriver->EnumerateDevices() != Platform::IUsbAudioDriver::kSuccess)
        return false;
    const uint32_t count = mDriver->GetDeviceCount();
    for (uint32_t index = 0; index < count; ++index)
    {
        UniqueDeviceIdentifier identity = ReadDriverIdentity(*mDriver, index);
        if (identity.mVendorId == kMakerVendorId && Accepts(static_cast<uint16_t>(identity.mProductId)))
            AddUnit(identity, index, kInterfaceNone);
    }
    // The library devices of the units listed now: a unit present from the
    // start is known when it leaves.
    libusb_device** list = nullptr;
    const int64_t listed = Usb().GetDeviceList(nullptr, &list);
    if (listed < 0)
        return true;
    for (int64_t i = 0; i < listed; ++i)
    {
        const UniqueDeviceIdentifier libusbIdentity(list[i]);
        std::lock_guard<std::mutex> lock(mDeviceLock);
        for (const auto& [uid, unit] : mUnits)
            if (unit.identifier.IsSameDevice(libusbIdentity))
            {
                mHotplugUnits[list[i]] = uid;
                break;
            }
    }
    Usb().FreeDeviceList(list, 1);
    return true;
}

void TUSBDeviceManager::OnHotplugEvent(libusb_device* device, const libusb_device_descriptor& descriptor,
                                       bool arrived)
{
    if (arrived)
        HandleArrival(device, UniqueDeviceIdentifier(device), descriptor.idProduct);
    else
        HandleDeparture(device, descriptor.idProduct);
}

void TUSBDeviceManager::HandleArrival(const void* key, const UniqueDeviceIdentifier& event, uint16_t productId)
{
    if (!Accepts(productId))
        return;
    std::lock_guard<std::mutex> driverLock(mDriverLock);
    mDriver->EnumerateDevices();
    const uint32_t count = mDriver->GetDeviceCount();
    std::optional<UniqueDeviceIdentifier> arrivedUnit;
    for (uint32_t index = 0; index < count; ++index)
    {
        UniqueDeviceIdentifier identity = ReadDriverIdentity(*mDriver, index);
        std::shared_ptr<Device> known;
        {
            std::lock_guard<std::mutex> lock(mDeviceLock);
            auto it = mUnits.find(identity.mUid);
            if (it != mUnits.end())
                known = it->second.device;
        }
        if (identity.IsSameDevice(event))
        {
            Log(kLogNotice, "Device " + identity.ToString() + " plugged. Index " + std::to_string(index));
            AddUnit(identity, index, ForcedKindOf(productId));
            mHotplugUnits[key] = identity.mUid;
            arrivedUnit = identity;
        }
        else if (known)
        {
            Log(kLogNotice, "Reindexing device " + identity.ToString() + ". Index " + std::to_string(index));
            known->Reindex(index);
        }
        else
        {
            Log(kLogWarning, "Device " + identity.ToString() +
                                 " is not new but not referenced in devices. Device will be ignored.");
        }
    }
    if (arrivedUnit)
        NotifyListeners(*arrivedUnit, true);
}

void TUSBDeviceManager::HandleDeparture(const void* key, uint16_t productId)
{
    if (!Accepts(productId))
        return;
    std::string uid;
    {
        std::lock_guard<std::mutex> driverLock(mDriverLock);
        auto it = mHotplugUnits.find(key);
        if (it == mHotplugUnits.end())
        {
            Log(kLogWarning, "Received unplug event for untracked libusb device, ignoring.");
            return;
        }
        uid = it->second;
        mHotplugUnits.erase(it);
    }
    UniqueDeviceIdentifier identifier(-1, -1, {});
    {
        std::lock_guard<std::mutex> lock(mDeviceLock);
        auto unit = mUnits.find(uid);
        if (unit != mUnits.end())
            identifier = unit->second.identifier;
    }
    Log(kLogNotice, "Device " + identifier.ToString() + " unplugged.");
    NotifyListeners(identifier, false);
    std::lock_guard<std::mutex> lock(mDeviceLock);
    if (mUnits.erase(identifier.mUid) == 0)
        Log(kLogError, "Device " + identifier.ToString() + " cannot be removed because it's not found in DeviceList.");
}

int32_t TUSBDeviceManager::GetDeviceCount() { return static_cast<int32_t>(mDriver->GetDeviceCount()); }

std::set<UniqueDeviceIdentifier> TUSBDeviceManager::GetDevices()
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    std::set<UniqueDeviceIdentifier> devices;
    for (const auto& [uid, unit] : mUnits)
        devices.insert(unit.identifier);
    return devices;
}

bool TUSBDeviceManager::IsDeviceConnected(const UniqueDeviceIdentifier& identifier)
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    return mUnits.count(identifier.mUid) != 0;
}

std::optional<uint32_t> TUSBDeviceManager::IndexOf(const std::string& uid)
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    auto it = mUnits.find(uid);
    return it == mUnits.end() ? std::nullopt : std::optional<uint32_t>(it->second.device->GetAccessRecord().unitIndex);
}

std::shared_ptr<ICommunicationInterface> TUSBDeviceManager::FindInterface(const UniqueDeviceIdentifier& identifier,
                                                                          InterfaceKind kind)
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    auto it = mUnits.find(identifier.mUid);
    if (it == mUnits.end() || !it->second.device->HasInterface(kind))
        return nullptr;
    Device& device = *it->second.device;
    const AccessRecord& own = device.GetAccessRecord();
    const AccessRecord access = AccessFor(own.unitIndex, kInterfaceNone);
    const bool same = access.libusbDevice == own.libusbDevice && access.driverBinding == own.driverBinding &&
                      access.unitIndex == own.unitIndex && access.managerKind == own.managerKind &&
                      access.interfaceKind == own.interfaceKind;
    if (same)
        if (auto object = device.GetInterface(kind).lock(); object && object->HasGenericInterface())
            return object;
    return device.OpenInterface(kind, access).lock();
}

std::weak_ptr<AudioInterface> TUSBDeviceManager::GetAudioInterface(const UniqueDeviceIdentifier& id)
{
    return std::dynamic_pointer_cast<AudioInterface>(FindInterface(id, kInterfaceAudio));
}
std::weak_ptr<DfuInterface> TUSBDeviceManager::GetDfuInterface(const UniqueDeviceIdentifier& id)
{
    return std::dynamic_pointer_cast<DfuInterface>(FindInterface(id, kInterfaceDfu));
}
std::weak_ptr<BulkInterface> TUSBDeviceManager::GetBulkInterface(const UniqueDeviceIdentifier& id)
{
    return std::dynamic_pointer_cast<BulkInterface>(FindInterface(id, kInterfaceBulk));
}
std::weak_ptr<BulkInterface> TUSBDeviceManager::GetDataInterface(const UniqueDeviceIdentifier& id)
{
    return std::dynamic_pointer_cast<BulkInterface>(FindInterface(id, kInterfaceCobwire));
}
std::weak_ptr<BulkInterface> TUSBDeviceManager::GetAuxDataInterface(const UniqueDeviceIdentifier& id)
{
    return std::dynamic_pointer_cast<BulkInterface>(FindInterface(id, kInterfaceVelmora));
}
std::weak_ptr<LoaderInterface> TUSBDeviceManager::GetLoaderInterface(const UniqueDeviceIdentifier& id)
{
    return std::dynamic_pointer_cast<LoaderInterface>(FindInterface(id, kInterfaceSysOsLoader));
}

UsbStatus TUSBDeviceManager::GetDeviceDescriptor(const UniqueDeviceIdentifier& identifier,
                                                 libusb_device_descriptor& descriptor)
{
    // The unit's own driver interface answers, from the properties it read
    // when the unit was listed.
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(mDeviceLock);
        auto it = mUnits.find(identifier.mUid);
        if (it == mUnits.end())
            return kUsbGenericFailure;
        device = it->second.device;
    }
    IUsbGenericIface* generic = device->GetGenericInterface();
    return generic != nullptr ? generic->GetDeviceDescriptor(descriptor) : kUsbGenericFailure;
}

UsbStatus TUSBDeviceManager::SelectDfuDevice(const UniqueDeviceIdentifier& identifier)
{
    if (!IsDeviceConnected(identifier))
        return kUsbInvalidDevice;
    if (mSelected)
    {
        DfuTransferStatus status;
        if (const UsbStatus result = GetDfuStatus(status); result != kUsbSuccess)
            return result;
        if (status.state != kDfuIdle)
            return kUsbGenericFailure;
    }
    mSelected = identifier;
    return kUsbSuccess;
}

UsbStatus TUSBDeviceManager::StartDfuDownload(uint32_t target, uint8_t mode)
{
    if (!mSelected)
        return kUsbInvalidDevice;
    const std::optional<uint32_t> index = IndexOf(mSelected->mUid);
    if (!index)
        return kUsbInvalidDevice;
    std::lock_guard<std::mutex> driverLock(mDriverLock);
    return TranslateDriverStatus(mDriver->StartDfuDownload(*index, target, (mode + 1u) << 4));
}

UsbStatus TUSBDeviceManager::StartDfuUpload()
{
    if (!mSelected)
        return kUsbInvalidDevice;
    const std::optional<uint32_t> index = IndexOf(mSelected->mUid);
    if (!index || static_cast<int32_t>(*index) >= GetDeviceCount())
        return kUsbInvalidDevice;
    return TranslateDriverStatus(mDriver->StartDfuUpload(*index, 0, 32));
}

UsbStatus TUSBDeviceManager::GetDfuStatus(DfuTransferStatus& status)
{
    if (!mSelected)
        return kUsbInvalidDevice;
    Platform::IUsbAudioDriver::DfuProgress progress;
    uint32_t driverStatus = mDriver->GetDfuStatus(progress);
    if (driverStatus != Platform::IUsbAudioDriver::kSuccess)
        return TranslateDriverStatus(driverStatus);
    status.state = TranslateDfuState(progress.state, progress.completion, driverStatus);
    status.transferred = static_cast<int32_t>(progress.transferred);
    status.total = static_cast<int32_t>(progress.total);
    Log(kLogDebug, std::string("state: ") + DfuUpdateStateText(status.state) + " transferred: " +
                       std::to_string(status.transferred) + "/" + std::to_string(status.total));
    return TranslateDriverStatus(driverStatus);
}

UsbStatus TUSBDeviceManager::EndDfu(bool leaveDfuMode)
{
    if (!mSelected)
        return kUsbInvalidDevice;
    if (leaveDfuMode)
    {
        std::shared_ptr<Device> device;
        {
            std::lock_guard<std::mutex> lock(mDeviceLock);
            auto it = mUnits.find(mSelected->mUid);
            if (it != mUnits.end())
                device = it->second.device;
        }
        if (device)
            device->CloseInterfaces();
    }
    const UsbStatus result = TranslateDriverStatus(mDriver->EndDfuProc());
    if (leaveDfuMode)
        mSelected.reset();
    return result;
}

bool TUSBDeviceManager::HasDfuDevice() { return mSelected.has_value(); }

} // namespace Korvane::USB
