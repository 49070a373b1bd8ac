#pragma once
// The host's automation made off the message thread, carried there without a
// toolkit message per change: each host-visible parameter of the main slot
// keeps its latest value and a mark, and at most one drain is waiting on the
// message thread. The drain applies the latest value of every marked
// parameter, in the order in which they were first marked since the last
// drain; the steps in between are not replayed (the editor and the listeners
// see where the automation is, not every point of it).
//
// Marking never locks or allocates: a value store, one exchange of the mark
// and, for a parameter not yet marked, one slot of a ring taken with a
// fetch-and-add. A parameter is in the ring at most once, so the ring (as
// large as the table) never fills up.
#include <atomic>
#include <cstdint>
#include <memory>

namespace Korvane::WrapperLib {

class CoalescedParamChanges
{
public:
    // What a mark asks of its caller.
    enum class Mark
    {
        kNotKept,   // no entry for this index: carry the change another way
        kKept,      // kept; a drain is already on its way
        kPostDrain, // kept; the caller posts the drain
    };

    // Sizes the table for indices 0 .. count - 1. Called once, before any
    // mark (a later call with another count keeps the first table).
    void Reserve(uint32_t count);
    uint32_t Capacity() const { return mCount.load(std::memory_order_acquire); }

    // Keeps `value` as the latest change of `index`, replacing a change not
    // yet drained. `ifChanged`: the drain applies it only when it differs
    // from the parameter's value.
    Mark Keep(uint32_t index, int32_t source, float value, bool ifChanged);

    struct Change
    {
        uint32_t index = 0;
        int32_t source = 0;
        float value = 0.0f;
        bool ifChanged = false;
    };
    // Message thread. Takes the marked changes, clearing each mark before
    // its value is read (a change kept meanwhile marks it again), and calls
    // `apply(const Change&)` for each; the number applied. A mark whose ring
    // slot is still being written stops the drain: its writer posts the next.
    template <class F>
    uint32_t Drain(F&& apply)
    {
        mDrainPending.store(false, std::memory_order_seq_cst);
        uint32_t applied = 0;
        uint32_t head = mHead.load(std::memory_order_relaxed);
        while (head != mTail.load(std::memory_order_seq_cst))
        {
            std::atomic<uint32_t>& slot = mRing[head & mRingMask];
            const uint32_t entry = slot.load(std::memory_order_seq_cst);
            if (entry == 0)
                break;
            slot.store(0, std::memory_order_relaxed);
            mHead.store(++head, std::memory_order_release);
            Change change;
            change.index = entry - 1;
            Entry& e = mEntries[change.index];
            e.marked.store(false, std::memory_order_seq_cst);
            const uint64_t packed = e.latest.load(std::memory_order_seq_cst);
            Unpack(packed, change);
            apply(change);
            ++applied;
        }
        return applied;
    }

    bool IsDrainPending() const { return mDrainPending.load(std::memory_order_acquire); }
    // Parameters marked and not yet drained.
    uint32_t MarkedCount() const
    {
        return mTail.load(std::memory_order_acquire) - mHead.load(std::memory_order_acquire);
    }

private:
    struct Entry
    {
        // Value bits in the low half; the source and the "if changed" bit
        // in the high half.
        std::atomic<uint64_t> latest{0};
        std::atomic<bool> marked{false};
    };
    static uint64_t Pack(int32_t source, float value, bool ifChanged);
    static void Unpack(uint64_t packed, Change& change);

    std::unique_ptr<Entry[]> mEntries;
    // Index + 1 per slot; 0 while empty or being written. A power of two
    // at least as large as the table, so that positions wrap cleanly.
    std::unique_ptr<std::atomic<uint32_t>[]> mRing;
    uint32_t mRingMask = 0;
    std::atomic<uint32_t> mCount{0};
    std::atomic<uint32_t> mTail{0};
    std::atomic<uint32_t> mHead{0}; // written by the drain only
    std::atomic<bool> mDrainPending{false};
};

} // namespace Korvane::WrapperLib
