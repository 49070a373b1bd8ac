#pragma once
// Slot-based loader of user data files. The processing thread asks for a file
// (RequestLoad), a resource worker reads and decodes it (Load), and the
// processing thread installs the result at the start of a later block
// (ProcessMainQueue). The processing thread never opens a file, waits for the
// worker, allocates or frees decoded data: installs and retirements only move
// shared references, and the worker deletes data nobody uses any more.
//
// Calling order per processing block:
//   changedThisBlock.clear(); ProcessMainQueue(); TakeChangedSlots();
//   ...use the slots listed in changedThisBlock...; Update();
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "resources/ResourceManager.h"

namespace Korvane::engine {

// Size, in bytes, of the oscillators' sample memory. Files whose decoded data
// would be larger are refused by the loaders before anything is allocated for
// them (data that fills the memory exactly is installed, and the engine leaves
// the memory without data).
inline constexpr std::size_t kMaxSampleDataBytes = 389120;

// Longest path text, in bytes, that a request may carry.
inline constexpr std::size_t kMaxPathBytes = 256;

template <typename Data, int Slots, int Reserved>
class SampleManager
{
    static_assert(Slots > 0 && Slots <= 32, "one request bit per slot in a 32-bit word");

public:
    using Resources = Korvane::dsp::ResourceManager<64, 10>;
    using DataPtr = std::shared_ptr<Data>;
    static constexpr int kSlots = Slots;

    // Slots installed before the current block, as the engine sees them.
    struct ChangedList
    {
        std::array<int32_t, Slots> values{};
        int64_t count = 0;

        void clear() noexcept { count = 0; }
        bool contains(int32_t slot) const noexcept
        {
            for (int64_t i = 0; i < count; ++i)
                if (values[static_cast<std::size_t>(i)] == slot)
                    return true;
            return false;
        }
    };

    SampleManager()
    {
        for (auto& bytes : inflight)
            bytes.reserve(kMaxPathBytes);
        for (auto& bytes : pending)
            bytes.reserve(kMaxPathBytes);
        changedSlots.reserve(Slots);
        // Every install that can be waiting in the main queue retires at most
        // one object before the next Update empties the list.
        retired.reserve(Resources::kQueueCapacity + Slots);
        for (auto& b : busy)
            b.store(0);
        lengthLimit.fill(-1);
    }

    SampleManager(const SampleManager&) = delete;
    SampleManager& operator=(const SampleManager&) = delete;

    // Reads and decodes pathBytes on the worker thread, registers the result
    // with `resources` and queues its install. Must not throw.
    virtual void Load(int slot, const std::vector<uint8_t>& pathBytes) = 0;

    // Processing thread. Stores the latest path of a slot; only the latest of
    // several requests is loaded. Refuses (false) an invalid slot or more than
    // kMaxPathBytes bytes, so the copy never allocates.
    bool RequestLoad(int slot, const uint8_t* bytes, std::size_t size)
    {
        if (slot < 0 || slot >= Slots || size > kMaxPathBytes || (size > 0 && bytes == nullptr))
            return false;
        auto& target = pending[static_cast<std::size_t>(slot)];
        target.assign(bytes, bytes + size);
        requested[static_cast<std::size_t>(slot)] = 1;
        requestPending = true;
        requestMask[static_cast<std::size_t>(slot) / 32] |= 1u << (static_cast<unsigned>(slot) % 32u);
        return true;
    }

    bool RequestLoad(int slot, const std::vector<uint8_t>& bytes)
    {
        return RequestLoad(slot, bytes.data(), bytes.size());
    }

    // Processing thread: runs the installs that finished loads have queued.
    void ProcessMainQueue() { resources.ProcessMainQueue(); }

    // Processing thread: moves the slots installed since the last call into
    // changedThisBlock.
    void TakeChangedSlots()
    {
        if (changedSlots.empty())
            return;
        changedThisBlock.count = 0;
        for (int32_t slot : changedSlots)
        {
            if (changedThisBlock.count < Slots)
                changedThisBlock.values[static_cast<std::size_t>(changedThisBlock.count++)] = slot;
        }
        changedSlots.clear();
    }

