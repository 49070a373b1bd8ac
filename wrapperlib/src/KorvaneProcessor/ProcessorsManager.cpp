/*
 * Owns the engine processors: loads their modules, puts engines in slots, binds and sends
 * parameters, and keeps spare engines in a cache. A slot index has a current, an outgoing and an
 * incoming entry. An engine leaving an entry goes to the cache or to a worker that destroys it,
 * and a later request takes it back from the cache before a new one is made. Init comes first,
 * then LoadPlugInsFactories, which fills slot 0 and the cache; InitSlotProcessor then gives an
 * engine its values. Lock words per slot keep the message thread and the audio thread off the same
 * entry.
 */
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <thread>

#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/VstParam.h"
#include "wrapperlib/actions/PolyLimiter.h"
#include "basictools/Log.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Resources.h"
#include "basictools/Timing.h"
#include "platform/PathConversion.h"

namespace Korvane::WrapperLib {

namespace {
constexpr const char* kManagerCategory = "process";

// The parameter object of a slot-qualified id in the handle's slot; null
// when the slot has none (or the handle no slot object).
const BaseParameter* SlotParameter(const SlotHandle& handle, uint32_t id)
{
    // Callers take null in two ways: with no slot object they fall back on descriptor defaults,
    // with a slot object they skip the parameter.
    if (handle.mSlot == nullptr)
        return nullptr;
    const ISlot& slot = *handle.mSlot;
    const uint32_t local = LocalIndexOfParamId(id);
    if (IsInternalParamId(id))
        return slot.GetInternalParam(local);
    return slot.GetVstParam(local);
}

uint32_t SlotIndex(const SlotHandle& handle)
{
    return static_cast<uint32_t>(handle.mSlotId);
}

int32_t InstrumentId(const SlotHandle& handle)
{
    // A handle without slot information reads as instrument 0, which callers then look up like any
    // other id.
    return handle.mSlotInfo != nullptr ? handle.mSlotInfo->mInstrumentId : 0;
}
} // namespace

// Hands over the engine together with the sample rate and block size it was last set up with, so
// that SetUpProcessorSlot can later skip a set-up that still holds. The handler this entry had
// before is released.
ProcessorSlot& ProcessorSlot::operator=(ProcessorSlot&& other) noexcept
{
    if (this == &other)
        return *this;
    mHandler = std::move(other.mHandler);
    mProcessorId = other.mProcessorId;
    mNeedsBinding = other.mNeedsBinding;
    mSampleRate = other.mSampleRate;
    mHostBlockSize = other.mHostBlockSize;
    // The source becomes an empty entry: with id -1 it no longer counts in CountEngines, and it
    // will need binding and a full set-up again when reused.
    other.mProcessorId = -1;
    other.mNeedsBinding = true;
    other.mSampleRate = 0.0f;
    other.mHostBlockSize.reset();
    return *this;
}

ProcessorsManager::ProcessorsManager()
{
    mProcessorCache.mGC.Start();
}

ProcessorsManager::~ProcessorsManager()
{
    // Cached engines, then the worker (and what it still holds), then the
    // slots' processors; processors go before the factories that made them,
    // factories before the modules that hold their code.
    mProcessorCache.Clear();
    mProcessorCache.mGC.Stop();
    mProcessorCache.mGC.DestroyQueued();
    mIncoming.clear();
    mOutgoing.clear();
    mCurrent.clear();
    // The slots' handlers may work over this shared one, so it goes after them and still before
    // the factories.
    mSharedPreProcessor.reset();
    mProcessorFactories.clear();
    mLibraries.clear();
}

// Brings all slots and lock words back to empty and checks the descriptor table. No thread may
// hold a slot meanwhile, since the words are simply set to 0. No engine is loaded here; that is
// left to LoadPlugInsFactories.
bool ProcessorsManager::Init(IParametersModifier* owner, JuceKorvaneLib::Performance::IPerformanceManager* performance)
{
    mOwner = owner;
    mPerformanceManager = performance;
    mFactoriesLoaded = false;
    const auto& descriptors = ProcessorDescriptors::Get().GetDescriptors();
    const size_t n = descriptors.size();
    // A single processor needs a single slot; with several, each role gets the full kMaxSlots.
    const size_t slots = n == 1 ? 1 : kMaxSlots;
    for (auto* role : {&mCurrent, &mOutgoing, &mIncoming})
    {
        role->resize(slots);
        for (ProcessorSlot& e : *role)
        {
            e.mHandler.reset();
            e.mProcessorId = -1;
            e.mNeedsBinding = true;
        }
    }
    for (auto& l : mSlotLocks)
        l.store(0);
    for (auto& l : mOutgoingLocks)
        l.store(0);
    for (size_t k = 0; k < n; ++k)
    {
        const ProcessorDescriptor& d = descriptors[k];
        // A descriptor's index must equal its position, because the rest of the class uses one
        // number both as processor id and as index into the descriptors, e.g. the third descriptor
        // must carry index 2.
        if (d.mInstanceName.empty() || d.mIndex != static_cast<int32_t>(k))
        {
            CLog::Log("description", kLogError, "one of the processor is bad");
            return false;
        }
        // Factories stored by an earlier load make Init fail here, so it has to run before
        // LoadPlugInsFactories.
        if (mProcessorFactories.count(static_cast<int32_t>(k)) != 0)
        {
            CLog::Log("description", kLogError, "twice the same \n[LOG] ## desc.mProcessorId = ", d.mIndex,
                      "\n[LOG] ## desc.mProcessorInstanceName = ", d.mInstanceName,
                      " ProcessorDescriptor state:\n ", ProcessorDescriptors::Get().Dump());
            return false;
        }
    }
    return true;
}

// Tries every descriptor even after one has failed, so that one missing engine lowers the result
// but does not keep the others from loading. The cache is filled last, when slot 0 already holds
// the main engine and is counted against the limits.
bool ProcessorsManager::LoadPlugInsFactories()
{
    if (mFactoriesLoaded)
    {
        CLog::Log("internal", kLogError, "Processors already loaded, no need to reload");
        return true;
    }
    const auto& descriptors = ProcessorDescriptors::Get().GetDescriptors();
    mLibraries.resize(descriptors.size());
    bool result = true;
    for (size_t i = 0; i < descriptors.size(); ++i)
    {
        const std::string name = descriptors[i].mInstanceName;
        if (!LoadProcessor(static_cast<int32_t>(i)))
        {
            CLog::Log("internal", kLogError, "could not load the engine \n[LOG] ## processor_name.c_str() = ", name);
            result = false;
        }
        else if (descriptors[i].mIsMain && !mCurrent.empty())
        {
            // The call stands before `result`, so the main engine is placed even when an earlier
            // one failed to load.
            result = PutProcessorInstanceInSlot(mCurrent[0], static_cast<int32_t>(i), kInstrumentId) && result;
        }
    }
    mFactoriesLoaded = true;
    FillEngineCache();
    return result;
}

// Stores the module and its factories under the processor's index. A module that gives no
// processor factory still leaves an entry with a null pointer, which CreateProcessorInSlot tests
// for before use.
bool ProcessorsManager::LoadProcessor(int32_t index)
{
    const auto& descriptors = ProcessorDescriptors::Get().GetDescriptors();
    if (index < 0 || static_cast<size_t>(index) >= descriptors.size())
    {
        CLog::Log(kManagerCategory, kLogError, "invalid processor id");
        return false;
    }
    const ProcessorDescriptor& d = descriptors[static_cast<size_t>(index)];
    if (d.mLibraryPath.empty())
        return false;
    // The engine module is loaded by its full path, and only from the
    // resources folder: an absolute path must exist; a relative one is taken
    // inside the resources folder.
    std::string path = Platform::ToNativePath(d.mLibraryPath);
    // The overload with an error code reports a bad path through its return value. This check runs
    // before the try block, so an exception from it would leave the method.
    std::error_code ec;
    if (!std::filesystem::path(path).is_absolute())
    {
        std::string folder = Platform::ToNativePath(Resources::GetInstance().GetResourcesFolder());
        // A leading "./" is cut before joining, so "./engines/a" becomes "engines/a" under the
        // resources folder.
        if (path.size() > 2 && path.compare(0, 2, "./") == 0)
            path = path.substr(2);
        path = (std::filesystem::path(folder) / path).string();
    }
    if (!std::filesystem::is_regular_file(path, ec))
    {
        CLog::Log(kManagerCategory, kLogError, "unable to find lib: ", d.mLibraryPath);
        return false;
    }
    try
    {
        CLog::Log(kManagerCategory, kLogNotice, "Loading Processor ", path, "...");
        if (mLibraries.size() <= static_cast<size_t>(index))
            mLibraries.resize(static_cast<size_t>(index) + 1);
        auto library = std::make_unique<SharedLibrary>();
        ProcessorFactories factories = LoadProcessorFactories(*library, path);
        // Factories of a module go before the module they come from.
        mProcessorFactories[index] = std::move(factories);
        mLibraries[static_cast<size_t>(index)] = std::move(library);
        return mProcessorFactories[index].processor != nullptr;
    }
    catch (...)
    {
        CLog::Log(kManagerCategory, kLogError, "ERROR : exception caught");
        return false;
    }
}

// Gives the entry an engine by the cheapest way: keep the one it has if the id matches, else take
// a cached one, else create one. Whichever way, it ends in SetUpProcessorSlot, which brings the
// engine to the current sample rate and host block size. Without an owner nothing is changed and
// the result is false.
bool ProcessorsManager::PutProcessorInstanceInSlot(ProcessorSlot& entry, int32_t processorId, int32_t instrumentId)
{
    if (mOwner == nullptr)
        return false;
    const CTiming timing("PutProcessorInstanceInSlot " +
                             (instrumentId >= 0 && instrumentId <= 110
                                  ? JuceKorvaneLib::GetProductName(static_cast<uint32_t>(instrumentId))
                                  : std::string()),
                         kLogInfo, "timing");
    if (entry.mHandler)
    {
        if (entry.mProcessorId == processorId)
            return SetUpProcessorSlot(entry);
        // The entry is emptied before the cache decides, so the engine being put away is not
        // counted as still in use by its slot.
        ProcessorSlot old(std::move(entry));
        AddToCacheOrDestroy(std::move(old));
    }
    // Id -1 asks for an empty slot; the engine that was there has gone to the cache or the worker
    // by now.
    if (processorId == -1)
    {
        entry.mProcessorId = -1;
        return true;
    }
    if (TakeFromCache(processorId, entry))
        return SetUpProcessorSlot(entry);
    // Makes room before the new engine exists, to keep the total near the capacity. The result is
    // ignored on purpose: a slot gets its engine even when no cached one may go.
    if (CountAllEngines() >= mCacheCapacity)
        EvictCachedEngine();
    return CreateProcessorInSlot(entry, processorId, instrumentId, instrumentId == 16);
}

// Makes and initialises an engine in `entry`. It also runs on the pool threads of FillEngineCache,
// several at a time, so it may write only to its own entry, and to shared members only under a
// lock.
bool ProcessorsManager::CreateProcessorInSlot(ProcessorSlot& entry, int32_t processorId, int32_t instrumentId,
                                              bool legacy)
{
    entry.mHandler.reset();
    entry.mProcessorId = processorId;
    auto it = mProcessorFactories.find(processorId);
    if (it == mProcessorFactories.end())
    {
        CLog::Log(kManagerCategory, kLogError, "invalid processorid ", processorId, " for mProcessorFactories");
        return false;
    }
    if (!it->second.processor)
    {
        CLog::Log(kManagerCategory, kLogError, "invalid handler ", processorId, " for mProcessorFactories");
        return false;
    }
    const auto* f = it->second.processor.get();
    // The factory's name field may be filled to its last byte without a terminator, so the length
    // is bounded by the field size.
    const std::string name(f->mNameText, strnlen(f->mNameText, Processor::IProcessorFactory::kTextSize));
    {
        // Cache-filling tasks may run at once: one of them makes the shared
        // pre-processor handler.
        std::lock_guard<std::mutex> lock(mPreProcessorMutex);
        entry.mHandler =
            CreateProcessorHandler(name, instrumentId, it->second, mSharedPreProcessor, mPerformanceManager);
    }
    // Initialisation runs outside the lock above, so that engines made at the same time do not
    // wait for each other's start-up.
    if (!entry.mHandler->Initialize(legacy))
    {
        CLog::Log("internal", kLogError, "could not init the engine ", name);
        return false;
    }
    // A fresh engine knows no parameters and no set-up. Clearing the remembered rate and block
    // size makes the comparison in SetUpProcessorSlot see a difference from the manager's values
    // and apply them.
    entry.mNeedsBinding = true;
    entry.mSampleRate = 0.0f;
    entry.mHostBlockSize.reset();
    return SetUpProcessorSlot(entry);
}

// Compares what the engine was last set up with to what the manager wants now, and calls the
// handler only for what differs. An engine that comes back from the cache at 44100 while the
// manager is at 48000 gets a new SetUpProcessing; one already at 48000 gets none. An empty entry
// counts as success.
bool ProcessorsManager::SetUpProcessorSlot(ProcessorSlot& entry)
{
    if (!entry.mHandler)
    {
        entry.mSampleRate = 0.0f;
        entry.mHostBlockSize.reset();
        return true;
    }
    bool ok = true;
    if (mSampleRate != entry.mSampleRate)
    {
        Processor::ProcessSetup setup{mSampleRate};
        if (entry.mHandler->SetUpProcessing(setup))
        {
            entry.mSampleRate = mSampleRate;
        }
        else
        {
            CLog::Log("init", kLogError, "error when setting processor::setup on plug in handler ",
                      entry.mHandler->GetName(), " ", CLog::ShortName(__FILE__, "/\\"), ":", __LINE__,
                      " [SetUpProcessorSlot] ");
            // Forgetting the rate after a failure makes the next call try again. The block size is
            // still attempted, and the failure is kept in `ok`.
            entry.mSampleRate = 0.0f;
            ok = false;
        }
    }
    if (mHostBlockSize != entry.mHostBlockSize)
    {
        if (entry.mHandler->SetHostBufferSize(mHostBlockSize))
        {
            entry.mHostBlockSize = mHostBlockSize;
        }
        else
        {
            CLog::Log("init", kLogError, "error when setting processor::setup on plug in handler ",
                      entry.mHandler->GetName(), " ", CLog::ShortName(__FILE__, "/\\"), ":", __LINE__,
                      " [SetUpProcessorSlot] ");
            entry.mHostBlockSize.reset();
            return false;
        }
    }
    return ok;
}

// Stores the new values, then applies them to the engines in slots. Cached engines are left as
// they are; they catch up through SetUpProcessorSlot when a slot takes them.
void ProcessorsManager::SetUpProcessing(float sampleRate, std::optional<uint32_t> hostBlockSize)
{
    mSampleRate = sampleRate;
    mHostBlockSize = hostBlockSize;
    for (auto* role : {&mCurrent, &mOutgoing, &mIncoming})
        for (ProcessorSlot& e : *role)
            SetUpProcessorSlot(e);
}

// Reaches the engines in slots only. One that comes from the cache has its rebufferizer reset at
// the end of InitSlotProcessor.
void ProcessorsManager::ResetRebufferizers()
{
    for (auto* role : {&mCurrent, &mOutgoing, &mIncoming})
        for (ProcessorSlot& e : *role)
            if (e.mHandler)
                e.mHandler->ResetRebufferizer();
}

// A slot out of range or without an incoming engine is left alone, so callers need not test first.
void ProcessorsManager::ReleaseIncomingProcessor(uint32_t slot)
{
    if (slot < mIncoming.size() && mIncoming[slot].mHandler)
    {
        ProcessorSlot old(std::move(mIncoming[slot]));
        AddToCacheOrDestroy(std::move(old));
    }
}

// --- engine cache ---

namespace {

// The call exists from interface version 6 on, and the version in the information record is what
// makes the cast valid. An older engine, or a handler without a processor, enters the cache
// without being told.
void EnterCache(ProcessorSlot& e)
{
    if (e.mHandler && e.mHandler->GetProcessor() != nullptr && e.mHandler->GetInfo().mVersion >= 6)
        static_cast<Processor::IProcessor_V6*>(e.mHandler->GetProcessor())->EnterCache();
}

// Counterpart of EnterCache, under the same version test: an engine told that it entered the cache
// must be told that it leaves before a slot uses it.
void LeaveCache(ProcessorSlot& e)
{
    if (e.mHandler && e.mHandler->GetProcessor() != nullptr && e.mHandler->GetInfo().mVersion >= 6)
        static_cast<Processor::IProcessor_V6*>(e.mHandler->GetProcessor())->LeaveCache();
}

} // namespace

ProcessorsManager::ProcessorCache::ProcessorGC::ProcessorGC() : WorkerThread("ProcessorGC")
{
    // Room for ten entries up front, so that usual pushes do not allocate while holding the queue
    // lock.
    mQueue.reserve(10);
}

// The thread stops first, so that Execute cannot run while the queue and its mutex go away; what
// it had not reached is destroyed here.
ProcessorsManager::ProcessorCache::ProcessorGC::~ProcessorGC()
{
    Stop();
    DestroyQueued();
}

// Hands an engine to the worker, so that the caller does not pay for its destruction. The wake-up
// comes after the lock is released, so the worker does not wake only to wait for it.
void ProcessorsManager::ProcessorCache::ProcessorGC::Push(ProcessorSlot&& entry)
{
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mQueue.push_back(std::move(entry));
    }
    Wake();
}

