#pragma once
// The connection managers: they list the units that can be reached over USB
// (through a USB device manager) and over the local network (through the
// mDNS scanner), tell their listeners when a unit arrives or leaves, and
// build the connection record of a USB unit with its transport.
//
// Listeners are called on the device manager's hot-plug thread or on the
// scanner's notifier thread with the listener lock held: a listener must not
// add or remove listeners of the same manager from inside ConnectionChanged.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "cobwire/IComm.h"
#include "korvaneusblib/DeviceManager.h"
#include "korvaneusblib/connection/DeviceDescriptions.h"
#include "networktools/mdns/MDNSScanner.h"

namespace Korvane::Pansync {

enum class ConnectionType : int
{
    None = 0,
    USB = 1,
    Wifi = 2,
    Local = 3,
};

struct ConnectionId
{
    uint16_t productId = 0;
    std::string serialNumber;
    ConnectionType type = ConnectionType::None;
};

// Same product id and type, serial numbers equal ignoring case.
bool operator==(const ConnectionId& a, const ConnectionId& b);
inline bool operator!=(const ConnectionId& a, const ConnectionId& b) { return !(a == b); }
// "{pid: 0x2a, serial: ab, type: USB}"; the stream is left in hexadecimal.
std::ostream& operator<<(std::ostream& os, const ConnectionId& id);

struct ConnectionInfo
{
    std::string name;
    ConnectionType type = ConnectionType::None;
    std::string serialNumber;
    std::string deviceUid;
    uint16_t productId = 0;
    std::weak_ptr<USB::ICommunicationInterface> device;
    std::string address;
    std::map<std::string, std::string> properties;
    uint16_t port = 0;
    std::string localName;
    std::string localSuffix;
    int32_t maxFrameSize = 0;

    ConnectionId GetId() const { return {productId, serialNumber, type}; }
    // Device uid (USB), address (Wifi) or local name (Local).
    std::string AddressKey() const;
};

// A unit that the hardware link opens.
struct Connection
{
    Connection() = default;
    // A USB unit: the transport is a CommUsb over the device's interface.
    Connection(const ConnectionInfo& info, std::string addressKey, std::string serialNumber,
               std::weak_ptr<USB::ICommunicationInterface> device, int32_t maxFrameSize);

    std::shared_ptr<Cobwire::IComm> transport;
    std::string name;
    std::string addressKey;
    std::string serialNumber;
    ConnectionType type = ConnectionType::None;
    int32_t maxFrameSize = 0;
    int connectionState = 0;
};

// A product the manager is asked to watch.
struct ProductEntry
{
    uint16_t productId = 0;
    bool browseNetwork = false;
};

class IConnectionManager : public USB::IDeviceManager::ManagerListener, public net::MDNSScanner::MDNSListener
{
public:
    class ConnectionListener
    {
    public:
        virtual ~ConnectionListener() = default;
        virtual void ConnectionChanged(const ConnectionInfo& info, bool connected) = 0;
    };

    explicit IConnectionManager(std::unique_ptr<USB::IDeviceManager> deviceManager = {});
    ~IConnectionManager() override;
    IConnectionManager(const IConnectionManager&) = delete;
    IConnectionManager& operator=(const IConnectionManager&) = delete;

    void OnUsbDeviceEvent(USB::IDeviceManager* manager, const USB::UniqueDeviceIdentifier& identifier,
                          bool connected) override;
    void OnDeviceEvent(const std::string& serviceName, const std::string& serialNumber, const std::string& address,
                       uint16_t port, const std::map<std::string, std::string>& records, int64_t lastUpdate,
                       bool found) override;
    virtual std::vector<ConnectionInfo> ListConnections() = 0;

    // The same listener may be added twice; removing removes every entry.
    void AddConnectionListener(ConnectionListener* listener);
    void RemoveConnectionListener(ConnectionListener* listener);
    const DeviceDescription& GetDeviceDescription(const ConnectionId& id);

    USB::IDeviceManager* GetDeviceManager() const { return mDeviceManager.get(); }

protected:
    ConnectionInfo UsbInfo(const USB::UniqueDeviceIdentifier& identifier,
                           std::weak_ptr<USB::ICommunicationInterface> device) const;
    static ConnectionInfo NetworkInfo(const std::string& serviceName, const std::string& serialNumber,
                                      const std::string& address, uint16_t port,
                                      const std::map<std::string, std::string>& properties);
    void NotifyListeners(const ConnectionInfo& info, bool connected);
    // Registers this manager with its device manager; undone by the destructor.
    void ListenToDeviceManager();

    std::unique_ptr<USB::IDeviceManager> mDeviceManager;
    std::mutex mListenerLock;
    std::list<ConnectionListener*> mListeners;

private:
    bool mListening = false;
};

// Lists nothing, reports nothing.
class NullConnectionManager : public IConnectionManager
{
public:
    void OnUsbDeviceEvent(USB::IDeviceManager*, const USB::UniqueDeviceIdentifier&, bool) override {}
    std::vector<ConnectionInfo> ListConnections() override { return {}; }
};

// The watched products over USB (libusb) and, for those with a network
// service and the browse flag, over mDNS.
class ConnectionManager : public IConnectionManager
{
public:
    // network: what the scanner uses (empty: the machine's interfaces).
    explicit ConnectionManager(const std::vector<ProductEntry>& products,
                               std::shared_ptr<net::IMDNSNetwork> network = {});
    // With a device manager of the caller's (its filters are the caller's).
    ConnectionManager(const std::vector<ProductEntry>& products, std::shared_ptr<net::IMDNSNetwork> network,
                      std::unique_ptr<USB::IDeviceManager> deviceManager);
    ~ConnectionManager() override;

    void OnUsbDeviceEvent(USB::IDeviceManager* manager, const USB::UniqueDeviceIdentifier& identifier,
                          bool connected) override;
    void OnDeviceEvent(const std::string& serviceName, const std::string& serialNumber, const std::string& address,
                       uint16_t port, const std::map<std::string, std::string>& records, int64_t lastUpdate,
                       bool found) override;
    std::vector<ConnectionInfo> ListConnections() override;

    const std::vector<std::string>& GetServices() const { return mServices; }
    bool IsScanning() const { return mScanning; }

private:
    // The device-manager settings of the watched products; fills mServices.
    USB::DeviceManagerSettings Watch(const std::vector<ProductEntry>& products);
    void StartScanner();

    net::MDNSScanner mScanner;
    std::vector<std::string> mServices;
    bool mScanning = false;
};

// Every attached device of its device manager, without device reference.
class ThesyconUsbConnectionManager : public IConnectionManager
{
public:
    explicit ThesyconUsbConnectionManager(std::unique_ptr<USB::IDeviceManager> deviceManager);
    std::vector<ConnectionInfo> ListConnections() override;
};

// Reports arrivals and departures of any USB device; lists nothing.
class AnyUsbConnectionManager : public IConnectionManager
{
public:
    explicit AnyUsbConnectionManager(std::unique_ptr<USB::IDeviceManager> deviceManager);
    std::vector<ConnectionInfo> ListConnections() override { return {}; }
};

enum ConnectionManagerType : int
{
    kConnectionManager = 0,
    kAnyUsb = 1,
    kThesyconUsb = 2,
    kNull = 3,
};

std::unique_ptr<IConnectionManager> ConnectionManagerFactory(const std::vector<ProductEntry>& products, int type,
                                                             const std::wstring& driverName = {});

} // namespace Korvane::Pansync
