#include "wrapperlib/Params/ParameterNotifier.h"

#include <algorithm>

#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

ParameterNotifierBlock::ParameterNotifierBlock() : ParameterNotifierBlock(nullptr) {}

ParameterNotifierBlock::ParameterNotifierBlock(ParameterNotifier* front)
    : mFront(front), mSets{{{{*this, *this, *this}}, {{*this, *this, *this}}}}
{
    if (mFront == nullptr)
        mFront = &mSets[0][0];
}

ParameterNotifierBlock::~ParameterNotifierBlock()
{
    CloseAll();
}

void ParameterNotifierBlock::CloseAll()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mClosed)
        return;
    for (auto& set : mSets)
        for (ParameterNotifier& notifier : set)
        {
            for (auto& [id, listeners] : notifier.mListeners)
                for (IParamListener* listener : listeners)
                    listener->RemoveNotifier(mFront);
            notifier.mListeners.clear();
        }
    mClosed = true;
}

ParameterNotifier::ParameterNotifier()
    : mOwnBlock(new ParameterNotifierBlock(this)), mBlock(mOwnBlock.get())
{
}

ParameterNotifier::ParameterNotifier(ParameterNotifierBlock& block) : mBlock(&block) {}

// A notifier of a block leaves the closing to the block; one made on its
// own closes its block (the block's own destructor then finds it closed).
ParameterNotifier::~ParameterNotifier()
{
    if (mOwnBlock)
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
    ParameterNotifierBlock& block = *mBlock;
    std::lock_guard<std::recursive_mutex> lock(block.mLock);
    if (listener == nullptr || block.mClosed)
        return;
    const uint32_t slot = SlotOfParamId(id);
    if (slot >= kSlotCount)
    {
        KLOG_LOC("internal", kLogWarning, "Param ", id, ":no slot for listener registration ");
        return;
    }
    if (!listener->AddRegistration(id, block.mFront))
        return;
    block.Get(pending ? 1 : 0, slot).mListeners[id].push_back(listener);
}

void ParameterNotifier::RemoveListener(uint32_t id, IParamListener* listener)
{
    ParameterNotifierBlock& block = *mBlock;
    std::lock_guard<std::recursive_mutex> lock(block.mLock);
    if (block.mClosed || listener == nullptr)
        return;
    const uint32_t slot = SlotOfParamId(id);
    if (slot < kSlotCount && (EraseFrom(block.Get(0, slot).mListeners, id, listener) ||
                              EraseFrom(block.Get(1, slot).mListeners, id, listener)))
        return;
    KLOG_LOC("internal", kLogWarning, "Param ", id, ":could not find listener to remove ");
}

void ParameterNotifier::Notify(uint32_t id, const ParamValue& value, int32_t source)
{
    const uint32_t slot = SlotOfParamId(id);
    if (slot >= kSlotCount)
        return;
    ParameterNotifierBlock& block = *mBlock;
    const Table& shown = block.Get(0, slot).mListeners;
    ListenerList listeners;
    {
        std::lock_guard<std::recursive_mutex> lock(block.mLock);
        auto it = shown.find(id);
        if (it == shown.end())
            return;
        // A copy: listeners may change the registrations while they are called.
        listeners = it->second;
    }
    for (IParamListener* listener : listeners)
    {
        // Skip a listener that an earlier one unregistered (it may be gone).
        if (listeners.size() > 1)
        {
            std::lock_guard<std::recursive_mutex> lock(block.mLock);
            if (!Contains(shown, id, listener))
                continue;
        }
        listener->ParamChangedNotification(id, value, source);
    }
}

void ParameterNotifier::CommitPendingListeners(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    ParameterNotifierBlock& block = *mBlock;
    std::lock_guard<std::recursive_mutex> lock(block.mLock);
    Table& loaded = block.Get(1, slot).mListeners;
    Table& shown = block.Get(0, slot).mListeners;
    for (auto& [id, pendingList] : loaded)
    {
        ListenerList& active = shown[id];
        for (IParamListener* listener : pendingList)
            if (std::find(active.begin(), active.end(), listener) == active.end())
                active.push_back(listener);
    }
    loaded.clear();
}

void ParameterNotifier::Close()
{
    mBlock->CloseAll();
}

bool ParameterNotifier::IsClosed() const
{
    std::lock_guard<std::recursive_mutex> lock(mBlock->mLock);
    return mBlock->mClosed;
}

std::vector<IParamListener*> ParameterNotifier::GetListeners(uint32_t id, bool pending) const
{
    const uint32_t slot = SlotOfParamId(id);
    if (slot >= kSlotCount)
        return {};
    std::lock_guard<std::recursive_mutex> lock(mBlock->mLock);
    const Table& table = mBlock->Get(pending ? 1 : 0, slot).mListeners;
    auto it = table.find(id);
    return it != table.end() ? it->second : ListenerList{};
}

std::size_t ParameterNotifier::GetRegisteredIdCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mBlock->mLock);
    return mListeners.size();
}

} // namespace Korvane::WrapperLib