// Destroys the queue on the calling thread, for use once the worker has stopped. As in Execute,
// the entries are swapped out under the lock and destroyed outside it.
void ProcessorsManager::ProcessorCache::ProcessorGC::DestroyQueued()
{
    std::vector<ProcessorSlot> local;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        local.swap(mQueue);
    }
    local.clear();
}

void ProcessorsManager::ProcessorCache::ProcessorGC::Execute()
{
    CTiming timing("ProcessorGC::Execute ", kLogNotice, "timing");
    // Swapping takes the whole queue in one short step. Destroying engines can take long, and a
    // Push from another thread would wait for it if it happened under the lock.
    std::vector<ProcessorSlot> local;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        local.swap(mQueue);
    }
    if (!local.empty())
        CLog::Log("ProcessorGC", kLogNotice, "Destroying ", local.size(), " cached processor(s)");
    local.clear();
}

// Appends at the end, so the front of the list is the engine cached longest ago; eviction and
// TakeFromCache both search from the front. The index by processor id keeps list iterators, so the
// list type must leave them valid when other entries come and go.
void ProcessorsManager::ProcessorCache::Insert(ProcessorSlot&& entry)
{
    // Read before the move, which sets the source's id to -1.
    const int32_t id = entry.mProcessorId;
    mEntries.push_back(std::move(entry));
    mEngines.emplace(id, std::prev(mEntries.end()));
}

