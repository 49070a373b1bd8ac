// Macro generation for multi presets, and the refit of a macro after one of
// its mappings was assigned or reloaded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "wrapperlib/Macros/ParamMappingInternal.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

using namespace MappingInternal;

namespace {

// The parameter of point k of an envelope axis; a missing point is an
// out-of-range error.
int32_t PointParam(const MappingEnvelopeParams& e, bool x, uint32_t k)
{
    if (k >= (x ? e.mPointXCount : e.mPointYCount))
        throw std::out_of_range("Mapping envelope has no point " + std::to_string(k));
    return x ? e.mPointXParamIds[k] : e.mPointYParamIds[k];
}

} // namespace

// Indices past the table of default names get a number counted from 1, so index 40 would give
// "Macro 41".
std::string ParamMappingMgr::DefaultMacroName(std::size_t macroIndex)
{
    return macroIndex < std::size(JuceKorvaneLib::kDefaultMacroNames) ? JuceKorvaneLib::kDefaultMacroNames[macroIndex]
                                                                      : "Macro " + std::to_string(macroIndex + 1);
}

void ParamMappingMgr::WriteMacroName(int32_t nameParam, std::string name)
{
    if (nameParam == kNone)
        return;
    // A name parameter of fixed size holds the name padded with zeros, as a
    // restored preset or state holds it.
    if (const ParamDescriptor& d = Descriptor(nameParam); !d.HasFlag(VariableSize))
        name.resize(d.mDefaultValue.GetSize(), '\0');
    ParamValue text;
    text.SetData(name.data(), name.size());
    mController->SetParamValueIfChanged(MappingSource::kEdit, static_cast<uint32_t>(nameParam), text);
}

float ParamMappingMgr::EnvelopePoint(const MappingEnvelopeParams& e, bool x, uint32_t k) const
{
    return MappingValue(PointParam(e, x, k));
}

// Returns segment k as x0, y0, x1, y1. It needs point k + 1 as well, and a missing point throws
// from PointParam. Loops bounded by ActiveSegments stay within the x points.
std::array<float, 4> ParamMappingMgr::EnvelopeSegment(const MappingEnvelopeParams& e, uint32_t k) const
{
    return {EnvelopePoint(e, true, k), EnvelopePoint(e, false, k), EnvelopePoint(e, true, k + 1),
            EnvelopePoint(e, false, k + 1)};
}

// Reads the number of segments in use from a normalised parameter that holds segments / point
// count. With 8 points, 0.25 means 2 segments; 1.0 gives 8, which is cut to 7 because 8 points
// bound 7 segments. The result is also the index of the last point in use. Zero points return
// early, which keeps count - 1 from wrapping.
uint32_t ParamMappingMgr::ActiveSegments(const MappingEnvelopeParams& e) const
{
    const uint32_t count = e.mPointXCount;
    if (count == 0 || e.mPointCountParamId == kNone)
        return 0;
    const float raw = std::trunc(static_cast<float>(count) * MappingValue(e.mPointCountParamId));
    return raw <= 0.0f ? 0 : std::min<uint32_t>(static_cast<uint32_t>(raw), count - 1);
}

