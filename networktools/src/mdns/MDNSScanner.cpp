/*
 * Finds devices on the local network by asking for services over mDNS and keeps a list of them
 * that ages by TTL. A scan thread runs cycles: refresh the sockets, drop expired devices, send one
 * query for what is due, collect replies until the cycle ends, then queue an event for each
 * changed device. A second thread takes the events from the queue and calls the listeners.
 * Services and devices are guarded by mServicesMutex, the queue by mQueueMutex and the listeners
 * by mDispatchMutex; the sockets have no lock, since only the scan thread touches them here.
 */
#include "networktools/mdns/MDNSScanner.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

#include "basictools/Log.h"
#include "basictools/SystemTools.h"

namespace Korvane::net {

namespace {
constexpr const char* kCat = "mdns";
constexpr const char* kCatNetwork = "mdns.network";
constexpr const char* kCatDecode = "mdns.decode";

std::atomic<uint8_t> gNextQueryId{0};

// The steady clock keeps changes to the system time from ageing entries; its values can only be
// compared with each other.
int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string SenderText(const sockaddr_storage& sender)
{
    // Other families give an empty text, and OnRecord then creates a device without an address.
    if (sender.ss_family != AF_INET)
        return {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(&sender);
    std::string text = Platform::NumericAddressText(reinterpret_cast<const sockaddr*>(in));
    const uint16_t port = ntohs(in->sin_port);
    if (port != 0)
        text += ":" + std::to_string(port);
    return text;
}

// An address of an adapter that is up and no Teredo tunnel; for IPv6 only
// global addresses in the preferred state.
bool IsUsableAddress(const Platform::AdapterAddress& a)
{
    if (!a.up || a.teredoTunnel)
        return false;
    if (a.family == AF_INET)
        return a.addressText != "127.0.0.1";
    if (a.family == AF_INET6)
        return a.scopeId == 0 && a.preferred && a.addressText != "::1" && a.addressText != "::ffff:127.0.0.1";
    return false;
}
} // namespace

uint8_t NextMDNSQueryId() { return gNextQueryId.fetch_add(1); }

// ---------------- entities ----------------

MDNSAgedEntity::MDNSAgedEntity() : mLastUpdate(NowNs()) {}

bool MDNSAgedEntity::IsExpired(float factor) const
{
    // Integer nanoseconds: a float sum with the clock's value would lose
    // whole seconds of precision on a machine that has run for weeks.
    const auto span = static_cast<int64_t>(static_cast<double>(mTtl) * static_cast<double>(factor) * 1.0e9);
    // With a TTL of 120 and factor 0.5 an entry expires 60 s after its last update; a TTL of 0
    // expires at once.
    return NowNs() >= mLastUpdate + span;
}

void MDNSAgedEntity::Touch() { mLastUpdate = NowNs(); }

std::string MDNSDevice::GetSerialNumber() const
{
    // The serial number is whatever the device announced as TXT entry SerialNumber; it is empty
    // until such an entry arrives.
    auto it = mRecords.find("SerialNumber");
    return it == mRecords.end() ? std::string() : it->second;
}

std::string MDNSDevice::Describe() const
{
    std::ostringstream os;
    os << "Name: '" << mName << "'" << ", IP device address: " << mAddress << ", port: " << mPort;
    if (!mRecords.empty())
    {
        os << ", Records (";
        for (const auto& [key, value] : mRecords)
            os << " '" << key << "'='" << value << "'";
        os << " )";
    }
    os << ", TTL: " << mTtl << "sec" << ", last update: " << (NowNs() - mLastUpdate) / 1000000000 << "sec";
    return os.str();
}

// ---------------- scanner ----------------

MDNSScanner::MDNSScanner(std::shared_ptr<IMDNSNetwork> network)
    : mNetwork(network ? std::move(network) : std::make_shared<MDNSSystemNetwork>()),
      mRandom(static_cast<unsigned>(NowNs()))
{
}

MDNSScanner::~MDNSScanner()
{
    // The owner stops first; stopping here too keeps a forgotten Stop from
    // ending the process through a joinable thread.
    Stop();
}

void MDNSScanner::AddService(const std::string& serviceName)
{
    std::lock_guard<std::mutex> lock(mServicesMutex);
    ServiceEntry entry;
    entry.service = std::make_shared<MDNSService>(serviceName);
    // Backdating by the full TTL of 1 s makes the service due in the next cycle. Nothing here
    // raises that TTL, so after each query it is due again 0.5 s later.
    entry.service->mTtl = 1;
    entry.service->mLastUpdate = NowNs() - 1000000000LL;
    mServices.push_back(std::move(entry));
}

// The scanner does not own the listener: it must be non-null and must be removed before it is
// destroyed. HandleEvents holds this mutex while it calls listeners, so adding or removing one
// from inside OnDeviceEvent would deadlock.
void MDNSScanner::AddListener(MDNSListener* listener)
{
    std::lock_guard<std::mutex> lock(mDispatchMutex);
    mListeners.insert(listener);
}

// Once this returns, no call to the listener is running or will follow, because the lock waits for
// the current round of events to finish.
void MDNSScanner::RemoveListener(MDNSListener* listener)
{
    std::lock_guard<std::mutex> lock(mDispatchMutex);
    mListeners.erase(listener);
}

bool MDNSScanner::Start()
{
    if ((mScanThread && mScanThread->joinable()) || (mEventThread && mEventThread->joinable()))
        return false;
    // The flag goes up before the thread exists; otherwise the loop could read false and end at
    // once.
    mScanning.store(true);
    mScanThread = std::make_unique<std::thread>([this] { ScanLoop(); });
    mEventsRunning.store(true);
    mEventThread = std::make_unique<std::thread>([this] { HandleEvents(); });
    return true;
}

void MDNSScanner::Stop()
{
    // The scan thread, which fills the queue, ends before the event thread that empties it. Stop
    // must not be called from a listener or a device hook, as those run on these threads and a
    // thread cannot join itself.
    if (mScanThread && mScanThread->joinable())
    {
        mScanning.store(false);
        mScanThread->join();
        if (mEventThread && mEventThread->joinable())
        {
            mEventsRunning.store(false);
            mEventThread->join();
        }
    }
}

std::vector<MDNSScanner::DeviceInfo> MDNSScanner::GetDevices() const
{
    // The result is a copy, so the caller can use it without a lock while scanning goes on.
    std::lock_guard<std::mutex> lock(mServicesMutex);
    std::vector<DeviceInfo> out;
    for (const auto& entry : mServices)
        for (const auto& device : entry.devices)
            out.push_back(DeviceInfo{entry.service->mName, device->mName, device->GetSerialNumber(),
                                     device->mAddress, device->mPort, device->mRecords});
    return out;
}

void MDNSScanner::CloseAllSockets()
{
    for (auto& entry : mSockets)
        mNetwork->CloseSocket(entry.socket);
    mSockets.clear();
}

void MDNSScanner::ScanLoop()
{
    while (mScanning.load())
        RunCycle();
    CloseAllSockets();
}

void MDNSScanner::RefreshInterfaces()
{
    std::vector<Platform::AdapterAddress> addresses;
    if (!mNetwork->ListInterfaces(addresses))
    {
        // The stale marks set by RunCycle stay, so it then closes every socket; they are opened
        // again once a later listing succeeds.
        KLOG(kCatNetwork, kLogError, "Failed to get network adapter addresses");
        return;
    }
    for (const auto& address : addresses)
    {
        if (!IsUsableAddress(address))
            continue;
        auto it = std::find_if(mSockets.begin(), mSockets.end(), [&](const SocketEntry& e) {
            return e.interfaceText == address.addressText && e.socket >= 0;
        });
        if (it != mSockets.end())
        {
            it->stale = false;
            continue;
        }
        const int socket = mNetwork->OpenSocket(address);
        if (socket < 0)
            continue;
        SocketEntry entry;
        entry.socket = socket;
        entry.interfaceText = address.addressText;
        entry.queryId = NextMDNSQueryId();
        mSockets.push_back(entry);
        KLOG(kCatNetwork, kLogDebug,
             address.family == AF_INET ? "New interface detected (IPv4): " : "New interface detected (IPv6): ",
             address.addressText);
    }
}

void MDNSScanner::RunCycle()
{
    // Mark and sweep: all sockets count as gone until RefreshInterfaces finds their address again,
    // and those still marked are closed below.
    for (auto& entry : mSockets)
        entry.stale = true;
    RefreshInterfaces();
    for (auto it = mSockets.begin(); it != mSockets.end();)
    {
        if (it->stale)
        {
            KLOG(kCatNetwork, kLogDebug, "Interface disappeared: ", it->interfaceText);
            mNetwork->CloseSocket(it->socket);
            it = mSockets.erase(it);
        }
        else
            ++it;
    }
    if (mSockets.empty())
        KLOG(kCat, kLogDebug, "Socket list is empty");

    const auto cycleStart = std::chrono::steady_clock::now();
    const auto cycleEnd = cycleStart + std::chrono::seconds(mIntervalSeconds);
    MDNSQuestion questions[kMDNSMaxQuestions];
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(mServicesMutex);
        for (auto& entry : mServices)
        {
            // Asking at half the TTL leaves the other half for the answer. Touch restarts the
            // service's age on asking; a service left out for lack of room is not touched and
            // stays due.
            if (entry.service->IsExpired(0.5f))
            {
                if (count < kMDNSMaxQuestions)
                {
                    KLOG(kCat, kLogInfo, "Service '", entry.service->mName, "' expired, querying again");
                    entry.service->Touch();
                    questions[count++] = MDNSQuestion{kMDNSTypePTR, entry.service->mName};
                }
                else
                    KLOG(kCat, kLogWarning, "Cannot add more queries!");
            }
            for (auto it = entry.devices.begin(); it != entry.devices.end();)
            {
                const auto& device = *it;
                if (device->IsExpired(1.0f))
                {
                    KLOG(kCat, kLogWarning, "Device '", device->mName, "' expired, considering it as lost!");
                    // device refers to the list element, so the event and the hook must come
                    // before the erase. mOnDeviceLost runs with mServicesMutex held and must not
                    // call GetDevices or AddService.
                    QueueEvent(entry, device, false);
                    if (mOnDeviceLost)
                        mOnDeviceLost(entry, device);
                    it = entry.devices.erase(it);
                    continue;
                }
                // The device is not touched here, so it stays due in later cycles until an answer
                // refreshes it or its full TTL runs out. With a TTL of 120 that is from second 60
                // to second 120.
                if (device->IsExpired(0.5f))
                {
                    if (count < kMDNSMaxQuestions)
                    {
                        KLOG(kCat, kLogInfo, "Device '", device->mName, "' expired, querying again");
                        questions[count++] = MDNSQuestion{kMDNSTypeSRV, device->mName};
                    }
                    else
                        KLOG(kCat, kLogWarning, "Cannot add more queries!");
                }
                ++it;
            }
        }
    }

