// The published caches of the engine computation: their building and
// publication on the message thread, and the audio thread's entries to the
// computation over them.
#include <algorithm>
#include <exception>
#include <bit>
#include <functional>
#include <set>
#include <string>

#include "wrapperlib/Macros/EngineMappings.h"
#include "wrapperlib/Macros/ParamMappingInternal.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

using MappingInternal::kNone;

namespace {

// Runs eight rounds even when v is small: 0x0102 mixes in 0x02, then 0x01, then six zero bytes,
// each followed by the multiplication. The product wraps modulo 2^64, which is well defined for
// unsigned values.
uint64_t MixDigest(uint64_t h, uint64_t v)
{
    // FNV-1a over the 8 bytes of v.
    for (int i = 0; i < 8; ++i)
    {
        h ^= (v >> (8 * i)) & 0xffu;
        h *= 1099511628211ull;
    }
    return h;
}

// The length goes in first, so an id moving between neighbouring lists changes the digest:
// {1,2},{3} mixes 2,1,2,1,3, while {1},{2,3} mixes 1,1,2,2,3.
uint64_t MixDigestList(uint64_t h, const std::vector<int32_t>& list)
{
    h = MixDigest(h, list.size());
    for (int32_t v : list)
        h = MixDigest(h, static_cast<uint32_t>(v));
    return h;
}

// Binary search, so the list must already be sorted by mId, which Finish does. The pointer points
// into the vector and is invalid once the list is changed.
template <class Entry>
const Entry* FindEntryById(const std::vector<Entry>& list, int32_t id)
{
    const auto it =
        std::lower_bound(list.begin(), list.end(), id, [](const Entry& e, int32_t key) { return e.mId < key; });
    return it != list.end() && it->mId == id ? &*it : nullptr;
}

} // namespace

// ---- the published object ----

void EngineMappings::Clear()
{
    mSources.clear();
    mTargetIds.clear();
    mTargets.clear();
    mDrivers.clear();
    mBaseValues.clear();
}

// Targets of all sources lie end to end in mTargetIds, and a source keeps only its start and
// count. A first source with 3 targets and a second with 2 get the ranges (0,3) and (3,2).
void EngineMappings::AddSource(int32_t id, const EngineTargetList& targets)
{
    Source s;
    s.mId = id;
    // Must be taken before the insert below, while the size is still the index of this source's
    // first target. An index also survives a reallocation of the vector, which a pointer would
    // not.
    s.mFirstTarget = static_cast<uint32_t>(mTargetIds.size());
    s.mTargetCount = static_cast<uint32_t>(targets.mCount);
    mTargetIds.insert(mTargetIds.end(), targets.mIds.begin(), targets.mIds.begin() + targets.mCount);
    mSources.push_back(s);
}

// Drivers are stored in the same way as the targets of a source, as a range of the shared mDrivers
// list.
void EngineMappings::AddTarget(int32_t id, const DrivingMappingList& drivers, bool isSwitch, bool mappable)
{
    Target t;
    t.mId = id;
    t.mFirstDriver = static_cast<uint32_t>(mDrivers.size());
    t.mDriverCount = static_cast<uint32_t>(drivers.mCount);
    t.mIsSwitch = isSwitch;
    t.mMappable = mappable;
    mDrivers.insert(mDrivers.end(), drivers.begin(), drivers.end());
    mTargets.push_back(t);
}

// Call it after the last Add and before any lookup. Sorting moves only the records; the ranges
// they hold stay valid because mTargetIds and mDrivers keep their order.
void EngineMappings::Finish()
{
    std::sort(mSources.begin(), mSources.end(), [](const Source& a, const Source& b) { return a.mId < b.mId; });
    std::sort(mTargets.begin(), mTargets.end(), [](const Target& a, const Target& b) { return a.mId < b.mId; });
}

const EngineMappings::Source* EngineMappings::FindSource(int32_t id) const { return FindEntryById(mSources, id); }

