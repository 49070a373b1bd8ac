// The mappings as the audio thread reads them: their building and
// publication on the message thread, and the computation of a moving
// source's targets on the audio thread.
#include <algorithm>
#include <exception>
#include <bit>
#include <functional>
#include <map>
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

float ClampToUnit(float v)
{
    if (!(v > 0.0f))
        return 0.0f; // below 0 and NaN
    return v > 1.0f ? 1.0f : v;
}

// Nesting of mappable targets followed by one computation; a cycle of
// mappings stops there.
constexpr int kMaxTargetDepth = 8;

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

uint64_t MixDigestList(uint64_t h, const std::vector<int32_t>& list)
{
    h = MixDigest(h, list.size());
    for (int32_t v : list)
        h = MixDigest(h, static_cast<uint32_t>(v));
    return h;
}

template <class Entry>
const Entry* FindEntryById(const std::vector<Entry>& list, int32_t id)
{
    const auto it =
        std::lower_bound(list.begin(), list.end(), id, [](const Entry& e, int32_t key) { return e.mId < key; });
    return it != list.end() && it->mId == id ? &*it : nullptr;
}

bool AppendIfRoom(EngineValueList& list, int32_t id, float value)
{
    if (list.size() >= list.capacity())
        return false;
    list.emplace_back(id, value);
    return true;
}

// The base value of `target` when `source` moves to `value`: the mirror
// case follows the source; otherwise the stored base, else the mapping's
// minimum (or the target's present value), which is then stored.
float EngineBaseValue(int32_t source, float value, int32_t target, const EngineMappings& mappings,
                      const EngineMappings::Target& entry, EngineValueList& values, const EngineValueReader& read)
{
    const DrivingMapping* mapping = nullptr;
    const DrivingMapping* drivers = mappings.DriversOf(entry);
    for (uint32_t i = 0; i < entry.mDriverCount; ++i)
        if (drivers[i].mSourceId == source)
        {
            mapping = &drivers[i];
            break;
        }
    const auto stored =
        std::find_if(values.begin(), values.end(), [target](const auto& e) { return e.first == target; });
    if (mapping != nullptr && mapping->mAmountParamId == kNone)
    {
        if (stored != values.end())
            stored->second = value;
        else
            AppendIfRoom(values, target, value);
        return value;
    }
    if (stored != values.end())
        return stored->second;
    const bool fromMinimum = mapping != nullptr && mapping->mMinValueParamId != kNone;
    const float base = read(fromMinimum ? mapping->mMinValueParamId : target);
    AppendIfRoom(values, target, base);
    return base;
}