    if (count > 0)
    {
        // Waits 20 to 119 ms, which spreads out the queries of scanners that start together.
        // mServicesMutex is already released.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + mRandom() % 100));
        for (auto& entry : mSockets)
        {
            // The query is built anew for each socket because the id and the question class depend
            // on it. mDatagram also serves for receiving, which starts only after all sends.
            entry.lastQueryResult = SendQuery(*mNetwork, entry.socket, questions, count, mDatagram, entry.queryId);
            if (entry.lastQueryResult < 0)
                KLOG(kCat, kLogError, "Failed to send mDNS query: ", std::strerror(errno));
        }
        std::vector<int> watched;
        std::vector<int> ready;
        while (mScanning.load())
        {
            const auto now = std::chrono::steady_clock::now();
            if (now >= cycleEnd)
                break;
            // at most 200 ms per wait, so that Stop is seen soon
            const auto rest = std::min<std::chrono::microseconds>(
                std::chrono::duration_cast<std::chrono::microseconds>(cycleEnd - now), std::chrono::milliseconds(200));
            watched.clear();
            for (const auto& entry : mSockets)
                watched.push_back(entry.socket);
            if (watched.empty())
            {
                std::this_thread::sleep_for(rest);
                continue;
            }
            mNetwork->WaitReadable(watched, rest, ready);
            for (int socket : ready)
            {
                auto it = std::find_if(mSockets.begin(), mSockets.end(),
                                       [&](const SocketEntry& e) { return e.socket == socket; });
                if (it == mSockets.end())
                    continue;
                // An id of 7 admits only replies with id 7; a failed send or id 0 passes 0, which
                // admits any.
                ReceiveResponse(*mNetwork, socket, mDatagram, *this, it->lastQueryResult > 0 ? it->lastQueryResult : 0);
            }
        }
        // Reporting waits for the end of the window, so that the port and TXT entries from several
        // records reach the listeners in one event.
        ReportChanges();
    }
    // Runs out the cycle when there was nothing to ask; after a query the end has already passed.
    while (mScanning.load())
    {
        const auto now = std::chrono::steady_clock::now();
        if (now >= cycleEnd)
            break;
        std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(cycleEnd - now, std::chrono::milliseconds(200)));
    }
}