const EngineMappings::Target* EngineMappings::FindTarget(int32_t id) const { return FindEntryById(mTargets, id); }

// An unknown source gives a null pointer with count 0, so a loop over the count needs no extra
// check.
std::pair<const int32_t*, std::size_t> EngineMappings::TargetsOf(int32_t source) const
{
    const Source* s = FindSource(source);
    if (s == nullptr)
        return {nullptr, 0};
    return {mTargetIds.data() + s->mFirstTarget, s->mTargetCount};
}

EngineTargetView EngineMappings::TargetView(int32_t target) const
{
    const Target* t = FindTarget(target);
    return t != nullptr ? View(*t) : EngineTargetView{};
}

// ---- the manager: building and publishing ----

void ParamMappingMgr::BuildEngineMappings(EngineMappings& out) const
{
    out.Clear();
    // A source known in several slots drives the targets of all of them.
    std::set<int32_t> sources;
    for (const SlotMappings& r : mSlotMappings)
        for (const auto& entry : r.mMappableParams)
            sources.insert(entry.first);
    // Several sources may drive the same target; the set makes sure it is recorded once.
    std::set<int32_t> targets;
    for (const int32_t id : sources)
    {
        EngineTargetList list;
        CollectEngineTargets(id, list);
        // A source without targets is left out, so lookups treat it like an unknown id.
        if (list.mCount == 0)
            continue;
        out.AddSource(id, list);
        targets.insert(list.mIds.begin(), list.mIds.begin() + list.mCount);
    }
    for (const int32_t t : targets)
    {
        const BaseParameter* p = mController->FindParamInterface(static_cast<uint32_t>(t));
        // The id stays in the target lists of its sources although no Target is added, so
        // FindTarget can return null for an id that TargetsOf delivered.
        if (p == nullptr)
            continue;
        DrivingMappingList list;
        GetDrivingMappings(t, list);
        out.AddTarget(t, list, IsSwitch(t), Descriptor(t).HasMappingFlag(Mappable));
    }
    out.SetBaseValues(mBaseValues);
    out.Finish();
}

// Condenses the state the mappings are built from into one number, so that PublishEngineMappings
// can skip a rebuild when nothing in it has moved.
uint64_t ParamMappingMgr::EngineMappingsDigest() const
{
    uint64_t h = 14695981039346656037ull;
    h = MixDigest(h, mSelectedSlot);
    h = MixDigest(h, mCurrentSlot);
    // Packs the two flags into separate bits: locked alone gives 1, in progress alone 2, both 3.
    h = MixDigest(h, (mSlotSelectionLocked ? 1u : 0u) | (mSelectSlotInProgress ? 2u : 0u));
    for (const SlotMappings& r : mSlotMappings)
    {
        h = MixDigest(h, static_cast<uint32_t>(r.mInstrumentId));
        h = MixDigest(h, r.mFamilies.size());
        for (const auto& [name, f] : r.mFamilies)
        {
            h = MixDigest(h, std::hash<std::string>{}(name));
            h = MixDigestList(h, f.mTargetParamIds);
            h = MixDigestList(h, f.mSourceParamIds);
            h = MixDigestList(h, f.mAmountParamIds);
            h = MixDigestList(h, f.mMinValueParamIds);
            h = MixDigest(h, f.mEnvelopes.size());
        }
        // The mappable parameters in any order.
        uint64_t sum = 0;
        // Each entry is hashed on its own and the results are added. Addition does not depend on
        // order, so the same entries give the same sum however the container iterates.
        for (const auto& [id, info] : r.mMappableParams)
            sum += MixDigest(MixDigest(MixDigest(static_cast<uint32_t>(id), info.mNbMapping), static_cast<uint32_t>(info.mTargetSlot)),
                       std::hash<std::string>{}(info.mName));
        h = MixDigest(h, sum);
    }
    h = MixDigest(h, mBaseValues.size());
    // Values are compared by their bits, so a change from 0.0 to -0.0 also counts as a change.
    for (const auto& [id, value] : mBaseValues)
        h = MixDigest(MixDigest(h, static_cast<uint32_t>(id)), std::bit_cast<uint32_t>(value));
    return h;
}

