#pragma once
// The engine computation of mapped targets and its caches. One computation
// (CollectEngineValuesOver) serves the message thread, over caches that it
// fills as it goes, and the audio thread, over an EngineMappings: caches
// that the message thread builds whole from the live mappings (which sources
// drive which targets, through which amount, range and envelope parameters,
// and the targets' base values) and publishes; the audio thread takes the
// newest one at the start of a block. A published object is never changed:
// the audio thread neither locks nor allocates to read it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "wrapperlib/Macros/ParamMappingTypes.h"

namespace Korvane::WrapperLib {

// A list of (parameter id, value) pairs.
using EngineValueList = std::vector<std::pair<int32_t, float>>;

// The present value of a parameter by its slot-qualified id, as the audio
// thread keeps it: a plain function and its context, so that reading costs no
// allocation.
struct EngineValueReader
{
    float (*mRead)(const void* context, int32_t id) = nullptr;
    const void* mContext = nullptr;
    float operator()(int32_t id) const { return mRead != nullptr && id != -1 ? mRead(mContext, id) : 0.0f; }
};

// The contribution of one driving mapping whose source holds `x`: the
// source's value shaped by the mapping's envelope, times its signed amount.
// `read` gives the value of an envelope parameter.
template <class Read>
float ShapedContribution(const DrivingMapping& m, float x, float signedAmount, bool isSwitch, Read&& read)
{
    float y = x;
    const MappingEnvelopeParams& e = m.mEnvelope;
    const uint32_t count = e.mPointXCount;
    uint32_t active = 0;
    if (count > 0 && e.mPointCountParamId != -1)
    {
        const float raw = std::trunc(static_cast<float>(count) * read(e.mPointCountParamId));
        active = raw <= 0.0f ? 0 : std::min<uint32_t>(static_cast<uint32_t>(raw), count - 1);
    }
    // The points the active segments use, each read once.
    std::array<float, kMaxEnvelopePoints> xs;
    std::array<float, kMaxEnvelopePoints> ys;
    const uint32_t used = active == 0 ? 0 : active + 1;
    for (uint32_t k = 0; k < used; ++k)
    {
        xs[k] = read(e.mPointXParamIds[k]);
        ys[k] = k < e.mPointYCount ? read(e.mPointYParamIds[k]) : 0.0f;
    }
    for (uint32_t k = 0; k < active; ++k)
    {
        const float x0 = xs[k];
        const float x1 = xs[k + 1];
        const float y0 = ys[k];
        const float y1 = ys[k + 1];
        if (x0 == x1)
            continue;
        if (x0 <= x && x < x1)
        {
            if (isSwitch)
                y = y0;
            else
                y = std::clamp(y0 + (y1 - y0) * (x - x0) / (x1 - x0), std::min(y0, y1), std::max(y0, y1));
        }
        else if (x == 1.0f && x1 == 1.0f)
            y = y1;
    }
    return y * signedAmount;
}

// The targets of one source in the engine computation: at most 108.
struct EngineTargetList
{
    static constexpr std::size_t kCapacity = 108;
    std::array<int32_t, kCapacity> mIds{};
    std::size_t mCount = 0;
    // Throws std::length_error past the capacity.
    void Add(int32_t id);
};

// A target of the engine computation as its cache gives it: the mappings
// that drive it and what the arithmetic needs of its descriptor. Unknown:
// the cache holds no such target (no parameter object), and it is skipped.
struct EngineTargetView
{
    const DrivingMapping* mDrivers = nullptr;
    std::size_t mCount = 0;
    bool mIsSwitch = false;
    bool mMappable = false;
    bool mKnown = false;
};

// The audio thread's values: its table of present parameter values for
// every read; its lists never grow past their reserved room.
struct EngineSlotValues
{
    static constexpr bool kMayAllocate = false;
    const EngineValueReader& mRead;
    float Param(int32_t id) const { return mRead(id); }
    float Source(int32_t id) const { return mRead(id); }
};

// Appends (id, value); a list of a reader that may not allocate takes it
// only when it has room: false when it had none.
template <class Values>
bool AppendEngineValue(EngineValueList& list, int32_t id, float value)
{
    if constexpr (!Values::kMayAllocate)
        if (list.size() >= list.capacity())
            return false;
    list.emplace_back(id, value);
    return true;
}

// What one driving mapping adds to its target (EngineContribution), and what
// all mappings that drive a target add to its base value: each mapping with
// a source and an amount parameter adds its source's value (`movingValue`
// for `movingSource`, else the value cached in the mapping, else the
// source's present value) shaped by its envelope, times its signed amount
// (amount - 0.5) * 2. `signedAmounts`, when given, receives the signed amount
// of every mapping (0 for one without source or amount). `values` gives
// `Param` (an amount or envelope parameter) and `Source` (a driving source).
template <class Values>
float EngineContribution(const DrivingMapping& m, float signedAmount, bool isSwitch, const Values& values,
                         int32_t movingSource, float movingValue)
{
    if (m.mSourceId == -1 || m.mAmountParamId == -1)
        return 0.0f;
    const float x = m.mSourceId == movingSource      ? movingValue
                    : m.mCachedSourceValue == -1.0f ? values.Source(m.mSourceId)
                                                     : m.mCachedSourceValue;
    return ShapedContribution(m, x, signedAmount, isSwitch, [&values](int32_t id) { return values.Param(id); });
}

template <class Values>
float SumEngineContributions(const DrivingMapping* drivers, std::size_t count, bool isSwitch, const Values& values,
                             int32_t movingSource, float movingValue, float* signedAmounts = nullptr)
{
    float sum = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
    {
        const DrivingMapping& m = drivers[i];
        const bool active = m.mSourceId != -1 && m.mAmountParamId != -1;
        const float signedAmount = active ? (values.Param(m.mAmountParamId) - 0.5f) * 2.0f : 0.0f;
        if (signedAmounts != nullptr)
            signedAmounts[i] = signedAmount;
        sum += EngineContribution(m, signedAmount, isSwitch, values, movingSource, movingValue);
    }
    return sum;
}

// A total value: base plus contributions, clamped to 0..1 (NaN gives 0).
inline float ClampEngineValue(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// The base value of `target` when `source` moves to `value`, kept in
// `baseCopy`: a mirror mapping of the source sets it to the source's value;
// otherwise the copy's entry, else the minimum of the source's mapping (the
// target's present value when the source does not drive it), appended.
template <class Values>
float EngineBaseValue(int32_t source, float value, int32_t target, const EngineTargetView& view,
                      EngineValueList& baseCopy, const Values& values)
{
    const DrivingMapping* mapping = nullptr;
    for (std::size_t i = 0; i < view.mCount; ++i)
        if (view.mDrivers[i].mSourceId == source)
        {
            mapping = &view.mDrivers[i];
            break;
        }
    const auto entry =
        std::find_if(baseCopy.begin(), baseCopy.end(), [target](const auto& e) { return e.first == target; });
    if (mapping != nullptr && mapping->mAmountParamId == -1)
    {
        if (entry != baseCopy.end())
            entry->second = value;
        else
            AppendEngineValue<Values>(baseCopy, target, value);
        return value;
    }
    if (entry != baseCopy.end())
        return entry->second;
    const bool fromMinimum = mapping != nullptr && mapping->mMinValueParamId != -1;
    const float base = values.Param(fromMinimum ? mapping->mMinValueParamId : target);
    AppendEngineValue<Values>(baseCopy, target, base);
    return base;
}

// Mappable targets followed by one engine computation; a cycle of mappings
// ends there.
inline constexpr int kMaxEngineTargetDepth = 8;

template <class Caches, class Values>
bool CollectEngineValuesOver(Caches& caches, const Values& values, int32_t source, float value,
                             EngineValueList& results, EngineValueList& baseCopy, int depth = 0);

// The engine's values when `source` moves to `value`, for its target
// `target`: the pair (target, base + contributions clamped to 0..1) and, for
// each of the target's mirror mappings, (its source, the base); through a
// mappable target, what that target drives in turn. `caches` gives a
// source's target list (`TargetsOf`) and a target's view (`TargetView`);
// `values` the present values. False when a list of a reader that may not
// allocate was full.
template <class Caches, class Values>
bool CollectEngineValueOfTargetOver(Caches& caches, const Values& values, int32_t source, float value,
                                    int32_t target, EngineValueList& results, EngineValueList& baseCopy,
                                    int depth = 0)
{
    if (target == -1)
        return true;
    const EngineTargetView view = caches.TargetView(target);
    if (!view.mKnown)
        return true;
    const float base = EngineBaseValue(source, value, target, view, baseCopy, values);
    const float total = ClampEngineValue(
        base + SumEngineContributions(view.mDrivers, view.mCount, view.mIsSwitch, values, source, value));
    if (!AppendEngineValue<Values>(results, target, total))
        return false;
    for (std::size_t i = 0; i < view.mCount; ++i)
        if (view.mDrivers[i].mSourceId != -1 && view.mDrivers[i].mAmountParamId == -1 &&
            !AppendEngineValue<Values>(results, view.mDrivers[i].mSourceId, base))
            return false;
    if (view.mMappable && depth < kMaxEngineTargetDepth)
        return CollectEngineValuesOver(caches, values, target, total, results, baseCopy, depth + 1);
    return true;
}

// The same for every target of `source`, in the order of its target list.
template <class Caches, class Values>
bool CollectEngineValuesOver(Caches& caches, const Values& values, int32_t source, float value,
                             EngineValueList& results, EngineValueList& baseCopy, int depth)
{
    const auto [targets, count] = caches.TargetsOf(source);
    bool complete = true;
    for (std::size_t n = 0; n < count; ++n)
        complete =
            CollectEngineValueOfTargetOver(caches, values, source, value, targets[n], results, baseCopy, depth) &&
            complete;
    return complete;
}

// The published caches of the engine computation: every source's target
// list and every target's driving mappings, built whole on the message
// thread, with the targets' base values.
class EngineMappings
{
public:
    // A mappable parameter and the targets it drives (first mapping first).
    struct Source
    {
        int32_t mId = -1;
        uint32_t mFirstTarget = 0;
        uint32_t mTargetCount = 0;
    };
    // A driven parameter and the mappings that drive it.
    struct Target
    {
        int32_t mId = -1;
        uint32_t mFirstDriver = 0;
        uint32_t mDriverCount = 0;
        bool mIsSwitch = false;
        bool mMappable = false;
    };

    // ---- message thread: building ----
    void Clear();
    void AddSource(int32_t id, const EngineTargetList& targets);
    void AddTarget(int32_t id, const DrivingMappingList& drivers, bool isSwitch, bool mappable);
    void SetBaseValues(const std::vector<std::pair<int32_t, float>>& baseValues) { mBaseValues = baseValues; }
    // Sorts the lookups; call once everything is added.
    void Finish();

    // ---- any thread: reading a published object ----
    const Source* FindSource(int32_t id) const;
    const Target* FindTarget(int32_t id) const;
    int32_t TargetOf(const Source& s, uint32_t n) const { return mTargetIds[s.mFirstTarget + n]; }
    const DrivingMapping* DriversOf(const Target& t) const { return mDrivers.data() + t.mFirstDriver; }
    const std::vector<std::pair<int32_t, float>>& BaseValues() const { return mBaseValues; }
    bool Empty() const { return mSources.empty(); }

    // The caches as CollectEngineValuesOver reads them.
    std::pair<const int32_t*, std::size_t> TargetsOf(int32_t source) const;
    EngineTargetView TargetView(int32_t target) const;
    EngineTargetView View(const Target& t) const
    {
        return {DriversOf(t), t.mDriverCount, t.mIsSwitch, t.mMappable, true};
    }

private:
    std::vector<Source> mSources;
    std::vector<int32_t> mTargetIds;
    std::vector<Target> mTargets;
    std::vector<DrivingMapping> mDrivers;
    std::vector<std::pair<int32_t, float>> mBaseValues;
};

} // namespace Korvane::WrapperLib
