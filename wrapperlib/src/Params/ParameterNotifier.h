#pragma once
// Delivers parameter changes to the listeners registered for a parameter id.
// One notifier serves the controller's three slots; per slot it keeps the
// active registrations (notified) and the pending ones, collected for a slot
// set that a preset load is preparing and merged into the active ones when
// that set becomes the shown one. Notification runs on the message thread;
// registration and removal mostly do too, but an instance starting or ending
// on the host's thread registers and removes listeners there while changes
// it carried to the message thread are notified: the tables are guarded by a
// lock, which is never held while a listener is called.
#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "wrapperlib/Params/ParamValue.h"

namespace Korvane::WrapperLib {

class IParamListener;

class ParameterNotifier
{
public:
    static constexpr uint32_t kSlotCount = 3;

    ParameterNotifier() = default;
    // Makes every registered listener forget this notifier.
    ~ParameterNotifier();
    ParameterNotifier(const ParameterNotifier&) = delete;
    ParameterNotifier& operator=(const ParameterNotifier&) = delete;

    // Registers the listener for the id (once per id and listener: when the
    // listener already follows the id, through any notifier, nothing changes).
    // `pending`: into the slot's pending table (the slot set being loaded).
    void AddListener(uint32_t id, IParamListener* listener, bool pending = false);
    // Removes the registration from the slot's active, else pending, table;
    // logs a warning when there was none. Nothing once the notifier is closed.
    void RemoveListener(uint32_t id, IParamListener* listener);
    // Calls ParamChangedNotification of the id's active listeners, in
    // registration order. Listeners may register or unregister (themselves
    // or others) during the call; one unregistered meanwhile is not called.
    void Notify(uint32_t id, const ParamValue& value, int32_t source);
    // Merges the slot's pending registrations into its active ones.
    void CommitPendingListeners(uint32_t slot);
    // Forgets every registration (listeners are told) and refuses later removals.
    void Close();
    bool IsClosed() const;

    // Registered listeners of an id, in registration order.
    std::vector<IParamListener*> GetListeners(uint32_t id, bool pending = false) const;

private:
    using ListenerList = std::vector<IParamListener*>;
    using Table = std::unordered_map<uint32_t, ListenerList>;
    static bool EraseFrom(Table& table, uint32_t id, IParamListener* listener);
    static bool Contains(const Table& table, uint32_t id, const IParamListener* listener);

    // Guards the tables, the closed flag and the listeners' records of their
    // registrations with this notifier. Recursive: a listener destroyed while
    // the notifier closes leaves it from inside the close.
    mutable std::recursive_mutex mLock;
    std::array<Table, kSlotCount> mActive;
    std::array<Table, kSlotCount> mPending;
    bool mClosed = false;
};

} // namespace Korvane::WrapperLib
