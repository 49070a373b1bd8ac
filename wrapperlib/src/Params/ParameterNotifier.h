#pragma once
// Delivers parameter changes to the listeners registered for a parameter id.
// The notifiers come in a block: one notifier per slot set and slot (set 0
// the shown set, set 1 the set that a preset load is preparing), followed by
// two flag bytes. A notifier of set 0 holds the registrations that are
// notified; one of set 1 collects those made for the set being loaded, and
// the block merges them into the slot's set-0 notifier when that set becomes
// the shown one.
//
// Every notifier of a block answers for the whole block: the pointer that
// slot handles, parameters and listeners keep is the block's first notifier,
// and its operations reach the notifier of the id's slot in the set asked
// for. A notifier made on its own brings a block of its own.
//
// Notification runs on the message thread; registration and removal mostly
// do too, but an instance starting or ending on the host's thread registers
// and removes listeners there while changes it carried to the message thread
// are notified: the tables are guarded by the block's lock, which is never
// held while a listener is called.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "wrapperlib/Params/ParamValue.h"

namespace Korvane::WrapperLib {

class IParamListener;
class ParameterNotifierBlock;

class ParameterNotifier
{
public:
    static constexpr uint32_t kSlotCount = 3;
    static constexpr uint32_t kSetCount = 2;

    // A notifier with a block of its own, for which it answers.
    ParameterNotifier();
    // A notifier made on its own closes its block (every registered listener
    // forgets it).
    ~ParameterNotifier();
    ParameterNotifier(const ParameterNotifier&) = delete;
    ParameterNotifier& operator=(const ParameterNotifier&) = delete;

    // Registers the listener for the id (once per id and listener: when the
    // listener already follows the id, through any notifier, nothing changes).
    // `pending`: into the set-1 notifier of the id's slot (the slot set being
    // loaded), else into its set-0 notifier.
    void AddListener(uint32_t id, IParamListener* listener, bool pending = false);
    // Removes the registration from the slot's set-0, else set-1, notifier;
    // logs a warning when there was none. Nothing once the block is closed.
    void RemoveListener(uint32_t id, IParamListener* listener);
    // Calls ParamChangedNotification of the id's listeners in the slot's
    // set-0 notifier, in registration order. Listeners may register or
    // unregister (themselves or others) during the call; one unregistered
    // meanwhile is not called.
    void Notify(uint32_t id, const ParamValue& value, int32_t source);
    // Merges the slot's set-1 registrations into its set-0 notifier.
    void CommitPendingListeners(uint32_t slot);
    // Forgets every registration of the block (listeners are told) and
    // refuses later removals.
    void Close();
    bool IsClosed() const;

    // Registered listeners of an id, in registration order.
    std::vector<IParamListener*> GetListeners(uint32_t id, bool pending = false) const;
    // The number of ids this very notifier holds registrations for.
    std::size_t GetRegisteredIdCount() const;

    ParameterNotifierBlock& GetBlock() const noexcept { return *mBlock; }

private:
    friend class ParameterNotifierBlock;
    using ListenerList = std::vector<IParamListener*>;
    using Table = std::unordered_map<uint32_t, ListenerList>;

    // One of a block's notifiers (not explicit: the block lists its
    // notifiers by their block).
    ParameterNotifier(ParameterNotifierBlock& block);
    static bool EraseFrom(Table& table, uint32_t id, IParamListener* listener);
    static bool Contains(const Table& table, uint32_t id, const IParamListener* listener);

    // This notifier's registrations (those of its set and slot).
    Table mListeners;
    std::unique_ptr<ParameterNotifierBlock> mOwnBlock;
    ParameterNotifierBlock* mBlock;
};

// Two sets of three notifiers, then two flag bytes.
class ParameterNotifierBlock
{
public:
    ParameterNotifierBlock();
    // Closes the block.
    ~ParameterNotifierBlock();
    ParameterNotifierBlock(const ParameterNotifierBlock&) = delete;
    ParameterNotifierBlock& operator=(const ParameterNotifierBlock&) = delete;

    // The notifier of a set and slot (both within range).
    ParameterNotifier& Get(uint32_t set, uint32_t slot) { return mSets.at(set).at(slot); }
    const ParameterNotifier& Get(uint32_t set, uint32_t slot) const { return mSets.at(set).at(slot); }
    // The notifier that answers for the block: the first one, or the
    // notifier that made the block for itself.
    ParameterNotifier& GetFront() noexcept { return *mFront; }

    std::array<uint8_t, 2>& GetFlags() noexcept { return mFlags; }
    const std::array<uint8_t, 2>& GetFlags() const noexcept { return mFlags; }

private:
    friend class ParameterNotifier;
    // `front`: the notifier that made the block for itself (null: the
    // block's first notifier answers for it).
    explicit ParameterNotifierBlock(ParameterNotifier* front);
    void CloseAll();

    // Guards every notifier's table, the closed flag and the listeners'
    // records of their registrations with the block. Recursive: a listener
    // destroyed while the block closes leaves it from inside the close.
    mutable std::recursive_mutex mLock;
    bool mClosed = false;
    ParameterNotifier* mFront;
    std::array<std::array<ParameterNotifier, ParameterNotifier::kSlotCount>, ParameterNotifier::kSetCount> mSets;
    std::array<uint8_t, 2> mFlags{};
};

} // namespace Korvane::WrapperLib
