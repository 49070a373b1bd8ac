// Assigning, moving and releasing mapping targets, with undo; macro
// selection; the repair of macro ranges.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "wrapperlib/Macros/MacroContentPanel.h"
#include "wrapperlib/Macros/ParamMappingInternal.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

using namespace MappingInternal;

// Gives the id of a reserved parameter only when the controller also has a parameter object behind
// it. Callers can therefore pass the result straight to GetParamInterface, and need to handle
// nullopt alone.
std::optional<int32_t> ParamMappingMgr::Reserved(uint32_t position) const
{
    const auto id = mController->GetReservedSlotParamId(position, 0);
    if (!id || mController->FindParamInterface(*id) == nullptr)
        return std::nullopt;
    return static_cast<int32_t>(*id);
}

// Same double check as Reserved, for the internal reserved parameters, which are looked up per
// slot.
std::optional<int32_t> ParamMappingMgr::ReservedInternal(uint32_t position, uint32_t slot) const
{
    const auto id = mController->GetReservedInternalParamId(position, slot);
    if (!id || mController->FindParamInterface(*id) == nullptr)
        return std::nullopt;
    return static_cast<int32_t>(*id);
}

// The number of macros is the item count of the macro-edited parameter, so it is 0 when that
// parameter is missing and loops over the macros then do nothing.
std::size_t ParamMappingMgr::MacroCount() const
{
    const auto edited = Reserved(MappingReserved::kMacroEdited);
    return edited ? static_cast<std::size_t>(mController->GetParamInterface(static_cast<uint32_t>(*edited)).GetItemCount())
                  : 0;
}

// Three sources in rising priority: the current slot, the target slot stored with the mappable
// parameter, then the slot in its descriptor. In the descriptor -1 means unset, while any other
// value wins, including -2, which is no slot index. Callers that index slots with the result must
// deal with -2 first.
int32_t ParamMappingMgr::DestinationSlot(const MappableParamInfo& info) const
{
    int32_t s = info.mTargetSlot >= 0 ? info.mTargetSlot : static_cast<int32_t>(mCurrentSlot);
    if (const MappedParamDesc* desc = DescOf(info); desc != nullptr && desc->mDestSlot != -1)
        s = desc->mDestSlot;
    return s;
}

// Looks the name up in the instrument of slot 0 only. The id found there is used unchanged as the
// controller's parameter id.
std::optional<int32_t> ParamMappingMgr::MainSlotParamId(const std::string& name) const
{
    const auto local = InstrumentParamDescArray::Get().GetParamIdFromName(mController->GetSlotInstrumentId(0), name);
    if (!local)
        return std::nullopt;
    return static_cast<int32_t>(*local);
}

// Keeps a target driven by one macro mapping at a time, by releasing it from the other macro
// entries of every slot. The mapping to spare is identified by source and index, or by macroIndex
// and index when source is kNone; macroIndex is ignored otherwise. SetMapping calls this only when
// it takes a target, and the calls made here pass kNone, so the recursion stops after one level.
void ParamMappingMgr::ClearOtherMacroMappings(int32_t target, int32_t source, std::size_t macroIndex,
                                              std::size_t index, const std::function<void(int32_t)>& cleared)
{
    const std::size_t macros = MacroCount();
    for (SlotMappings& g : mSlotMappings)
        for (std::size_t a = 0; a < macros; ++a)
        {
            MappingFamily& family = g.mFamilies[MacroFamilyName(a)];
            for (std::size_t j = 0; j < family.mMappingParamIds.size(); ++j)
            {
                const int32_t owner = At(family.mSourceParamIds, j);
                // The mapping being assigned never clears itself.
                if (source != kNone ? (owner == source && j == index) : (a == macroIndex && j == index))
                    continue;
                if (GetAssignedTarget(family.mMappingParamIds[j], g.mSlot) != target)
                    continue;
                // The callback runs before the release, while the owner's mapping still points at
                // the target.
                cleared(owner);
                SetMapping(owner, kNone, static_cast<int32_t>(j));
            }
        }
}