// Takes one engine out of both the list and the index. The iterator is dead afterwards, so a
// caller that goes on looping must fetch the next one first.
ProcessorSlot ProcessorsManager::ProcessorCache::Remove(Order::iterator entry)
{
    const auto [first, last] = mEngines.equal_range(entry->mProcessorId);
    // Several cached engines may share an id, so the index entry is found by its iterator; erasing
    // by id would drop the others as well.
    for (auto it = first; it != last; ++it)
        if (it->second == entry)
        {
            mEngines.erase(it);
            break;
        }
    ProcessorSlot e(std::move(*entry));
    mEntries.erase(entry);
    return e;
}

void ProcessorsManager::ProcessorCache::Clear()
{
    // The index goes first because its iterators point into the list. The engines are destroyed
    // here, on the calling thread, not by the worker.
    mEngines.clear();
    mEntries.clear();
}

// Engines of one processor id in slots and cache together. An entry that has been moved from holds
// -1 and does not match, which AddToCacheOrDestroy relies on.
uint32_t ProcessorsManager::CountEngines(int32_t processorId) const
{
    uint32_t n = 0;
    for (const auto* role : {&mCurrent, &mOutgoing, &mIncoming})
        for (const ProcessorSlot& e : *role)
            if (e.mProcessorId == processorId)
                ++n;
    return n + mProcessorCache.Count(processorId);
}

// Counts by handler, not by id, and is the number compared with the cache capacity: engines in
// slots use up capacity too.
uint32_t ProcessorsManager::CountAllEngines() const
{
    uint32_t n = 0;
    for (const auto* role : {&mCurrent, &mOutgoing, &mIncoming})
        for (const ProcessorSlot& e : *role)
            if (e.mHandler)
                ++n;
    return n + static_cast<uint32_t>(mProcessorCache.mEntries.size());
}

// Makes the index large enough for `capacity` engines ahead of time. With engines already cached,
// the index is rebuilt from the list.
void ProcessorsManager::ReserveCache(uint32_t capacity)
{
    ProcessorCache& cache = mProcessorCache;
    if (cache.HasRoomFor(capacity))
        return;
    if (cache.mEntries.empty())
    {
        cache.mEngines.reserve(capacity);
        return;
    }
    ProcessorCache::Order entries;
    // The entries are taken out and inserted again front to back, so their age order, and with it
    // the eviction order, stays the same.
    entries.swap(cache.mEntries);
    cache.mEngines.clear();
    cache.mEngines.reserve(capacity);
    for (ProcessorSlot& e : entries)
    {
        EnterCache(e);
        cache.Insert(std::move(e));
    }
}

// Before the factories are loaded the settings are only stored, since no engine could be made yet;
// LoadPlugInsFactories fills the cache with them later.
void ProcessorsManager::SetCacheSettings(std::unordered_map<int32_t, CacheSetting> settings, uint32_t capacity)
{
    mCacheSettings = std::move(settings);
    mCacheCapacity = capacity;
    if (mFactoriesLoaded)
        FillEngineCache();
}

