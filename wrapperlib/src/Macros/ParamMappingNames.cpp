// What the user sees of the mappings: the names that mapped parameters show,
// the summary of the current slot's mappings and the target candidates of a
// mappable parameter, and the texts and indicators of the parameter
// selectors registered in mParamSelectors.
#include <algorithm>
#include <cmath>

#include "wrapperlib/Macros/ParamMappingInternal.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Macros/ParamSelector.h"
#include "jucekorvanelib/Midi/IMidiAssignmentManager.h"
#include "wrapperlib/Params/BaseParameter.h"

namespace Korvane::WrapperLib {

using namespace MappingInternal;

namespace {

// The item index of a discrete parameter with `count` items at value v.
int32_t DiscreteIndex(std::size_t count, float v)
{
    // An empty item list gives index 0. Without this test, count - 1 would wrap round to a huge
    // upper bound for the clamp below.
    if (count == 0)
        return 0;
    // The range 0..1 is cut into count equal parts. With 4 items, 0.6 gives trunc(2.4) = 2, while
    // 1.0 gives 4, which the clamp brings back to the last index, 3.
    const double k = std::trunc(static_cast<double>(count) * static_cast<double>(v));
    return static_cast<int32_t>(std::clamp(k, 0.0, static_cast<double>(count - 1)));
}

} // namespace

// Picks the display rule that applies to a parameter name right now. The first match wins, so a
// conditional rule has to stand before an unconditional one for the same parameter, or it is never
// reached. The result points into `rules` and lasts only as long as that vector is unchanged; null
// means that no rule applies.
const ParamDisplay* ParamMappingMgr::FindDisplayRule(const std::vector<ParamDisplay>& rules, const std::string& name,
                                                     int32_t instrumentId, uint32_t slot) const
{
    for (const ParamDisplay& rule : rules)
    {
        if (rule.mParam != name)
            continue;
        if (rule.mCondParam.empty())
            return &rule;
        const auto cond = SlotParamId(instrumentId, rule.mCondParam, static_cast<int32_t>(slot));
        // A condition parameter that does not resolve in this slot, or is not registered, rules
        // out this one rule and the search goes on. The test also has to come before the
        // descriptor and value of that parameter are read.
        if (!cond || mController->FindParamInterface(static_cast<uint32_t>(*cond)) == nullptr)
            continue;
        const ParamDescriptor& d = Descriptor(*cond);
        if (!d.mIsDiscrete)
            continue;
        // The condition compares item indices, not raw values: with 2 items, a value of 0.5 or
        // more is index 1.
        if (DiscreteIndex(d.GetItemList().mNames.size(), FloatValue(*cond)) == rule.mCondDiscreteValue)
            return &rule;
    }
    return nullptr;
}

// Follows a parameter along its single mappings until it finds the name to show. `name` is
// overwritten on each pass, so the last parameter reached decides it, while `prefix` is only
// appended to, so a caller may pass in a first part, as UpdateSelectorNames does. An empty name on
// return means that a mappable on the way has no target.
void ParamMappingMgr::ComputeMappedDisplayName(int32_t id, std::string& name, std::string& prefix) const
{
    // A chain of mirrors is followed at most this deep.
    for (int32_t depth = 0; depth < 16; ++depth)
    {
        // On the first pass this leaves `name` as the caller passed it; on a later pass the name
        // found one step earlier stays.
        if (mController->FindParamInterface(static_cast<uint32_t>(id)) == nullptr)
            return;
        const ParamDescriptor& d = Descriptor(id);
        // The descriptor's own name is the fallback for the early returns below.
        name = d.mDisplayName;
        uint32_t s = 0;
        if (!SlotOf(id, s) || s >= 3)
            return;
        // Two instrument ids are in use: the one stored with the slot's mappings indexes
        // mInstrumentMappingData and so needs the range check, while the controller's id serves to
        // resolve parameter names.
        const int32_t product = mSlotMappings[s].mInstrumentId;
        if (product < 0 || product >= static_cast<int32_t>(kProductCount))
            return;
        const int32_t instrument = mController->GetSlotInstrumentId(s);
        const ParamMappingInstrumentData& data = mInstrumentMappingData[static_cast<std::size_t>(product)];
        const ParamDisplay* rule = FindDisplayRule(data.mDisplays, d.mName, instrument, s);
        const ParamDisplayName* pair = nullptr;
        for (const ParamDisplayName& candidate : data.mDisplayParamNames)
            if (SlotParamId(instrument, candidate.mName, static_cast<int32_t>(s)) == id)
            {
                pair = &candidate;
                break;
            }
        // A display-name pair takes precedence over a display rule. If the pair's source parameter
        // cannot be resolved, the rule is still not consulted, and the walk goes on with the
        // mapping below.
        if (pair != nullptr)
        {
            if (const auto source = SlotParamId(instrument, pair->mDisplayParamName, static_cast<int32_t>(s));
                source && mController->FindParamInterface(static_cast<uint32_t>(*source)) != nullptr)
            {
                const std::string text =
                    mController->GetParamInterface(static_cast<uint32_t>(*source)).GetValue().GetString();
                // An empty text keeps the descriptor's name, but the walk ends here all the same.
                if (!text.empty())
                    name = text;
                return;
            }
        }
        else if (rule != nullptr)
        {
            name = rule->mDisplayName;
            return;
        }
        if (!d.HasMappingFlag(Mappable))
            return;
        const auto it = mSlotMappings[s].mMappableParams.find(id);
        if (it == mSlotMappings[s].mMappableParams.end())
            return;
        // With two or more mappings there is no single target to borrow a name from. A macro of
        // the current slot then shows the name given to it, if that is not empty, and everything
        // else keeps the descriptor's name.
        if (it->second.mNbMapping >= 2)
        {
            const std::vector<int32_t>& macros = mSlotMappings[mCurrentSlot < 3 ? mCurrentSlot : 0].mMacroParamIds;
            const auto m = std::find(macros.begin(), macros.end(), id);
            if (m != macros.end())
            {
                const auto k = static_cast<std::size_t>(m - macros.begin());
                const std::vector<std::string>& names = mSlotMappings[mCurrentSlot].mMacroNames;
                if (k < names.size() && !names[k].empty())
                    name = names[k];
            }
            return;
        }
        int32_t u = kNone;
        uint32_t us = 0;
        if (!FindMappingTarget(id, u, 0) || !SlotOf(u, us))
        {
            // A single mapping without a target has nothing to show. The empty name is the signal
            // for this: GetMappedDisplayName then drops the prefix too, and UpdateSelectorNames
            // reports the selector as undefined.
            name.clear();
            return;
        }
        // The prefix depends on the slot of the target, and is added in walking order, so the part
        // of the outermost mappable comes first.
        if (const MappedParamDesc* desc = DescOf(it->second); desc != nullptr && us < 3)
            prefix += desc->mSlotPrefixes[us];
        // The next pass treats the target as the parameter to name, which is how a mirror of a
        // mirror gets the name at the end of the chain.
        id = u;
    }
}

// Gives the name from ComputeMappedDisplayName, with the collected prefix if asked. An empty name
// stays empty even with withPrefix, so a prefix never stands alone.
std::string ParamMappingMgr::GetMappedDisplayName(int32_t id, bool withPrefix) const
{
    if (id == kNone)
        return {};
    std::string name;
    std::string prefix;
    ComputeMappedDisplayName(id, name, prefix);
    if (!withPrefix)
        return name;
    return name.empty() ? std::string() : prefix + name;
}

// Renames a parameter and then those that take their name from it, going against the direction of
// the mappings. If A maps to B and B maps to C, a refresh of C renames C, then B, then A.
void ParamMappingMgr::RefreshMappedNames(int32_t id)
{
    // Each id is renamed once per refresh, so mappings that form a cycle end.
    std::vector<int32_t> pending{id};
    std::vector<int32_t> done;
    while (!pending.empty())
    {
        const int32_t a = pending.back();
        pending.pop_back();
        if (a == kNone || std::find(done.begin(), done.end(), a) != done.end() ||
            mController->FindParamInterface(static_cast<uint32_t>(a)) == nullptr)
            continue;
        done.push_back(a);
        mController->SetParamDisplayName(static_cast<uint32_t>(a), GetMappedDisplayName(a, true));
        DrivingMappingList list;
        GetDrivingMappings(a, list);
        // Sources whose mapping has an amount parameter are not followed, so the refresh stops
        // there.
        for (const DrivingMapping& m : list)
            if (m.mSourceId != kNone && m.mAmountParamId == kNone)
                pending.push_back(m.mSourceId);
    }
}

// Takes over a new macro name from its name parameter and brings the texts that depend on it up to
// date. The lists mMacroNameParamIds, mMacroNames and mMacroParamIds run in parallel: the position
// k found in the first is used in the other two. Nothing happens while mSuspended is set.
void ParamMappingMgr::OnMacroNameChanged(int32_t paramId)
{
    if (mSuspended || mController->FindParamInterface(static_cast<uint32_t>(paramId)) == nullptr ||
        !Descriptor(paramId).HasMappingFlag(IsMacroNameParam))
        return;
    uint32_t s = 0;
    // A parameter outside the three slots is looked up in slot 0; the search below still rejects
    // it if it is not listed there.
    if (!SlotOf(paramId, s) || s >= 3)
        s = 0;
    SlotMappings& r = mSlotMappings[s];
    const auto it = std::find(r.mMacroNameParamIds.begin(), r.mMacroNameParamIds.end(), paramId);
    if (it == r.mMacroNameParamIds.end())
        return;
    mHasUnsavedMacroChange = true;
    const auto k = static_cast<std::size_t>(it - r.mMacroNameParamIds.begin());
    const ParamValue& value = mController->GetParamInterface(static_cast<uint32_t>(paramId)).GetValue();
    // The list may be shorter than the number of macros. Entries created in between stay empty,
    // which the readers of mMacroNames take as "no name given".
    if (r.mMacroNames.size() <= k)
        r.mMacroNames.resize(k + 1);
    // The name has to be stored before the updates below, because UpdateSelectorNames and
    // ComputeMappedDisplayName read it from mMacroNames.
    r.mMacroNames[k] = value.GetString();
    const int32_t m = At(r.mMacroParamIds, k);
    UpdateSelectorNames(m, kNone, -1);
    RefreshMappedNames(m);
    DrivingMappingList list;
    GetDrivingMappings(m, list);
    for (const DrivingMapping& d : list)
    {
        UpdateSelectorNames(d.mSourceId, m, -1);
        // This goes one level further up, to a mappable that targets the driving source, and
        // updates just the first one found.
        const std::vector<int32_t> targeting = GetMappablesTargeting(d.mSourceId);
        if (!targeting.empty())
            UpdateSelectorNames(targeting.front(), d.mSourceId, -1);
    }
}

// Sets the texts and signals of the selectors registered for `id`. `parentId` is the parameter
// whose name they show, normally the target of `id`, or kNone when there is none. `slotFilter`
// limits the update to selectors with that mapping index. An id that is not a mappable of its slot
// is ignored.
void ParamMappingMgr::UpdateSelectorNames(int32_t id, int32_t parentId, int32_t slotFilter)
{
    uint32_t s = 0;
    if (id == kNone || !SlotOf(id, s) || s >= 3)
        return;
    const auto info = mSlotMappings[s].mMappableParams.find(id);
    if (info == mSlotMappings[s].mMappableParams.end())
        return;
    std::string name;
    std::string prefix;
    uint32_t parentSlot = 0;
    if (parentId != kNone && SlotOf(parentId, parentSlot) && parentSlot < 3)
    {
        // The prefix of `id` itself is put in first and ComputeMappedDisplayName appends those
        // further down the chain. With "A " here and "B " one step on, the text starts with "A B
        // ".
        if (const MappedParamDesc* desc = DescOf(info->second); desc != nullptr)
            prefix = desc->mSlotPrefixes[parentSlot];
        ComputeMappedDisplayName(parentId, name, prefix);
    }
    const int32_t nbMapping = info->second.mNbMapping;
    // The macro whose mapped state the selectors show: the parent, or the
    // parameter itself without one.
    const int32_t owner = parentId != kNone ? parentId : id;
    const MappableParamInfo* ownerInfo = nullptr;
    uint32_t ownerSlot = 0;
    if (SlotOf(owner, ownerSlot) && ownerSlot < 3)
        if (const auto it = mSlotMappings[ownerSlot].mMappableParams.find(owner);
            it != mSlotMappings[ownerSlot].mMappableParams.end())
            ownerInfo = &it->second;

    const auto selectors = mSlotMappings[s].mParamSelectors.find(id);
    if (selectors == mSlotMappings[s].mParamSelectors.end())
        return;
    // A copy: a signal's receiver may record or drop selectors.
    const std::vector<ParamSelector*> widgets = selectors->second;
    for (ParamSelector* selector : widgets)
    {
        const int32_t filter = selector->GetSettings().mMappingIndex;
        // A filter of -1 also reaches the selectors of a parameter with one mapping, whatever
        // index they carry, since there is no other mapping they could stand for.
        if (filter == slotFilter || (slotFilter == -1 && nbMapping == 1))
        {
            // Without a parent, or with a parent that has no name, the text is cleared and the
            // selector is reported as undefined.
            const bool hasName = !name.empty();
            selector->SetText(selector->GetSettings().mShowPrefix && hasName ? prefix + name : name);
            selector->SetParamDefined(hasName);
            selector->repaint();
            selector->mSetParamDefinedSignal(hasName ? 1 : 0);
        }
        // A selector with index -1 stands for the macro as a whole. It may just have received an
        // empty text from the block above, so this block has to come second to give it the macro's
        // name, or the descriptor's name if none was given.
        if (filter == -1 && nbMapping > 1)
        {
            std::string macroName;
            const SlotMappings& cur = mSlotMappings[mCurrentSlot < 3 ? mCurrentSlot : 0];
            if (const auto m = std::find(cur.mMacroParamIds.begin(), cur.mMacroParamIds.end(), id);
                m != cur.mMacroParamIds.end())
            {
                const auto k = static_cast<std::size_t>(m - cur.mMacroParamIds.begin());
                if (k < cur.mMacroNames.size())
                    macroName = cur.mMacroNames[k];
            }
            selector->SetText(macroName.empty() ? Descriptor(id).mDisplayName : macroName);
            selector->repaint();
        }
        if (ownerInfo != nullptr && ownerInfo->mNbMapping > 1)
            UpdateSelectorMappedState(*selector, Descriptor(owner));
    }
}

// Tells a selector whether its macro has at least one assigned mapping. The search stops at the
// first one found.
void ParamMappingMgr::UpdateSelectorMappedState(ParamSelector& selector, const ParamDescriptor& macro)
{
    const auto first = MainSlotParamId(macro.mMappingParam);
    if (!first)
        return;
    bool mapped = false;
    for (uint64_t k = 0; k < macro.mNbMapping && !mapped; ++k)
    {
        // A macro's mapping parameters are taken to have consecutive ids from mMappingParam on:
        // with a first id of 200 and 4 mappings these are 200 to 203. Ids that are not registered
        // are passed over.
        const auto b = static_cast<uint32_t>(static_cast<uint64_t>(*first) + k);
        if (mController->FindParamInterface(b) != nullptr &&
            GetAssignedTarget(static_cast<int32_t>(b), -2) != kNone)
            mapped = true;
    }
    selector.mSetAssociatedMacroDefinedSignal(mapped ? 1 : 0);
}

// Lists the mappings of the current slot, one entry per family source. The hardware-mapped family
// is followed two steps, to the target and the target's own target; the plain mapped family is
// left out, and the remaining families are followed one step.
std::vector<MappingSummaryEntry> ParamMappingMgr::CollectMappingSummary() const
{
    std::vector<MappingSummaryEntry> result;
    if (mCurrentSlot >= 3)
        return result;
    for (const auto& [name, f] : mSlotMappings[mCurrentSlot].mFamilies)
    {
        if (name == kPlainMapped)
            continue;
        if (name == kHwMapped)
        {
            int32_t run = 0;
            for (std::size_t j = 0; j < f.mSourceParamIds.size(); ++j)
            {
                const int32_t source = f.mSourceParamIds[j];
                // Counts repeats of a source in neighbouring entries: sources 7, 7, 7, 9 get 0, 1,
                // 2, 0. Entries without a source always get 0.
                run = (j > 0 && source != kNone && f.mSourceParamIds[j - 1] == source) ? run + 1 : 0;
                MappingSummaryEntry e{source, kNone, kNone, run};
                int32_t t = kNone;
                if (FindMappingOfParam(source, t))
                {
                    e.mTarget = t;
                    int32_t tt = kNone;
                    if (FindMappingOfParam(t, tt))
                        e.mTargetOfTarget = tt;
                }
                result.push_back(e);
            }
            continue;
        }
        for (std::size_t j = 0; j < f.mSourceParamIds.size(); ++j)
            result.push_back({f.mSourceParamIds[j],
                              j < f.mMappingParamIds.size() ? GetAssignedTarget(f.mMappingParamIds[j], -2) : kNone,
                              kNone, static_cast<int32_t>(j)});
    }
    return result;
}

// Sets the step and bipolar indicators of the selectors that belong to the summary's sources. It
// depends on mTargetOfTarget, which CollectMappingSummary fills in for hardware-mapped sources
// alone, so the selectors of other sources are just reset.
void ParamMappingMgr::UpdateHardwareMappingIndicators()
{
    if (mCurrentSlot >= 3)
        return;
    SlotMappings& current = mSlotMappings[mCurrentSlot];
    const JuceKorvaneLib::IMidiAssignmentManager* midi = mMidiAssignmentManager;
    for (const MappingSummaryEntry& e : CollectMappingSummary())
    {
        const auto found = current.mParamSelectors.find(e.mSource);
        if (found == current.mParamSelectors.end())
            continue;
        const std::vector<ParamSelector*> widgets = found->second;
        for (ParamSelector* selector : widgets)
        {
            // The reset comes before the tests that may skip the entry. Otherwise a selector whose
            // mapping or MIDI controller has gone would keep its old indicators.
            selector->mSetNbDiscretizationStepsSignal(0);
            selector->mSetBipolarSignal(0);
        }
        // Indicators need the whole chain: a source mapped through to a final parameter, and at
        // least one MIDI controller assigned to that source.
        if (e.mTargetOfTarget == kNone || midi == nullptr || midi->GetControllersOfParam(e.mSource, false, false).empty())
            continue;
        const int32_t product = current.mInstrumentId;
        if (product < 0 || product > 110 || static_cast<std::size_t>(product) >= kProductCount ||
            mController->FindParamInterface(static_cast<uint32_t>(e.mTargetOfTarget)) == nullptr)
            continue;
        const ParamDescriptor& t = Descriptor(e.mTargetOfTarget);
        const std::vector<std::string>& bipolars = mInstrumentMappingData[static_cast<std::size_t>(product)].mBipolars;
        const bool bipolar = std::find(bipolars.begin(), bipolars.end(), t.mName) != bipolars.end();
        // A discrete parameter with exactly two items is shown as having two steps; longer item
        // lists keep the 0 set above.
        const bool twoItems = t.mIsDiscrete && t.GetItemList().mNames.size() == 2;
        for (ParamSelector* selector : widgets)
        {
            if (bipolar)
                selector->mSetBipolarSignal(1);
            if (twoItems)
                selector->mSetNbDiscretizationStepsSignal(2);
            if (selector->IsClickable())
            {
                selector->setInterceptsMouseClicks(true, true);
                selector->mEnableClickSignal(1);
            }
        }
    }
}

// Builds the list of targets that can be offered for a mappable parameter: the entries of the
// current mapping page, then the custom names stored in the current slot's family. Names that do
// not resolve in the destination slot are dropped without notice, and a source that is not
// mappable gives an empty list.
std::vector<DefaultTargetItem> ParamMappingMgr::GetDefaultTargetList(const std::string& sourceName, bool withPrefix)
{
    std::vector<DefaultTargetItem> result;
    if (mCurrentSlot >= 3)
        return result;
    const auto source = MainSlotParamId(sourceName);
    uint32_t slot = 0;
    if (!source || !SlotOf(*source, slot) || slot >= 3)
        return result;
    const auto infoIt = mSlotMappings[slot].mMappableParams.find(*source);
    if (infoIt == mSlotMappings[slot].mMappableParams.end())
        return result;
    const MappableParamInfo info = infoIt->second;
    const MappedParamDesc* desc = DescOf(info);
    if (desc == nullptr)
        return result;
    const uint32_t page = GetCurrentMappingPage(desc->mMappingType);
    if (page >= desc->mPages.size())
        return result;
    // This is a copy, so that adding the custom names does not change the page in the descriptor.
    DefaultParamList candidates = desc->mPages[page];
    // The index operator creates an empty family if the slot has none under this name, so this
    // lookup can change mFamilies.
    for (const std::string& name : mSlotMappings[mCurrentSlot].mFamilies[desc->mName].mCustomTargetNames)
    {
        DefaultParam custom;
        custom.mName = name;
        candidates.push_back(custom);
    }
    const int32_t w = info.mTargetSlot >= 0 ? info.mTargetSlot : static_cast<int32_t>(mCurrentSlot);
    // A destination of -1 or -2 means "not fixed": the mappable's own target slot is used, or the
    // current slot if that is negative. With mDestSlot -1, mTargetSlot -1 and current slot 2 the
    // result is 2; with mDestSlot 0 it is 0.
    const int32_t d = (desc->mDestSlot == -1 || desc->mDestSlot == -2) ? w : desc->mDestSlot;
    if (d < 0 || d >= 3)
        return result;
    for (const DefaultParam& candidate : candidates)
    {
        if (!candidate.mSelectable || candidate.mName == "-")
            continue;
        const auto t =
            SlotParamId(mController->GetSlotInstrumentId(static_cast<uint32_t>(d)), candidate.mName, d);
        if (!t || mController->FindParamInterface(static_cast<uint32_t>(*t)) == nullptr)
            continue;
        const std::string display =
            (withPrefix ? desc->mSlotPrefixes[static_cast<std::size_t>(d)] : std::string()) +
            GetMappedDisplayName(*t, withPrefix);
        if (display.empty())
            continue;
        const ParamDescriptor& td = Descriptor(*t);
        const bool mappable = td.HasMappingFlag(Mappable);
        if (mappable)
        {
            uint32_t ts = 0;
            const std::vector<int32_t>& macros =
                SlotOf(*t, ts) && ts < 3 ? mSlotMappings[ts].mMacroParamIds : mSlotMappings[0].mMacroParamIds;
            // A macro is not offered as a target, and neither is a mappable that already leads to
            // one, which the second test finds by looking one mapping ahead.
            if (std::find(macros.begin(), macros.end(), *t) != macros.end())
                continue;
            int32_t x = kNone;
            uint32_t macroNumber = 0;
            if (FindMappingOfParam(*t, x) && GetMacroIndexOfParam(x, macroNumber))
                continue;
        }
        result.push_back({mappable ? td.mMappedSlot : 0, candidate.mName, display});
    }
    return result;
}

// Records whether the editor is being built and refreshes the names of the current slot. Both
// calls, at the start and at the end of building, refresh the mapped parameters; the macros follow
// in the call that ends it. Before initialisation only the flag is set.
void ParamMappingMgr::SetGuiBuilding(bool building)
{
    mGuiBuilding = building;
    if (!mInitialized || mCurrentSlot >= 3)
        return;
    const SlotMappings& r = mSlotMappings[mCurrentSlot];
    // The entries of the mapped and hardware-mapped families, then the
    // macros of the current page (not while the editor is being built).
    std::vector<int32_t> sources;
    for (const std::string& family : {kPlainMapped, kHwMapped})
        if (const auto f = r.mFamilies.find(family); f != r.mFamilies.end())
            for (int32_t id : f->second.mSourceParamIds)
                if (id != kNone && std::find(sources.begin(), sources.end(), id) == sources.end())
                    sources.push_back(id);
    for (int32_t id : sources)
    {
        int32_t target = kNone;
        // A source without a mapping is passed with no parent, which clears the text of its
        // selector.
        UpdateSelectorNames(id, FindMappingOfParam(id, target) ? target : kNone, -1);
        RefreshMappedNames(id);
    }
    if (mGuiBuilding)
        return;
    // The loop runs over a copy, so it does not depend on the member list staying unchanged while
    // signals are sent and names are set.
    for (int32_t macro : std::vector<int32_t>(r.mMacroParamIds))
        if (macro != kNone)
        {
            UpdateSelectorNames(macro, kNone, -1);
            RefreshMappedNames(macro);
        }
}

} // namespace Korvane::WrapperLib
