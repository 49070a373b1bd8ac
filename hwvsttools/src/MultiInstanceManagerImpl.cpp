#include "MultiInstanceManagerImpl.h"

#include <chrono>
#include <sstream>

#include <juce_events/juce_events.h>

#include "basictools/Log.h"
#include "cobwire/IComm.h"
#include "fwupdate/FirmwareUpdateController.h"
#include "networktools/comm/CommTcp.h"

namespace Korvane::HwVstTools {

namespace {
constexpr const char* kInstance = "hwvst.instance";
constexpr const char* kConnection = "hwvst.connection";

std::string IdText(const Pansync::ConnectionId& id)
{
    std::ostringstream os;
    os << id;
    return os.str();
}

const char* TypeText(Pansync::ConnectionType type)
{
    switch (type)
    {
    case Pansync::ConnectionType::USB:
        return "USB";
    case Pansync::ConnectionType::Wifi:
        return "Wifi";
    case Pansync::ConnectionType::Local:
        return "Local";
    default:
        return "None";
    }
}

// Puts an idle instance's update controller in "an update runs in another
// instance" (locked) or frees a locked one; an instance that runs its own
// update is left alone.
void SetOtherInstanceLocked(HwLink* instance, bool locked)
{
    Brindle::FirmwareUpdateController* update = instance->GetFirmwareUpdateController();
    if (update == nullptr)
        return;
    const int32_t mode = update->GetMode();
    if (locked && mode == Brindle::Idle)
        update->SetUpdateState(Brindle::Locked);
    else if (!locked && mode == Brindle::Locked)
        update->SetUpdateState(Brindle::Idle);
}
} // namespace

namespace {
std::atomic<uint64_t> gManagersMade{0};
} // namespace

MultiInstanceManagerImpl::MultiInstanceManagerImpl() : mGeneration(++gManagersMade) {}

MultiInstanceManagerImpl::~MultiInstanceManagerImpl()
{
    if (mConnectionManager)
        mConnectionManager->RemoveConnectionListener(this);
    {
        std::multimap<Key, std::thread> pending;
        {
            std::lock_guard<std::mutex> lock(mNotifyLock);
            pending.swap(mNotifications);
        }
        for (auto& [key, thread] : pending)
            if (thread.joinable())
                thread.join();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        mConnections.clear();
    }
    mConnectionManager.reset();
}

void MultiInstanceManagerImpl::Init(const std::vector<ModelRecord>& models, int32_t type)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        if (mInitialised)
            return;
    }
    KLOG(kInstance, kLogInfo, "MultiInstanceManagerImpl::Init");
    std::vector<Pansync::ProductEntry> products;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        mSupportedDevices = models;
        for (const auto& model : mSupportedDevices)
            products.push_back({model.productId, model.networkDiscovery != 0});
    }
    InitWith(Pansync::ConnectionManagerFactory(products, type));
}

std::vector<ModelRecord> MultiInstanceManagerImpl::GetSupportedDevices() const
{
    std::lock_guard<std::recursive_mutex> lock(mTableLock);
    return mSupportedDevices;
}

void MultiInstanceManagerImpl::InitWith(std::unique_ptr<Pansync::IConnectionManager> manager)
{
    if (mConnectionManager)
        mConnectionManager->RemoveConnectionListener(this);
    mConnectionManager = std::move(manager);
    if (mConnectionManager)
    {
        mConnectionManager->AddConnectionListener(this);
        for (const auto& info : mConnectionManager->ListConnections())
            AddConnection(info);
    }
    std::lock_guard<std::recursive_mutex> lock(mTableLock);
    mInitialised = true;
}

void MultiInstanceManagerImpl::Register(HwLink::Registration& record)
{
    HwLink* const instance = record.instance;
    record.registered = true;
    Key key = 0;
    bool updateElsewhere = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        if (KeyOf(instance))
            return;
        key = mNextKey++;
        mInstances.emplace(key, instance);
        updateElsewhere = mUpdateOwner.has_value();
    }
    KLOG(kInstance, kLogInfo, "MultiInstanceManagerImpl::Register -> Instance ", key, " has been registered");
    if (updateElsewhere)
        SetOtherInstanceLocked(instance, true);
    NotifyInstance(key);
}

