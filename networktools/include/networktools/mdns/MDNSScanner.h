#pragma once
// Finds units on the local network by multicast DNS. Once a second the scan
// thread sends one query per interface socket asking for the PTR records of
// every browsed service and the SRV records of units whose information is
// getting old, then reads the replies for the rest of the second. One record
// per unit (instance name, IPv4 address, TCP port, TXT pairs) is kept; new
// or changed units are reported by found events, units silent for their
// whole TTL by lost events, delivered to the listeners by the thread
// "MDNSScanner.HandleEvents".
//
// Each scanner owns its sockets and parse buffers, so several can run in one
// process. Names, TXT entries per unit and units per service are capped.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <sys/socket.h>

#include "networktools/mdns/MDNSMessages.h"
#include "networktools/mdns/MDNSNetwork.h"

namespace Korvane::net {

class MDNSAgedEntity
{
public:
    MDNSAgedEntity();
    virtual ~MDNSAgedEntity() = default;
    // True when now >= last update + TTL x factor seconds.
    bool IsExpired(float factor) const;
    void Touch();

    uint32_t mTtl = 30;
    int64_t mLastUpdate; // steady-clock nanoseconds
};

class MDNSService : public MDNSAgedEntity
{
public:
    explicit MDNSService(std::string name) : mName(std::move(name)) {}
    std::string mName;
};

class MDNSDevice : public MDNSAgedEntity
{
public:
    explicit MDNSDevice(std::string name) : mName(std::move(name)) {}
    std::string GetSerialNumber() const;
    // "Name: '...', IP device address: ..., port: ..., Records ( 'k'='v' ), TTL: ...sec, last update: ...sec"
    std::string Describe() const;

    std::string mName;
    std::string mAddress;
    uint16_t mPort = 0;
    std::map<std::string, std::string> mRecords;
    bool mChanged = false;
};

struct MDNSEvent
{
    bool found = false;
    int64_t lastUpdate = 0;
    std::map<std::string, std::string> records;
    uint16_t port = 0;
    std::string address;
    std::string serialNumber;
    std::string serviceName;
};

class MDNSScanner
{
public:
    class MDNSListener
    {
    public:
        virtual ~MDNSListener() = default;
        virtual void OnDeviceEvent(const std::string& serviceName, const std::string& serialNumber,
                                   const std::string& address, uint16_t port,
                                   const std::map<std::string, std::string>& records, int64_t lastUpdate,
                                   bool found) = 0;
    };

    struct ServiceEntry
    {
        std::shared_ptr<MDNSService> service;
        std::vector<std::shared_ptr<MDNSDevice>> devices;
    };

    // A copy of one unit, as the owner lists them.
    struct DeviceInfo
    {
        std::string serviceName;
        std::string name;
        std::string serialNumber;
        std::string address;
        uint16_t port = 0;
        std::map<std::string, std::string> records;
    };

    static constexpr size_t kMaxDevicesPerService = 64;
    static constexpr size_t kMaxRecordsPerDevice = 32;

    // Without a network the machine's own interfaces are used.
    explicit MDNSScanner(std::shared_ptr<IMDNSNetwork> network = {});
    virtual ~MDNSScanner();
    MDNSScanner(const MDNSScanner&) = delete;
    MDNSScanner& operator=(const MDNSScanner&) = delete;

    // Before Start.
    void AddService(const std::string& serviceName);
    void AddListener(MDNSListener* listener);
    void RemoveListener(MDNSListener* listener);
    // False when already started.
    bool Start();
    void Stop();

    // Copies of the known units, taken under the scanner's lock.
    std::vector<DeviceInfo> GetDevices() const;

    // Handles one received datagram as the scan thread does (used by the scan
    // loop; public so that answer vectors can be fed directly). Returns the
    // number of records handed over.
    size_t HandleDatagram(const uint8_t* data, size_t size, const sockaddr_storage& sender, int expectedId);
    // Queues found events for changed units (end of a scan cycle).
    void ReportChanges();

    std::function<void(const ServiceEntry&, const std::shared_ptr<MDNSDevice>&)> mOnDeviceFound;
    std::function<void(const ServiceEntry&, const std::shared_ptr<MDNSDevice>&)> mOnDeviceLost;

private:
    struct SocketEntry
    {
        int socket = -1;
        std::string interfaceText;
        int lastQueryResult = -1;
        uint8_t queryId = 0;
        bool stale = false;
    };

    void ScanLoop();
    void RunCycle();
    void RefreshInterfaces();
    void HandleEvents();
    // One record of a reply from sender, applied to the scanner's units: 0 to
    // go on, -1 to stop parsing the datagram. The name and the data lie at
    // their offsets in the datagram, whose size bounds every name read
    // through its compression pointers.
    static int OnRecord(const sockaddr_storage& sender, int section, uint16_t id, uint16_t type, uint16_t rclass,
                        uint32_t ttl, const uint8_t* data, size_t size, size_t nameOffset, size_t nameLength,
                        size_t dataOffset, size_t dataLength, MDNSScanner& scanner);
    void QueueEvent(const ServiceEntry& entry, const std::shared_ptr<MDNSDevice>& device, bool found);
    void CloseAllSockets();

    std::shared_ptr<IMDNSNetwork> mNetwork;
    std::vector<ServiceEntry> mServices;
    std::unordered_set<MDNSListener*> mListeners;
    std::unique_ptr<std::thread> mEventThread;
    std::atomic<bool> mEventsRunning{false};
    std::mutex mQueueMutex;
    std::mutex mDispatchMutex;
    mutable std::mutex mServicesMutex; // guards the device lists and fields against GetDevices
    std::deque<MDNSEvent> mEvents;
    std::unique_ptr<std::thread> mScanThread;
    std::atomic<bool> mScanning{false};
    uint32_t mIntervalSeconds = 1;

    // scan thread only
    std::vector<SocketEntry> mSockets;
    std::minstd_rand mRandom;
    uint8_t mDatagram[kMDNSDatagramSize] = {};
    char mOwnerName[kMDNSNameSize] = {};
    char mTargetName[kMDNSNameSize] = {};
    MDNSTxtEntry mTxt[kMDNSMaxTxtEntries];
};

// Query id of the next socket opened in the process (0, 1, ..., 255, 0, ...).
uint8_t NextMDNSQueryId();

} // namespace Korvane::net
