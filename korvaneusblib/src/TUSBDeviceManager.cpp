#include "korvaneusblib/TUSBDeviceManager.h"

#include <stdexcept>

#include "basictools/Log.h"
#include "korvaneusblib/UsbAudioDriverSupport.h"

namespace Korvane::USB {

namespace {
void Log(int32_t level, const std::string& text) { CLog::GetInstance().Write("usb", level, text); }
} // namespace

std::unique_ptr<TUSBDeviceManager> TUSBDeviceManager::Create(int32_t kind, std::vector<SupportedProduct> products,
                                                             std::wstring_view classId)
{
    auto driver = LoadVendorDriver(classId);
    if (!driver)
        throw std::runtime_error(kDriverMissing);
    return std::make_unique<TUSBDeviceManager>(kind, std::move(products), std::move(driver), true);
}

TUSBDeviceManager::TUSBDeviceManager(int32_t kind, std::vector<SupportedProduct> products,
                                     std::unique_ptr<Platform::IUsbAudioDriver> driver, bool listenToHotplug)
    : IDeviceManager(kind, std::move(products)), mDriver(std::move(driver))
{
    if (!mDriver)
        throw std::runtime_error(kDriverMissing);
    const uint32_t version = mDriver->GetApiVersion();
    Log(kLogInfo, "Using TUSB API " + std::to_string((version >> 16) & 0xFF) + "." + std::to_string(version & 0xFF));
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

void TUSBDeviceManager::AddUnit(const UniqueDeviceIdentifier& identity, uint32_t index)
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    mUnits.emplace(identity.mUid, Unit{identity, index});
}

bool TUSBDeviceManager::Refresh()
{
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
        const UniqueDeviceIdentifier identity = ReadDriverIdentity(*mDriver, index);
        if (identity.mVendorId == kMakerVendorId && Accepts(static_cast<uint16_t>(identity.mProductId)))
            AddUnit(identity, index);
    }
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
        const UniqueDeviceIdentifier identity = ReadDriverIdentity(*mDriver, index);
        bool known = false;
        {
            std::lock_guard<std::mutex> lock(mDeviceLock);
            auto it = mUnits.find(identity.mUid);
            known = it != mUnits.end();
            if (known && !identity.IsSameDevice(event))
                it->second.index = index;
        }
        if (identity.IsSameDevice(event))
        {
            Log(kLogNotice, "Device " + identity.ToString() + " plugged. Index " + std::to_string(index));
            AddUnit(identity, index);
            mHotplugUnits[key] = identity.mUid;
            arrivedUnit = identity;
        }
        else if (known)
        {
            Log(kLogNotice, "Reindexing device " + identity.ToString() + ". Index " + std::to_string(index));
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
    auto it = mHotplugUnits.find(key);
    if (it == mHotplugUnits.end())
    {
        Log(kLogWarning, "Received unplug event for untracked libusb device, ignoring.");
        return;
    }
    const std::string uid = it->second;
    mHotplugUnits.erase(it);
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
    return it == mUnits.end() ? std::nullopt : std::optional<uint32_t>(it->second.index);
}

UsbStatus TUSBDeviceManager::GetDeviceDescriptor(const UniqueDeviceIdentifier& identifier,
                                                 libusb_device_descriptor& descriptor)
{
    std::optional<uint32_t> index = IndexOf(identifier.mUid);
    if (!index)
        return kUsbGenericFailure;
    uint32_t handle = 0;
    Platform::IUsbAudioDriver::DeviceProperties properties;
    mDriver->OpenDeviceByIndex(*index, handle);
    const uint32_t status = mDriver->GetDeviceProperties(handle, properties);
    mDriver->CloseDevice(handle);
    if (status == Platform::IUsbAudioDriver::kSuccess)
    {
        descriptor.idVendor = static_cast<uint16_t>(properties.vendorId);
        descriptor.idProduct = static_cast<uint16_t>(properties.productId);
        descriptor.bcdDevice = static_cast<uint16_t>(properties.releaseNumber);
    }
    return TranslateDriverStatus(status);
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

UsbStatus TUSBDeviceManager::StartDfuDownload(uint16_t value)
{
    if (!mSelected)
        return kUsbInvalidDevice;
    const std::optional<uint32_t> index = IndexOf(mSelected->mUid);
    if (!index)
        return kUsbInvalidDevice;
    std::lock_guard<std::mutex> driverLock(mDriverLock);
    return TranslateDriverStatus(mDriver->StartDfuDownload(*index, value, 1u << 4));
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
    const UsbStatus result = TranslateDriverStatus(mDriver->EndDfuProc());
    if (leaveDfuMode)
        mSelected.reset();
    return result;
}

bool TUSBDeviceManager::HasDfuDevice() { return mSelected.has_value(); }

} // namespace Korvane::USB