bool ComputeTargets(int32_t id, float value, const EngineValueReader& read, EngineValueList& targets,
                    EngineValueList& values, const EngineMappings& mappings, int depth)
{
    const EngineMappings::Source* source = mappings.FindSource(id);
    if (source == nullptr)
        return true;
    bool complete = true;
    for (uint32_t n = 0; n < source->mTargetCount; ++n)
    {
        const int32_t t = mappings.TargetOf(*source, n);
        const EngineMappings::Target* entry = mappings.FindTarget(t);
        if (entry == nullptr)
            continue;
        const float base = EngineBaseValue(id, value, t, mappings, *entry, values, read);
        const float total = mappings.TotalValue(*entry, base, read, id, value);
        if (!AppendIfRoom(targets, t, total))
            return false;
        const DrivingMapping* drivers = mappings.DriversOf(*entry);
        for (uint32_t i = 0; i < entry->mDriverCount; ++i)
            if (drivers[i].mSourceId != kNone && drivers[i].mAmountParamId == kNone &&
                !AppendIfRoom(targets, drivers[i].mSourceId, base))
                return false;
        if (entry->mMappable && depth < kMaxTargetDepth)
            complete = ComputeTargets(t, total, read, targets, values, mappings, depth + 1) && complete;
    }
    return complete;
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

void EngineMappings::AddSource(int32_t id, const std::vector<int32_t>& targets)
{
    Source s;
    s.mId = id;
    s.mFirstTarget = static_cast<uint32_t>(mTargetIds.size());
    s.mTargetCount = static_cast<uint32_t>(targets.size());
    mTargetIds.insert(mTargetIds.end(), targets.begin(), targets.end());
    mSources.push_back(s);
}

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

void EngineMappings::Finish()
{
    std::sort(mSources.begin(), mSources.end(), [](const Source& a, const Source& b) { return a.mId < b.mId; });
    std::sort(mTargets.begin(), mTargets.end(), [](const Target& a, const Target& b) { return a.mId < b.mId; });
}

const EngineMappings::Source* EngineMappings::FindSource(int32_t id) const { return FindEntryById(mSources, id); }

const EngineMappings::Target* EngineMappings::FindTarget(int32_t id) const { return FindEntryById(mTargets, id); }

float EngineMappings::Offset(const Target& target, const EngineValueReader& values, int32_t movingSource,
                             float movingValue) const
{
    float sum = 0.0f;
    const DrivingMapping* drivers = DriversOf(target);
    for (uint32_t i = 0; i < target.mDriverCount; ++i)
    {
        const DrivingMapping& m = drivers[i];
        if (m.mSourceId == kNone || m.mAmountParamId == kNone)
            continue;
        const float signedAmount = (values(m.mAmountParamId) - 0.5f) * 2.0f;
        const float x = m.mSourceId == movingSource ? movingValue : values(m.mSourceId);
        sum += ShapedContribution(m, x, signedAmount, target.mIsSwitch, values);
    }
    return sum;
}

float EngineMappings::TotalValue(const Target& target, float base, const EngineValueReader& values,
                                 int32_t movingSource, float movingValue) const
{
    return ClampToUnit(base + Offset(target, values, movingSource, movingValue));
}

// ---- the manager: building and publishing ----

void ParamMappingMgr::BuildEngineMappings(EngineMappings& out) const
{
    out.Clear();
    // A source known in several slots drives the targets of all of them.
    std::map<int32_t, std::vector<int32_t>> sources;
    std::set<int32_t> targets;
    for (const SlotMappings& r : mSlotMappings)
        for (const auto& [id, info] : r.mMappableParams)
        {
            std::vector<int32_t>& list = sources[id];
            for (std::size_t n = 0; n < info.mNbMapping && list.size() < EngineTargetList::kCapacity; ++n)
            {
                int32_t t = kNone;
                if (ResolveMappingTarget(id, info, t, n))
                {
                    list.push_back(t);
                    targets.insert(t);
                }
            }
        }
    for (const auto& [id, list] : sources)
        if (!list.empty())
            out.AddSource(id, list);
    for (const int32_t t : targets)
    {
        const BaseParameter* p = mController->FindParamInterface(static_cast<uint32_t>(t));
        if (p == nullptr)
            continue;
        DrivingMappingList list;
        GetDrivingMappings(t, list);
        const ParamDescriptor& d = Descriptor(t);
        out.AddTarget(t, list, d.GetItemList().mNames.size() == 2, d.HasMappingFlag(Mappable));
    }
    out.SetBaseValues(mBaseValues);
    out.Finish();
}

uint64_t ParamMappingMgr::EngineMappingsDigest() const
{
    uint64_t h = 14695981039346656037ull;
    h = MixDigest(h, mSelectedSlot);
    h = MixDigest(h, mCurrentSlot);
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
        for (const auto& [id, info] : r.mMappableParams)
            sum += MixDigest(MixDigest(MixDigest(static_cast<uint32_t>(id), info.mNbMapping), static_cast<uint32_t>(info.mTargetSlot)),
                       std::hash<std::string>{}(info.mName));
        h = MixDigest(h, sum);
    }
    h = MixDigest(h, mBaseValues.size());
    for (const auto& [id, value] : mBaseValues)
        h = MixDigest(MixDigest(h, static_cast<uint32_t>(id)), std::bit_cast<uint32_t>(value));
    return h;
}

void ParamMappingMgr::PublishEngineMappings()
{
    const uint64_t digest = EngineMappingsDigest();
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
        mEngineMappingBuffers[mEngineMappingBack].Clear();
    }
    const uint32_t previous = mEngineMappingMiddle.exchange(mEngineMappingBack | kBaseValueFresh);
    mEngineMappingBack = previous & kBaseValueIndexMask;
}

const EngineMappings& ParamMappingMgr::AcquireEngineMappings() const
{
    if ((mEngineMappingMiddle.load() & kBaseValueFresh) != 0)
        mEngineMappingFront = mEngineMappingMiddle.exchange(mEngineMappingFront) & kBaseValueIndexMask;
    return mEngineMappingBuffers[mEngineMappingFront];
}

// ---- the manager: the audio thread's computations ----

void ParamMappingMgr::CollectBaseValues(const EngineMappings& mappings, EngineValueList& values)
{
    for (const auto& entry : mappings.BaseValues())
        if (!AppendIfRoom(values, entry.first, entry.second))
            return;
}

bool ParamMappingMgr::ComputeTargetValues(int32_t id, const ParamValue& value, const EngineValueReader& slotValues,
                                          EngineValueList& targets, EngineValueList& values,
                                          const EngineMappings& mappings)
{
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    return ComputeTargets(id, v, slotValues, targets, values, mappings, 0);
}

bool ParamMappingMgr::GetMappedParam(const EngineMappings& mappings, int32_t id, int32_t& mapped)
{
    const EngineMappings::Source* source = mappings.FindSource(id);
    if (source == nullptr || source->mTargetCount == 0)
        return false;
    mapped = mappings.TargetOf(*source, 0);
    return mapped != kNone;
}

float ParamMappingMgr::GetMappingOffset(const EngineMappings& mappings, const EngineMappings::Target& entry,
                                        const EngineValueReader& slotValues)
{
    return mappings.Offset(entry, slotValues, kNone, 0.0f);
}

} // namespace Korvane::WrapperLib
