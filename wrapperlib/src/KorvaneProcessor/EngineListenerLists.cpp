/*
 * Keeps, per slot, two copies of the parameters whose values are read back from an engine: one
 * that is refreshed and one that is handed out. Rebuild fills both copies from the instrument's
 * listener descriptors, Read polls the engine into the editable copy, and Publish swaps the copies
 * and delivers each published entry. A lock per slot guards the swap, and mListsChanged tells
 * Publish whether a Read has happened since the last exchange. Rebuild has to run for a slot
 * before Read finds any entries there.
 */
#include "wrapperlib/KorvaneProcessor/EngineListenerLists.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "wrapperlib/KorvaneProcessor/ProcessorHandler.h"
#include "wrapperlib/Params/ParameterDescriptors.h"

namespace Korvane::WrapperLib {

// Spins until the slot's lock is free, yielding between attempts. The slot must be below kSlots,
// as it is not checked here.
void EngineListenerLists::Lock(uint32_t slot, int32_t owner)
{
    int32_t expected = 0;
    while (!mListLocks[slot].compare_exchange_weak(expected, owner, std::memory_order_acquire))
    {
        // A failed exchange stores the current owner in expected. Without this reset the next
        // attempt would compare against that owner and could take a lock that is still held.
        expected = 0;
        std::this_thread::yield();
    }
}

void EngineListenerLists::Rebuild(uint32_t slot, int32_t processorId, int32_t instrumentId, ProcessorHandler& handler,
                                  const CurrentValue& currentValue)
{
    if (slot >= kSlots || mBuiltFor[slot] == processorId)
        return;
    const InstrumentParamDesc* set = InstrumentParamDescArray::Get().FindInstrumentParamDesc(instrumentId);
    Lists fresh;
    if (set != nullptr)
    {
        const ParameterDescriptions& engine = handler.GetParameterDescriptions(0);
        for (const auto& [local, d] : set->GetEngineListeners())
        {
            // Engine index 0 is never read back, nor a listener without an
            // engine name or binding.
            if (d->mProcessorId != processorId || d->mProcessorParamName.empty() || d->mProcessorParamIndex <= 0)
                continue;
            EngineListenerEntry e;
            // The slot is combined with the bare local number, then the internal bit is put back,
            // so internal parameters remain recognizable in the slot id.
            e.id = MakeSlotParamId(slot, local & ~kInternalParamBit) | (local & kInternalParamBit);
            e.engineIndex = static_cast<uint32_t>(d->mProcessorParamIndex);
            e.isFloat = !d->IsDataParameter();
            e.valueCount = d->mProcessorBinding == ProcessorBinding::PreProcessor
                               ? handler.GetPreProcessorValueCount(e.engineIndex)
                               : handler.GetEngineValueCount(e.engineIndex);
            // Until the engine answers, an entry holds the parameter's value.
            std::optional<ParamValue> current = currentValue ? currentValue(e.id) : std::nullopt;
            const ParamValue& value = current ? *current : d->mDefaultValue;
            if (e.isFloat)
            {
                if (value.IsFloat())
                    e.value = value.GetFloat();
            }
            else
            {
                const void* bytes = nullptr;
                uint32_t size = 0;
                if (value.IsData())
                    value.GetData(bytes, size);
                // The buffer gets its final size here, because Read refreshes it in place and
                // never grows it. It holds the largest of the current value, kInlineBytes and the
                // engine's declared size, the last capped at 16777216 bytes.
                uint64_t capacity = std::max<uint64_t>(size, kInlineBytes);
                if (auto it = engine.find(e.engineIndex); it != engine.end())
                    capacity = std::max<uint64_t>(capacity, std::min<uint64_t>(it->second.dataSize, 1u << 24));
                e.bytes.assign(static_cast<size_t>(capacity), 0);
                if (bytes != nullptr && size != 0)
                {
                    std::memcpy(e.bytes.data(), bytes, size);
                    // size counts the valid bytes, while bytes.size() remains the capacity.
                    e.size = size;
                }
            }
            // List a holds what is saved in state, preset or preference file; list b holds the
            // rest, which Read and ForEachPublished can leave out.
            const bool saved = d->HasFlag(SavedInState) || d->HasFlag(SavedInPreset) || d->HasFlag(SavedInPrefFile);
            (saved ? fresh.a : fresh.b).push_back(std::move(e));
        }
    }
    // Everything slow is done by now, so the locks are held briefly. Exchange takes them in the
    // same ascending order, so the two cannot deadlock.
    for (uint32_t s = 0; s < kSlots; ++s)
        Lock(s, 1);
    // Both copies get the same entries, since Exchange swaps them and Read must find matching
    // buffers on either side.
    mPublished[slot] = fresh;
    mEditable[slot] = std::move(fresh);
    mBuiltFor[slot] = processorId;
    for (uint32_t s = 0; s < kSlots; ++s)
        Unlock(s);
}

bool EngineListenerLists::Read(uint32_t slot, ProcessorHandler* handler, bool withListB)
{
    if (slot >= kSlots || handler == nullptr)
        return false;
    // A single attempt without waiting: if the slot is busy, the caller gets false and the values
    // stay as they were.
    int32_t expected = 0;
    if (!mListLocks[slot].compare_exchange_strong(expected, 1, std::memory_order_acquire))
        return false;
    auto refresh = [handler](std::vector<EngineListenerEntry>& list) {
        for (EngineListenerEntry& e : list)
        {
            if (e.isFloat)
            {
                float v = 0.0f;
                // When the engine gives no answer, the previous value is kept.
                if (handler->GetParameter(e.engineIndex, &v))
                    e.value = v;
                continue;
            }
            // Passes the capacity in and takes the written size back, limited to the capacity so
            // that later readers stay inside the buffer.
            uint32_t size = static_cast<uint32_t>(e.bytes.size());
            if (handler->GetParameterData(e.engineIndex, e.bytes.data(), &size))
                e.size = std::min<uint32_t>(size, static_cast<uint32_t>(e.bytes.size()));
        }
    };
    refresh(mEditable[slot].a);
    if (withListB)
        refresh(mEditable[slot].b);
    // Set before the unlock, so Exchange cannot clear the flag between this refresh and its
    // announcement.
    mListsChanged.store(true, std::memory_order_release);
    Unlock(slot);
    return true;
}

bool EngineListenerLists::Exchange()
{
    if (!mListsChanged.load(std::memory_order_acquire))
        return false;
    // The swap covers the arrays of all slots at once, so every lock is needed, not just that of
    // the slot that changed.
    for (uint32_t s = 0; s < kSlots; ++s)
        Lock(s, 2);
    std::swap(mEditable, mPublished);
    mListsChanged.store(false, std::memory_order_release);
    for (uint32_t s = 0; s < kSlots; ++s)
        Unlock(s);
    return true;
}

// Takes no lock, so the published lists must not be exchanged or rebuilt during the visit.
void EngineListenerLists::ForEachPublished(uint32_t slot, bool withListB,
                                           const std::function<void(const EngineListenerEntry&)>& visit) const
{
    if (slot >= kSlots)
        return;
    for (const EngineListenerEntry& e : mPublished[slot].a)
        visit(e);
    if (withListB)
        for (const EngineListenerEntry& e : mPublished[slot].b)
            visit(e);
}

void EngineListenerLists::Publish(const Deliver& deliver)
{
    // Exchange runs first, so a pending change is consumed even when deliver is empty.
    if (!Exchange() || !deliver)
        return;
    for (uint32_t s = 0; s < kSlots; ++s)
        ForEachPublished(s, true, [&deliver](const EngineListenerEntry& e) {
            ParamValue v(e.value);
            // For data entries the float is replaced by the valid bytes alone, not the whole
            // buffer.
            if (!e.isFloat)
                v.SetData(e.bytes.data(), e.size);
            deliver(e.id, v);
        });
}

} // namespace Korvane::WrapperLib