void MDNSScanner::ReportChanges()
{
    std::lock_guard<std::mutex> lock(mServicesMutex);
    for (auto& entry : mServices)
        for (auto& device : entry.devices)
            if (device->mChanged)
            {
                KLOG(kCat, kLogInfo, "Device '", device->mName, "' detected");
                // true covers both a new device and one whose port or TXT entries changed.
                // mOnDeviceFound runs under mServicesMutex, with the same limits as mOnDeviceLost.
                QueueEvent(entry, device, true);
                if (mOnDeviceFound)
                    mOnDeviceFound(entry, device);
                device->mChanged = false;
            }
}

void MDNSScanner::QueueEvent(const ServiceEntry& entry, const std::shared_ptr<MDNSDevice>& device, bool found)
{
    if (!device || !entry.service)
        return;
    try
    {
        // Everything is copied, so the event stays valid after the device is dropped. Callers hold
        // mServicesMutex, which protects the device while it is read; mQueueMutex is taken inside
        // it, and no code here takes the two the other way round.
        MDNSEvent event;
        event.found = found;
        event.lastUpdate = device->mLastUpdate;
        event.records = device->mRecords;
        event.port = device->mPort;
        event.address = device->mAddress;
        event.serialNumber = device->GetSerialNumber();
        event.serviceName = entry.service->mName;
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mEvents.push_back(std::move(event));
    }
    catch (const std::exception& e)
    {
        KLOG(kCat, kLogInfo, "Hotplug event for device ", device->mName, " cannot be pushed to event queue: ", e.what());
    }
}