std::string ParamMappingMgr::TargetDisplayText(int32_t target) const
{
    // The target's name as the macro panel shows it, with its slot prefix.
    return target == kNone ? std::string() : GetMappedDisplayName(target, true);
}

// Must run before the change, because the names in the undo text are resolved from the current
// state. Each lambda holds ids by value and goes back through SetMapping, so undo and redo also
// restore values, names and the panel.
void ParamMappingMgr::RecordMappingUndo(int32_t source, int32_t oldTarget, int32_t newTarget, int32_t index)
{
    JuceKorvaneLib::IUndoSystem& undo = mController->GetUndoSystem();
    // Undo and redo replay SetMapping, which comes back here. The busy test keeps a replay from
    // recording itself as a new change.
    if (undo.IsBusy() || oldTarget == newTarget)
        return;
    // An empty side stands for no target: assigning Cutoff to a free mapping of Macro 1 reads
    // "Macro 1 :  --> Cutoff".
    const std::string name = Descriptor(source).mDisplayName + " : " + TargetDisplayText(oldTarget) + " --> " +
                             TargetDisplayText(newTarget);
    undo.AddLambdaChange(
        [this, source, newTarget, index] {
            SetMapping(source, newTarget, index);
            UpdateMapAssignTarget(source);
            return true;
        },
        [this, source, oldTarget, index] {
            SetMapping(source, oldTarget, index);
            UpdateMapAssignTarget(source);
            return true;
        },
        name);
}

// The single entry point for assigning (target set), moving (another target) and releasing (kNone)
// a mapping. It releases the old target, then takes the new one, then refreshes names and panel. A
// source with more than one mapping is treated as a macro that scales its targets through range
// parameters; one with a single mapping mirrors its target's value. An unknown source or an index
// out of range is ignored without a message.
void ParamMappingMgr::SetMapping(int32_t source, int32_t target, int32_t index)
{
    uint32_t slot = 0;
    if (!SlotOf(source, slot) || slot >= 3)
        return;
    const auto infoIt = mSlotMappings[slot].mMappableParams.find(source);
    if (infoIt == mSlotMappings[slot].mMappableParams.end())
        return;
    const MappableParamInfo info = infoIt->second;
    const uint64_t nb = info.mNbMapping;
    if (index >= 0 && static_cast<uint64_t>(index) >= nb)
        return;
    if (index < -1)
        return;
    // Index -1 means "the only mapping" and is accepted just for sources that have no more than
    // one. With four mappings it would be ambiguous, so the call is dropped.
    if (index == -1)
    {
        if (nb > 1)
            return;
        index = 0;
    }
    const int32_t d = DestinationSlot(info);
    int32_t p = kNone;
    DrivingMapping entry;
    std::pair<MappingFamily*, std::size_t> position{nullptr, 0};
    if (!FindMapping(source, static_cast<std::size_t>(index), p, entry, position) || position.first == nullptr)
        return;
    mHasUnsavedMacroChange = true;
    // Read the old target before SetMappingTarget overwrites it; both the undo record and the
    // release below depend on it.
    const int32_t old = GetAssignedTarget(p, d);
    RecordMappingUndo(source, old, target, index);
    SetMappingTarget(p, d, target, *position.first, static_cast<uint32_t>(position.second));

    // Release the old target.
    if (old != kNone && mController->FindParamInterface(static_cast<uint32_t>(old)) != nullptr)
    {
        // Taken before the mapping's parameters are reset, so that a released macro target can be
        // given back the value it had at that moment.
        float v = FloatValue(old);
        if (nb > 1)
        {
            ResetMappingParams(entry);
            SetTotalValue(MappingSource::kEdit, old, v);
        }
        else
        {
            // A mirrored parameter falls back to its base value, with its present value supplied
            // for the case where no base is known yet.
            v = GetOrAddBaseValue(old, v);
            OnMirrorValueChanged(MappingSource::kEdit, old, v);
        }
    }

    // Take the new one.
    if (target != kNone && mController->FindParamInterface(static_cast<uint32_t>(target)) != nullptr)
    {
        ListenToParam(target);
        if (nb > 1)
        {
            // Has to come before the value is read below, since releasing another macro's mapping
            // can write to this same target. The 0 for the macro index is unused because source is
            // set here.
            ClearOtherMacroMappings(target, source, 0, static_cast<std::size_t>(index), [](int32_t) {});
            // The new mapping starts at full range with the target's present value as its total. A
            // target at 0.3 gives total 0.3, amount 1, base 0, minimum 0 and maximum 1; RefitMacro
            // then runs on this index.
            const float v = FloatValue(target);
            ResetMappingParams(entry);
            Write(MappingSource::kDerived, entry.mTotalValueParamId, v);
            Write(MappingSource::kDerived, entry.mAmountParamId, 1.0f);
            Write(MappingSource::kDerived, entry.mBaseValueParamId, 0.0f);
            Write(MappingSource::kDerived, entry.mMinValueParamId, 0.0f);
            Write(MappingSource::kDerived, entry.mMaxValueParamId, 1.0f);
            SetBaseValue(target, 0.0f);
            RefitMacro(-1, static_cast<uint32_t>(index));
        }
        else
            OnMirrorValueChanged(MappingSource::kEdit, target, GetOrAddBaseValue(target, FloatValue(target)));
    }

    UpdateSelectorNames(source, target, index);
    RefreshMappedNames(source);
    // If another mappable parameter in turn targets this source, its selector names are updated
    // too, for the first one found.
    const std::vector<int32_t> targeting = GetMappablesTargeting(source);
    if (!targeting.empty())
        UpdateSelectorNames(targeting.front(), source, index);
    RefreshMacroPanel();
    PublishBaseValues();
}

