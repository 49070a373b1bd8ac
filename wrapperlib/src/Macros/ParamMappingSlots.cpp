// Slot selection and the reserved control parameters: which slot the macros
// and hardware controls address, how the slots are reloaded after a preset or
// controller change, map-assign mode and the hardware part buttons.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "wrapperlib/Macros/ParamMappingInternal.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Macros/MacroContentPanel.h"
#include "wrapperlib/Macros/ParamSelector.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

using namespace MappingInternal;

namespace {

// The slot that "MapControllerTab" selects: int(value * 3) limited to 0..2.
uint32_t SlotOfTabValue(float value)
{
    // The product is cut towards zero, so each slot covers a third of the range. SelectSlot writes
    // slot 2 as about 0.6667, which gives just over 2 and reads back as 2.
    // SelectSlotFromHardwareEvent writes part 1 as 0.5, which gives 1.5 and reads as 1, and part 2
    // as 1.0, which gives 3 and is limited to 2.
    const double k = std::trunc(static_cast<double>(value) * 3.0);
    // The limit is applied to the double, before the cast, because converting a negative double to
    // an unsigned type is undefined.
    return static_cast<uint32_t>(std::clamp(k, 0.0, 2.0));
}

// SelectSlot tests the same two instrument ids on its own, so a change to this set has to be made
// there as well.
bool IsTwoPartMulti(const JuceKorvaneLib::PresetDataId& id)
{
    return (id.mInstrumentId == 1 || id.mInstrumentId == 60) && id.mMode == 1 && id.mInstrumentPart1 != 0 &&
           id.mInstrumentPart2 != 0;
}

} // namespace

PresetLoadFlags PresetLoadFlags::Of(const JuceKorvaneLib::PresetData& preset)
{
    // The part-selection and part-lock flags live in memory only, in the
    // identity's two transient flags; no field holds a second part lock.
    const JuceKorvaneLib::PresetDataId& id = preset.mId;
    PresetLoadFlags f;
    f.mMulti = id.mMode;
    f.mPartSelection = id.mTransientFlag1;
    f.mPartLock1 = id.mTransientFlag2;
    // With this fixed to false, the slot 0 test in GetSlotLoadOptions depends on mPartLock1 alone.
    f.mPartLock2 = false;
    f.mUnnamed = id.mExtraFlag;
    f.mPlaylistPreset = id.mPlaylistPreset;
    f.mFirstHostVersion = id.mVintrixVersionFirst;
    f.mLastHostVersion = id.mVintrixVersionLast;
    return f;
}

const JuceKorvaneLib::PresetData& ParamMappingMgr::CurrentPreset() const
{
    // The function returns a reference, so the fallback has to outlive the call. Without a preset
    // manager, callers see a default-constructed preset instead of having to test for null.
    static const JuceKorvaneLib::PresetData empty;
    return mPresetManager != nullptr ? mPresetManager->GetCurrentPreset() : empty;
}