// Decides what becomes of an engine that leaves a slot. It is kept when it is the main processor,
// or when fewer than maxCount others of its id exist and there is room or room can be made.
// Otherwise the worker destroys it. True means it was cached; an entry without a handler gives
// false.
bool ProcessorsManager::AddToCacheOrDestroy(ProcessorSlot&& entry)
{
    // Taken out before counting, so that the two counts below cover the other engines only.
    ProcessorSlot e(std::move(entry));
    CTiming timing("AddToCacheOrDestroy " + (e.mHandler ? e.mHandler->GetName() : std::string("Unknown")), kLogNotice,
                   "timing");
    const uint32_t a = CountEngines(e.mProcessorId);
    const uint32_t b = CountAllEngines();
    int32_t mainId = -1;
    if (const ProcessorDescriptor* main = ProcessorDescriptors::Get().FindMainDescriptor())
        mainId = main->mIndex;
    else
        CLog::Log("description", kLogError, "ProcessorDescriptors: main processor not found.");
    const bool isMain = e.mProcessorId == mainId && mainId >= 0;
    const CacheSetting setting = mCacheSettings[e.mProcessorId];
    // With maxCount 2 and two other engines of this id, `a` is 2 and the engine is not wanted. The
    // main processor passes whatever its count, even with a capacity of 0.
    const bool wanted = isMain || (mCacheCapacity != 0 && a < setting.maxCount);
    // The order matters: eviction is tried only when the total has reached the capacity, and the
    // main processor is cached even if nothing could be evicted. An unwanted engine stops at
    // `wanted` and evicts nothing.
    if (e.mHandler && wanted && (b < mCacheCapacity || EvictCachedEngine() || isMain))
    {
        EnterCache(e);
        mProcessorCache.Insert(std::move(e));
        return true;
    }
    if (e.mHandler)
        mProcessorCache.mGC.Push(std::move(e));
    return false;
}

// Gives the worker the longest-cached engine whose id has more than minCount engines. Those in
// slots count as well: with minCount 1, one in a slot and one cached make 2, so the cached one may
// go. False means that every cached engine is needed for its minimum.
bool ProcessorsManager::EvictCachedEngine()
{
    for (auto it = mProcessorCache.mEntries.begin(); it != mProcessorCache.mEntries.end(); ++it)
    {
        if (CountEngines(it->mProcessorId) > mCacheSettings[it->mProcessorId].minCount)
        {
            // Removing invalidates `it`, which is why the method returns right after it.
            mProcessorCache.mGC.Push(mProcessorCache.Remove(it));
            return true;
        }
    }
    return false;
}

// The engine keeps its binding state and parameter values from its last use. Set-up differences
// are settled by SetUpProcessorSlot, values by InitSlotProcessor.
bool ProcessorsManager::TakeFromCache(int32_t processorId, ProcessorSlot& entry)
{
    if (mProcessorCache.Count(processorId) == 0)
        return false;
    for (auto it = mProcessorCache.mEntries.begin(); it != mProcessorCache.mEntries.end(); ++it)
    {
        if (it->mProcessorId != processorId)
            continue;
        entry = mProcessorCache.Remove(it);
        LeaveCache(entry);
        return true;
    }
    return false;
}

// Brings the cache in line with the settings in four steps: drop what exceeds an id's maxCount,
// drop what exceeds the capacity, create in parallel what is missing up to minCount, then insert
// the new engines. The calling thread waits for the creation to end.
void ProcessorsManager::FillEngineCache()
{
    auto& cached = mProcessorCache.mEntries;
    if (mCacheCapacity == 0)
    {
        mProcessorCache.Clear();
        return;
    }
    ReserveCache(mCacheCapacity);
    for (auto& [id, setting] : mCacheSettings)
    {
        // A minimum above the maximum would have engines created here that the next fill removes
        // again, so the maximum wins. The corrected value stays in the settings.
        if (setting.maxCount < setting.minCount)
            setting.minCount = setting.maxCount;
        uint32_t c = 0;
        for (const ProcessorSlot& e : mCurrent)
            if (e.mProcessorId == id)
                ++c;
        uint32_t n = mProcessorCache.Count(id);
        // Only engines in current slots and in the cache count here. With maxCount 2, one in a
        // slot and three cached, two are removed, leaving one in each place. If the slots alone
        // exceed the maximum, the loop ends when none is cached.
        for (auto it = cached.begin(); it != cached.end() && c + n > setting.maxCount && n != 0;)
        {
            if (it->mProcessorId != id)
            {
                ++it;
                continue;
            }
            // Fetched before Remove, which invalidates `it`.
            const auto next = std::next(it);
            mProcessorCache.mGC.Push(mProcessorCache.Remove(it));
            it = next;
            --n;
        }
    }
    uint32_t used = 0;
    for (const ProcessorSlot& e : mCurrent)
        if (e.mHandler)
            ++used;
    // The capacity is a hard limit at this point: the oldest go first, even below their minCount.
    // With capacity 4, one engine in a slot and five cached, two are removed.
    while (used + cached.size() > mCacheCapacity && !cached.empty())
        mProcessorCache.mGC.Push(mProcessorCache.Remove(cached.begin()));
    CLog::Log("init", kLogNotice, "Initializing audio engine cache...");

    // Each entry has its own allocation, because the tasks hold pointers to entries while this
    // vector still grows.
    std::vector<std::unique_ptr<ProcessorSlot>> made;
    {
        boost::asio::thread_pool pool(4);
        for (const auto& [id, setting] : mCacheSettings)
        {
            // With minCount 3 and one engine present, 2 are wanted. If the capacity is 4, one is
            // in a slot, none is cached and two are already planned for other ids, the room is 1,
            // so one is made. The signed type lets both differences go below zero, to be cut to 0
            // on the next line.
            const int64_t wantedById = static_cast<int64_t>(setting.minCount) - CountEngines(id);
            const int64_t room = static_cast<int64_t>(mCacheCapacity) - used - static_cast<int64_t>(cached.size()) -
                                 static_cast<int64_t>(made.size());
            const int64_t count = std::min(std::max<int64_t>(wantedById, 0), std::max<int64_t>(room, 0));
            for (int64_t k = 0; k < count; ++k)
            {
                made.push_back(std::make_unique<ProcessorSlot>());
                ProcessorSlot* entry = made.back().get();
                const int32_t processorId = id;
                boost::asio::post(pool, [this, processorId, entry] { CreateCachedProcessor(processorId, *entry); });
            }
        }
        CTiming timing("Create " + std::to_string(made.size()) + " engines in cache", kLogNotice, "timing");
        // Must come before the entries are read: until then the tasks may still be writing them.
        pool.join();
    }
    for (auto& entry : made)
    {
        // Creation can end without a handler, for instance when the module gave no factory. The
        // insertion is done here, after the tasks, because the list and the index have no lock.
        if (!entry->mHandler)
            continue;
        EnterCache(*entry);
        mProcessorCache.Insert(std::move(*entry));
    }
}

