#include "korvaneusblib/connection/ConnectionManager.h"

#include <algorithm>
#include <cctype>

#include "basictools/Log.h"
#include "korvaneusblib/CommUsb.h"

namespace Korvane::Pansync {

namespace {
constexpr const char* kConnectionCategory = "pansync.connection";
constexpr int32_t kUsbFilterParameter = 6;

const char* TypeText(ConnectionType type)
{
    switch (type)
    {
    case ConnectionType::USB: return "USB";
    case ConnectionType::Wifi: return "Wifi";
    case ConnectionType::Local: return "Local";
    default: return "None";
    }
}
} // namespace

bool operator==(const ConnectionId& a, const ConnectionId& b)
{
    return a.productId == b.productId && a.type == b.type && a.serialNumber.size() == b.serialNumber.size() &&
           std::equal(a.serialNumber.begin(), a.serialNumber.end(), b.serialNumber.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::ostream& operator<<(std::ostream& os, const ConnectionId& id)
{
    return os << "{pid: 0x" << std::hex << id.productId << ", serial: " << id.serialNumber
              << ", type: " << TypeText(id.type) << "}";
}

std::string ConnectionInfo::AddressKey() const
{
    switch (type)
    {
    case ConnectionType::USB: return deviceUid;
    case ConnectionType::Wifi: return address;
    case ConnectionType::Local: return localName;
    default: return {};
    }
}

Connection::Connection(const ConnectionInfo& info, std::string addressKey_, std::string serialNumber_,
                       std::weak_ptr<USB::ICommunicationInterface> device, int32_t maxFrameSize_)
    : name(info.name),
      addressKey(std::move(addressKey_)),
      serialNumber(std::move(serialNumber_)),
      type(ConnectionType::USB),
      maxFrameSize(maxFrameSize_)
{
    // The transport needs the bulk side of the interface and the product of
    // the unit that owns it: 0xFFFF for an interface of no unit, 0 for one
    // that is already gone (such a transport cannot open).
    auto locked = device.lock();
    const int32_t productId =
        !locked ? 0 : (locked->GetDeviceInfo() ? locked->GetDeviceInfo()->identifier.mProductId : 0xFFFF);
    std::weak_ptr<USB::BulkInterface> bulk = std::dynamic_pointer_cast<USB::BulkInterface>(locked);
    transport = std::make_shared<Cobwire::CommUsb>(productId, bulk, static_cast<uint32_t>(maxFrameSize), 8, 1000);
}

// ---------------- base ----------------

IConnectionManager::IConnectionManager(std::unique_ptr<USB::IDeviceManager> deviceManager)
    : mDeviceManager(std::move(deviceManager))
{
}

IConnectionManager::~IConnectionManager()
{
    if (mListening && mDeviceManager)
        mDeviceManager->RemoveListener(this);
}

void IConnectionManager::ListenToDeviceManager()
{
    if (mDeviceManager && !mListening)
    {
        mDeviceManager->AddListener(this);
        mListening = true;
    }
}

void IConnectionManager::AddConnectionListener(ConnectionListener* listener)
{
    std::lock_guard<std::mutex> lock(mListenerLock);
    mListeners.push_back(listener);
}

void IConnectionManager::RemoveConnectionListener(ConnectionListener* listener)
{
    std::lock_guard<std::mutex> lock(mListenerLock);
    mListeners.remove(listener);
}

void IConnectionManager::NotifyListeners(const ConnectionInfo& info, bool connected)
{
    std::lock_guard<std::mutex> lock(mListenerLock);
    for (ConnectionListener* listener : mListeners)
    {
        if (listener == nullptr)
        {
            CLog::GetInstance().Write(kConnectionCategory, kLogWarning,
                                      "[ConnectionManager::DeviceConnectionChanged] nullptr listener but still in "
                                      "the list");
            continue;
        }
        listener->ConnectionChanged(info, connected);
    }
}

ConnectionInfo IConnectionManager::UsbInfo(const USB::UniqueDeviceIdentifier& identifier,
                                           std::weak_ptr<USB::ICommunicationInterface> device) const
{
    ConnectionInfo info;
    const auto productId = static_cast<uint16_t>(identifier.mProductId);
    info.name = std::string(FindDeviceDescriptionById(productId).name);
    info.type = ConnectionType::USB;
    info.serialNumber = identifier.mSerialNumber;
    info.deviceUid = identifier.mUid;
    info.productId = productId;
    info.device = std::move(device);
    info.maxFrameSize = static_cast<int32_t>(FindDeviceDescriptionByName(info.name).transferChunkSize);
    return info;
}

ConnectionInfo IConnectionManager::NetworkInfo(const std::string& serviceName, const std::string& serialNumber,
                                               const std::string& address, uint16_t port,
                                               const std::map<std::string, std::string>& properties)
{
    const DeviceDescription& description = FindDeviceDescriptionByService(serviceName);
    ConnectionInfo info;
    info.name = serviceName;
    info.type = ConnectionType::Wifi;
    info.serialNumber = serialNumber;
    info.productId = description.productId;
    info.address = address;
    info.properties = properties;
    info.port = port;
    info.maxFrameSize = static_cast<int32_t>(description.transferChunkSize);
    return info;
}

void IConnectionManager::OnUsbDeviceEvent(USB::IDeviceManager*, const USB::UniqueDeviceIdentifier& identifier,
                                          bool connected)
{
    std::weak_ptr<USB::ICommunicationInterface> device;
    if (mDeviceManager)
        device = mDeviceManager->GetDataInterface(identifier);
    NotifyListeners(UsbInfo(identifier, device), connected);
}

void IConnectionManager::OnDeviceEvent(const std::string&, const std::string&, const std::string&, uint16_t,
                                       const std::map<std::string, std::string>&, int64_t, bool)
{
}

const DeviceDescription& IConnectionManager::GetDeviceDescription(const ConnectionId& id)
{
    for (const auto& info : ListConnections())
    {
        if (info.GetId() != id)
            continue;
        if (id.type == ConnectionType::USB)
            return FindDeviceDescriptionByName(info.name);
        if (id.type == ConnectionType::Wifi)
            return FindDeviceDescriptionByService(info.name);
        return kFallbackDeviceDescription;
    }
    return kFallbackDeviceDescription;
}

// ---------------- USB and mDNS ----------------

ConnectionManager::ConnectionManager(const std::vector<ProductEntry>& products,
                                     std::shared_ptr<net::IMDNSNetwork> network)
    : mScanner(std::move(network))
{
    mDeviceManager = USB::CreateDeviceManager(Watch(products));
    ListenToDeviceManager();
    StartScanner();
}

ConnectionManager::ConnectionManager(const std::vector<ProductEntry>& products,
                                     std::shared_ptr<net::IMDNSNetwork> network,
                                     std::unique_ptr<USB::IDeviceManager> deviceManager)
    : IConnectionManager(std::move(deviceManager)), mScanner(std::move(network))
{
    Watch(products);
    ListenToDeviceManager();
    StartScanner();
}

USB::DeviceManagerSettings ConnectionManager::Watch(const std::vector<ProductEntry>& products)
{
    USB::DeviceManagerSettings settings;
    settings.kind = 0;
    settings.hotplug = 1;
    settings.makerDevicesOnly = 1;
    for (const auto& product : products)
    {
        const DeviceDescription& description = FindDeviceDescriptionById(product.productId);
        settings.products.push_back(
            USB::SupportedProduct{product.productId, std::string(description.usbName), kUsbFilterParameter});
        if (!description.mdnsService.empty() && product.browseNetwork)
            mServices.emplace_back(description.mdnsService);
    }
    return settings;
}

void ConnectionManager::StartScanner()
{
    if (mServices.empty())
        return;
    mScanner.AddListener(this);
    for (const auto& service : mServices)
        mScanner.AddService(service);
    mScanning = mScanner.Start();
}

ConnectionManager::~ConnectionManager()
{
    if (mDeviceManager)
        mDeviceManager->RemoveListener(this);
    if (!mServices.empty())
    {
        mScanner.RemoveListener(this);
        mScanner.Stop();
    }
}

std::vector<ConnectionInfo> ConnectionManager::ListConnections()
{
    std::vector<ConnectionInfo> list;
    if (mDeviceManager)
    {
        for (const auto& identifier : mDeviceManager->GetDevices())
        {
            std::shared_ptr<USB::ICommunicationInterface> found = mDeviceManager->GetDataInterface(identifier).lock();
            if (!found)
                found = mDeviceManager->GetDfuInterface(identifier).lock();
            if (!found)
                found = mDeviceManager->GetLoaderInterface(identifier).lock();
            if (found)
                list.push_back(UsbInfo(identifier, found));
        }
    }
    if (!mServices.empty())
    {
        const auto devices = mScanner.GetDevices();
        for (const auto& service : mServices)
            for (const auto& device : devices)
                if (device.serviceName == service)
                {
                    auto property = device.records.find("SerialNumber");
                    list.push_back(NetworkInfo(service, property == device.records.end() ? std::string()
                                                                                         : property->second,
                                               device.address, device.port, device.records));
                }
    }
    if (mDeviceManager && mDeviceManager->IsProductConnected(kRecoveryProductId, kRecoveryVendorId))
    {
        const std::string recovery(FindDeviceDescriptionById(kRecoveryProductId).name);
        ConnectionInfo info;
        info.name = recovery;
        info.type = ConnectionType::USB;
        info.serialNumber = recovery;
        info.deviceUid = recovery;
        info.productId = kRecoveryProductId;
        info.maxFrameSize = static_cast<int32_t>(FindDeviceDescriptionByName(recovery).transferChunkSize);
        list.push_back(std::move(info));
    }
    return list;
}

void ConnectionManager::OnUsbDeviceEvent(USB::IDeviceManager*, const USB::UniqueDeviceIdentifier& identifier,
                                         bool connected)
{
    std::weak_ptr<USB::ICommunicationInterface> device;
    if (connected && mDeviceManager)
        device = mDeviceManager->GetDataInterface(identifier);
    NotifyListeners(UsbInfo(identifier, device), connected);
}

void ConnectionManager::OnDeviceEvent(const std::string& serviceName, const std::string& serialNumber,
                                      const std::string& address, uint16_t port,
                                      const std::map<std::string, std::string>& records, int64_t, bool found)
{
    NotifyListeners(NetworkInfo(serviceName, serialNumber, address, port, records), found);
}

// ---------------- any device and vendor driver ----------------

ThesyconUsbConnectionManager::ThesyconUsbConnectionManager(std::unique_ptr<USB::IDeviceManager> deviceManager)
    : IConnectionManager(std::move(deviceManager))
{
    ListenToDeviceManager();
}

std::vector<ConnectionInfo> ThesyconUsbConnectionManager::ListConnections()
{
    std::vector<ConnectionInfo> list;
    if (mDeviceManager)
        for (const auto& identifier : mDeviceManager->GetDevices())
            list.push_back(UsbInfo(identifier, {}));
    return list;
}

AnyUsbConnectionManager::AnyUsbConnectionManager(std::unique_ptr<USB::IDeviceManager> deviceManager)
    : IConnectionManager(std::move(deviceManager))
{
    ListenToDeviceManager();
}

std::unique_ptr<IConnectionManager> ConnectionManagerFactory(const std::vector<ProductEntry>& products, int type,
                                                             const std::wstring& driverName)
{
    auto& log = CLog::GetInstance();
    USB::DeviceManagerSettings settings;
    settings.hotplug = 1;
    settings.makerDevicesOnly = 0;
    switch (type)
    {
    case kConnectionManager:
        log.Write("init", kLogInfo, "ConnectionManagerFactory: create instance of type kConnectionManager");
        return std::make_unique<ConnectionManager>(products);
    case kAnyUsb:
        log.Write("init", kLogInfo, "ConnectionManagerFactory: create instance of type kAnyUsb");
        settings.kind = 0;
        return std::make_unique<AnyUsbConnectionManager>(USB::CreateDeviceManager(settings));
    case kThesyconUsb:
        log.Write("init", kLogInfo, "ConnectionManagerFactory: create instance of type kThesyconUsb");
        settings.kind = 3;
        settings.driverClassId = driverName;
        // Without a usable vendor driver the manager lists nothing rather
        // than the plug-in being left without one.
        try
        {
            return std::make_unique<ThesyconUsbConnectionManager>(USB::CreateDeviceManager(settings));
        }
        catch (const std::exception& error)
        {
            log.Write("init", kLogWarning, error.what());
            return std::make_unique<ThesyconUsbConnectionManager>(
                std::make_unique<USB::NullDeviceManager>(settings.kind));
        }
    default:
        log.Write("init", kLogInfo, "ConnectionManagerFactory: create instance of type kNull");
        return std::make_unique<NullConnectionManager>();
    }
}

} // namespace Korvane::Pansync