void MultiInstanceManagerImpl::SetConnectionUpdating(HwLink* instance, bool updating)
{
    std::optional<Pansync::ConnectionId> id;
    std::vector<HwLink*> instances;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        const auto key = KeyOf(instance);
        if (!key)
            return;
        const auto bound = mBindings.find(*key);
        if (bound != mBindings.end())
            id = bound->second;
        // The update released the link before it ended: the unit it marked
        // is unmarked all the same.
        const auto marked = mMarkedUpdating.find(*key);
        if (!updating && !id && marked != mMarkedUpdating.end())
            id = marked->second;
        if (!id)
            return;
        if (updating)
            mMarkedUpdating.insert_or_assign(*key, *id);
        else
            mMarkedUpdating.erase(*key);
        for (const auto& [k, registered] : mInstances)
            instances.push_back(registered);
    }
    for (HwLink* registered : instances)
        registered->MarkConnectionUpdating(*id, updating);
}

void MultiInstanceManagerImpl::SetUpdatingInstance(HwLink* instance, bool updating)
{
    std::vector<HwLink*> others;
    bool change = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        const auto key = KeyOf(instance);
        if (updating)
            mUpdateOwner = key;
        else
            mUpdateOwner.reset();
        const bool bound = key && mBindings.count(*key) != 0;
        // The instances an update locked are freed when it ends, bound or not.
        const bool lockedByThis = key && mLockingOwner == key;
        change = updating ? !bound : (!bound || lockedByThis);
        if (updating && change)
            mLockingOwner = key;
        else if (!updating && lockedByThis)
            mLockingOwner.reset();
        if (change)
            for (const auto& [k, registered] : mInstances)
                if (registered != instance)
                    others.push_back(registered);
    }
    for (HwLink* other : others)
        SetOtherInstanceLocked(other, updating);
}

void MultiInstanceManagerImpl::Unregister(HwLink* instance)
{
    std::optional<Key> key;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        key = KeyOf(instance);
        if (key && mBindings.count(*key) != 0)
            Unbind(*key);
        if (key)
        {
            mInstances.erase(*key);
            mMarkedUpdating.erase(*key);
        }
    }
    if (key)
    {
        JoinNotifications(*key);
        KLOG(kInstance, kLogInfo, "MultiInstanceManagerImpl::Unregister -> Instance ", *key, " has been unregistered");
    }
    bool empty = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        empty = mInstances.empty();
    }
    if (empty)
    {
        // Notifications may call back into the manager: none may run while
        // the singleton holder destroys it.
        std::multimap<Key, std::thread> pending;
        {
            std::lock_guard<std::mutex> lock(mNotifyLock);
            pending.swap(mNotifications);
        }
        for (auto& [k, thread] : pending)
            if (thread.joinable())
                thread.get_id() == std::this_thread::get_id() ? thread.detach() : thread.join();
        Destroy();
    }
}

void MultiInstanceManagerImpl::UnregisterIfExists(HwLink* instance)
{
    if (Exists())
        GetInstance().Unregister(instance);
}

void MultiInstanceManagerImpl::ReleaseBindingIfExists(HwLink* instance)
{
    if (Exists())
        GetInstance().ReleaseBinding(instance);
}

std::optional<MultiInstanceManagerImpl::Key> MultiInstanceManagerImpl::KeyOf(HwLink* instance) const
{
    for (const auto& [key, value] : mInstances)
        if (value == instance)
            return key;
    return std::nullopt;
}

void MultiInstanceManagerImpl::ConnectionChanged(const Pansync::ConnectionInfo& info, bool connected)
{
    const Pansync::ConnectionInfo copy = info;
    if (connected)
        AutoSync(AddConnection(copy));
    else
        RemoveConnection(copy);
}

std::shared_ptr<Pansync::Connection> MultiInstanceManagerImpl::CreateConnection(const Pansync::ConnectionInfo& info)
{
    try
    {
        switch (info.type)
        {
        case Pansync::ConnectionType::USB:
            return std::make_shared<Pansync::Connection>(info, info.deviceUid, info.serialNumber, info.device,
                                                         info.maxFrameSize);
        case Pansync::ConnectionType::Wifi:
        {
            auto connection = std::make_shared<Pansync::Connection>();
            connection->transport = std::make_shared<Cobwire::CommTcp>(
                info.address, info.port, static_cast<uint32_t>(info.maxFrameSize > 0 ? info.maxFrameSize : 4096));
            connection->name = info.name;
            connection->addressKey = info.address;
            connection->serialNumber = info.serialNumber;
            connection->type = info.type;
            connection->maxFrameSize = info.maxFrameSize;
            return connection;
        }
        case Pansync::ConnectionType::Local:
        {
            auto connection = std::make_shared<Pansync::Connection>();
            connection->name = info.name;
            connection->addressKey = info.localName + "." + info.localSuffix;
            connection->type = info.type;
            connection->maxFrameSize = info.maxFrameSize;
            return connection;
        }
        default:
            return nullptr;
        }
    }
    catch (const std::invalid_argument& e)
    {
        KLOG("pansync.connection", kLogError, "Cannot build the transport of ", info.name, " ", info.serialNumber,
             ": ", e.what());
        throw;
    }
}