// Throws only when a preset manager exists without its browser controller; having no manager at
// all is accepted. The peers below skip a missing controller silently, so callers run this check
// first to make the wrong creation order visible.
void ParamMappingMgr::RequireBrowserController() const
{
    if (mPresetManager != nullptr && mPresetManager->FindPresetBrowserController() == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
}

// ---- the browser and keyboard peers ----------------------------------------------

namespace {

JuceKorvaneLib::PresetBrowserController* BrowserOf(JuceKorvaneLib::IPresetManager* manager)
{
    return manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
}

} // namespace

// Without a browser the answer is false, and SelectSlotFromHardwareEvent then leaves the tab
// parameter as it is.
bool ParamMappingMgr::BrowserPeers::HandleHardwarePartSelection(uint32_t selectedSlot, uint32_t partIndex)
{
    auto* browser = BrowserOf(mOwner.mPresetManager);
    return browser != nullptr && browser->HandleHardwarePartSelection(selectedSlot, partIndex);
}

// Used when the tab parameter changed and the browser has to follow. SelectSlot, which has already
// settled the slot itself, calls SetBrowserSelectedSlot instead.
void ParamMappingMgr::BrowserPeers::SelectBrowserSlot(uint32_t slot)
{
    if (auto* browser = BrowserOf(mOwner.mPresetManager))
        browser->SelectSlot(slot);
}

void ParamMappingMgr::BrowserPeers::SetBrowserSelectedSlot(uint32_t slot)
{
    if (auto* browser = BrowserOf(mOwner.mPresetManager))
        browser->SetSelectedSlot(slot);
}

void ParamMappingMgr::BrowserPeers::UpdatePartDisplay()
{
    // The display callback is optional and receives the slot selected at the time of the call, so
    // mSelectedSlot must be updated first.
    if (mOwner.mPartDisplay)
        mOwner.mPartDisplay(mOwner.mSelectedSlot);
}

// ---- writers of the reserved control parameters ----------------------------------

void ParamMappingMgr::SetMapAssignMode(bool on)
{
    // mMapAssignMode is not touched here. It changes in OnMapAssignModeChanged, once the write
    // comes back as a parameter notification. Without the reserved parameter the call does
    // nothing.
    if (const auto id = Reserved(MappingReserved::kMapAssignModeOn))
        Write(MappingSource::kEdit, *id, on ? 1.0f : 0.0f);
}

void ParamMappingMgr::SetPresetManagerMode(int32_t part)
{
    mPresetManagerMode = part;
    // Going to part 0 while slot 1 or 2 is selected ends map-assign mode; with slot 0 selected the
    // mode is kept.
    if (part == 0 && mSelectedSlot != 0)
        SetMapAssignMode(false);
}

void ParamMappingMgr::SetSplitPointMode(bool on)
{
    if (const auto id = Reserved(MappingReserved::kSplitPointMode))
        Write(MappingSource::kEdit, *id, on ? 1.0f : 0.0f);
}

void ParamMappingMgr::SetMapAssignTarget(int32_t id)
{
    // The id travels as a float, which holds whole numbers exactly up to 16777216. No target is
    // written as -1.
    if (const auto p = Reserved(MappingReserved::kCurrentMapAssignTargetParamId))
        Write(MappingSource::kEdit, *p, id == kNone ? -1.0f : static_cast<float>(id));
}

void ParamMappingMgr::NotifyMacroAssignedParamIdChanged(int32_t id, bool flag)
{
    const auto p = Reserved(MappingReserved::kMacroAssignedParamIdChanged);
    if (!p)
        return;
    // The id and the flag go into one 8-byte block, so listeners get both in a single parameter
    // change and never see a new id with an old flag.
    const int32_t block[2] = {id, flag ? 1 : 0};
    ParamValue value;
    value.SetData(block, sizeof block);
    mController->SetParamValue(MappingSource::kEdit, static_cast<uint32_t>(*p), value);
}

// ---- reactions --------------------------------------------------------------------

void ParamMappingMgr::OnMapAssignModeChanged(float value)
{
    // Map-assign mode and MIDI learn exclude each other without looping: this writes 0 to the
    // learn parameter, and OnMidiAssignChanged leaves map-assign mode only for values above 0. In
    // the other direction, the 0 written there skips this block.
    if (value > 0.0f)
    {
        // Map-assign mode ends MIDI learn.
        if (const auto learn = ReservedInternal(MappingReserved::kMidiAssign))
            Write(MappingSource::kEdit, *learn, 0.0f);
        if (const auto cc = ReservedInternal(MappingReserved::kMidiCcAssignmentTarget))
            Write(MappingSource::kEdit, *cc, -1.0f);
        UpdateMapAssignTarget(kNone);
    }
    // Must be set before the loop below, which reads it to choose what the selectors show.
    mMapAssignMode = value > 0.0f;
    // In map-assign mode every source's selectors show as defined, so that
    // each can be picked; outside it they show their own state again.
    if (mSelectedSlot >= 3)
        return;
    // The check above keeps the index within the three slots.
    const auto& selectors = mSlotMappings[mSelectedSlot].mParamSelectors;
    for (const MappingSummaryEntry& e : CollectMappingSummary())
    {
        const auto found = selectors.find(e.mSource);
        if (found == selectors.end())
            continue;
        // Looping over a copy keeps the iterators valid if a signal handler changes the list
        // recorded for this source.
        const std::vector<ParamSelector*> widgets = found->second;
        // The conditional operator binds more loosely than the or, so the signal carries 1 when
        // either the mode is on or the selector is defined.
        for (ParamSelector* selector : widgets)
            selector->mSetParamDefinedSignal(mMapAssignMode || selector->IsParamDefined() ? 1 : 0);
    }
}

void ParamMappingMgr::OnMacroEdited(int32_t source)
{
    // The comparison relies on the numeric order of the sources: those below kGesture leave the
    // assign target and the panel alone.
    if (source >= MappingSource::kGesture)
    {
        SetMapAssignTarget(kNone);
        if (mMacroContentPanel != nullptr)
            mMacroContentPanel->Refresh();
    }
}

void ParamMappingMgr::OnMidiAssignChanged(float value)
{
    if (value > 0.0f)
        SetMapAssignMode(false);
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->UpdateMacroRows();
}

void ParamMappingMgr::OnMapControllerTabChanged(float value, int32_t source)
{
    if (source == 4 || mSuspended)
        return;
    // From source 5 the value is a button state, not a tab position: above 0.5 means held. The
    // state is kept in slot 0's mark, which the tests for any held part button include.
    if (source == 5)
    {
        const bool held = value > 0.5f;
        SetSplitPointMode(held);
        mSlotMappings[0].mPartButtonHeld = held;
        return;
    }
    const uint32_t slot = SlotOfTabValue(value);
    // Writing the tab again with an unchanged value, as OnPartButtonChanged does, stops here and
    // reloads nothing.
    if (slot == mSelectedSlot)
        return;
    // Both slot fields are moved before anything is loaded or told, because the load, the browser
    // and the part display work on the new selection.
    mSelectedSlot = slot;
    mCurrentSlot = slot;
    // While a preset is loading only the selection moves. Otherwise the slot is reloaded with all
    // three load options off, so no default mappings are requested.
    if (mPresetManager != nullptr && !mPresetManager->IsPresetLoading())
        LoadCurrentSlot(MappingSource::kEdit, false, false, false, slot, std::nullopt);
    if (mPresetManager != nullptr)
    {
        RequireBrowserController();
        mSlotPeers->SelectBrowserSlot(slot);
    }
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->Refresh();
    SetMapAssignMode(false);
    if (mPresetManager != nullptr)
        mSlotPeers->UpdatePartDisplay();
}

// A press only marks the button; the slot is selected on release, once it is clear that the press
// was not part of a two-button hold or used together with a key. Only the exact values 1 and 0
// count as press and release.
void ParamMappingMgr::OnPartButtonChanged(uint32_t button, float value)
{
    if (mMapAssignMode)
    {
        CLog::Log("gui", kLogNotice, "Cannot process hw event to select slot : mapping in progress");
    }
    else if (value == 1.0f)
    {
        mSlotMappings[button].mPartButtonHeld = true;
        SetSplitPointMode(true);
        // Holding both part buttons is remembered until no button is held. Press 1, press 2,
        // release 1, release 2: the first release finds button 2 still held and keeps the mark,
        // the second clears it, and neither selects a slot.
        if (mSlotMappings[1].mPartButtonHeld && mSlotMappings[2].mPartButtonHeld)
            mBothPartButtonsHeld = true;
    }
    else if (value == 0.0f)
    {
        // A release without a recorded press, such as one whose press came during map-assign mode,
        // is ignored.
        if (!mSlotMappings[button].mPartButtonHeld)
            return;
        mSlotMappings[button].mPartButtonHeld = false;
        SetSplitPointMode(false);
        mHeldKeys.clear();
        const bool anyHeld = std::any_of(mSlotMappings.begin(), mSlotMappings.end(),
                                         [](const SlotMappings& s) { return s.mPartButtonHeld; });
        if (mBothPartButtonsHeld)
        {
            if (!anyHeld)
                mBothPartButtonsHeld = false;
        }
        else if (mKeyPressedWhileHeld)
        {
            // A key played during the hold uses up the gesture, so the release selects nothing.
            // The mark stays until the last button is up.
            if (!anyHeld)
                mKeyPressedWhileHeld = false;
        }
        else
            SelectSlotFromHardwareEvent(mSelectedSlot, button);
    }
    // The listeners of the selected slot hear it again.
    if (const auto tab = Reserved(MappingReserved::kMapControllerTab))
        Write(MappingSource::kEdit, *tab, FloatValue(*tab));
}

// Reserved control parameters are matched first and mostly end in their own handler; what is left
// is treated as a mapping target or a mapping parameter. Changes from sources 6 and 8 are dropped
// before any of this.
void ParamMappingMgr::ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source)
{
    if (source == 6 || source == 8)
        return;
    const auto pid = static_cast<int32_t>(id);
    // Values that are not floats read as 0 here, so the tests further down that need a real number
    // ask IsFloat again.
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    if (pid == mControls.mMidiControllerName)
    {
        if (source != 4 && !mSuspended)
        {
            // The flag is up only for the duration of this reload, so code reached from SelectSlot
            // can tell a controller change from other reasons to reload.
            mSelectingFromControllerChange = true;
            SelectSlot(0, {});
            mSelectingFromControllerChange = false;
        }
        return;
    }
    if (pid == mControls.mMapAssignModeOn)
    {
        OnMapAssignModeChanged(v);
        return;
    }
    // This branch does not return: after the reaction, the change still runs through the mapping
    // code below.
    if (pid == mControls.mMacroEdited)
        OnMacroEdited(source);
    else if (pid == mControls.mMidiAssign)
    {
        OnMidiAssignChanged(v);
        return;
    }
    else if (pid == mControls.mMapControllerTab)
    {
        OnMapControllerTabChanged(v, source);
        return;
    }
    else if (const auto first = mControls.mTabSelect1;
             first && mControls.mMapControllerTab && value.IsFloat() && pid >= *first && pid < *first + 3)
    {
        // The three tab-select ids are consecutive, so the distance from the first is the button
        // number: with a first id of 100, id 102 is button 2.
        OnPartButtonChanged(static_cast<uint32_t>(pid - *first), v);
        return;
    }

    // A part setting changed by the keyboard's part controls moves no
    // mapping; the mark holds while a part button stays held.
    if (mPartEditMark)
    {
        // The change that finds no button held clears the mark but is itself still dropped; the
        // next one is handled normally.
        if (std::none_of(mSlotMappings.begin(), mSlotMappings.end(),
                         [](const SlotMappings& s) { return s.mPartButtonHeld; }))
            mPartEditMark = false;
        return;
    }
    // A mapping target or a mapping parameter.
    if (value.IsFloat() && (source == 0 || source == 3 || source == 5 || source >= 10 ||
                            mController->GetUndoSystem().IsBusy()))
        SetTotalValue(source, pid, v);
    for (SlotMappings& s : mSlotMappings)
    {
        const auto it = s.mMappingParamIndex.find(pid);
        if (it == s.mMappingParamIndex.end())
            continue;
        const MappingParamRef ref = it->second;
        // The slot comes from the reference, and at() throws if it is out of range. The family
        // lookup creates an empty entry for an unknown name, and the size check then sends that
        // case to the log.
        MappingFamily& f = mSlotMappings.at(ref.mSlot).mFamilies[ref.mFamilyName];
        if (ref.mIndex < f.mTargetParamIds.size())
            f.mTargetParamIds[ref.mIndex] = GetAssignedTarget(pid, ref.mTargetSlot);
        else
            CLog::Log("parameters", kLogError,
                      "ParamMappingMgr - Mapping idx from paramlistener > mappings param ids size");
    }
    // Published once at the end, so the engine gets the result of the whole change and not its
    // intermediate states.
    PublishBaseValues();
}

