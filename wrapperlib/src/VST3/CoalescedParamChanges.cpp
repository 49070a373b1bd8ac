/*
 * Keeps the latest change of each parameter in one 64-bit word and queues the parameter's index
 * once, however often it changes between two drains. Reserve builds the table and the ring, Keep
 * fills them, and Drain in the header empties them. Pack and Unpack convert between a change and
 * its word, so value, source and flag are replaced in one atomic store.
 */
#include "wrapperlib/VST3/CoalescedParamChanges.h"

#include <cstring>

namespace Korvane::WrapperLib {

void CoalescedParamChanges::Reserve(uint32_t count)
{
    if (count == 0 || mCount.load(std::memory_order_acquire) != 0)
        return;
    uint32_t ring = 1;
    // The mask needs a power of two: a count of 5 gives a ring of 8 and a mask of 7.
    while (ring < count)
        ring <<= 1;
    mEntries = std::make_unique<Entry[]>(count);
    mRing = std::make_unique<std::atomic<uint32_t>[]>(ring);
    for (uint32_t i = 0; i < ring; ++i)
        mRing[i].store(0, std::memory_order_relaxed);
    mRingMask = ring - 1;
    // Stored last, so that a Keep which reads this count also sees the arrays and the mask.
    mCount.store(count, std::memory_order_release);
}

CoalescedParamChanges::Mark CoalescedParamChanges::Keep(uint32_t index, int32_t source, float value, bool ifChanged)
{
    if (index >= mCount.load(std::memory_order_acquire))
        return Mark::kNotKept;
    Entry& e = mEntries[index];
    // The value goes in before the mark, the reverse of the drain's order, so a change is either
    // read by the running drain or queued again.
    e.latest.store(Pack(source, value, ifChanged), std::memory_order_seq_cst);
    if (e.marked.exchange(true, std::memory_order_seq_cst))
        return Mark::kKept;
    // First mark since the last drain took it: one ring slot. At most one
    // slot per parameter is taken and not yet drained, so the slot is free.
    const uint32_t position = mTail.fetch_add(1, std::memory_order_seq_cst);
    mRing[position & mRingMask].store(index + 1, std::memory_order_seq_cst);
    return mDrainPending.exchange(true, std::memory_order_seq_cst) ? Mark::kKept : Mark::kPostDrain;
}

uint64_t CoalescedParamChanges::Pack(int32_t source, float value, bool ifChanged)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // A source of -1 keeps 31 set bits here, and Unpack's shifts bring it back as -1.
    const uint64_t high = (static_cast<uint64_t>(static_cast<uint32_t>(source)) & 0x7FFFFFFFu) |
                          (ifChanged ? 0x80000000u : 0u);
    return (high << 32) | bits;
}

void CoalescedParamChanges::Unpack(uint64_t packed, Change& change)
{
    const auto bits = static_cast<uint32_t>(packed);
    std::memcpy(&change.value, &bits, sizeof bits);
    const auto high = static_cast<uint32_t>(packed >> 32);
    // The source's 31 bits, sign-extended.
    change.source = static_cast<int32_t>(high << 1) >> 1;
    change.ifChanged = (high & 0x80000000u) != 0;
}

} // namespace Korvane::WrapperLib
