#pragma once
// Per slot, the parameters whose values the engine itself changes (meters,
// displays): the audio thread reads their engine values into an editable
// copy, the message thread swaps it with the published copy and hands the
// values to the parameters. List A holds the parameters saved in the state,
// a preset or the preference file, list B the others (read only while the
// editor is visible). Per-slot lock words: 0 free, 1 held by the list
// operations and the audio thread, 2 held by the publication; the audio
// thread tries once and never waits.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "wrapperlib/Params/ParamValue.h"

namespace Korvane::WrapperLib {

class ProcessorHandler;

// One parameter of the lists, with the value last read from the engine
// (until the first read: the parameter's own value).
struct EngineListenerEntry
{
    uint32_t id = 0;  // slot-qualified parameter id
    uint32_t engineIndex = 0;
    bool isFloat = true;
    float value = 0.0f;
    std::vector<uint8_t> bytes;  // capacity of a data value
    uint32_t size = 0;
    int32_t valueCount = 0;  // discrete values of the engine parameter, 0 when continuous
};

class EngineListenerLists
{
public:
    static constexpr uint32_t kSlots = 3;
    static constexpr uint32_t kInlineBytes = 16;

    // The present value of a slot-qualified parameter id, nothing for a
    // parameter without an object (its descriptor's default then).
    using CurrentValue = std::function<std::optional<ParamValue>(uint32_t id)>;

    // Message thread: rebuilds the slot's lists for the processor `processorId`
    // of `handler` when they were built for another one, holding every
    // slot's lists meanwhile.
    void Rebuild(uint32_t slot, int32_t processorId, int32_t instrumentId, ProcessorHandler& handler,
                 const CurrentValue& currentValue = {});
    // Audio thread: refreshes the editable list A, and list B with
    // `withListB` (the slot's editor shows); false when the slot has no
    // handler or the lists are busy.
    bool Read(uint32_t slot, ProcessorHandler* handler, bool withListB);
    // Message thread: when values were read, swaps the copies of all slots and
    // hands every published value to `deliver`.
    using Deliver = std::function<void(uint32_t id, const ParamValue& value)>;
    void Publish(const Deliver& deliver);
    // Message thread: when values were read, swaps the copies of all slots;
    // false when there was nothing new.
    bool Exchange();
    // Message thread: the slot's published values in order, those of list A
    // and, with `withListB`, then those of list B.
    void ForEachPublished(uint32_t slot, bool withListB, const std::function<void(const EngineListenerEntry&)>& visit) const;

    bool HasChanges() const { return mListsChanged.load(std::memory_order_acquire); }
    size_t GetCount(uint32_t slot) const
    {
        return slot < kSlots ? mEditable[slot].a.size() + mEditable[slot].b.size() : 0;
    }

private:
    struct Lists
    {
        std::vector<EngineListenerEntry> a, b;
    };
    void Lock(uint32_t slot, int32_t owner);
    void Unlock(uint32_t slot) { mListLocks[slot].store(0, std::memory_order_release); }

    std::array<Lists, kSlots> mEditable, mPublished;
    std::array<int32_t, kSlots> mBuiltFor{-1, -1, -1};
    std::array<std::atomic<int32_t>, kSlots> mListLocks{};
    std::atomic<bool> mListsChanged{false};
};

} // namespace Korvane::WrapperLib