// ---- slot selection ------------------------------------------------------------------

void ParamMappingMgr::GetSlotLoadOptions(const JuceKorvaneLib::PresetData& preset, uint32_t index, uint32_t slot,
                                         bool& loadMappings, bool& loadMacros, bool& changed,
                                         bool& loadPairedControls) const
{
    const PresetLoadFlags flags = PresetLoadFlags::Of(preset);
    const bool hasMacroData = PresetHasMacroAssignments(preset, static_cast<int32_t>(slot));
    // This is the one in-out argument: it gathers over the slots SelectSlot visits, while the
    // other three are set afresh for each slot.
    changed = changed || hasMacroData;
    loadMacros = !hasMacroData;
    bool hwChanged = false;
    if (const auto hw = ReservedInternal(MappingReserved::kHardwareMappingChanged, slot))
        hwChanged = FloatValue(*hw) > 0.0f;
    const bool hasMappingData = PresetHasHardwareAssignments(preset, slot);
    // Default hardware mappings load only when the preset brings none for this slot and the slot's
    // hardware mapping is not marked as changed. A missing mark counts as unchanged.
    loadMappings = !hasMappingData && !hwChanged;
    loadPairedControls = false;
    const bool blank = !flags.mUnnamed && flags.mPlaylistPreset == 0 && flags.mFirstHostVersion.empty();
    if (!flags.mPartSelection)
    {
        // Without a part selection the default macros may load even over macro data in the preset,
        // either because the hardware mapping is unchanged or because the preset is blank.
        if (!hwChanged || blank)
            loadMacros = true;
        if (!flags.mUnnamed)
            loadPairedControls = true;
    }
    if (flags.mMulti == 0)
    {
        // This can take back the choice made above: a preset with hardware assignments, no macro
        // data and no first host version keeps its macros unloaded if one of the three listed
        // flags also holds.
        if ((!flags.mUnnamed || flags.mPartSelection || flags.mPlaylistPreset != 0) && hasMappingData &&
            !hasMacroData && flags.mFirstHostVersion.empty())
            loadMacros = false;
    }
    else if (index != 0)
    {
        // When a single part is loaded, the other slots are left alone. With index 1, slot 2 loads
        // neither mappings nor macros, slot 0 loads them only under a part lock, and slot 1 keeps
        // the choices made above.
        if (slot == 0)
        {
            if (!flags.mPartLock1 && !flags.mPartLock2)
                loadMappings = loadMacros = false;
        }
        else if (slot != index)
            loadMappings = loadMacros = false;
    }
    // A preset saved with its macros cleared (the state of a factory preset
    // that a host set, saved as a preset) keeps them cleared: the default
    // destinations would give them targets and refit them, and the preset
    // would no longer sound as it was saved. A preset without the macros'
    // mappings (a factory file lists its sound alone) takes the defaults.
    if (loadMacros && PresetHoldsMacroMappings(preset, slot) &&
        !PresetHasMacroAssignments(preset, static_cast<int32_t>(slot)))
        loadMacros = false;
    // A restored host state keeps the mappings it carries.
    if (mKeepRestoredValues)
        loadMappings = loadMacros = loadPairedControls = false;
}