// Runs on a pool thread. There is no slot here to supply an instrument id, so it is worked out
// from the descriptor. A failure is logged and the others carry on.
void ProcessorsManager::CreateCachedProcessor(int32_t processorId, ProcessorSlot& entry)
{
    const ProcessorDescriptor& d = ProcessorDescriptors::Get().GetDescriptor(processorId);
    int32_t instrumentId = 0;
    if (d.mIsMain)
    {
        instrumentId = kInstrumentId;
    }
    else
    {
        // Walks through the parts of the library path and takes the first one that is a product's
        // display name; 0 stands for no match, and the id stays 0 if no part matches.
        for (const auto& element : std::filesystem::path(d.mLibraryPath))
        {
            const uint32_t id = JuceKorvaneLib::GetProductIdFromDisplayName(element.string());
            if (id != 0)
            {
                instrumentId = static_cast<int32_t>(id);
                break;
            }
        }
    }
    if (!CreateProcessorInSlot(entry, processorId, instrumentId, false))
        CLog::Log("init", kLogError, "Failed to create processor for ", d.mInstanceName);
}

std::optional<uint32_t> ProcessorsManager::PresetLoadingParamId(uint32_t slot) const
{
    // The lookup by name is done once, at the first call, and shared by all managers.
    static const std::optional<uint32_t> kind = ReservedKindOf(kSlotReservedParamNames, "PresetLoading");
    if (mOwner == nullptr || !kind || slot >= kMaxSlots)
        return std::nullopt;
    return GetReservedSlotParamId(mOwner->GetReservedIdTables(mOwner->GetCurrentSetIndex()), *kind, slot);
}

// Gives a slot's engine everything it needs before it plays, in a fixed order: loading flag on,
// sounds off, binding, values, loading flag off, rebufferizer reset, silent warm-up block. An
// entry without an engine is a success; an instrument without descriptors fails before anything is
// sent. After that a failure only lowers the result, and the remaining steps still run.
bool ProcessorsManager::InitSlotProcessor(ProcessorSlot& entry, bool presetGroups, const SlotHandle& handle,
                                          const Notification& notification)
{
    if (!entry.mHandler)
        return true;
    const uint32_t slot = SlotIndex(handle);
    const int32_t instrumentId = InstrumentId(handle);
    InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    if (!store.HasInstrumentParamDesc(instrumentId))
        return false;
    InstrumentParamDesc& set = store.GetInstrumentParamDesc(instrumentId);
    ProcessorHandler& h = *entry.mHandler;

    bool result = true;
    // "PresetLoading" frames the transfer: 1 before the values, 0 after.
    // The slot's parameter is the one the owner resolved for the set that
    // the calling thread works on (a preset loader's worker: the set it
    // fills).
    std::optional<ParamDescriptor> presetLoading;
    if (auto id = PresetLoadingParamId(slot))
    {
        const ParamDescriptor& d = InstrumentParamDescProxy(kMaxSlots).GetDescriptorFromParamId(*id, instrumentId);
        const auto engineIndex = h.FindParamId(d.mProcessorParamName);
        const auto preIndex = h.FindPreProcessorParamId(d.mProcessorParamName);
        if (engineIndex || preIndex)
        {
            // A copy is changed, so that the indices found for this engine do not alter the shared
            // descriptor.
            presetLoading = d;
            // With engine index 12 and pre-processor index 3, the copy carries 12 with 3 beside it
            // and the shared binding. With only the pre-processor's 3, that number takes the main
            // index field and the binding says whose it is.
            presetLoading->mProcessorParamIndex = engineIndex ? *engineIndex : *preIndex;
            presetLoading->mPreProcessorParamIndex = engineIndex && preIndex ? preIndex : std::nullopt;
            presetLoading->mProcessorBinding = engineIndex && preIndex ? ProcessorBinding::SharedByPreAndProcessor
                                               : engineIndex           ? ProcessorBinding::Processor
                                                                       : ProcessorBinding::PreProcessor;
            h.SetParameter(*presetLoading, 1.0f);
        }
    }
    if (auto id = set.GetParamIdFromName("VST3_CtrlAllSoundsOff"))
    {
        const ParamDescriptor& d = set.GetDescriptor(*id);
        if (auto engineIndex = h.FindParamId(d.mProcessorParamName))
        {
            if (d.mProcessorParamIndex < 0 || !d.mPreProcessorParamIndex)
                result = set.SetDescriptorProcessorBinding(*id, h.FindPreProcessorParamId(d.mProcessorParamName),
                                                           *engineIndex);
            ParamDescriptor allSoundsOff = d;
            allSoundsOff.mProcessorParamIndex = *engineIndex;
            // On and then off again, so that the control acts once and is not left on for the
            // notes that follow.
            h.SetParameter(allSoundsOff, 1.0f);
            h.SetParameter(allSoundsOff, 0.0f);
        }
    }
    // A processor bound now got every value, and the running one holds them.
    // One that was bound before and comes back (from the cache) holds the
    // values of its last use: it gets every value again first.
    const bool boundNow = entry.mNeedsBinding;
    // Called before `result` is tested, so that the parameters are bound even when the step above
    // failed. It also clears mNeedsBinding, which is why that flag was read beforehand.
    result = BindSlotParameters(entry, handle) && result;
    const bool running = slot < mCurrent.size() && &entry == &mCurrent[slot];
    if (!boundNow && !running)
        SendEveryValue(entry, set, handle);
    // Comes after the binding, so that the lists are built against the engine that now serves the
    // slot.
    RebuildEngineListenerLists(handle, entry.mProcessorId, h);
    SendSlotParameters(entry, set, handle, presetGroups, notification);
    if (presetLoading)
        h.SetParameter(*presetLoading, 0.0f);
    h.ResetRebufferizer();
    if (result)
        CLog::Log("parameters", kLogNotice, "[XML] Binding between vst3 and engine parameters OK");
    else
        CLog::Log("parameters", kLogError, "[XML] Binding between vst3 and engine parameters FAILED for slot ", slot);
    // Last, so that the silent block already runs with the values just sent.
    WarmUpProcessor(h);
    return result;
}

// Sizes one group of channel buffers. The pointers are set again each time because resizing may
// move a buffer; samples that were there already keep their old content, which WarmUpProcessor
// clears.
void ProcessorsManager::WarmUpSet::Resize(size_t channels, size_t frames)
{
    buffers.resize(channels);
    pointers.resize(channels);
    for (size_t c = 0; c < channels; ++c)
    {
        buffers[c].resize(frames, 0.0f);
        pointers[c] = buffers[c].data();
    }
}

