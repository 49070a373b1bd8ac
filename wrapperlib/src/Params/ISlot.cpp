/*
 * Chooses the slot set by calling thread and bundles a slot with its record into a handle. The
 * choice rests on a per-thread mark that ScopedLoaderThread sets and restores.
 */
#include "wrapperlib/Params/ISlot.h"

namespace Korvane::WrapperLib {

namespace SlotSets {

namespace {
// Each thread has its own copy, so marking a loader thread leaves the message and audio threads on
// set 0.
thread_local bool tIsLoaderThread = false;
}

void MarkLoaderThread(bool isLoaderThread) noexcept
{
    tIsLoaderThread = isLoaderThread;
}

bool IsLoaderThread() noexcept
{
    return tIsLoaderThread;
}

int32_t SelectCurrentSet(bool hasPresetManager, int32_t loaderSet) noexcept
{
    if (!hasPresetManager || !tIsLoaderThread)
        return 0;
    // Any loader answer other than 1 falls back to set 0.
    return loaderSet == 1 ? 1 : 0;
}

ScopedLoaderThread::ScopedLoaderThread() noexcept : mPrevious(tIsLoaderThread)
{
    tIsLoaderThread = true;
}

ScopedLoaderThread::~ScopedLoaderThread()
{
    // Restoring the saved mark instead of false lets scopes nest: the inner one's end leaves the
    // thread marked.
    tIsLoaderThread = mPrevious;
}

} // namespace SlotSets

SlotHandle MakeSlotHandle(ISlotsHolder& holder, ParameterNotifier* notifier, uint32_t slot, uint32_t set)
{
    auto [object, info] = holder.GetSlot(slot, set);
    return SlotHandle{object, info, notifier, static_cast<int32_t>(slot), static_cast<int32_t>(set)};
}

ConstSlotHandle MakeSlotHandle(const ISlotsHolder& holder, const ParameterNotifier* notifier, uint32_t slot,
                           uint32_t set)
{
    auto [object, info] = holder.GetSlot(slot, set);
    return ConstSlotHandle{object, info, notifier, static_cast<int32_t>(slot), static_cast<int32_t>(set)};
}

} // namespace Korvane::WrapperLib
