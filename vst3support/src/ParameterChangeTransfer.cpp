/*
 * Passes parameter changes from one writing thread to one reading thread through a ring without
 * locks. AddChange moves only the write index and GetNextChange only the read index; the release
 * store of each pairs with the other's acquire load.
 */
#include "vst3support/ParameterChangeTransfer.h"

namespace Korvane::vst3support {

// Must not run while another thread adds or reads, since it can replace the array and resets both
// indexes.
void ParameterChangeTransfer::SetMaxChanges(int32_t capacity)
{
    if (capacity < 0)
        capacity = 0;
    if (capacity != mCapacity)
    {
        mChanges = capacity > 0 ? std::make_unique<Change[]>(static_cast<size_t>(capacity)) : nullptr;
        mCapacity = capacity;
    }
    mWrite.store(0);
    mRead.store(0);
}

bool ParameterChangeTransfer::AddChange(Steinberg::Vst::ParamID id, double value, int32_t offset)
{
    if (mCapacity <= 0)
        return false;
    const int32_t write = mWrite.load(std::memory_order_relaxed);
    // One slot stays empty to tell full from empty: capacity 4 holds 3 changes.
    const int32_t next = write + 1 == mCapacity ? 0 : write + 1;
    if (next == mRead.load(std::memory_order_acquire))
        return false;
    mChanges[static_cast<size_t>(write)] = {id, value, offset};
    mWrite.store(next, std::memory_order_release);
    return true;
}

bool ParameterChangeTransfer::GetNextChange(Change& out)
{
    if (mCapacity <= 0)
        return false;
    const int32_t read = mRead.load(std::memory_order_relaxed);
    if (read == mWrite.load(std::memory_order_acquire))
        return false;
    out = mChanges[static_cast<size_t>(read)];
    mRead.store(read + 1 == mCapacity ? 0 : read + 1, std::memory_order_release);
    return true;
}

// Moves the read index, so it belongs to the reading side.
void ParameterChangeTransfer::RemoveChanges()
{
    Change ignored;
    while (GetNextChange(ignored))
    {
    }
}

} // namespace Korvane::vst3support
