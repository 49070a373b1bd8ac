#pragma once
// Everything about the engine processors of one plug-in instance: loads the
// engine modules that the processor descriptors name and keeps their
// factories, holds per slot the processor handlers that run the engines (in
// three roles: current, outgoing and incoming), applies the instance's sample
// rate and fixed host block size, and carries the lock words through which
// the controller and the audio thread share a slot.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "wrapperlib/Interfaces/IParametersModifier.h"
#include "wrapperlib/KorvaneProcessor/EngineListenerLists.h"
#include "wrapperlib/KorvaneProcessor/MultiProcessorHandler.h"
#include "wrapperlib/Params/ISlot.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "basictools/SystemTools.h"
#include "basictools/WorkerThread.h"

namespace Korvane::WrapperLib {

struct ProcessorSlot
{
    ProcessorSlot() = default;
    ProcessorSlot(ProcessorSlot&& other) noexcept { *this = std::move(other); }
    ProcessorSlot& operator=(ProcessorSlot&& other) noexcept;
    ProcessorSlot(const ProcessorSlot&) = delete;
    ProcessorSlot& operator=(const ProcessorSlot&) = delete;

    std::unique_ptr<ProcessorHandler> mHandler;
    int32_t mProcessorId = -1;
    bool mNeedsBinding = true;
    float mSampleRate = 0.0f;
    std::optional<uint32_t> mHostBlockSize;
};

// Called three times while a slot's values are sent: before they are
// collected, before they are sent and after.
struct SlotSendNotification
{
    void* context = nullptr;
    void (*function)(void* context) = nullptr;
    bool enabled = false;
    void operator()() const
    {
        if (enabled && function != nullptr)
            function(context);
    }
};

class ProcessorsManager
{
public:
    struct CacheSetting
    {
        uint32_t minCount = 0;
        uint32_t maxCount = 0;
    };

    // Ready engines kept for slots that change engine, and the worker that
    // destroys released engines away from the thread that releases them.
    class ProcessorCache
    {
    public:
        class ProcessorGC : public WorkerThread
        {
        public:
            ProcessorGC();
            ~ProcessorGC() override;
            void Push(ProcessorSlot&& entry);
            // Entries still queued; destroyed by the caller's thread.
            void DestroyQueued();

        protected:
            void Execute() override;

        private:
            std::mutex mQueueMutex;
            std::vector<ProcessorSlot> mQueue;
        };

        using Order = std::list<ProcessorSlot>;
        // Parks an entry as the newest one.
        void Insert(ProcessorSlot&& entry);
        // Takes a cached entry out.
        ProcessorSlot Remove(Order::iterator entry);
        void Clear();
        // Cached entries of a processor.
        uint32_t Count(int32_t processorId) const { return static_cast<uint32_t>(mEngines.count(processorId)); }
        // Whether the table by processor takes that many entries without growing.
        bool HasRoomFor(std::size_t count) const
        {
            return static_cast<float>(count) <= mEngines.max_load_factor() * static_cast<float>(mEngines.bucket_count());
        }

        ProcessorGC mGC;
        // The cached entries, oldest first, and the same entries by processor
        // id (those of one id in the order they came).
        Order mEntries;
        std::unordered_multimap<int32_t, Order::iterator> mEngines;
    };

    static constexpr int32_t kInstrumentId = 66;
    static constexpr uint32_t kMaxSlots = 3;

    ProcessorsManager();
    ~ProcessorsManager();
    ProcessorsManager(const ProcessorsManager&) = delete;
    ProcessorsManager& operator=(const ProcessorsManager&) = delete;

    bool Init(IParametersModifier* owner, JuceKorvaneLib::Performance::IPerformanceManager* performance = nullptr);
    bool LoadPlugInsFactories();
    bool LoadProcessor(int32_t index);
    bool PutProcessorInstanceInSlot(ProcessorSlot& entry, int32_t processorId, int32_t instrumentId);
    bool CreateProcessorInSlot(ProcessorSlot& entry, int32_t processorId, int32_t instrumentId, bool legacy);
    bool SetUpProcessorSlot(ProcessorSlot& entry);
    void ReleaseIncomingProcessor(uint32_t slot);
    // Takes (true) or releases (false) the controller's hold on a slot: no
    // block runs the slot's engine meanwhile. The thread that holds the slot
    // may take it again (a preset load holds the slot while it sets the
    // engine up): each take is matched by a release, and the last one lets
    // the slot go.
    void LockSlot(bool lock, uint32_t slot);
    // Takes (true) or releases (false) the controller's hold on a slot's
    // outgoing entry, for moving a retired engine out of it. Blocks go on
    // running the slot's current engine meanwhile; only an install that
    // would put the running engine into the outgoing entry waits.
    void LockOutgoing(bool lock, uint32_t slot);
    // A processor that leaves its slot goes into the cache or to the
    // destruction worker; true when it was cached.
    bool AddToCacheOrDestroy(ProcessorSlot&& entry);
    void FillEngineCache();
    // Room in the cache's table for `capacity` engines. Growing a table that
    // holds engines puts them in again, oldest first, each parked anew.
    void ReserveCache(uint32_t capacity);
    bool EvictCachedEngine();
    bool TakeFromCache(int32_t processorId, ProcessorSlot& entry);
    uint32_t CountEngines(int32_t processorId) const;
    uint32_t CountAllEngines() const;
    void SetCacheSettings(std::unordered_map<int32_t, CacheSetting> settings, uint32_t capacity);
    size_t GetCachedCount() const { return mProcessorCache.mEntries.size(); }