// Fills the macros of slot 0 from what the hardware controls reach in slots 1 and 2. `part` names
// the slot whose share is assigned anew, but a macro without any mapping receives both shares.
// Without macroIndex all macros are handled; an index out of range is logged and returns false.
bool ParamMappingMgr::GenerateMacros(int32_t part, std::optional<std::size_t> macroIndex)
{
    // The code below switches the current and selected slots, and the destructor puts them back on
    // every way out, the early return and exceptions included.
    struct Restore
    {
        ParamMappingMgr& m;
        uint32_t current;
        uint32_t selected;
        ~Restore()
        {
            m.mCurrentSlot = current;
            m.mSelectedSlot = selected;
        }
    } restore{*this, mCurrentSlot, mSelectedSlot};
    mCurrentSlot = 0;
    mSelectedSlot = 0;
    const std::size_t n = mSlotMappings[0].mMacroParamIds.size();
    if (macroIndex && *macroIndex >= n)
    {
        CLog::Log("common", kLogError, "Trying to generate macro at ", *macroIndex);
        return false;
    }
    const std::size_t first = macroIndex ? *macroIndex : 0;
    const std::size_t last = macroIndex ? *macroIndex + 1 : n;
    for (std::size_t k = first; k < last; ++k)
    {
        SelectMacro(static_cast<uint32_t>(k));
        // This is determined once, before either assignment. If it were read again after the first
        // block, a macro that started empty would no longer count as unmapped and would miss its
        // share from slot 2.
        bool mapped = false;
        if (const MappingFamily* f = FindMacroFamily(mSlotMappings[0], k))
            mapped = std::any_of(f->mMappingParamIds.begin(), f->mMappingParamIds.end(),
                                 [this](int32_t p) { return GetAssignedTarget(p, -2) != kNone; });
        if (part == 1 || !mapped)
        {
            // FindHardwareControlTarget takes the slot to search from mCurrentSlot, so the slot is
            // switched just for that call and is 0 again before the assignment.
            mCurrentSlot = 1;
            const int32_t h = FindHardwareControlTarget(k);
            mCurrentSlot = 0;
            AssignToSelectedMacro(h);
            // The default name is written with the share of slot 1 only; a run for part 2 leaves
            // the name of an already mapped macro alone.
            WriteMacroName(At(mSlotMappings[0].mMacroNameParamIds, k), DefaultMacroName(k));
        }
        if (part == 2 || !mapped)
        {
            mCurrentSlot = 2;
            const int32_t h = FindHardwareControlTarget(k);
            mCurrentSlot = 0;
            AssignToSelectedMacro(h);
        }
    }
    return true;
}

// Finds the parameter that the current slot's hardware control reaches, for the control that
// drives this macro in slot 0. The two hardware families are matched by position: if entry 5 of
// slot 0 is assigned to the macro, entry 5 of the current slot is the control, and its mapping is
// followed two steps. A gap at any stage gives kNone.
int32_t ParamMappingMgr::FindHardwareControlTarget(std::size_t macroIndex) const
{
    const auto hw = mSlotMappings[0].mFamilies.find(kHwMapped);
    if (hw == mSlotMappings[0].mFamilies.end() || mCurrentSlot >= 3)
        return kNone;
    const int32_t a = At(mSlotMappings[0].mMacroParamIds, macroIndex);
    if (a == kNone)
        return kNone;
    const auto& ids = hw->second.mMappingParamIds;
    std::size_t j = 0;
    while (j < ids.size() && GetAssignedTarget(ids[j], -2) != a)
        ++j;
    if (j == ids.size())
        return kNone;
    const auto partHw = mSlotMappings[mCurrentSlot].mFamilies.find(kHwMapped);
    if (partHw == mSlotMappings[mCurrentSlot].mFamilies.end())
        return kNone;
    const int32_t control = At(partHw->second.mSourceParamIds, j);
    int32_t d = kNone;
    int32_t result = kNone;
    if (control == kNone || !FindMappingOfParam(control, d) || !FindMappingOfParam(d, result))
        return kNone;
    return result;
}