// Index 0 stands for the whole preset, 1 and 2 for one of its parts. The method decides which
// slots to reload, loads each with the options of GetSlotLoadOptions, then settles the selected
// slot and passes it on to the tab parameter and the browser.
void ParamMappingMgr::SelectSlot(uint32_t index, const std::function<void()>& onSlotLoaded)
{
    struct Counted
    {
        // Declared before the early return, so refused calls are counted too. It is destroyed
        // after the guard below, so the count rises only when the in-progress flags are down
        // again.
        std::atomic<uint32_t>& count;
        ~Counted() { ++count; }
    } counted{mSlotSelections};
    if (!mReady || mSlotSelectionLocked || !mInitialized)
        return;
    mSelectSlotInProgress = true;
    mSelectingSlot = true;
    struct Done
    {
        ParamMappingMgr& m;
        // Clearing the flags in a destructor also covers an exception thrown from a load or from
        // RequireBrowserController.
        ~Done() { m.mSelectingSlot = m.mSelectSlotInProgress = false; }
    } done{*this};

    const JuceKorvaneLib::PresetData& preset = CurrentPreset();
    const JuceKorvaneLib::PresetDataId& id = preset.mId;
    bool partEmpty = false;
    // Part n is child n - 1. A part beyond the end of the child list is not treated as empty.
    if (index != 0 && index - 1 < preset.mChildren.size())
        partEmpty = preset.mChildren[index - 1].mInstrumentId == 0;

    std::vector<uint32_t> slots;
    bool reselect = false;
    if (id.mInstrumentId != 60 && id.mInstrumentId != 1)
    {
        mSelectedSlot = 0;
        slots = {0};
        reselect = index != 0 && !partEmpty;
    }
    else if (!IsTwoPartMulti(id) && index == 0)
    {
        // At most one part counts here, and the first wins: slot 1 if the first part has an
        // instrument, otherwise slot 2, even when both are empty.
        mSelectedSlot = id.mInstrumentPart1 != 0 ? 1 : 2;
        slots = {mSelectedSlot};
    }
    else
    {
        // Slot 0 comes last on purpose: slots.back() becomes the selection below when nothing else
        // decides it.
        slots = {1, 2, 0};
        if (index == 2 && partEmpty)
        {
            mSelectedSlot = 1;
            slots = {1};
        }
        else if (index == 1 && partEmpty)
        {
            mSelectedSlot = 2;
            slots = {2};
        }
        else
        {
            if (IsTwoPartMulti(id))
                mSelectedSlot = 0;
            reselect = index != 0 && !partEmpty;
        }
    }

    bool changed = false;
    for (uint32_t s : slots)
    {
        // Set ahead of the load so that mCurrentSlot already names the slot being loaded, also for
        // the callback.
        mCurrentSlot = s;
        bool loadMappings = false;
        bool loadMacros = false;
        bool loadPairedControls = false;
        GetSlotLoadOptions(preset, index, s, loadMappings, loadMacros, changed, loadPairedControls);
        LoadCurrentSlot(4, loadMappings, loadMacros, loadPairedControls, s, std::nullopt);
        if (onSlotLoaded)
            onSlotLoaded();
    }
    if (reselect)
        GenerateMacros(static_cast<int32_t>(index), std::nullopt);

    bool selectionChanged = false;
    const auto tab = Reserved(MappingReserved::kMapControllerTab);
    if (tab && PresetLoadFlags::Of(preset).mPartSelection)
    {
        // With a part selection in the preset, the tab parameter overrides the slot chosen above.
        const uint32_t t = SlotOfTabValue(FloatValue(*tab));
        selectionChanged = t != mSelectedSlot;
        mSelectedSlot = t;
    }
    mCurrentSlot = mSelectedSlot;
    // After a changed selection or a part load, slot 0 is loaded again without defaults and the
    // selection stays. Otherwise the last loaded slot wins, even over the tab: with slots {0} and
    // the tab on slot 1, the selection returns to 0.
    if (slots.size() > 1 && (selectionChanged || reselect))
        LoadCurrentSlot(4, false, false, false, 0, std::nullopt);
    else if (!partEmpty)
        mCurrentSlot = mSelectedSlot = slots.back();
    // During a hardware slot event the tab is left alone, because SelectSlotFromHardwareEvent
    // writes it once the browser has accepted the part.
    if (tab && !mProcessingHwSlotEvent)
    {
        Write(MappingSource::kDerived, *tab, static_cast<float>(mSelectedSlot) * 0.33333334f);
        if (mPresetManager != nullptr)
        {
            RequireBrowserController();
            mSlotPeers->SetBrowserSelectedSlot(mSelectedSlot);
        }
    }
    mHasUnsavedMacroChange = changed;
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->UpdateMacroRows();
    PublishBaseValues();
}