// Runs one silent block straight on the engine, past the rebufferizer, so its length is the block
// size from the engine's own record. The output is thrown away, and a failure is only logged.
void ProcessorsManager::WarmUpProcessor(ProcessorHandler& handler)
{
    Processor::IProcessor* processor = handler.GetProcessor();
    if (!handler.IsInitialised() || processor == nullptr)
        return;
    // The buffers are shared by all calls, so warm-ups started from different threads take turns.
    std::lock_guard<std::mutex> hold(mWarmUpLock);
    const Processor::InfoData& info = handler.GetInfo();
    // The record's counts are signed; a negative one is taken as 0, where a plain conversion would
    // ask for an enormous buffer.
    const auto count = [](int32_t n) { return static_cast<size_t>(std::max(n, 0)); };
    const size_t frames = count(info.mBlockSize);
    mWarmUpInputs.Resize(count(info.mInputNumber), frames);
    mWarmUpOutputs.Resize(count(info.mOutputNumber), frames);
    mWarmUpFeedback.Resize(count(info.mAuxOutputNumber), frames);
    // The buffers keep the engine's last warm-up output: silence again.
    for (WarmUpSet* set : {&mWarmUpInputs, &mWarmUpOutputs, &mWarmUpFeedback})
        for (auto& b : set->buffers)
            std::fill(b.begin(), b.end(), 0.0f);

    Processor::KorvaneProcessData record{};
    const Processor::TransportInfo transport{1, mSampleRate, 120.0f, 0};
    // The record holds the transport in two places, and both get the same values.
    record.transport = transport;
    record.transportV3.transport = transport;
    // An engine without channels of a kind gets a null pointer with a count of 0.
    record.audio.outputs = mWarmUpOutputs.pointers.empty() ? nullptr : mWarmUpOutputs.pointers.data();
    record.audio.numOutputs = static_cast<uint32_t>(mWarmUpOutputs.pointers.size());
    record.audio.inputs = mWarmUpInputs.pointers.empty() ? nullptr : mWarmUpInputs.pointers.data();
    record.audio.numInputs = static_cast<uint32_t>(mWarmUpInputs.pointers.size());
    record.audio.numFrames = static_cast<uint32_t>(frames);
    record.auxOutput.channels = mWarmUpFeedback.pointers.empty() ? nullptr : mWarmUpFeedback.pointers.data();
    record.auxOutput.count = static_cast<uint32_t>(mWarmUpFeedback.pointers.size());
    try
    {
        (void)processor->ProcessLegacy(&record);
    }
    catch (...)
    {
        CLog::Log("init", kLogError, "The engine failed its warm-up block");
    }
}

// For an engine that returns from the cache already bound: sends every bound value again, since
// binding, which would normally do so, is skipped. Parameters of other processors and those
// flagged IgnoreOnLoad are left out, as they are when binding. A failed value does not stop the
// rest.
void ProcessorsManager::SendEveryValue(ProcessorSlot& entry, const InstrumentParamDesc& set, const SlotHandle& handle)
{
    const uint32_t slot = SlotIndex(handle);
    auto send = [&](const InstrumentParamDesc::DescriptorList& list, uint32_t bit) {
        for (size_t k = 0; k < list.size(); ++k)
        {
            const ParamDescriptor& d = list[k];
            if (d.mProcessorBinding == ProcessorBinding::NotTransmitted || d.mProcessorParamIndex < 0 ||
                d.mProcessorId != entry.mProcessorId || d.HasFlag(IgnoreOnLoad))
                continue;
            SendInitialValue(entry, MakeSlotParamId(slot, static_cast<uint32_t>(k)) | bit, d, handle);
        }
    };
    send(set.GetInternalDescriptors(), kInternalParamBit);
    send(set.GetVstDescriptors(), 0u);
}

// Collects the values first and sends them afterwards in three groups: data blocks, plain values,
// then the voice limiter's. `presetGroups` chooses between the lists for a preset and those for a
// restored state. The callback runs at the start, after collecting and at the end.
void ProcessorsManager::SendSlotParameters(ProcessorSlot& entry, const InstrumentParamDesc& set,
                                           const SlotHandle& handle, bool presetGroups,
                                           const Notification& notification)
{
    ProcessorHandler& h = *entry.mHandler;
    const uint32_t slot = SlotIndex(handle);
    notification();
    struct Value
    {
        const ParamDescriptor* d;
        uint32_t id;
        ParamValue value;
    };
    std::vector<Value> values, data;
    // A load-optimised value the engine holds already is left out, unless a
    // smooth transition plays another engine.
    const bool optimise = GetTransitionKind() == 0;
    auto collect = [&](const InstrumentParamDesc::SendList& list, bool internal) {
        for (const auto& [position, d] : list)
        {
            if (d->mProcessorBinding == ProcessorBinding::NotTransmitted || d->mProcessorParamIndex < 0 ||
                d->mProcessorId != entry.mProcessorId)
                continue;
            const uint32_t id = MakeSlotParamId(slot, position) | (internal ? kInternalParamBit : 0u);
            const BaseParameter* p = SlotParameter(handle, id);
            // A slot that has no object for this parameter has no value to give. Only without a
            // slot object is the descriptor's default sent instead.
            if (handle.mSlot != nullptr && p == nullptr)
                continue;
            if (optimise && d->HasFlag(OptimizeLoad) && p != nullptr && !p->IsChanged())
                continue;
            const ParamValue& v = p != nullptr ? p->GetValue() : d->mDefaultValue;
            // A value whose kind differs from the descriptor's is dropped, since the two kinds go
            // through different engine calls.
            if (v.IsData() != d->IsDataParameter())
                continue;
            (v.IsData() ? data : values).push_back({d, id, v});
        }
    };
    // The first two pairs hold positions in the internal list, the third positions in the other
    // one; the flag passed on decides whether the id gets the internal bit.
    for (int pair = 0; pair < 3; ++pair)
    {
        const auto& lists = set.GetSendPair(pair);
        collect(presetGroups ? lists.afterPreset : lists.afterState, pair < 2);
    }
    notification();
    for (const Value& e : data)
    {
        const void* bytes = nullptr;
        uint32_t size = 0;
        e.value.GetData(bytes, size);
        if (bytes != nullptr && size > 0)
            h.SetParameterData(static_cast<uint32_t>(e.d->mProcessorParamIndex), bytes, &size);
    }
    for (const Value& e : values)
    {
        Processor::ParameterPacket packet{};
        const bool made = h.CreateParameterPacket(*e.d, e.value.GetFloat(), packet);
        // A value for which no packet could be made is sent as 0, so the engine does not keep what
        // it had before.
        h.SetParameter(*e.d, made ? packet.value : 0.0f);
    }
    // The voice limiter's values come after the others, so that the engine
    // ends on them whatever the slot's own values were.
    const PolyLimiter* limiter = mOwner != nullptr ? mOwner->GetSlotPolyLimiter(slot) : nullptr;
    // Without an owner or a limiter the list is empty and the loop below does nothing.
    const std::vector<std::pair<uint32_t, float>> limited =
        limiter != nullptr ? limiter->GetEffectiveValues() : std::vector<std::pair<uint32_t, float>>{};
    for (const auto& [id, value] : limited)
    {
        // The limiter's ids carry a slot, and only this slot's belong to this engine.
        if (SlotOfParamId(id) != slot)
            continue;
        const bool internal = IsInternalParamId(id);
        const uint32_t local = LocalIndexOfParamId(id) & ~kInternalParamBit;
        const auto& list = internal ? set.GetInternalDescriptors() : set.GetVstDescriptors();
        if (local >= list.size())
            continue;
        const ParamDescriptor& d = list[local];
        if (d.mProcessorBinding == ProcessorBinding::NotTransmitted || d.mProcessorParamIndex < 0 ||
            d.mProcessorId != entry.mProcessorId || d.IsDataParameter())
            continue;
        Processor::ParameterPacket packet{};
        const bool made = h.CreateParameterPacket(d, value, packet);
        h.SetParameter(d, made ? packet.value : 0.0f);
    }
    notification();
}