// Brings a macro and one of its mappings into line with the value its target has now, so that the
// two agree. With a continuous target among the mappings, either the macro or the envelope is
// adjusted; if the assigned targets are all switches, a macro position is sought that suits every
// one of them. A macroIndex of -1 means the selected macro.
void ParamMappingMgr::RefitMacro(int32_t macroIndex, uint32_t mappingIndex)
{
    if (mCurrentSlot >= 3)
        return;
    const uint32_t a = macroIndex == -1 ? GetSelectedMacroIndex() : static_cast<uint32_t>(macroIndex);
    const MappingFamily* found = FindMacroFamily(mSlotMappings[mCurrentSlot], a);
    const std::size_t b = mappingIndex;
    if (found == nullptr || b >= found->mMappingParamIds.size())
        return;
    // The writes below may reach the family through notifications: work on a copy.
    const MappingFamily f = *found;
    const int32_t qualifier = mCurrentSlot == 0 ? -2 : static_cast<int32_t>(mCurrentSlot);
    auto targetOf = [&](std::size_t j) { return GetAssignedTarget(f.mMappingParamIds[j], qualifier); };
    const int32_t c = targetOf(b);
    if (c == kNone)
        return;
    const int32_t macro = At(f.mSourceParamIds, b);
    const MappingEnvelopeParams& env = f.mEnvelopes.at(b);
    // The loops over the targets stop at the shorter of the two lists, so the index stays valid in
    // both.
    const std::size_t totals = std::min(f.mTotalValueParamIds.size(), f.mMappingParamIds.size());

    bool allSwitches = true;
    for (std::size_t j = 0; j < totals; ++j)
        if (const int32_t t = targetOf(j); t != kNone && !IsSwitch(t))
            allSwitches = false;

    if (!allSwitches)
    {
        const float total = MappingValue(At(f.mTotalValueParamIds, b));
        const float lo = MappingValue(At(f.mMinValueParamIds, b));
        const float hi = MappingValue(At(f.mMaxValueParamIds, b));
        // The signed width of the range, -1..1, is stored as 0..1. From 0.2 to 0.7 gives 0.75,
        // from 0.7 down to 0.2 gives 0.25, and a range of no width gives 0.5.
        Write(MappingSource::kDerived, At(f.mAmountParamIds, b), ((hi - lo) + 1.0f) * 0.5f);
        // This is the height the envelope must have for the target to keep its value: a total of
        // 0.45 in the range 0.2 to 0.7 gives 0.5. A range of no width would divide by zero and
        // uses 1 instead.
        const float t = hi == lo ? 1.0f : (total - lo) / (hi - lo);
        int32_t assigned = 0;
        // It matters just whether there is one assigned mapping or more, so counting stops at two.
        for (std::size_t j = 0; j < std::min<std::size_t>(36, f.mMappingParamIds.size()) && assigned < 2; ++j)
            if (targetOf(j) != kNone)
                ++assigned;
        if (assigned <= 1)
        {
            // With a single mapping the macro itself can move: the envelope is read backwards to
            // find the position that gives height t. The first segment that reaches t wins, and -1
            // stands for "not found yet".
            float value = -1.0f;
            const uint32_t active = ActiveSegments(env);
            for (uint32_t k = 0; k < active; ++k)
            {
                const auto [x0, y0, x1, y1] = EnvelopeSegment(env, k);
                if (y0 == y1)
                {
                    // A flat segment has no slope to solve for, so it counts only if its height is
                    // exactly t, and its left end is taken.
                    if (y0 == t)
                    {
                        value = x0;
                        break;
                    }
                }
                else if (t >= std::min(y0, y1) && t <= std::max(y0, y1))
                {
                    // For the segment from (0, 0) to (0.5, 1), a height of 0.5 gives 0.25. The
                    // branch above has ruled out equal heights, so the divisor is not zero.
                    value = x0 + (x1 - x0) * (t - y0) / (y1 - y0);
                    break;
                }
            }
            if (value < 0.0f)
            {
                // A normalised parameter never holds a value outside 0..1.
                CLog::Log("parameters", kLogWarning, "RefitMacro: no envelope segment of macro ", a + 1,
                          " reaches ", t, "; the macro is set to 0");
                value = 0.0f;
            }
            Write(MappingSource::kDerived, macro, value);
        }
        else
        {
            // With several mappings, moving the macro would change the other targets too. It stays
            // where it is, and this mapping's envelope is changed to give t at that position.
            const float v = FloatValue(macro);
            // Both heights are read before the envelope is edited, because the comparison further
            // down asks whether it started out flat.
            const float yA = EnvelopePoint(env, false, 0);
            const float yB = EnvelopePoint(env, false, 1);
            if (v == 1.0f)
            {
                // With the macro at its upper end, the envelope becomes a single segment that ends
                // at (1, t).
                Write(MappingSource::kDerived, env.mPointCountParamId, 1.0f / static_cast<float>(env.mPointXCount));
                Write(MappingSource::kDerived, PointParam(env, false, 1), t);
                Write(MappingSource::kDerived, PointParam(env, true, 1), 1.0f);
            }
            else if (EnsureEnvelopePassesThrough(env, v, t) && yA == yB)
            {
                Write(MappingSource::kDerived, PointParam(env, false, 0), t);
                Write(MappingSource::kDerived, PointParam(env, true, 1), v < 0.5f ? 0.5f : v);
            }
        }
        // The base value is the low end of the range, the value the target has at envelope height
        // 0.
        PropagateBaseValue(MappingSource::kEdit, c, lo);
        return;
    }

    // A switch gets the full range from 0 to 1; the amount of 1 is what (hi - lo + 1) / 2 gives
    // for it.
    Write(MappingSource::kDerived, At(f.mMinValueParamIds, b), 0.0f);
    Write(MappingSource::kDerived, At(f.mMaxValueParamIds, b), 1.0f);
    Write(MappingSource::kDerived, At(f.mAmountParamIds, b), 1.0f);
    // These are the stretches of the macro's travel on which the switches seen so far keep their
    // current values. Each switch narrows them: if one allows 0 to 0.5 and the next 0.25 to 1,
    // then 0.25 to 0.5 remains, and the macro is set to 0.25.
    std::vector<std::pair<float, float>> intervals{{0.0f, 1.0f}};
    for (std::size_t j = 0; j < totals; ++j)
    {
        const int32_t o = targetOf(j);
        if (o == kNone || !IsSwitch(o))
            continue;
        const MappingEnvelopeParams& e = f.mEnvelopes.at(j);
        const float current = FloatValue(o);
        std::vector<std::pair<float, float>> keep;
        const uint32_t active = ActiveSegments(e);
        for (uint32_t k = 0; k < active; ++k)
        {
            // A segment counts for a switch by the height of its left point, which must equal the
            // current value exactly.
            if (EnvelopePoint(e, false, k) != current)
                continue;
            const float x0 = EnvelopePoint(e, true, k);
            const float x1 = EnvelopePoint(e, true, k + 1);
            for (const auto& [lo, hi] : intervals)
            {
                const float l = std::max(lo, x0);
                const float h = std::min(hi, x1);
                // Stretches that merely touch are dropped: 0 to 0.5 and 0.5 to 1 have no common
                // interval.
                if (l < h)
                    keep.emplace_back(l, h);
            }
        }
        intervals = std::move(keep);
    }
    if (intervals.empty())
    {
        // No position suits all the switches, so the macro goes to its upper end, and the last
        // point in use of the envelopes up to and including this mapping is set to the switch's
        // current value. Mappings after this one keep their envelopes.
        Write(MappingSource::kDerived, macro, 1.0f);
        for (std::size_t i = 0; i <= b; ++i)
        {
            const int32_t o = targetOf(i);
            if (o == kNone || !IsSwitch(o))
                continue;
            const MappingEnvelopeParams& e = f.mEnvelopes.at(i);
            Write(MappingSource::kDerived, PointParam(e, false, ActiveSegments(e)), FloatValue(o));
        }
    }
    else
        Write(MappingSource::kDerived, macro, intervals.front().first);
}