void ParamMappingMgr::RefreshMacroPanel()
{
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->Refresh();
}

// Leaves map-assign mode once a target has been assigned: closes an open menu, clears the assign
// target and tells listeners. Without a panel it returns at once and changes nothing.
void ParamMappingMgr::EndMapAssignAfterAssignment()
{
    if (mMacroContentPanel == nullptr)
        return;
    mMacroContentPanel->ClosePopup();
    SetMapAssignMode(false);
    SetMapAssignTarget(kNone);
    NotifyMacroAssignedParamIdChanged(kNone, false);
    RefreshMacroPanel();
}

// Puts one macro mapping back to its neutral state: amount 1, base and total 0, range 0 to 1 and a
// straight response curve. An entry without an amount parameter, marked by kNone, has nothing to
// reset.
void ParamMappingMgr::ResetMappingParams(const DrivingMapping& entry)
{
    if (entry.mAmountParamId == kNone)
        return;
    WriteIfChanged(MappingSource::kDerived, entry.mAmountParamId, 1.0f);
    WriteIfChanged(MappingSource::kDerived, entry.mBaseValueParamId, 0.0f);
    WriteIfChanged(MappingSource::kDerived, entry.mTotalValueParamId, 0.0f);
    WriteIfChanged(MappingSource::kDerived, entry.mMinValueParamId, 0.0f);
    WriteIfChanged(MappingSource::kDerived, entry.mMaxValueParamId, 1.0f);
    const MappingEnvelopeParams& e = entry.mEnvelope;
    // Envelopes of fewer than two points are refused when the slot is built.
    if (e.mPointXCount < 2 || e.mPointYCount < 2)
        return;
    // The first two points become (0, 0) and (1, 1), a linear response. The point count is written
    // as a fraction of the capacity, so an envelope with room for 8 points gets 1/8 = 0.125.
    WriteIfChanged(MappingSource::kDerived, e.mPointXParamIds[0], 0.0f);
    WriteIfChanged(MappingSource::kDerived, e.mPointYParamIds[0], 0.0f);
    WriteIfChanged(MappingSource::kDerived, e.mPointXParamIds[1], 1.0f);
    WriteIfChanged(MappingSource::kDerived, e.mPointYParamIds[1], 1.0f);
    WriteIfChanged(MappingSource::kDerived, e.mPointCountParamId, 1.0f / static_cast<float>(e.mPointXCount));
}