Pansync::ConnectionId MultiInstanceManagerImpl::AddConnection(const Pansync::ConnectionInfo& info)
{
    auto connection = CreateConnection(info);
    const Pansync::ConnectionId id = info.GetId();
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        if (connection && mConnections.count(id) == 0)
            mConnections.emplace(id, connection);
    }
    KLOG(kInstance, kLogInfo, "MultiInstanceManagerImpl::AddConnection -> Found new ", TypeText(info.type),
         " connection for ", info.name, " ", info.serialNumber);
    HwLink* owner = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        if (mUpdateOwner)
            if (const auto it = mInstances.find(*mUpdateOwner); it != mInstances.end())
                owner = it->second;
    }
    if (Brindle::FirmwareUpdateController* update = owner != nullptr ? owner->GetFirmwareUpdateController() : nullptr;
        update != nullptr && update->GetStep() == static_cast<int32_t>(Brindle::UpdateStep::WaitForRestart))
    {
        KLOG(kInstance, kLogInfo, "MultiInstanceManagerImpl::AddConnection -> notify updater after restart");
        if (update->GetTarget().mSerialNumber == info.serialNumber)
            update->MarkDeviceBack();
    }
    NotifyAll();
    return id;
}

void MultiInstanceManagerImpl::AutoSync(const Pansync::ConnectionId& id)
{
    if (id.type != Pansync::ConnectionType::USB && id.type != Pansync::ConnectionType::Local)
        return;
    KLOG(kInstance, kLogInfo, "MultiInstanceManagerImpl::AddConnection -> Looking for an instance to auto-sync");
    std::vector<std::pair<Key, HwLink*>> candidates;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        for (const auto& [key, instance] : mInstances)
            if (mBindings.count(key) == 0)
                candidates.emplace_back(key, instance);
    }
    for (const auto& [key, instance] : candidates)
    {
        const Brindle::FirmwareUpdateController* update = instance->GetFirmwareUpdateController();
        // During an update only the unit coming back to its updater is taken.
        const bool free = update == nullptr || update->GetMode() == Brindle::Idle || update->IsDeviceBack();
        if (!instance->IsStandaloneHost() || instance->GetSyncMode() != 0 || !free)
            continue;
        KLOG(kInstance, kLogInfo, "MultiInstanceManagerImpl::AddConnection -> Auto-sync new connection with instance ",
             key);
        if (!instance->ConnectTo(id))
            KLOG(kInstance, kLogWarning,
                 "MultiInstanceManagerImpl::AddConnection -> Failed to auto-sync new connection with instance ", key);
        return;
    }
}

void MultiInstanceManagerImpl::RemoveConnection(const Pansync::ConnectionInfo& info)
{
    // The key text the connection was made with (CreateConnection): a local
    // unit is named by both its local texts.
    const std::string keyText = info.type == Pansync::ConnectionType::Local
                                    ? info.localName + "." + info.localSuffix
                                    : info.AddressKey();
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        std::optional<Pansync::ConnectionId> found;
        for (const auto& [id, connection] : mConnections)
            if (connection && connection->addressKey == keyText)
            {
                found = id;
                break;
            }
        if (found)
        {
            for (const auto& [key, bound] : mBindings)
                if (bound == *found)
                {
                    Unbind(key);
                    break;
                }
        }
        KLOG(kInstance, kLogInfo, "MultiInstanceManagerImpl::RemoveConnection -> Remove ", TypeText(info.type),
             " connection for ", info.name, " ", info.serialNumber);
        if (found)
            mConnections.erase(*found);
    }
    NotifyAll();
}