void ParamMappingMgr::SelectSlotFromHardwareEvent(uint32_t selectedSlot, uint32_t partIndex)
{
    const auto tab = Reserved(MappingReserved::kMapControllerTab);
    if (!tab)
        return;
    mProcessingHwSlotEvent = true;
    struct Clear
    {
        // Covers the return without a preset manager and exceptions; the success path clears the
        // flag earlier.
        bool& flag;
        ~Clear() { flag = false; }
    } clear{mProcessingHwSlotEvent};
    if (mPresetManager == nullptr)
        return;
    RequireBrowserController();
    if (mSlotPeers->HandleHardwarePartSelection(selectedSlot, partIndex))
    {
        // Lowered before the write, so that reactions to the tab change no longer run as part of
        // the hardware event.
        mProcessingHwSlotEvent = false;
        CLog::Log("gui", kLogInfo, "Process hw event to select slot - idx = ", partIndex);
        Write(MappingSource::kEdit, *tab, static_cast<float>(partIndex) * 0.5f);
    }
}

// ---- base values for the engine ----------------------------------------------------

void ParamMappingMgr::PublishBaseValues()
{
    // Triple buffer: the message thread fills its back buffer and swaps it
    // with the middle one; the reader swaps the middle one with its front
    // buffer when a fresh one waits. Neither side ever waits for the other.
    if (!mBaseValuesDirty)
        return;
    mBaseValuesDirty = false;
    // The copy must be complete before the exchange, since from then on the reader may take this
    // buffer.
    mBaseValueBuffers[mBaseValueBack] = mBaseValues;
    // The middle value packs a buffer index with the fresh bit. With back 0 and middle 1, the
    // exchange leaves 0 marked fresh and returns 1, which becomes the next back buffer. Values the
    // reader never fetched are simply overwritten later.
    const uint32_t previous = mBaseValueMiddle.exchange(mBaseValueBack | kBaseValueFresh);
    mBaseValueBack = previous & kBaseValueIndexMask;
}