// Adds a parameter to the macro being edited, in the first position after the last used one.
// Nothing is assigned when no macro family is found, when the last position is taken, or when a
// part's macro is given a parameter of slot 0.
void ParamMappingMgr::AssignToSelectedMacro(int32_t paramId)
{
    if (paramId == kNone || mSelectedSlot >= 3)
        return;
    const uint32_t m = GetSelectedMacroIndex();
    const MappingFamily* live = FindMacroFamily(mSlotMappings[mSelectedSlot], m);
    if (live == nullptr)
        return;
    // A copy, because SetMapping below works on the live tables while the id lists are still
    // needed.
    const MappingFamily family = *live;
    uint32_t paramSlot = 0;
    if (mSelectedSlot != 0 && SlotOf(paramId, paramSlot) && paramSlot == 0)
    {
        CLog::Log("macro", kLogWarning, "Cannot assign main parameter on a macro of a part.");
        return;
    }
    std::vector<int32_t> stored;
    for (int32_t p : family.mMappingParamIds)
    {
        const int32_t v = GetAssignedTarget(p, -2);
        // A parameter already on this macro is not added twice. It only becomes the assign target,
        // and map-assign mode stays as it was.
        if (v != kNone && v == paramId)
        {
            SetMapAssignTarget(paramId);
            RefreshMacroPanel();
            return;
        }
        stored.push_back(v);
    }
    if (stored.empty() || stored.back() != kNone)
        return; // the macro is full
    // Walks back from the last position over the free ones. With targets {A, B, none, none} the
    // index goes from 3 to 2, so the new target follows B. A gap before the last used position is
    // not filled.
    std::size_t index = stored.size() - 1;
    while (index > 0 && stored[index - 1] == kNone)
        --index;
    mMapAssignTargetParamId = At(family.mSourceParamIds, 0);
    SetMapping(mMapAssignTargetParamId, paramId, static_cast<int32_t>(index));
    SetMapAssignTarget(paramId);
    EndMapAssignAfterAssignment();
    // The family is looked up again rather than reached through the earlier pointer, and its
    // stored target is brought in line with what the mapping parameter now says.
    if (mSelectedSlot < 3)
        if (MappingFamily* f = FindMacroFamily(mSlotMappings[mSelectedSlot], GetSelectedMacroIndex()))
            if (index < f->mTargetParamIds.size() && index < f->mMappingParamIds.size())
                f->mTargetParamIds[index] =
                    GetAssignedTarget(f->mMappingParamIds[index], static_cast<int32_t>(mSelectedSlot));
}

// Maps a slot 0 source to a target given by name in the destination slot. False means that the
// source or the target name was not found. With an unknown target name SetMapping is still called
// with kNone, so the source's mapping is released.
bool ParamMappingMgr::AssignTargetByName(const std::string& sourceName, const std::string& targetName, int32_t index,
                                         int32_t depth)
{
    SetMapAssignMode(false);
    const auto source = MainSlotParamId(sourceName);
    uint32_t slot = 0;
    if (!source || !SlotOf(*source, slot))
        return false;
    const auto infoIt = mSlotMappings[slot].mMappableParams.find(*source);
    if (infoIt == mSlotMappings[slot].mMappableParams.end())
        return false;
    int32_t d = DestinationSlot(infoIt->second);
    // -2 cannot be used to ask for a slot's instrument, so the descriptor's choice is replaced by
    // the stored target slot or the current slot.
    if (d == -2)
        d = infoIt->second.mTargetSlot >= 0 ? infoIt->second.mTargetSlot : static_cast<int32_t>(mCurrentSlot);
    int32_t target = kNone;
    bool result = false;
    if (const auto id = SlotParamId(mController->GetSlotInstrumentId(static_cast<uint32_t>(d)), targetName, d))
    {
        result = true;
        target = *id;
        // Follows up to depth links when the named target is itself a mirror. With depth 1, a name
        // that gives P, where P leads to Q, maps the source to Q. A parameter that is not mappable
        // ends the walk and is kept; a mappable one with several mappings or no link gives kNone.
        // The guard stops a loop of mirrors after 16 steps.
        for (int32_t guard = 0; depth > 0 && guard < 16; ++guard)
        {
            const ParamDescriptor& td = Descriptor(target);
            if (!td.HasMappingFlag(Mappable))
                break;
            int32_t next = kNone;
            if (td.mNbMapping == 1 && FindMappingOfParam(target, next))
            {
                target = next;
                --depth;
            }
            else
            {
                target = kNone;
                break;
            }
        }
    }
    if (const auto changed = ReservedInternal(MappingReserved::kHardwareMappingChanged, mSelectedSlot))
        Write(MappingSource::kGesture, *changed, 1.0f);
    SetMapping(*source, target, index);
    // The current preset is modified, and its listeners (the editor's
    // modified mark) hear of it.
    if (mPresetManager != nullptr)
        mPresetManager->SelectPresetOfSlot(-1, 0, -1);
    return result;
}