std::weak_ptr<Pansync::Connection> MultiInstanceManagerImpl::RequestFirstConnection(HwLink* instance)
{
    std::optional<Pansync::ConnectionId> chosen;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        for (const auto& [id, connection] : mConnections)
            if (id.type == Pansync::ConnectionType::USB)
            {
                chosen = id;
                break;
            }
        if (!chosen && !mConnections.empty())
            chosen = mConnections.begin()->first;
    }
    if (!chosen)
        return {};
    return RequestConnection(instance, *chosen);
}

std::weak_ptr<Pansync::Connection> MultiInstanceManagerImpl::RequestConnection(HwLink* instance,
                                                                              const Pansync::ConnectionId& id)
{
    std::optional<Key> key;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        key = KeyOf(instance);
    }
    KLOG(kConnection, kLogDebug, "MultiInstanceManagerImpl::RequestConnection: connection request received for instance ",
         key.value_or(-1), " with connection ", IdText(id));
    std::unique_lock<std::mutex> request(mRequestLock, std::try_to_lock);
    if (!request.owns_lock())
    {
        KLOG(kConnection, kLogError,
             "MultiInstanceManagerImpl::RequestConnection: another connection request is already beeing processed");
        return {};
    }
    RenewDeadUsbConnection(id);
    std::shared_ptr<Pansync::Connection> connection;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        const auto it = mConnections.find(id);
        if (!key || it == mConnections.end())
        {
            KLOG(kConnection, kLogError,
                 "MultiInstanceManagerImpl::RequestConnection: requested instance or connection does not exist");
            return {};
        }
        connection = it->second;
        for (const auto& [other, bound] : mBindings)
            if (bound == id)
            {
                Unbind(other);
                break;
            }
        const auto own = mBindings.find(*key);
        if (own != mBindings.end() && own->second != id)
            Unbind(*key);
    }
    bool bound = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        bound = mBindings.count(*key) != 0;
    }
    if (!bound)
    {
        bool ok = false;
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        if (manager != nullptr && manager->isThisTheMessageThread())
        {
            std::atomic<bool> done{false};
            std::thread task([&] {
                ok = RunSyncTask(instance, connection);
                done = true;
            });
            while (!done.load())
                manager->runDispatchLoopUntil(100);
            task.join();
        }
        else
            ok = RunSyncTask(instance, connection);
        if (!ok)
        {
            KLOG(kConnection, kLogError, "MultiInstanceManagerImpl::RequestConnection: Failed to sync connection ",
                 IdText(id), " with instance ", *key);
            return {};
        }
        KLOG(kConnection, kLogDebug,
             "MultiInstanceManagerImpl::RequestConnection: SUCCESS! Bind the connection key with the instance");
        Bind(*key, id);
    }
    KLOG(kConnection, kLogDebug,
         "MultiInstanceManagerImpl::RequestConnection: connection request OK, return the connection key!");
    return connection;
}

void MultiInstanceManagerImpl::RenewDeadUsbConnection(const Pansync::ConnectionId& id)
{
    if (id.type != Pansync::ConnectionType::USB || !mConnectionManager)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        const auto it = mConnections.find(id);
        if (it == mConnections.end() || (it->second && it->second->transport && !it->second->transport->IsExpired()))
            return;
    }
    for (const auto& info : mConnectionManager->ListConnections())
    {
        if (info.GetId() != id || info.device.expired())
            continue;
        auto fresh = CreateConnection(info);
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        const auto it = mConnections.find(id);
        if (fresh && it != mConnections.end())
            it->second = std::move(fresh);
        KLOG(kConnection, kLogInfo, "MultiInstanceManagerImpl::RequestConnection: renewed the transport of ",
             IdText(id));
        return;
    }
}

bool MultiInstanceManagerImpl::RunSyncTask(HwLink* instance, const std::shared_ptr<Pansync::Connection>& connection)
{
    std::weak_ptr<Pansync::Connection> weak = connection;
    for (int check = 0; check < 30; ++check)
    {
        const int32_t state = LoadConnectionState(weak);
        if (state != 3 && state != 1)
            break;
        if (check < 29)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return instance->OnSync(weak);
}

void MultiInstanceManagerImpl::Bind(Key key, const Pansync::ConnectionId& id)
{
    HwLink* instance = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        const auto it = mInstances.find(key);
        if (it == mInstances.end())
            return;
        instance = it->second;
        mBindings.emplace(key, id);
    }
    instance->SetInstanceState(1, false);
    KLOG(kConnection, kLogInfo, "[SYNC] bind connection ", IdText(id), " to instance ", key);
}