    // Processing thread: drops retired data and launches waiting requests.
    void Update()
    {
        retired.clear(); // only drops references; the worker frees the data

        if (!requestPending)
            return;
        requestPending = false;

        for (int slot = 0; slot < Slots; ++slot)
        {
            const std::size_t word = static_cast<std::size_t>(slot) / 32;
            const uint32_t bit = 1u << (static_cast<unsigned>(slot) % 32u);
            if ((requestMask[word] & bit) == 0)
                continue;

            const std::size_t s = static_cast<std::size_t>(slot);
            if (busy[s].load() != 0)
            {
                requestPending = true; // previous load still running: retry next block
                continue;
            }

            if (pending[s].empty())
            {
                // No file: the slot is emptied here, nothing is loaded.
                SetSlot(slot, nullptr);
                requested[s] = 0;
                requestMask[word] &= ~bit;
                continue;
            }

            inflight[s] = pending[s]; // capacity reserved: no allocation
            // Mark the slot busy before the worker can see the command, so a
            // load that finishes at once cannot be overwritten by a late "busy".
            busy[s].exchange(1);
            SampleManager* self = this;
            const int loadSlot = slot;
            if (resources.PushToWorker([self, loadSlot] {
                    self->RunLoad(loadSlot);
                }))
            {
                requestMask[word] &= ~bit;
            }
            else
            {
                busy[s].exchange(0);
                requestPending = true; // worker queue full: retry next block
            }
        }
    }

    // Processing thread (through ProcessMainQueue): installs loaded data.
    void OnLoaded(int slot, DataPtr data)
    {
        // The loader itself releases `busy` when it returns; doing it here too
        // could release a newer load of the slot that is still running.
        if (slot >= 0 && slot < Slots && data)
        {
            SetSlot(slot, data);
            requested[static_cast<std::size_t>(slot)] = 0;
        }
        data.reset();
    }

    // Processing thread: installs data into a slot; the replaced data is kept
    // in `retired` until the next Update.
    void SetSlot(int slot, DataPtr data)
    {
        const std::size_t s = static_cast<std::size_t>(slot);
        retired.push_back(std::move(slots[s]));
        slots[s] = std::move(data);
        for (int32_t listed : changedSlots)
            if (listed == slot)
                return;
        changedSlots.push_back(slot);
    }

    // Worker thread: queues the install of freshly loaded data. A full main
    // queue drops the install (the worker deletes the data later).
    bool QueueInstall(int slot, const DataPtr& data)
    {
        SampleManager* self = this;
        const int installSlot = slot;
        DataPtr captured = data;
        return resources.PushToMain([self, installSlot, captured] { self->OnLoaded(installSlot, captured); });
    }

    std::array<DataPtr, Slots> slots{};
    std::array<std::vector<uint8_t>, Slots> inflight{};
    std::vector<int32_t> changedSlots;
    std::vector<DataPtr> retired;
    std::array<std::vector<uint8_t>, Slots> pending{};
    std::array<uint32_t, (Slots + 31) / 32> requestMask{};
    // Set when a path arrives, cleared when the slot's data is installed.
    std::array<uint8_t, Slots> requested{};
    // Longest part of a file the default load job reads, in milliseconds;
    // -1: the whole file.
    std::array<int32_t, Slots> lengthLimit{};
    bool requestPending = false;
    Resources resources;
    std::array<std::atomic<int32_t>, Slots> busy;
    ChangedList changedThisBlock;

protected:
    // Not deleted through this type; derived classes stop the worker in their
    // own destructor so that no load runs while the object is torn down.
    ~SampleManager() = default;

private:
    // Worker thread. Whatever Load does, the slot is released afterwards so
    // the next request can run.
    void RunLoad(int slot)
    {
        const std::size_t s = static_cast<std::size_t>(slot);
        if (!resources.IsStopRequested())
        {
            try
            {
                Load(slot, inflight[s]);
            }
            catch (...)
            {
                // Loaders report their own errors; nothing may end the worker.
            }
        }
        busy[s].exchange(0);
    }
};

} // namespace Korvane::engine