// Enters map-assign mode for a named source of slot 0. UpdateMapAssignTarget makes a first choice,
// which is then overruled: a source that drives a macro has no assign target, and one that drives
// a plain parameter uses that parameter. The id chosen is also written as the MIDI CC assignment
// target, unless it is kNone.
int32_t ParamMappingMgr::StartMapAssign(const std::string& sourceName)
{
    const auto source = MainSlotParamId(sourceName);
    if (!source)
        return kNone;
    SetMapAssignMode(true);
    int32_t t = UpdateMapAssignTarget(*source);
    int32_t x = kNone;
    if (IsMappedToMacro(*source))
    {
        mMapAssignTargetParamId = kNone;
        t = kNone;
    }
    else if (IsMappedToPlainParam(*source) && FindMappingTarget(*source, x, 0))
    {
        mMapAssignTargetParamId = *source;
        t = x;
        SetMapAssignTarget(x);
    }
    if (t != kNone)
        if (const auto ccTarget = ReservedInternal(MappingReserved::kMidiCcAssignmentTarget))
            Write(MappingSource::kEdit, *ccTarget, static_cast<float>(t));
    return kNone;
}

// Chooses the parameter that map-assign mode works on and publishes what it is mapped to. Only a
// mappable source with exactly one mapping qualifies; any other, kNone included, clears the
// choice.
int32_t ParamMappingMgr::UpdateMapAssignTarget(int32_t source)
{
    uint32_t slot = 0;
    // 3 is one past the last slot and marks a source that belongs to none, so the lookup below is
    // skipped.
    if (source != kNone && !SlotOf(source, slot))
        slot = 3;
    const MappableParamInfo* info = nullptr;
    if (slot < 3)
        if (const auto it = mSlotMappings[slot].mMappableParams.find(source); it != mSlotMappings[slot].mMappableParams.end())
            info = &it->second;
    if (info == nullptr || !Descriptor(source).HasMappingFlag(Mappable) || info->mNbMapping != 1)
        mMapAssignTargetParamId = kNone;
    else
    {
        int32_t x = kNone;
        // In order of preference: the source itself if it may be assigned, then the parameter it
        // already targets, then the first unmapped assignable parameter that belongs to the
        // selected slot.
        if (Descriptor(source).HasMappingFlag(MapAssignable))
            mMapAssignTargetParamId = source;
        else if (FindMappingTarget(source, x, 0))
            mMapAssignTargetParamId = x;
        else
            for (const auto& [q, qInfo] : mSlotMappings[slot].mMappableParams)
            {
                const ParamDescriptor& qd = Descriptor(q);
                int32_t qt = kNone;
                if (qd.HasMappingFlag(Mappable) && qd.HasMappingFlag(MapAssignable) &&
                    qd.mMappedSlot == static_cast<int32_t>(mSelectedSlot) && !FindMappingTarget(q, qt, 0))
                {
                    mMapAssignTargetParamId = q;
                    // The source is linked to the free parameter just found. The loop must end
                    // right here, as SetMapping works on the tables being iterated.
                    SetMapping(source, q, 0);
                    break;
                }
            }
    }
    if (const auto published = Reserved(MappingReserved::kCurrentMapAssignTargetParamId))
    {
        // The published value is a parameter id stored as a float, or -1 when the assign target
        // has no target of its own. An assign target mapped to id 120 publishes 120.
        float value = -1.0f;
        int32_t first = kNone;
        if (mMapAssignTargetParamId != kNone && (info == nullptr || info->mNbMapping <= 1) &&
            FindMappingTarget(mMapAssignTargetParamId, first, 0))
            value = static_cast<float>(first);
        Write(MappingSource::kEdit, *published, value);
    }
    return mMapAssignTargetParamId;
}