void ParamMappingMgr::PublishEngineMappings()
{
    const uint64_t digest = EngineMappingsDigest();
    // The exchange stands first so that a pending request is consumed on every call, even when the
    // digest alone would cause a rebuild. With the operands swapped, a request could survive and
    // force a second, needless build.
    if (!mEngineMappingsRequested.exchange(false, std::memory_order_acq_rel) && mPublishedMappingsDigest == digest)
        return;
    mPublishedMappingsDigest = digest;
    try
    {
        BuildEngineMappings(mEngineMappingBuffers[mEngineMappingBack]);
    }
    catch (const std::exception& e)
    {
        // The audio thread then moves no target itself; the message thread
        // still does.
        CLog::Log("parameters", kLogError, "The mappings could not be published for the audio thread: ", e.what());
        // A build that threw may have left half-filled lists; they are emptied because this buffer
        // is published in either case.
        mEngineMappingBuffers[mEngineMappingBack].Clear();
    }
    // Three buffers rotate between back, middle and front. With back 0 and middle 1, the exchange
    // stores 0 with the fresh bit and returns 1, which becomes the next back buffer. The writer
    // thus never fills the buffer the reader holds.
    const uint32_t previous = mEngineMappingMiddle.exchange(mEngineMappingBack | kBaseValueFresh);
    mEngineMappingBack = previous & kBaseValueIndexMask;
}

// For a single reader thread, since it changes mEngineMappingFront without a lock. The reference
// holds until that thread's next call, which may hand the buffer back to the writer.
const EngineMappings& ParamMappingMgr::AcquireEngineMappings() const
{
    // The front index goes back without the fresh bit, so a second call with no new publication
    // keeps the same buffer.
    if ((mEngineMappingMiddle.load() & kBaseValueFresh) != 0)
        mEngineMappingFront = mEngineMappingMiddle.exchange(mEngineMappingFront) & kBaseValueIndexMask;
    return mEngineMappingBuffers[mEngineMappingFront];
}

// ---- the manager: the audio thread's computations ----

void ParamMappingMgr::CopyBaseValues(const EngineMappings& mappings, EngineValueList& out)
{
    for (const auto& entry : mappings.BaseValues())
        if (!AppendEngineValue<EngineSlotValues>(out, entry.first, entry.second))
            return;
}

// A value that is not a float enters the computation as 0.
bool ParamMappingMgr::CollectEngineValues(int32_t sourceId, const ParamValue& value,
                                          const EngineValueReader& slotValues, EngineValueList& results,
                                          EngineValueList& baseCopy, const EngineMappings& mappings)
{
    return CollectEngineValuesOver(mappings, EngineSlotValues{slotValues}, sourceId,
                                   value.IsFloat() ? value.GetFloat() : 0.0f, results, baseCopy);
}

// Reports the first target in the source's list, even when there are more. An unknown source
// leaves mapped untouched.
bool ParamMappingMgr::GetMappedParam(const EngineMappings& mappings, int32_t id, int32_t& mapped)
{
    const EngineMappings::Source* source = mappings.FindSource(id);
    if (source == nullptr || source->mTargetCount == 0)
        return false;
    mapped = mappings.TargetOf(*source, 0);
    return mapped != kNone;
}

// Takes the Target record itself, so a caller that already found it pays for no second search.
float ParamMappingMgr::GetMappingOffset(const EngineMappings& mappings, const EngineMappings::Target& entry,
                                        const EngineValueReader& slotValues)
{
    const EngineTargetView view = mappings.View(entry);
    return SumEngineContributions(view.mDrivers, view.mCount, view.mIsSwitch, EngineSlotValues{slotValues}, kNone,
                                  0.0f);
}

} // namespace Korvane::WrapperLib