void MultiInstanceManagerImpl::Unbind(Key key)
{
    std::lock_guard<std::recursive_mutex> lock(mTableLock);
    const auto it = mInstances.find(key);
    const auto binding = mBindings.find(key);
    if (it == mInstances.end() || binding == mBindings.end())
        return;
    KLOG(kConnection, kLogInfo, "[UNSYNC] unbind connection ", IdText(binding->second), " from instance ", key);
    mBindings.erase(binding);
    it->second->ReleaseLink();
}

void MultiInstanceManagerImpl::ReleaseBinding(HwLink* instance)
{
    std::lock_guard<std::recursive_mutex> lock(mTableLock);
    if (const auto key = KeyOf(instance))
        mBindings.erase(*key);
}

bool MultiInstanceManagerImpl::IsBound(HwLink* instance)
{
    std::lock_guard<std::recursive_mutex> lock(mTableLock);
    const auto key = KeyOf(instance);
    return key && mBindings.count(*key) != 0;
}

std::optional<Pansync::ConnectionId> MultiInstanceManagerImpl::GetBinding(HwLink* instance)
{
    std::lock_guard<std::recursive_mutex> lock(mTableLock);
    const auto key = KeyOf(instance);
    if (!key)
        return std::nullopt;
    const auto it = mBindings.find(*key);
    if (it == mBindings.end())
        return std::nullopt;
    return it->second;
}

ConnectionTable MultiInstanceManagerImpl::GetConnections()
{
    std::lock_guard<std::recursive_mutex> lock(mTableLock);
    return mConnections;
}

void MultiInstanceManagerImpl::NotifyAll()
{
    std::vector<Key> keys;
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        for (const auto& [key, instance] : mInstances)
            keys.push_back(key);
    }
    for (const Key key : keys)
        NotifyInstance(key);
}

void MultiInstanceManagerImpl::NotifyInstance(Key key)
{
    ConnectionTable copy{ConnectionIdLess};
    {
        std::lock_guard<std::recursive_mutex> lock(mTableLock);
        if (mInstances.count(key) == 0)
            return;
        copy = mConnections;
    }
    std::lock_guard<std::mutex> lock(mNotifyLock);
    // The earlier notifications of this key are handed to the new one, which
    // waits for them before it delivers: the instance sees its tables in
    // order, and nobody waits here for a notification while holding the lock.
    // A notification that asks for this one stays where it is (it is the
    // caller, and may still wait for its followers when it unregisters).
    std::vector<std::thread> earlier;
    for (auto it = mNotifications.begin(); it != mNotifications.end();)
    {
        if (it->first == key && it->second.get_id() != std::this_thread::get_id())
        {
            earlier.push_back(std::move(it->second));
            it = mNotifications.erase(it);
        }
        else
            ++it;
    }
    mNotifications.emplace(key, std::thread([this, key, copy, earlier = std::move(earlier)]() mutable {
                               for (auto& thread : earlier)
                                   if (thread.joinable())
                                       thread.join();
                               HwLink* instance = nullptr;
                               {
                                   std::lock_guard<std::recursive_mutex> tables(mTableLock);
                                   const auto it = mInstances.find(key);
                                   if (it != mInstances.end())
                                       instance = it->second;
                               }
                               // An instance that unregistered meanwhile is dropped;
                               // Unregister waits for this thread before the instance goes.
                               if (instance != nullptr)
                                   instance->OnConnectionsChanged(copy);
                           }));
}

void MultiInstanceManagerImpl::JoinNotifications(Key key)
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mNotifyLock);
        for (auto it = mNotifications.begin(); it != mNotifications.end();)
        {
            if (it->first == key)
            {
                threads.push_back(std::move(it->second));
                it = mNotifications.erase(it);
            }
            else
                ++it;
        }
    }
    for (auto& thread : threads)
        if (thread.joinable())
        {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
}

std::string MultiInstanceManagerImpl::ConnectionTypeText(Pansync::ConnectionType type) { return TypeText(type); }

Pansync::ConnectionType MultiInstanceManagerImpl::ConnectionTypeFromText(const std::string& text)
{
    if (text == "USB")
        return Pansync::ConnectionType::USB;
    if (text == "Wifi")
        return Pansync::ConnectionType::Wifi;
    if (text == "Local")
        return Pansync::ConnectionType::Local;
    return Pansync::ConnectionType::None;
}

} // namespace Korvane::HwVstTools