// A macro is recognized by its descriptor having more than one mapping, so a source that targets a
// mirror gives false.
bool ParamMappingMgr::IsMappedToMacro(int32_t source) const
{
    uint32_t slot = 0;
    if (!SlotOf(source, slot) || mSlotMappings[slot].mMappableParams.count(source) == 0)
        return false;
    int32_t t = kNone;
    return FindMappingTarget(source, t, 0) && mController->FindParamInterface(static_cast<uint32_t>(t)) != nullptr &&
           Descriptor(t).mNbMapping > 1;
}

// Plain means that the target is not mappable itself. A source without a target also counts as
// plain, but only while slot 0 is selected.
bool ParamMappingMgr::IsMappedToPlainParam(int32_t source) const
{
    uint32_t slot = 0;
    if (!SlotOf(source, slot) || mSlotMappings[slot].mMappableParams.count(source) == 0)
        return false;
    int32_t t = kNone;
    if (!FindMappingTarget(source, t, 0))
        return mSelectedSlot == 0;
    return mController->FindParamInterface(static_cast<uint32_t>(t)) != nullptr &&
           !Descriptor(t).HasMappingFlag(Mappable);
}

// Follows mirrors from the parameter until one of them is a macro of its slot. The number counts
// from 1, so the third entry of mMacroParamIds gives 3. When the result is false, macroNumber is
// left untouched.
bool ParamMappingMgr::GetMacroIndexOfParam(int32_t paramId, uint32_t& macroNumber) const
{
    // A chain of mirrors that loops ends after as many steps as there are
    // mappable parameters.
    for (int32_t guard = 0; guard < 64; ++guard)
    {
        uint32_t slot = 0;
        if (!SlotOf(paramId, slot))
            return false;
        const std::vector<int32_t>& macros = mSlotMappings[slot].mMacroParamIds;
        if (const auto it = std::find(macros.begin(), macros.end(), paramId); it != macros.end())
        {
            macroNumber = static_cast<uint32_t>(it - macros.begin()) + 1;
            return true;
        }
        int32_t next = kNone;
        if (!FindMappingOfParam(paramId, next))
            return false;
        paramId = next;
    }
    return false;
}

bool ParamMappingMgr::GetMacroIndexOfParamName(const std::string& name, uint32_t& macroNumber) const
{
    const auto id = MainSlotParamId(name);
    return id && GetMacroIndexOfParam(*id, macroNumber);
}

// Turns the normalized value of the macro-edited parameter into an index from 0. A missing
// parameter gives the largest uint32_t, which callers must not use as an index.
uint32_t ParamMappingMgr::GetSelectedMacroIndex() const
{
    const auto edited = Reserved(MappingReserved::kMacroEdited);
    if (!edited)
        return std::numeric_limits<uint32_t>::max();
    const BaseParameter& p = mController->GetParamInterface(static_cast<uint32_t>(*edited));
    const auto n = static_cast<int64_t>(p.GetItemCount());
    if (n <= 0)
        return 0;
    const float v = p.GetValue().IsFloat() ? p.GetValue().GetFloat() : 0.0f;
    // With 4 macros, a value of 2/3 gives 2.67 and so index 2. A value of 1 gives 4, which the
    // clamp brings down to 3, the last macro.
    const double k = std::trunc(static_cast<double>(n) * static_cast<double>(v));
    return static_cast<uint32_t>(std::clamp(k, 0.0, static_cast<double>(n - 1)));
}

