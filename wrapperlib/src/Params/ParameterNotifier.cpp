#include "wrapperlib/Params/ParameterNotifier.h"

#include <algorithm>

#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

ParameterNotifier::~ParameterNotifier()
{
    Close();
}

bool ParameterNotifier::Contains(const Table& table, uint32_t id, const IParamListener* listener)
{
    auto it = table.find(id);
    return it != table.end() && std::find(it->second.begin(), it->second.end(), listener) != it->second.end();
}

bool ParameterNotifier::EraseFrom(Table& table, uint32_t id, IParamListener* listener)
{
    auto it = table.find(id);
    if (it == table.end())
        return false;
    auto pos = std::find(it->second.begin(), it->second.end(), listener);
    if (pos == it->second.end())
        return false;
    it->second.erase(pos);
    if (!listener->IsBeingDestroyed())
        listener->EraseRegistration(id);
    if (it->second.empty())
        table.erase(it);
    return true;
}

void ParameterNotifier::AddListener(uint32_t id, IParamListener* listener, bool pending)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (listener == nullptr || mClosed)
        return;
    const uint32_t slot = SlotOfParamId(id);
    if (slot >= kSlotCount)
    {
        KLOG_LOC("internal", kLogWarning, "Param ", id, ":no slot for listener registration ");
        return;
    }
    if (!listener->AddRegistration(id, this))
        return;
    (pending ? mPending : mActive)[slot][id].push_back(listener);
}

void ParameterNotifier::RemoveListener(uint32_t id, IParamListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mClosed || listener == nullptr)
        return;
    const uint32_t slot = SlotOfParamId(id);
    if (slot < kSlotCount && (EraseFrom(mActive[slot], id, listener) || EraseFrom(mPending[slot], id, listener)))
        return;
    KLOG_LOC("internal", kLogWarning, "Param ", id, ":could not find listener to remove ");
}

void ParameterNotifier::Notify(uint32_t id, const ParamValue& value, int32_t source)
{
    const uint32_t slot = SlotOfParamId(id);
    if (slot >= kSlotCount)
        return;
    ListenerList listeners;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        auto it = mActive[slot].find(id);
        if (it == mActive[slot].end())
            return;
        // A copy: listeners may change the registrations while they are called.
        listeners = it->second;
    }
    for (IParamListener* listener : listeners)
    {
        // Skip a listener that an earlier one unregistered (it may be gone).
        if (listeners.size() > 1)
        {
            std::lock_guard<std::recursive_mutex> lock(mLock);
            if (!Contains(mActive[slot], id, listener))
                continue;
        }
        listener->ParamChangedNotification(id, value, source);
    }
}

void ParameterNotifier::CommitPendingListeners(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (auto& [id, pendingList] : mPending[slot])
    {
        ListenerList& active = mActive[slot][id];
        for (IParamListener* listener : pendingList)
            if (std::find(active.begin(), active.end(), listener) == active.end())
                active.push_back(listener);
    }
    mPending[slot].clear();
}

void ParameterNotifier::Close()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        for (Table* table : {&mActive[slot], &mPending[slot]})
        {
            for (auto& [id, listeners] : *table)
                for (IParamListener* listener : listeners)
                    listener->RemoveNotifier(this);
            table->clear();
        }
    mClosed = true;
}

bool ParameterNotifier::IsClosed() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mClosed;
}

std::vector<IParamListener*> ParameterNotifier::GetListeners(uint32_t id, bool pending) const
{
    const uint32_t slot = SlotOfParamId(id);
    if (slot >= kSlotCount)
        return {};
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const Table& table = (pending ? mPending : mActive)[slot];
    auto it = table.find(id);
    return it != table.end() ? it->second : ListenerList{};
}

} // namespace Korvane::WrapperLib
