#pragma once
// Slot-based loader of user data files. The processing thread asks for a file
// (RequestLoad), a resource worker reads and decodes it (Load), and the
// processing thread installs the result at the start of a later block
// (ProcessMainQueue). The processing thread never opens a file, waits for the
// worker, allocates or frees decoded data: installs and retirements only move
// shared references, and the worker deletes data nobody uses any more.
//
// Loaders hand their result over with PushInstallWaiting and the install
// function of their kind (InstallSample, InstallWavetable).
//
// Calling order per processing block:
//   changedThisBlock.clear(); ProcessMainQueue(); TakeChangedSlots();
//   ...use the slots listed in changedThisBlock...; Update();
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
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
                SetSlotData(slot, nullptr);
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

    // Processing thread: installs data into a slot (empty data empties it);
    // the replaced data is kept in `retired` until the next Update.
    void SetSlotData(int slot, DataPtr data)
    {
        const std::size_t s = static_cast<std::size_t>(slot);
        retired.push_back(std::move(slots[s]));
        slots[s] = std::move(data);
        for (int32_t listed : changedSlots)
            if (listed == slot)
                return;
        changedSlots.push_back(slot);
    }

    // Processing thread: the body of a load's install command. An invalid
    // slot or empty data changes nothing. The slot's loading value is
    // released by the manager when the load job returns, so it is not
    // touched here (a newer load of the slot may already be running).
    void OnLoaded(int slot, DataPtr data)
    {
        if (slot < 0 || slot >= Slots || !data)
            return;
        SetSlotData(slot, data);
        requested[static_cast<std::size_t>(slot)] = 0;
        data.reset();
    }

    // Processing thread: the install command of data the sample memory
    // cannot hold. The slot then holds none, so the oscillators see no data
    // (what the engine does with data larger than its memory), without the
    // data ever being made.
    void OnLoadedTooLarge(int slot)
    {
        if (slot < 0 || slot >= Slots)
            return;
        SetSlotData(slot, nullptr);
        requested[static_cast<std::size_t>(slot)] = 0;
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

// Install functions, run on the processing thread (ProcessMainQueue) by an
// install callable: the manager's OnLoaded.
template <class Data, int S, int R>
void InstallData(SampleManager<Data, S, R>* manager, int slot, std::shared_ptr<Data> d)
{
    if (manager != nullptr)
        manager->OnLoaded(slot, std::move(d));
}

template <class Data, int S, int R>
void InstallSample(SampleManager<Data, S, R>* manager, int slot, std::shared_ptr<Data> d)
{
    InstallData(manager, slot, std::move(d));
}

template <class Data, int S, int R>
void InstallWavetable(SampleManager<Data, S, R>* manager, int slot, std::shared_ptr<Data> d)
{
    InstallData(manager, slot, std::move(d));
}

template <class Data, int S, int R>
void InstallTooLarge(SampleManager<Data, S, R>* manager, int slot, std::shared_ptr<Data>)
{
    if (manager != nullptr)
        manager->OnLoadedTooLarge(slot);
}

template <class Data, int S, int R>
using InstallFunction = void (*)(SampleManager<Data, S, R>*, int, std::shared_ptr<Data>);

// Worker thread: builds an install callable (no heap: it lives in the ring's
// fixed storage) and pushes it into the install ring; false when the ring is
// full.
template <class Data, int S, int R>
bool PushInstall(SampleManager<Data, S, R>& manager, int slot, std::shared_ptr<Data> d,
                 InstallFunction<Data, S, R> install = &InstallData<Data, S, R>)
{
    using Manager = SampleManager<Data, S, R>;
    Manager* self = &manager;
    auto call = [install, data = std::move(d), slot, self]() { install(self, slot, data); };
    static_assert(sizeof(call) <= Manager::Resources::kStorageSize, "install callable must fit its ring entry");
    return manager.resources.PushToMain(typename Manager::Resources::Command(std::move(call)));
}

// Worker thread: pushes until the ring takes the install, sleeping 1 ms
// between tries, so a burst of finished loads never loses one. Gives up
// (false) once the resource manager is stopping, so a worker whose installs
// are never drained (processing stopped) does not keep the engine's shutdown
// waiting forever. `refused`, when given, counts the tries the full ring
// refused.
template <class Data, int S, int R>
bool PushInstallWaiting(SampleManager<Data, S, R>& manager, int slot, const std::shared_ptr<Data>& d,
                        InstallFunction<Data, S, R> install = &InstallData<Data, S, R>,
                        std::atomic<int>* refused = nullptr)
{
    for (;;)
    {
        std::shared_ptr<Data> extra = d;
        if (PushInstall(manager, slot, std::move(extra), install))
            return true;
        if (refused != nullptr)
            refused->fetch_add(1);
        if (manager.resources.IsStopRequested())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace Korvane::engine