// The counterpart of GetSelectedMacroIndex: index i of n is written as i / (n - 1), so index 2 of
// 4 becomes 2/3 and reads back as 2. A single macro is written as 0, which avoids dividing by
// zero.
void ParamMappingMgr::SelectMacro(uint32_t macroIndex)
{
    const auto edited = Reserved(MappingReserved::kMacroEdited);
    if (!edited)
        return;
    const uint64_t n = mController->GetParamInterface(static_cast<uint32_t>(*edited)).GetItemCount();
    const float value = n <= 1 ? 0.0f : static_cast<float>(macroIndex) / static_cast<float>(n - 1);
    Write(MappingSource::kGesture, *edited, value);
}

// ---- repair of macro ranges ---------------------------------------------------------

bool ParamMappingMgr::FixMacroRanges(uint32_t slot, uint32_t macroIndex)
{
    if (slot >= 3 || mSlotMappings[slot].mInstrumentId == 0)
        return false;
    if (slot != mSelectedSlot)
    {
        mSelectedSlot = slot;
        mCurrentSlot = slot;
        LoadCurrentSlot(MappingSource::kEdit, false, false, false, 0, std::nullopt);
    }
    SelectMacro(macroIndex);
    const MappingFamily* f = FindMacroFamily(mSlotMappings[slot], macroIndex);
    if (f == nullptr)
        return false;
    const int32_t m = At(f->mSourceParamIds, 0);
    // Copies of the id lists, since the SetMapping calls in the loop change the family they come
    // from.
    const std::vector<int32_t> mappingParams = f->mMappingParamIds;
    const std::vector<int32_t> mins = f->mMinValueParamIds;
    const std::vector<int32_t> maxs = f->mMaxValueParamIds;
    bool repaired = false;
    for (std::size_t i = 0; i < mappingParams.size(); ++i)
    {
        const int32_t t = GetAssignedTarget(mappingParams[i], static_cast<int32_t>(slot));
        if (t == kNone || mController->FindParamInterface(static_cast<uint32_t>(t)) == nullptr)
            continue;
        const float before = FloatValue(t);
        const float lo = At(mins, i) != kNone ? FloatValue(At(mins, i)) : 0.0f;
        const float hi = At(maxs, i) != kNone ? FloatValue(At(maxs, i)) : 1.0f;
        // The negated test also catches a minimum that is not a number. A missing minimum or
        // maximum knob counts as 0 or 1 and never triggers a repair.
        if (!(lo >= 0.0f) || hi > 1.0f)
        {
            CLog::Log("gui", kLogWarning, "Unmap - remap parameter at idx ", i);
            // Releasing and taking the same target again resets its range: a minimum of -0.2 comes
            // back as 0 and the maximum as 1. Both steps go through SetMapping, so they are
            // recorded for undo like any other change.
            SetMapping(m, kNone, static_cast<int32_t>(i));
            SetMapping(m, t, static_cast<int32_t>(i));
            repaired = true;
        }
        // The remap is meant to leave the target's value alone. A difference is only logged, and
        // the new value stays.
        const float after = FloatValue(t);
        if (after != before)
            CLog::Log("gui", kLogError, "Invalid fix changing value from ", before, " to ", after);
    }
    if (repaired)
    {
        const float v = FloatValue(m);
        CLog::Log("gui", kLogWarning, "Reset the macro value (to force update of slot 0 parameter) to ", v);
        SetTotalValue(MappingSource::kGesture, m, v);
        return true;
    }
    CLog::Log("gui", kLogWarning, "No changes.");
    return false;
}

// Runs the repair over macros 0 to 3 of each slot, with the parts included only for a multi. Slot
// 0 comes last, so it ends up selected if it holds an instrument.
bool ParamMappingMgr::FixMacroRangesOfPreset(bool multi)
{
    bool repaired = false;
    std::vector<uint32_t> slots;
    if (multi)
        slots = {1, 2};
    slots.push_back(0);
    for (uint32_t slot : slots)
        for (uint32_t macro = 0; macro < 4; ++macro)
            repaired = FixMacroRanges(slot, macro) || repaired;
    return repaired;
}

} // namespace Korvane::WrapperLib