// Passes the slot's present values along as a lookup function. It refers to `handle`, so it may be
// used only while the call lasts. Without a slot object it stays empty.
void ProcessorsManager::RebuildEngineListenerLists(const SlotHandle& handle, int32_t processorId,
                                                   ProcessorHandler& handler)
{
    EngineListenerLists::CurrentValue current;
    if (handle.mSlot != nullptr)
        current = [&handle](uint32_t id) -> std::optional<ParamValue> {
            const BaseParameter* p = SlotParameter(handle, id);
            return p != nullptr ? std::optional<ParamValue>(p->GetValue()) : std::nullopt;
        };
    mEngineListeners.Rebuild(SlotIndex(handle), processorId, InstrumentId(handle), handler, current);
}

// Links the descriptors to the engine's parameters by name and sends their first values, once per
// engine. The instrument must have its descriptors, which InitSlotProcessor checks beforehand.
bool ProcessorsManager::BindSlotParameters(ProcessorSlot& entry, const SlotHandle& handle)
{
    InstrumentParamDesc& set = InstrumentParamDescArray::Get().GetInstrumentParamDesc(InstrumentId(handle));
    if (!entry.mNeedsBinding)
        return true;
    // Cleared before the work, so one pass counts as the binding even if some parameters fail;
    // failures show in the result.
    entry.mNeedsBinding = false;
    const uint32_t slot = SlotIndex(handle);
    bool result = true;
    const auto& internal = set.GetInternalDescriptors();
    for (size_t k = 0; k < internal.size(); ++k)
    {
        // Internal parameters carry their bit in the index, which tells them apart from an entry
        // at the same position in the other list.
        const uint32_t index = kInternalParamBit + static_cast<uint32_t>(k);
        result = InitBindingParamId(entry, MakeSlotParamId(slot, index), slot, index, internal[k], set, handle) &&
                 result;
    }
    const auto& vst = set.GetVstDescriptors();
    for (size_t k = 0; k < vst.size(); ++k)
    {
        const auto index = static_cast<uint32_t>(k);
        result = InitBindingParamId(entry, MakeSlotParamId(slot, index), slot, index, vst[k], set, handle) && result;
    }
    return result;
}

// Decides whether a name the engine does not know is an error. The result becomes that of the
// binding: true to carry on, false to count as a failure. A shared parameter that lacks one of its
// two indices is tested first, so it fails even near the end of a list.
bool ProcessorsManager::MissingEngineParameter(uint32_t index, const ParamDescriptor& d, InstrumentParamDesc& set,
                                               const ProcessorHandler& h)
{
    if (d.mProcessorBinding == ProcessorBinding::SharedByPreAndProcessor &&
        !(d.mPreProcessorParamIndex && d.mProcessorParamIndex != -1))
    {
        CLog::Log("parameters", kLogError, "param `", d.mProcessorParamName,
                  "` with flag `SharedByPreAndProcessor` not found in the engine `", h.GetName(),
                  "`. PreProcessorParamId is: `",
                  d.mPreProcessorParamIndex ? std::to_string(*d.mPreProcessorParamIndex) : std::string("nullop"),
                  "`. ProcessorParamId is: `", d.mProcessorParamIndex, "`");
        return false;
    }
    // The last entries of each list are the reader's own reserved parameters,
    // which an engine need not have.
    bool inTail = false;
    if (IsInternalParamId(index))
    {
        const int64_t k = index & ~kInternalParamBit;
        // With 200 internal parameters the tail starts at position 137. With 40 the limit is -23
        // and all of them belong to it, which needs the signed type.
        inTail = k >= static_cast<int64_t>(set.GetInternalParamCount()) - 63;
    }
    else
    {
        // The other list's tail is measured from the first MIDI helper, or from the end when there
        // is none. With the first helper at 500 it starts at 406 and takes in everything after.
        const int64_t first = set.GetFirstMIDIHelperRaw() >= 0 ? set.GetFirstMIDIHelperRaw()
                                                                : static_cast<int64_t>(set.GetVstParamCount());
        inTail = static_cast<int64_t>(index) >= first - 94;
    }
    if (inTail)
    {
        set.SetShouldBeSentToEngine(index);
        return true;
    }
    CLog::Log("parameters", kLogError, "param `", d.mProcessorParamName, "` not found in the engine `", h.GetName(),
              "`. Meaning VST not recognized");
    return false;
}

// Finds one descriptor's engine index by name, stores it, registers its part in transitions and
// sends the first value. Parameters of another processor, or not transmitted at all, count as
// success, so one descriptor list can serve several engines.
bool ProcessorsManager::InitBindingParamId(ProcessorSlot& entry, uint32_t id, uint32_t slot, uint32_t index,
                                           const ParamDescriptor& d, InstrumentParamDesc& set,
                                           const SlotHandle& handle)
{
    if (slot >= GetSlotCount())
    {
        CLog::Log("parameters", kLogError, "InitBindingParamId: slot id out of range: ", slot);
        return false;
    }
    if (!entry.mHandler || entry.mProcessorId != d.mProcessorId || d.mProcessorBinding == ProcessorBinding::NotTransmitted)
        return true;
    if (d.mProcessorParamName.empty())
    {
        CLog::Log("parameters", kLogError, "the parameter ", d.mName,
                  " did not provide processor_paramname informations and can't be connected");
        // A missing name is logged but does not fail the slot.
        return true;
    }
    // InitSlotProcessor sends this one itself around the transfer, so it gets no binding or first
    // value here.
    if (d.mProcessorParamName == "PresetLoading")
    {
        set.SetShouldBeSentToEngine(index);
        return true;
    }
    ProcessorHandler& h = *entry.mHandler;
    // The pre-processor is shared by the main slot's processors only.
    PreProcessorHandler* pre = slot == 0 ? mSharedPreProcessor.get() : nullptr;
    std::optional<int32_t> engineIndex;
    std::optional<int32_t> preIndex;
    // The index found here belongs to the pre-processor, although it is kept in the same variable
    // as an engine index. SendInitialValue therefore looks at the binding to pick the handler that
    // understands it.
    if (d.mProcessorBinding == ProcessorBinding::PreProcessor)
    {
        if (pre == nullptr)
        {
            CLog::Log("internal", kLogError, "could not set bindinginfo of the descriptor ", d.mName);
            return false;
        }
        engineIndex = pre->FindPreProcessorParamId(d.mProcessorParamName);
        if (!engineIndex)
            return MissingEngineParameter(index, d, set, *pre);
    }
    else
    {
        engineIndex = h.FindParamId(d.mProcessorParamName);
        if (!engineIndex)
            return MissingEngineParameter(index, d, set, h);
        // In slots other than 0 there is no pre-processor, so a shared parameter is bound to the
        // engine alone and `preIndex` stays empty.
        if (d.mProcessorBinding == ProcessorBinding::SharedByPreAndProcessor && pre != nullptr)
        {
            preIndex = pre->FindPreProcessorParamId(d.mProcessorParamName);
            if (!preIndex)
                return MissingEngineParameter(index, d, set, *pre);
            pre->SetSharedParameter(*preIndex, *engineIndex);
        }
    }
    if (!set.SetDescriptorProcessorBinding(index, preIndex, *engineIndex))
    {
        CLog::Log("internal", kLogError, "could not set bindinginfo of the descriptor ", d.mName);
        return false;
    }
    // The pre-processor's index is preferred. For a parameter bound to the pre-processor alone,
    // `engineIndex` is that index.
    if (d.mSendToPreproDuringTransition)
        h.AddPreProcessorTransitionParameter(preIndex ? *preIndex : *engineIndex);
    if (d.mTriggerTransition)
    {
        // Both indices are registered: a parameter with engine index 12 and pre-processor index 3
        // is recognised as a trigger under either number.
        h.AddTransitionTrigger(*engineIndex);
        if (preIndex)
            h.AddTransitionTrigger(*preIndex);
    }
    // Tested only now, so that such a parameter is fully bound and can be sent later, but gets no
    // value on load.
    if (d.HasFlag(IgnoreOnLoad))
        return true;
    return SendInitialValue(entry, id, d, handle);
}

