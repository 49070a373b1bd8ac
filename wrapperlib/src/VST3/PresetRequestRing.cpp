/*
 * Passes load requests from one thread to another through two indices: Push alone advances mWrite,
 * the worker advances mRead, and each publishes its step with a release store that the other side
 * acquires.
 */
#include "wrapperlib/VST3/PresetRequestRing.h"

namespace Korvane::WrapperLib {

bool PresetRequestRing::Push(const Request& request)
{
    const uint64_t write = mWrite.load(std::memory_order_relaxed);
    const uint64_t next = (write + 1) % kEntries;
    // One entry stays free so that equal indices can only mean empty: with read 0 and write 10,
    // next is 0 and the push is refused.
    if (next == mRead.load(std::memory_order_acquire))
        return false;
    mEntries[write] = request;
    // Stored after the entry is filled, or the worker could read a half-written request.
    mWrite.store(next, std::memory_order_release);
    return true;
}

std::optional<PresetRequestRing::Request> PresetRequestRing::PeekOldest() const
{
    const uint64_t read = mRead.load(std::memory_order_acquire);
    if (read == mWrite.load(std::memory_order_acquire))
        return std::nullopt;
    return mEntries[read];
}

void PresetRequestRing::CoalesceRequest(Batch& batch, const Request& request)
{
    if (request.slot == 0)
    {
        for (auto& entry : batch)
            entry.reset();
        batch[0] = request;
    }
    else if (request.slot == 1 || request.slot == 2)
    {
        batch[static_cast<size_t>(request.slot)] = request;
    }
}

PresetRequestRing::Batch PresetRequestRing::TakeBatch()
{
    Batch batch;
    uint64_t read = mRead.load(std::memory_order_relaxed);
    const uint64_t write = mWrite.load(std::memory_order_acquire);
    while (read != write)
    {
        CoalesceRequest(batch, mEntries[read]);
        read = (read + 1) % kEntries;
    }
    mRead.store(read, std::memory_order_release);
    return batch;
}

} // namespace Korvane::WrapperLib