void ParamMappingMgr::CopyBaseValues(std::vector<std::pair<int32_t, float>>& out) const
{
    if (!mController->IsMessageThread())
    {
        // The front index goes back without the fresh bit, so until the next publish the reader
        // keeps using the same front buffer. That index is not shared or locked, which assumes one
        // reading thread.
        if ((mBaseValueMiddle.load() & kBaseValueFresh) != 0)
            mBaseValueFront = mBaseValueMiddle.exchange(mBaseValueFront) & kBaseValueIndexMask;
        const std::vector<std::pair<int32_t, float>>& front = mBaseValueBuffers[mBaseValueFront];
        // Values are appended; whatever the caller already has in the vector stays.
        out.insert(out.end(), front.begin(), front.end());
        return;
    }
    // On the message thread the live values are read directly, including changes not yet
    // published.
    const std::size_t n = mBaseValues.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        if (mBaseValues.size() != n)
        {
            CLog::Log("parameters", kLogError, "Base Value size change during the process. Previous size was:'", n,
                      "', new size is:'", mBaseValues.size(), "'");
            // If the list shrank, copying stops and the entries added so far remain. If it grew,
            // the first n entries are still copied.
            if (mBaseValues.size() < n)
                return;
        }
        out.push_back(mBaseValues[i]);
    }
}

} // namespace Korvane::WrapperLib