// Makes the envelope go through (x, y) by moving point 1 there, and returns whether it had to
// change anything. For a single segment from (0, 0) to (1, 1) and the point (0.5, 0.8), the result
// is (0, 0), (0.5, 0.8), (1, 1) with two segments in use. With two or more segments, the old point
// 1 is replaced.
bool ParamMappingMgr::EnsureEnvelopePassesThrough(const MappingEnvelopeParams& envelope, float x, float y)
{
    const uint32_t n = ActiveSegments(envelope);
    for (uint32_t k = 0; k < n; ++k)
    {
        const auto [x0, y0, x1, y1] = EnvelopeSegment(envelope, k);
        if (x0 <= x && x <= x1 && ((y0 == y1 && y0 == y) || x == x0 + (x1 - x0) * (y - y0) / (y1 - y0)))
            return false;
    }
    // A single segment would lose its end when point 1 moves, so that end is first kept as point
    // 2. If the end already lies at x, changing its height is enough.
    if (n == 1 && x != EnvelopePoint(envelope, true, 1))
    {
        const float x1 = EnvelopePoint(envelope, true, 1);
        const float y1 = EnvelopePoint(envelope, false, 1);
        // Both ids are looked up before the first write, so an envelope without a third point
        // throws while it is still unchanged.
        const int32_t x2 = PointParam(envelope, true, 2);
        const int32_t y2 = PointParam(envelope, false, 2);
        Write(MappingSource::kDerived, envelope.mPointCountParamId, 2.0f / static_cast<float>(envelope.mPointXCount));
        Write(MappingSource::kDerived, x2, x1);
        Write(MappingSource::kDerived, y2, y1);
    }
    Write(MappingSource::kDerived, PointParam(envelope, true, 1), x);
    Write(MappingSource::kDerived, PointParam(envelope, false, 1), y);
    return true;
}

} // namespace Korvane::WrapperLib
