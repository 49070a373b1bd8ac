#include <algorithm>
#include <chrono>
#include <codecvt>
#include <fstream>
#include <map>
#include <locale>
#include <thread>

#include "basictools/Log.h"
#include "korvaneusblib/DriverInterfaces.h"
#include "korvaneusblib/UsbInterfaces.h"

namespace Korvane::USB {

int Device::sCloseWaitMs = 100;

bool ICommunicationInterface::IsOpen() const
{
    // A unit is open through the USB library or through the vendor driver;
    // either handle counts.
    return mDevice && (mDevice->handle.load() != nullptr || mDevice->driverHandle.load() != 0) &&
           !mDevice->identifier.mUid.empty();
}

BulkInterface::~BulkInterface()
{
    if (mGeneric)
        Close();
}

UsbStatus BulkInterface::Open(const AccessRecord& access)
{
    if (mGeneric && mGeneric->GetAccessRecord().libusbDevice != nullptr)
        return kUsbSuccess;
    mGeneric = std::make_unique<LibusbInterface>(mDevice, access.libusbDevice);
    UsbStatus s = mGeneric->Open();
    if (s != kUsbSuccess)
    {
        CLog::Log("bulk", kLogError, "BulkInterface::Open: Failed to open bulk interface - ", UsbStatusText(s));
        return s;
    }
    s = mGeneric->ClaimInterface(0, mDescriptor.bInterfaceNumber, mInEndpoint, mOutEndpoint);
    if (s != kUsbSuccess)
    {
        CLog::Log("bulk", kLogError,
                  "BulkInterface::Open: Failed to claim bulk interface, it may already be claimed by another "
                  "process - ",
                  UsbStatusText(s));
        return s;
    }
    uint8_t buffer[1024] = {};
    int transferred = 0;
    while (mGeneric->SendBulkRequest(mInEndpoint, buffer, sizeof(buffer), transferred, 1) == kUsbSuccess)
        CLog::Log("bulk", kLogWarning, "BulkInterface::Open: unexpected ", transferred, " bytes received");
    return kUsbSuccess;
}

void BulkInterface::Close()
{
    if (!mGeneric)
        return;
    mGeneric->ReleaseInterface(mDescriptor.bInterfaceNumber);
    mGeneric->Close();
}

bool BulkInterface::IsOpen() const
{
    return ICommunicationInterface::IsOpen() && mGeneric && mGeneric->GetAccessRecord().libusbDevice != nullptr;
}

UsbStatus BulkInterface::TransferIn(uint8_t* data, int& length)
{
    if (!mGeneric)
        return kUsbInvalidDevice;
    const UsbStatus s = mGeneric->SendBulkRequest(mInEndpoint, data, length, length, mTimeoutMs.load());
    if (s != kUsbSuccess)
        CLog::Log("bulk", kLogDebug, "BulkInterface::TransferIn: ", UsbStatusText(s));
    return s;
}

UsbStatus BulkInterface::TransferOut(uint8_t* data, int length, int& transferred)
{
    if (!mGeneric)
        return kUsbInvalidDevice;
    const UsbStatus s = mGeneric->SendBulkRequest(mOutEndpoint, data, length, transferred, mTimeoutMs.load());
    if (s != kUsbSuccess)
        CLog::Log("bulk", kLogDebug, "BulkInterface::TransferOut: ", UsbStatusText(s));
    return s;
}

LoaderInterface::~LoaderInterface()
{
    if (mGeneric)
        mGeneric->Close();
}

UsbStatus LoaderInterface::Open(const AccessRecord& access)
{
    mGeneric = std::make_unique<LibusbInterface>(mDevice, access.libusbDevice);
    const UsbStatus s = mGeneric->Open();
    if (s != kUsbSuccess)
        CLog::Log("bulk", kLogError, "LoaderInterface::Open: Failed to open loader interface - ", UsbStatusText(s));
    Close();
    // A loader that could not be opened holds no generic interface, so the
    // managers try to open it again on the next request instead of handing
    // it out.
    if (s != kUsbSuccess)
        mGeneric.reset();
    return s;
}

void LoaderInterface::Close()
{
    if (mGeneric)
        mGeneric->Close();
}

LibusbInterface* LibusbDfuInterface::Generic() const { return dynamic_cast<LibusbInterface*>(mGeneric.get()); }

UsbStatus LibusbDfuInterface::Open(const AccessRecord& access)
{
    if (mGeneric && mGeneric->GetAccessRecord().libusbDevice != nullptr)
        return kUsbSuccess;
    mGeneric = std::make_unique<LibusbInterface>(mDevice, access.libusbDevice);
    UsbStatus s = mGeneric->Open();
    if (s != kUsbSuccess)
    {
        CLog::Log("dfu", kLogError, "LibusbDfuInterface::Open: Failed to open bulk interface - ", UsbStatusText(s));
        return s;
    }
    bool inDfuMode = false;
    uint16_t number = 0;
    FindDfuInterface(number, inDfuMode);
    mDfuInterfaceNumber = number;
    uint8_t a = 0;
    uint8_t b = 0;
    s = mGeneric->ClaimInterface(0, static_cast<uint8_t>(mDfuInterfaceNumber), a, b);
    if (s != kUsbSuccess)
    {
        CLog::Log("dfu", kLogError, "LibusbDfuInterface::Open: Failed to claim dfu interface - ", UsbStatusText(s));
        return s;
    }
    return kUsbSuccess;
}

void LibusbDfuInterface::Close()
{
    if (mGeneric)
        mGeneric->ReleaseInterface(static_cast<uint8_t>(mDfuInterfaceNumber));
}

UsbStatus LibusbDfuInterface::EnterDfuMode(bool& alreadyInDfuMode)
{
    LibusbInterface* generic = Generic();
    if (generic == nullptr)
        return kUsbGenericFailure;
    uint16_t number = 0;
    const UsbStatus s = generic->FindDfuInterface(number, alreadyInDfuMode);
    if (s != kUsbSuccess)
    {
        CLog::Log("dfu", kLogError, "could not find the DFU interface");
        return s;
    }
    if (alreadyInDfuMode)
        return kUsbSuccess;
    return generic->RequestDfuMode(number);
}

UsbStatus LibusbDfuInterface::SetFirmwareFile(const std::wstring& path)
{
    std::wstring_convert<std::codecvt_utf8<wchar_t>> converter;
    return SetFirmwareFile(converter.to_bytes(path));
}

UsbStatus LibusbDfuInterface::SetFirmwareFile(const std::string& path)
{
    if (path.empty() || !std::ifstream(path, std::ios::binary))
        return kUsbInvalidParameter;
    mFirmwareFile = path;
    return kUsbSuccess;
}

UsbStatus LibusbDfuInterface::SaveUploadedImage(const std::string& path)
{
    mUploadFile = path;
    std::ofstream file(path, std::ios::binary);
    if (!file)
    {
        CLog::Log("dfu", kLogError, "Failed to open output data file.");
        return kUsbGenericFailure;
    }
    LibusbInterface* generic = Generic();
    if (generic == nullptr)
        return kUsbGenericFailure;
    const auto& buffer = generic->GetBuffer();
    file.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    return kUsbSuccess;
}

UsbStatus LibusbDfuInterface::EndTransfer(uint16_t number)
{
    LibusbInterface* generic = Generic();
    if (generic == nullptr)
        return kUsbGenericFailure;
    if (mDevice->handle.load() == nullptr)
    {
        CLog::Log("usb", kLogError, "can t call claim interface with NULL handle");
        return kUsbInvalidDevice;
    }
    int transferred = 0;
    const UsbStatus s = generic->SendControlRequest(0x21, 0xF3, 0, 0, nullptr, 0, transferred, 0);
    generic->GetDfuStatus().total = -1;
    generic->GetDfuStatus().transferred = 0;
    generic->DfuUpdateStatus(number, generic->GetDfuStatus());
    return s;
}

UsbStatus LibusbDfuInterface::GetUpdateStatus(DfuTransferStatus& status)
{
    LibusbInterface* generic = Generic();
    if (generic == nullptr)
        return kUsbGenericFailure;
    status = generic->GetDfuStatus();
    return kUsbSuccess;
}

UsbStatus LibusbDfuInterface::Upload(const std::string& path)
{
    LibusbInterface* generic = Generic();
    return generic == nullptr ? kUsbGenericFailure : generic->Upload(path);
}

UsbStatus LibusbDfuInterface::Download(const std::string& path, uint16_t target)
{
    LibusbInterface* generic = Generic();
    return generic == nullptr ? kUsbGenericFailure : generic->DownloadImage(path, target);
}

UsbStatus DfuInterface::SendRequest(uint8_t request, uint16_t value, std::vector<uint8_t>* reply)
{
    if (mGeneric == nullptr)
        return kUsbGenericFailure;
    const bool in = reply != nullptr;
    const auto length = static_cast<uint16_t>(in ? std::min<size_t>(reply->size(), 0xFFFF) : 0);
    int transferred = 0;
    const UsbStatus s = mGeneric->SendControlRequest(in ? 0xA1 : 0x21, request, value, mDescriptor.bInterfaceNumber,
                                                     in ? reply->data() : nullptr, length, transferred, 1000);
    if (in)
        reply->resize(s == kUsbSuccess ? static_cast<size_t>(std::max(transferred, 0)) : 0);
    return s;
}

UsbStatus LibusbDfuInterface::FindDfuInterface(uint16_t& number, bool& inDfuMode)
{
    LibusbInterface* generic = Generic();
    return generic == nullptr ? kUsbGenericFailure : generic->FindDfuInterface(number, inDfuMode);
}

InterfaceKind Device::KindOf(const InterfaceDescriptor& d, int32_t forcedKind, bool& unknown)
{
    unknown = false;
    switch (d.bInterfaceClass)
    {
    case 1:
        if (forcedKind != kInterfaceAudio && d.bInterfaceSubClass != 2)
            return kInterfaceNone;
        return kInterfaceAudio;
    case 0xFE: return d.bInterfaceSubClass == 1 ? kInterfaceDfu : kInterfaceNone;
    case 0xFF:
        if (d.bInterfaceSubClass == 0)
            return kInterfaceCobwire;
        if (d.bInterfaceSubClass == 1)
            return kInterfaceVelmora;
        if (d.bInterfaceSubClass == 6 && d.bInterfaceProtocol == 5)
            return kInterfaceSysOsLoader;
        return kInterfaceNone;
    default: unknown = true; return kInterfaceNone;
    }
}

Device::Device(const UniqueDeviceIdentifier& identifier, const AccessRecord& access, int32_t managerKind,
               int32_t forcedKind)
    : mInfo(std::make_shared<DeviceInfo>()), mAccess(access), mForcedKind(forcedKind)
{
    mInfo->identifier = identifier;
    mInfo->managerKind = managerKind;
    const std::string tag = "[" + identifier.mUid + "] ";
    CLog::Log("device", kLogInfo, tag, "Device creation");

    std::map<InterfaceKind, InterfaceDescriptor> found;
    if (access.managerKind == kDriverManagerKind)
        CollectDriverInterfaces(found);
    else
        CollectLibusbInterfaces(found);
    for (InterfaceKind kind : {kInterfaceAudio, kInterfaceCobwire, kInterfaceVelmora, kInterfaceDfu,
                               kInterfaceSysOsLoader})
    {
        auto it = found.find(kind);
        if (it == found.end())
            continue;
        const bool driverUnit = mInfo->managerKind == kDriverManagerKind;
        std::shared_ptr<ICommunicationInterface> object;
        if (kind == kInterfaceAudio)
            object = std::make_shared<TUSBAudioInterface>(it->second, mInfo);
        else if (kind == kInterfaceDfu && driverUnit)
            object = std::make_shared<TUSBDfuInterface>(it->second, mInfo);
        else if (kind == kInterfaceDfu)
            object = std::make_shared<LibusbDfuInterface>(it->second, mInfo);
        else if (kind == kInterfaceSysOsLoader)
            object = std::make_shared<LoaderInterface>(it->second, mInfo);
        else
            object = std::make_shared<BulkInterface>(it->second, mInfo);
        mInterfaces.emplace(kind, std::move(object));
    }
}

void Device::CollectDriverInterfaces(std::map<InterfaceKind, InterfaceDescriptor>& found)
{
    auto generic = std::make_unique<TUsbInterface>(mInfo, mAccess);
    TUsbInterface& driver = *generic;
    mGeneric = std::move(generic);
    if (driver.Open() != kUsbSuccess)
        return;
    driver.GetDeviceStrings(mInfo->manufacturer, mInfo->product, mInfo->identifier.mSerialNumber);
    const uint32_t flags = driver.GetProperties().flags;
    if ((flags & 0x10) != 0)
        found.emplace(kInterfaceDfu, InterfaceDescriptor());
    if (mForcedKind != kInterfaceNone)
        found.emplace(mForcedKind, InterfaceDescriptor());
    if ((flags & 0x300) != 0)
        found.emplace(kInterfaceAudio, InterfaceDescriptor());
}

void Device::CollectLibusbInterfaces(std::map<InterfaceKind, InterfaceDescriptor>& found)
{
    const std::string tag = "[" + mInfo->identifier.mUid + "] ";
    auto generic = std::make_unique<LibusbInterface>(mInfo, mAccess.libusbDevice);
    generic->GetDeviceString(0, mInfo->manufacturer);
    generic->GetDeviceString(1, mInfo->product);
    generic->GetDeviceString(2, mInfo->identifier.mSerialNumber);
    CLog::Log("device", kLogInfo, tag, "Manufacturer: ", mInfo->manufacturer);
    CLog::Log("device", kLogInfo, tag, "Product: ", mInfo->product);
    CLog::Log("device", kLogInfo, tag, "Serial number: ", mInfo->identifier.mSerialNumber);
    ConfigDescriptor config;
    generic->GetConfigDescriptor(config);
    mGeneric = std::move(generic);
    static const char* const kLogTexts[] = {"Audio interface available", "", "DFU interface available",
                                            "Loader interface available", "Velmora data interface available",
                                            "Cobwire data interface available"};
    for (const auto& settings : config.interfaces)
    {
        const InterfaceDescriptor& first = settings.at(0);
        bool unknown = false;
        const InterfaceKind kind = KindOf(first, mForcedKind, unknown);
        if (unknown)
            CLog::Log("device", kLogInfo, tag, "Unknown interface");
        if (kind == kInterfaceNone || found.count(kind) != 0)
            continue;
        CLog::Log("device", kLogInfo, tag, kLogTexts[kind]);
        found.emplace(kind, first);
    }
}

Device::~Device()
{
    CloseInterfaces();
    CLog::Log("device", kLogInfo, "[", mInfo->identifier.mUid, "] ", "Device destruction");
    mInterfaces.clear();
    // The driver's handle of the unit is released with the unit.
    if (mGeneric && mInfo->managerKind == kDriverManagerKind)
        mGeneric->Close();
    mGeneric.reset();
}

namespace {
// The interface when it is of the class its kind calls for; kinds without a
// class of their own pass as they are.
std::shared_ptr<ICommunicationInterface> OfKindClass(InterfaceKind kind,
                                                     const std::shared_ptr<ICommunicationInterface>& object)
{
    switch (kind)
    {
    case kInterfaceAudio: return std::dynamic_pointer_cast<AudioInterface>(object);
    case kInterfaceDfu: return std::dynamic_pointer_cast<DfuInterface>(object);
    case kInterfaceSysOsLoader: return std::dynamic_pointer_cast<LoaderInterface>(object);
    case kInterfaceVelmora:
    case kInterfaceCobwire: return std::dynamic_pointer_cast<BulkInterface>(object);
    default: return object;
    }
}
} // namespace

std::weak_ptr<ICommunicationInterface> Device::GetInterface(InterfaceKind kind) const
{
    auto it = mInterfaces.find(kind);
    if (it == mInterfaces.end())
        return {};
    return OfKindClass(kind, it->second);
}

std::weak_ptr<ICommunicationInterface> Device::OpenInterface(InterfaceKind kind, const AccessRecord& access)
{
    auto it = mInterfaces.find(kind);
    if (it == mInterfaces.end())
        return {};
    const auto object = OfKindClass(kind, it->second);
    if (!object || object->Open(access) != kUsbSuccess)
        return {};
    return object;
}

void Device::Reindex(uint32_t unitIndex)
{
    mAccess.unitIndex = unitIndex;
    for (auto& [kind, object] : mInterfaces)
    {
        object->Close();
        object->Open(mAccess);
    }
}

void Device::CloseInterfaces()
{
    for (auto& [kind, object] : mInterfaces)
    {
        if (!object)
            continue;
        for (int round = 0; round < 9 && object.use_count() > 1; ++round)
        {
            CLog::Log("device", kLogInfo, "[", mInfo->identifier.mUid, "] Interface ", InterfaceKindName(kind),
                      " is still in use, waiting other shared pointers to be unlocked.");
            std::this_thread::sleep_for(std::chrono::milliseconds(sCloseWaitMs));
        }
        object->Close();
    }
}

} // namespace Korvane::USB