    using Notification = SlotSendNotification;

    // The slot of `handle` (its index, its record's instrument and its
    // parameter objects) in the entry's processor: binds every parameter of
    // the instrument to the engine parameter of the same name in the
    // processor (and pre-processor), then sends the slot's values of the
    // state groups, or of the preset groups when `presetGroups`, framed by
    // the pulse of the slot's "PresetLoading" (the owner's reserved id of
    // it; a manager without an owner sends none). A processor bound here, or
    // one back from an earlier use, first gets the present value of every
    // parameter it knows; the values of the owner's voice limiter for the
    // slot go last.
    // A parameter without an object in the slot is not sent; a handle
    // without a slot object sends the descriptors' defaults, and so does the
    // binding of a manager without an owner.
    bool InitSlotProcessor(ProcessorSlot& entry, bool presetGroups, const SlotHandle& handle,
                           const Notification& notification = {});
    bool BindSlotParameters(ProcessorSlot& entry, const SlotHandle& handle);
    // The engine-listener lists of the handle's slot for the processor
    // `processorId` of `handler`, rebuilt when they were built for another
    // one; until the engine answers, an entry holds the slot object's value.
    void RebuildEngineListenerLists(const SlotHandle& handle, int32_t processorId, ProcessorHandler& handler);

    // Sample rate and optional fixed host block size; re-applied to every
    // handler of the three roles.
    void SetUpProcessing(float sampleRate, std::optional<uint32_t> hostBlockSize);
    // Every handler of the current, outgoing and incoming slots resets its
    // rebufferizer.
    void ResetRebufferizers();

    // Audio thread: one try at the slot's lock word; false when the slot is
    // wanted by the controller or held.
    bool TryLockSlotForAudio(uint32_t slot);
    void UnlockSlotForAudio(uint32_t slot) { mSlotLocks[slot].store(0, std::memory_order_release); }
    // Audio thread, after installing an engine in the slot: the audio thread
    // leaves the slot alone (as if the controller wanted it) until the
    // controller's next `LockSlot` of it, which sets the new engine up.
    void MarkSlotPending(uint32_t slot)
    {
        if (slot < kMaxSlots)
            mSlotLockWanted[slot].store(true, std::memory_order_release);
    }
    // Audio thread: one try at the slot's outgoing entry; `alreadyOwn` tells
    // that this thread held it already (it then keeps it).
    bool TryLockOutgoingForAudio(uint32_t slot, bool& alreadyOwn);
    void UnlockOutgoingForAudio(uint32_t slot) { mOutgoingLocks[slot].store(0, std::memory_order_release); }
    // Set-up thread, processing stopped: frees the slot's lock words that the
    // audio thread still holds (a hold of the controller's stays).
    void ReleaseAudioHolds(uint32_t slot, bool outgoing)
    {
        if (slot >= kMaxSlots)
            return;
        int32_t held = 1;
        (outgoing ? mOutgoingLocks : mSlotLocks)[slot].compare_exchange_strong(held, 0, std::memory_order_acq_rel);
    }

    // Audio thread: refreshes the slot's engine-listener values (tries once);
    // the values only an editor shows are read while the owner reports the
    // slot's editor visible (its flag is one atomic read).
    bool ReadEngineListenerValues(uint32_t slot)
    {
        if (slot >= mCurrent.size())
            return false;
        const bool editorShown = mOwner != nullptr && mOwner->IsSlotGuiVisible(slot);
        return mEngineListeners.Read(slot, mCurrent[slot].mHandler.get(), editorShown);
    }
    EngineListenerLists& GetEngineListeners() { return mEngineListeners; }