// Sends one parameter's starting value, as a scaled number or as a data block. Expects the
// descriptor to be bound already, since its indices are used as they are. No available number is a
// failure; no available data is not, as there is nothing to send.
bool ProcessorsManager::SendInitialValue(ProcessorSlot& entry, uint32_t id, const ParamDescriptor& d,
                                         const SlotHandle& handle)
{
    ProcessorHandler& h = *entry.mHandler;
    if (!d.IsDataParameter())
    {
        // The owner answers for the handle's slot; without an owner the
        // engine starts from the descriptor's default.
        std::optional<float> value;
        if (mOwner != nullptr)
            value = mOwner->GetFloatValueInSlot(id, handle);
        else if (d.mDefaultValue.IsFloat())
            value = d.mDefaultValue.GetFloat();
        if (!value)
            return false;
        // The packet is made by the handler that owns the engine index.
        ProcessorHandler& maker = d.mProcessorBinding == ProcessorBinding::PreProcessor && mSharedPreProcessor
                                      ? static_cast<ProcessorHandler&>(*mSharedPreProcessor)
                                      : h;
        Processor::ParameterPacket packet{};
        const bool made = maker.CreateParameterPacket(d, *value, packet);
        // Without a packet the engine still receives 0, but the result is a failure.
        if (!h.SetParameter(d, made ? packet.value : 0.0f) || !made)
        {
            CLog::Log("parameters", kLogWarning, "set parameter failed for param ", d.mName, " param id ", id);
            return false;
        }
        return true;
    }
    // A data parameter of the pre-processor alone gets no initial data.
    if (d.mProcessorBinding == ProcessorBinding::PreProcessor)
        return true;
    const void* bytes = nullptr;
    uint32_t size = 0;
    if (mOwner != nullptr)
        mOwner->GetSlotParamData(id, size, bytes);
    else if (d.mDefaultValue.IsData())
        d.mDefaultValue.GetData(bytes, size);
    if (bytes == nullptr || size == 0)
        return true;
    // Data of a shared parameter goes to both sides, each under its own index; the first failure
    // ends the loop.
    std::vector<int32_t> targets{d.mProcessorParamIndex};
    if (d.mPreProcessorParamIndex)
        targets.push_back(*d.mPreProcessorParamIndex);
    for (const int32_t target : targets)
    {
        // The call takes the size by pointer and could change it, so each target gets a fresh
        // copy.
        uint32_t n = size;
        if (!h.SetParameterData(static_cast<uint32_t>(target), bytes, &n))
        {
            CLog::Log("parameters", kLogWarning, "set parameter data failed for param ", d.mName, " param id ", id);
            return false;
        }
    }
    return true;
}

namespace {

// The message thread's side of a lock word shared with the audio thread: it
// raises the wanted flag (the audio thread then stops taking the word), and
// takes the word (0 to 2) as soon as the audio thread leaves it.
void TakeForMessageThread(std::atomic<int32_t>& word, std::atomic<bool>& wanted)
{
    wanted.store(true, std::memory_order_release);
    for (;;)
    {
        // Set again on each round, because a failed exchange overwrites it with the value it
        // found; keeping that would let the next round take a word the audio thread holds.
        int32_t expected = 0;
        if (word.compare_exchange_strong(expected, 2, std::memory_order_acq_rel))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Lowered only after the word is taken. From then on the value 2 keeps the audio thread out,
    // and once the word is freed it may take it again.
    wanted.store(false, std::memory_order_release);
}

} // namespace

// A lock that the same thread may take several times: two locks bring the depth to 1 and 2, the
// first unlock back to 1, and only the second frees the word. Locking may sleep, so it is not for
// the audio thread.
void ProcessorsManager::LockSlot(bool lock, uint32_t slot)
{
    if (slot >= kMaxSlots)
        return;
    const std::thread::id self = std::this_thread::get_id();
    // Only the thread itself ever stores its own id here, so a match cannot come from another
    // thread at the same moment.
    const bool mine = mSlotHolder[slot].load(std::memory_order_acquire) == self;
    if (!lock)
    {
        if (mine && mSlotHoldDepth[slot] > 1)
        {
            --mSlotHoldDepth[slot];
            return;
        }
        // Also reached by a thread that is not the recorded holder, since a hold from
        // TryLockSlotForAudio records none. Unlock only what is held: the word is freed without
        // checking who took it.
        mSlotHoldDepth[slot] = 0;
        mSlotHolder[slot].store(std::thread::id(), std::memory_order_release);
        // Freed last. If the holder were cleared after this, it could wipe out the id that the
        // next owner has just stored.
        mSlotLocks[slot].store(0, std::memory_order_release);
        return;
    }
    if (mine)
    {
        ++mSlotHoldDepth[slot];
        return;
    }
    TakeForMessageThread(mSlotLocks[slot], mSlotLockWanted[slot]);
    mSlotHolder[slot].store(self, std::memory_order_release);
    mSlotHoldDepth[slot] = 1;
}

// Never waits: false means the slot is wanted or held, and the caller has to do without it. It
// does not nest either; a second try finds 1 in the word and fails.
bool ProcessorsManager::TryLockSlotForAudio(uint32_t slot)
{
    if (slot >= kMaxSlots || mSlotLockWanted[slot].load(std::memory_order_acquire))
        return false;
    int32_t expected = 0;
    return mSlotLocks[slot].compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
}

// The same exchange for the outgoing entry, but without a holder or depth. Calls must not nest: a
// second lock before the release would wait on its own hold.
void ProcessorsManager::LockOutgoing(bool lock, uint32_t slot)
{
    if (slot >= kMaxSlots)
        return;
    if (!lock)
    {
        mOutgoingLocks[slot].store(0, std::memory_order_release);
        return;
    }
    TakeForMessageThread(mOutgoingLocks[slot], mOutgoingLockWanted[slot]);
}

bool ProcessorsManager::TryLockOutgoingForAudio(uint32_t slot, bool& alreadyOwn)
{
    alreadyOwn = false;
    if (slot >= kMaxSlots)
        return false;
    // A 1 in the word can only come from the audio side, so the hold from an earlier call is still
    // in place. The flag tells the caller that this call did not take it. The test comes before
    // the wanted flag, so a running hold goes on while the message thread waits.
    if (mOutgoingLocks[slot].load(std::memory_order_acquire) == 1)
    {
        alreadyOwn = true;
        return true;
    }
    if (mOutgoingLockWanted[slot].load(std::memory_order_acquire))
        return false;
    int32_t expected = 0;
    return mOutgoingLocks[slot].compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
}

} // namespace Korvane::WrapperLib