void MDNSScanner::HandleEvents()
{
    try
    {
        Korvane::SetCurrentThreadName("MDNSScanner.HandleEvents");
    }
    catch (...)
    {
    }
    while (mEventsRunning.load())
    {
        {
            std::lock_guard<std::mutex> dispatch(mDispatchMutex);
            for (;;)
            {
                MDNSEvent event;
                {
                    // The queue lock covers only the removal, so a slow listener does not hold up
                    // the scan thread in QueueEvent.
                    std::lock_guard<std::mutex> lock(mQueueMutex);
                    if (mEvents.empty())
                        break;
                    event = std::move(mEvents.front());
                    mEvents.pop_front();
                }
                // OnDeviceEvent must not throw: nothing catches it here, and an exception that
                // leaves a thread ends the process.
                for (auto* listener : mListeners)
                    listener->OnDeviceEvent(event.serviceName, event.serialNumber, event.address, event.port,
                                            event.records, event.lastUpdate, event.found);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Events that came after the last round are dropped, so a restart does not deliver old ones.
    std::lock_guard<std::mutex> lock(mQueueMutex);
    mEvents.clear();
}

size_t MDNSScanner::HandleDatagram(const uint8_t* data, size_t size, const sockaddr_storage& sender, int expectedId)
{
    // Held for the whole datagram: it guards the device list and also the scratch buffers
    // mOwnerName, mTargetName and mTxt that OnRecord reuses.
    std::lock_guard<std::mutex> lock(mServicesMutex);
    return ParseMDNSResponse(data, size, expectedId, [&](const MDNSRecord& record) {
        return OnRecord(sender, record.section, record.id, record.type, record.rclass, record.ttl, data, size,
                        record.nameOffset, record.nameLength, record.dataOffset, record.dataLength, *this);
    });
}

int MDNSScanner::OnRecord(const sockaddr_storage& sender, int section, uint16_t id, uint16_t type,
                          uint16_t /*rclass*/, uint32_t ttl, const uint8_t* data, size_t size, size_t nameOffset,
                          size_t /*nameLength*/, size_t dataOffset, size_t dataLength, MDNSScanner& scanner)
{
    const std::string senderText = SenderText(sender);
    size_t offset = nameOffset;
    const std::string owner(ExtractName(data, size, offset, scanner.mOwnerName));

    ServiceEntry* service = nullptr;
    // Matching is by substring and the first service wins: "Unit._http._tcp.local." belongs to
    // "_http._tcp.local".
    for (auto& entry : scanner.mServices)
        if (owner.find(entry.service->mName) != std::string::npos)
        {
            service = &entry;
            break;
        }
    if (service == nullptr)
    {
        KLOG(kCat, kLogDebug, "Not concerned (", owner, ")");
        // A non-zero result stops ParseMDNSResponse, so the rest of this datagram is not read.
        return -1;
    }

    std::string target;
    // A PTR names the device in its data, other records in their owner. A PTR from
    // _http._tcp.local. to Unit._http._tcp.local. and an SRV owned by Unit._http._tcp.local. thus
    // share one key and one device.
    std::string key = owner;
    if (type == kMDNSTypePTR)
    {
        if (dataOffset < size && dataLength >= 2)
        {
            size_t targetOffset = dataOffset;
            target = ExtractName(data, size, targetOffset, scanner.mTargetName);
        }
        key = target;
    }
    // An empty key would match every unit by substring and make a unit that
    // matches everything: such records are passed over.
    if (key.empty())
        return 0;

    std::shared_ptr<MDNSDevice> device;
    for (auto& entry : scanner.mServices)
        for (auto& candidate : entry.devices)
            if (key.find(candidate->mName) != std::string::npos)
            {
                device = candidate;
                break;
            }
    if (!device)
    {
        // Limits how much the network can make the scanner store. Returning 0 lets the remaining
        // records, which may belong to known devices, still be read.
        if (service->devices.size() >= kMaxDevicesPerService)
        {
            KLOG(kCat, kLogWarning, "Too many devices for service '", service->service->mName, "', ignoring '", key,
                 "'");
            return 0;
        }
        KLOG(kCat, kLogDebug, "Device '", key, "' does not exist, creating it");
        device = std::make_shared<MDNSDevice>(key);
        const auto colon = senderText.rfind(':');
        // The address is the sender's, with the port cut off, and is set only here; A and AAAA
        // records are just logged. Without it the device is not marked as changed until a port or
        // TXT entry arrives.
        if (colon != std::string::npos)
        {
            device->mAddress = senderText.substr(0, colon);
            device->mChanged = true;
        }
        service->devices.push_back(device);
    }

    // Subtracting only after the first test avoids the overflow that dataOffset + dataLength could
    // give.
    const bool dataInside = dataOffset <= size && dataLength <= size - dataOffset;
    const char* sectionName = MDNSSectionName(section);
    auto prefix = [&](const char* kind) {
        std::ostringstream os;
        os << kind << "From: " << senderText << " | Query: " << id << " | Type: " << sectionName << " | Entry: '"
           << owner << "' | ";
        return os.str();
    };
    const bool decodeLog = CLog::GetInstance().IsEnabled(kCatDecode, kLogDebug);

    switch (type)
    {
    case kMDNSTypeSRV:
    {
        uint16_t priority = 0, weight = 0, port = 0;
        std::string srvTarget;
        // Priority, weight and port take two bytes each and the target name starts at byte 6; port
        // bytes 1F 90 mean 8080. The target may point back into the datagram, so ExtractName gets
        // the full size.
        if (dataInside && dataLength >= 8)
        {
            priority = ReadBigEndian16(data + dataOffset);
            weight = ReadBigEndian16(data + dataOffset + 2);
            port = ReadBigEndian16(data + dataOffset + 4);
            size_t targetOffset = dataOffset + 6;
            srvTarget = ExtractName(data, size, targetOffset, scanner.mTargetName);
        }
        if (decodeLog)
            KLOG(kCatDecode, kLogDebug, prefix("SRV  | "), "Name: '", srvTarget, "' | Priority: ", priority,
                 " | Weight: ", weight, " | Port: ", port);
        if (port != device->mPort)
        {
            device->mPort = port;
            device->mChanged = true;
        }
        break;
    }
    case kMDNSTypeAAAA:
    {
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        if (dataInside && dataLength == 16)
            std::memcpy(&in6.sin6_addr, data + dataOffset, 16);
        if (decodeLog)
            KLOG(kCatDecode, kLogDebug, prefix("AAAA | "), "Address: ",
                 Platform::NumericAddressText(reinterpret_cast<const sockaddr*>(&in6)));
        break;
    }
    case kMDNSTypeA:
    {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        if (dataInside && dataLength == 4)
            std::memcpy(&in.sin_addr, data + dataOffset, 4);
        if (decodeLog)
            KLOG(kCatDecode, kLogDebug, prefix("A    | "), "Address: ",
                 Platform::NumericAddressText(reinterpret_cast<const sockaddr*>(&in)));
        break;
    }
    case kMDNSTypeTXT:
    {
        const size_t n = dataInside ? ParseMDNSTxt(data, size, dataOffset, dataLength, scanner.mTxt,
                                                   kMDNSMaxTxtEntries)
                                    : 0;
        for (size_t i = 0; i < n; ++i)
        {
            const auto& txt = scanner.mTxt[i];
            // An entry without a value is not stored and does not clear a value stored earlier.
            if (txt.value.empty())
            {
                if (decodeLog)
                    KLOG(kCatDecode, kLogDebug, prefix("TXT  | "), "Record: '", txt.key, " with no value");
                continue;
            }
            if (decodeLog)
                KLOG(kCatDecode, kLogDebug, prefix("TXT  | "), "Record: '", txt.key, "' = '", txt.value, "'");
            auto it = device->mRecords.find(std::string(txt.key));
            if (it == device->mRecords.end())
            {
                if (device->mRecords.size() >= kMaxRecordsPerDevice)
                    continue; // a unit keeps at most this many keys
                device->mRecords.emplace(std::string(txt.key), std::string(txt.value));
                device->mChanged = true;
            }
            else if (it->second != txt.value)
            {
                // Only a real difference sets mChanged, so repeated announcements raise no new
                // event.
                it->second.assign(txt.value);
                device->mChanged = true;
            }
        }
        break;
    }
    case kMDNSTypePTR:
        if (decodeLog)
            KLOG(kCatDecode, kLogDebug, prefix("PTR  | "), "Name: '", target, "' | TTL: ", ttl);
        // Only a PTR sets the device's TTL. A TTL of 0, sent by a device that leaves, makes it
        // expire in the next cycle, which reports it as lost.
        device->mTtl = ttl;
        device->mLastUpdate = NowNs();
        break;
    default:
        break;
    }
    if (!device->mChanged)
    {
        // A record that brings no change still shows that the device is alive and restarts its
        // age.
        device->mLastUpdate = NowNs();
        if (decodeLog)
            KLOG(kCatDecode, kLogDebug, "DEVICE: ", device->Describe());
    }
    return 0;
}

} // namespace Korvane::net