    uint32_t GetSlotCount() const { return static_cast<uint32_t>(mCurrent.size()); }
    std::vector<ProcessorSlot>& Current() { return mCurrent; }
    std::vector<ProcessorSlot>& Outgoing() { return mOutgoing; }
    std::vector<ProcessorSlot>& Incoming() { return mIncoming; }
    ProcessorHandler* GetCurrentHandler(uint32_t slot) const
    {
        return slot < mCurrent.size() ? mCurrent[slot].mHandler.get() : nullptr;
    }
    bool AreFactoriesLoaded() const { return mFactoriesLoaded; }
    float GetSampleRate() const { return mSampleRate; }
    uint32_t GetTransitionKind() const { return mTransitionKind.load(std::memory_order_relaxed); }
    void SetTransitionKind(uint32_t kind) { mTransitionKind.store(kind, std::memory_order_relaxed); }
    // Whether a preset change waits for the next engine's asynchronous load.
    bool GetWaitForAsyncLoad() const { return mWaitForAsyncLoad.load(std::memory_order_relaxed); }
    void SetWaitForAsyncLoad(bool wait) { mWaitForAsyncLoad.store(wait, std::memory_order_relaxed); }

private:
    void CreateCachedProcessor(int32_t processorId, ProcessorSlot& entry);
    // The slot-qualified id of the slot's "PresetLoading" in the owner's
    // reserved ids of the calling thread's set; none without an owner, for
    // a slot above 2 or an instrument that does not declare it.
    std::optional<uint32_t> PresetLoadingParamId(uint32_t slot) const;
    // `id` is the slot-qualified id of descriptor `index` (bit 31 for an
    // internal one) of slot `slot`.
    bool InitBindingParamId(ProcessorSlot& entry, uint32_t id, uint32_t slot, uint32_t index, const ParamDescriptor& d,
                            InstrumentParamDesc& set, const SlotHandle& handle);
    bool MissingEngineParameter(uint32_t index, const ParamDescriptor& d, InstrumentParamDesc& set,
                                const ProcessorHandler& h);
    bool SendInitialValue(ProcessorSlot& entry, uint32_t id, const ParamDescriptor& d, const SlotHandle& handle);
    void SendEveryValue(ProcessorSlot& entry, const InstrumentParamDesc& set, const SlotHandle& handle);
    void SendSlotParameters(ProcessorSlot& entry, const InstrumentParamDesc& set, const SlotHandle& handle,
                            bool presetGroups, const Notification& notification);
    // Hands a freshly bound engine one silent block of its own block size at
    // the current rate, through its oldest process call (result unused).
    void WarmUpProcessor(ProcessorHandler& handler);

    // Float storage on 16-byte boundaries, as engines expect of channels.
    template <class T>
    struct Aligned16
    {
        using value_type = T;
        Aligned16() = default;
        template <class U>
        Aligned16(const Aligned16<U>&) noexcept
        {
        }
        T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{16})); }
        void deallocate(T* p, size_t) noexcept { ::operator delete(p, std::align_val_t{16}); }
        template <class U>
        bool operator==(const Aligned16<U>&) const noexcept
        {
            return true;
        }
    };
    struct WarmUpSet
    {
        std::vector<std::vector<float, Aligned16<float>>> buffers;
        std::vector<float*> pointers;
        void Resize(size_t channels, size_t frames);
    };

    IParametersModifier* mOwner = nullptr;
    // Handed to every processor handler made here.
    JuceKorvaneLib::Performance::IPerformanceManager* mPerformanceManager = nullptr;
    float mSampleRate = 44100.0f;
    std::optional<uint32_t> mHostBlockSize;
    bool mFactoriesLoaded = false;
    // Read by the audio thread every block, set from the message thread.
    std::atomic<uint32_t> mTransitionKind{0};
    std::atomic<bool> mWaitForAsyncLoad{false};
    std::vector<std::unique_ptr<SharedLibrary>> mLibraries;
    std::mutex mPreProcessorMutex;
    std::unique_ptr<PreProcessorHandler> mSharedPreProcessor;
    std::map<int32_t, ProcessorFactories> mProcessorFactories;
    std::vector<ProcessorSlot> mCurrent, mOutgoing, mIncoming;
    uint32_t mCacheCapacity = 0;
    std::unordered_map<int32_t, CacheSetting> mCacheSettings;
    ProcessorCache mProcessorCache;
    std::array<std::atomic<int32_t>, kMaxSlots> mSlotLocks{};
    std::array<std::atomic<bool>, kMaxSlots> mSlotLockWanted{};
    // The controller-side thread holding each slot, and how often it took it.
    std::array<std::atomic<std::thread::id>, kMaxSlots> mSlotHolder{};
    std::array<uint32_t, kMaxSlots> mSlotHoldDepth{};
    std::array<std::atomic<int32_t>, kMaxSlots> mOutgoingLocks{};
    std::array<std::atomic<bool>, kMaxSlots> mOutgoingLockWanted{};
    EngineListenerLists mEngineListeners;
    // The channels of the warm-up block: inputs, outputs, feedback (engines
    // may be initialised from more than one thread).
    std::mutex mWarmUpLock;
    WarmUpSet mWarmUpInputs, mWarmUpOutputs, mWarmUpFeedback;
};

} // namespace Korvane::WrapperLib
