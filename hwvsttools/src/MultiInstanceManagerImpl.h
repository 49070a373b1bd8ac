#pragma once
// The process-wide owner of the connections to the visible units: one
// connection per unit, lent to at most one plug-in instance at a time after
// that instance synchronised with it. Tells every instance when units come
// and go; offers a newly plugged unit to an idle instance of the standalone
// host. Destroyed when the last instance unregisters.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "HwLink.h"
#include "basictools/Singleton.h"
#include "korvaneusblib/connection/ConnectionManager.h"

namespace Korvane::HwVstTools {

class MultiInstanceManagerImpl : public CSingleton<MultiInstanceManagerImpl>,
                                 public Pansync::IConnectionManager::ConnectionListener
{
public:
    MultiInstanceManagerImpl();
    ~MultiInstanceManagerImpl() override;

    // Only the first call after creation has an effect.
    void Init(const std::vector<ModelRecord>& models, int32_t type);
    // The same with a connection manager of the caller's (tests, console).
    void InitWith(std::unique_ptr<Pansync::IConnectionManager> manager);
    // Enters the record's instance (once) and sets its registered flag.
    void Register(HwLink::Registration& record);
    void Unregister(HwLink* instance);
    // Unregisters when a manager exists; never creates one.
    static void UnregisterIfExists(HwLink* instance);
    // The instance's unit is being updated (true) or is not any more
    // (false): every device selector disables it meanwhile.
    void SetConnectionUpdating(HwLink* instance, bool updating);
    // The instance's firmware update starts (it becomes the update owner)
    // or ends; the other instances' update controllers are locked meanwhile.
    void SetUpdatingInstance(HwLink* instance, bool updating);
    // Never creates a manager (an instance on its way out must not).
    static void ReleaseBindingIfExists(HwLink* instance);

    std::weak_ptr<Pansync::Connection> RequestConnection(HwLink* instance, const Pansync::ConnectionId& id);
    // The first USB connection of the table, else the first; nothing when empty.
    std::weak_ptr<Pansync::Connection> RequestFirstConnection(HwLink* instance);
    void ReleaseBinding(HwLink* instance);
    bool IsBound(HwLink* instance);
    std::optional<Pansync::ConnectionId> GetBinding(HwLink* instance);
    ConnectionTable GetConnections();
    Pansync::IConnectionManager* GetConnectionManager() { return mConnectionManager.get(); }
    // The devices the first `Init` was given, from which its connection
    // manager was built.
    std::vector<ModelRecord> GetSupportedDevices() const;
    // Which manager of the process this is (each new one counts one more):
    // a connection manager of an earlier one is gone with it.
    uint64_t GetGeneration() const { return mGeneration; }
    static Pansync::ConnectionType ConnectionTypeFromText(const std::string& text);
    // "USB", "Wifi", "Local" or "None".
    static std::string ConnectionTypeText(Pansync::ConnectionType type);

    // ConnectionListener
    void ConnectionChanged(const Pansync::ConnectionInfo& info, bool connected) override;

private:
    using Key = int32_t;
    Pansync::ConnectionId AddConnection(const Pansync::ConnectionInfo& info);
    void AutoSync(const Pansync::ConnectionId& id);
    void RemoveConnection(const Pansync::ConnectionInfo& info);
    std::shared_ptr<Pansync::Connection> CreateConnection(const Pansync::ConnectionInfo& info);
    void Bind(Key key, const Pansync::ConnectionId& id);
    void Unbind(Key key);
    void NotifyInstance(Key key);
    void NotifyAll();
    std::optional<Key> KeyOf(HwLink* instance) const; // under mTableLock
    bool RunSyncTask(HwLink* instance, const std::shared_ptr<Pansync::Connection>& connection);
    // A USB arrival can be reported before the unit's data interface exists;
    // the connection built then never opens. It is rebuilt from the current
    // listing when it is requested.
    void RenewDeadUsbConnection(const Pansync::ConnectionId& id);
    void JoinNotifications(Key key);

    const uint64_t mGeneration;
    mutable std::recursive_mutex mTableLock; // held only around table access
    ConnectionTable mConnections{ConnectionIdLess};
    std::unordered_map<Key, HwLink*> mInstances;
    Key mNextKey = 0;
    std::unordered_map<Key, Pansync::ConnectionId> mBindings;
    std::unique_ptr<Pansync::IConnectionManager> mConnectionManager;
    std::vector<ModelRecord> mSupportedDevices;
    bool mInitialised = false;
    // The instance that runs a firmware update, and the one whose update
    // locked the others (they are freed when that update ends).
    std::optional<Key> mUpdateOwner;
    std::optional<Key> mLockingOwner;
    // The unit each updating instance marked in the selectors.
    std::unordered_map<Key, Pansync::ConnectionId> mMarkedUpdating;
    std::mutex mRequestLock; // try-lock only

    std::mutex mNotifyLock;
    std::multimap<Key, std::thread> mNotifications;
};

} // namespace Korvane::HwVstTools
