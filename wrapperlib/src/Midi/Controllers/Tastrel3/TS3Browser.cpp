/*
 * Runs the browser of a controller keyboard as a state machine over filters, presets, part
 * replacement, part removal and preset editing, and sends the matching colours to the device.
 * Slots and hardware events end in SetState, and the exit and enter hooks then make the output
 * manager follow the change. A pending target marks the time between the two hooks and decides
 * whether presets may be shown and screens cleared. Colours depend on the selected part, the
 * preset on display and the controlled slot, and the global one is sent only when it changes.
 */
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Browser.h"

#include <cstdio>

#include "basictools/Log.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Format.h"
#include "wrapperlib/Midi/OutputHWManager.h"

namespace Korvane::WrapperLib {

namespace {
// Three errors of the browser go to this channel, trailing blank included.
constexpr const char* kTS3ErrorChannel = "controllers ";
}  // namespace

// Registers the signal and slots under the names that a description's connections use.
TS3Browser::TS3Browser(std::string name, OutputHWManager* manager) : MidiControllerBrowser(std::move(name), manager)
{
    RegisterSignal<void(int)>("EditPresetControlledSlotChanged", &mEditPresetControlledSlotChanged);
    RegisterSlot<void(int)>("SetEditPresetControl", [this](int n) {
        // A control that is already set causes no second part change and no repeated signals.
        if (n == mEditPresetControl)
            return;
        mEditPresetControl = n;
        // control 3 edits the parts; any other one a part of a two-part preset
        if (mManager)
            mManager->OnPartEdit(n == 3);
        // SelectPart goes first because SetControlledSlot reads the selected part back from the
        // manager. Control 3 and presets with one part stop before this step.
        if (n != 3 && IsTwoParts()) {
            if (mManager)
                mManager->SelectPart(n);
            SetControlledSlot(n);
        }
    });
    RegisterSlot<void(int)>("SetCurrentFilterCategory", [this](int n) {
        // Only stores the category; OnEnterState hands it to the manager when the filters are next
        // entered. A value outside 0 to 5 leaves the old one in place.
        if (n >= 0 && n <= 5)
            mFilterCategory = n;
        else
            KLOG(kTS3ErrorChannel, kLogError, "[TS3Browser] Trying to set a filter category that does not exists. ",
                 n);
    });
    RegisterSlot<void(int)>("SplitShortcutPressed", [this](int v) {
        if (mManager)
            mManager->SetSplitPointMode(v > 0);
    });
    RegisterSlot<void(int, int)>("PartShortcutPressed", [this](int part, int on) {
        if (mManager == nullptr || !mManager->IsModel("Tastrel mk3"))
            return;
        mManager->WriteInternalValue("ControlPartShortcuts", on >= 1 ? 1.0f : 0.0f);
        mManager->SetPartShortcutHeld(on > 0);
        // Other part numbers change only the held state, not the active part. The LED update comes
        // last so that it follows all the values set here.
        if (part == 0 || part == 1)
            mManager->SetPartTwoActive(part);
        mManager->UpdateOctaveTransposeLEDColors();
    });
    RegisterSlot<void()>("EnterEditPresetState", [this] { SetState(kEditingPreset, false); });
}

// Without a manager the answer is false, so the preset is treated as having one part.
bool TS3Browser::IsTwoParts() const
{
    // the preset on display, as the output manager last showed it
    return mManager != nullptr && mManager->GetLastPreset().IsTwoPart();
}

void TS3Browser::SetState(uint64_t state, bool back)
{
    // Valid states are numbered below kNoState, which is itself refused as a target.
    if (state >= kNoState) {
        KLOG(kTS3ErrorChannel, kLogError, "[TS3Browser] Trying to set a state that does not exists. ", state);
        return;
    }
    KLOG_LOC("controllers", kLogDebug, "Set state ", state);
    // Setting the current state again runs no hooks, so nothing is saved, reloaded or sent twice.
    if (state == mState)
        return;
    const uint64_t old = mState;
    // Stored before the transition, so UpdateGlobalColor and any nested SetState already work from
    // the new state.
    mState = state;
    TransitionState(old, state, back);
}

void TS3Browser::OnExitState(uint64_t from, uint64_t to, bool back)
{
    // Opens the transition; OnEnterState closes it by setting kNoState. CanShowPreset and
    // ClearScreens look at this value in between.
    mPendingTarget = to;
    // Read before the calls below, which may change the selection in the manager.
    const int32_t controlledPart = mManager ? mManager->GetBrowserSelectedPart() : 0;
    switch (from) {
    case kBrowsingFilters:
        if (mManager) {
            mManager->SetBrowsingMode(false);
            mManager->RequirePresetBrowser();
            if (controlledPart != 0 && to != kAddingOrReplacingPart)
                mManager->OnPartSelectedFromHardware();
            // forward from the filters to the presets: the results start at their first entry
            if (to == kBrowsingPresets && !back)
                mManager->HighlightFirstBrowserEntry();
        }
        break;
    case kAddingOrReplacingPart:
        // Going on to the filters is still part of the replacement, so the selected part and the
        // saved preset are left alone.
        if (to == kBrowsingFilters)
            break;
        if (mManager)
            mManager->RequirePresetBrowser();
        // Kept so that backing out of the removal can select the same part again.
        if (to == kRemovingPart2)
            mSavedControlledPart = controlledPart;
        if (mManager) {
            mManager->OnPartSelectedFromHardware();
            // backwards out of a replacement: the preset saved when it began
            if (back && !mSavedPresetPath.empty() && to != kRemovingPart2) {
                // The path is cleared after loading, so one saved preset is restored only once.
                mManager->LoadPresetFromPath(mSavedPresetPath);
                mSavedPresetPath.clear();
            }
        }
        break;
    case kRemovingPart2:
        if (back && mManager) {
            mManager->SelectPartFromHardware(mSavedControlledPart);
            // mState already holds the new target here, so this is a second transition nested in
            // the first. It does nothing if the target is the replacement state itself. A saved
            // part of 0 leaves the target as it is.
            if (mSavedControlledPart > 0)
                SetState(kAddingOrReplacingPart, false);
        }
        break;
    case kEditingPreset:
        if (mManager)
            mManager->OnEditPreset(false);
        break;
    default:
        break;
    }
    UpdateGlobalColor();
}

void TS3Browser::OnEnterState(uint64_t to)
{
    if (to == kBrowsingFilters && mManager) {
        // The flag is raised around both calls, so the manager can tell this restoring of the
        // category from a choice by the user.
        mManager->SetFilterRestorePending(true);
        mManager->SetBrowsingMode(true);
        mManager->SetFilterCategory(mFilterCategory);
        mManager->SetFilterRestorePending(false);
    }
    // back on the presets: the last preset shown again, with the preset
    // manager's modified state
    if (to == kBrowsingPresets && mManager) {
        mManager->ReadPresetModified();
        mManager->ShowPreset(mManager->GetLastPresetData(), false, false);
    }
    // a part is about to be replaced: the preset as it is now is kept
    if (to == kAddingOrReplacingPart && mManager) {
        mManager->RequirePresetBrowser();
        // Only the replacement of a selected part needs a copy to return to; with part 0 nothing
        // is saved.
        if (mManager->GetBrowserSelectedPart() != 0)
            mSavedPresetPath = mManager->SaveCurrentPresetToFile();
    }
    if (to == kEditingPreset && mManager)
        mManager->OnEditPreset(true);
    // Cleared after the work above, so the ShowPreset call still runs with kBrowsingPresets
    // pending, a value that CanShowPreset accepts.
    mPendingTarget = kNoState;
    UpdateGlobalColor();
}

void TS3Browser::UpdateGlobalColor()
{
    uint32_t colour = mControlledSlotColour;
    // In the filters the selected part decides the colour. mControlledSlotColour is not touched,
    // so it applies again once the filters are left.
    if (mState == kBrowsingFilters) {
        const int32_t part = mManager ? mManager->GetBrowserSelectedPart() : 0;
        colour = part == 1 ? kPart1Orange : part == 2 ? kPart2Green : kDefaultBlue;
    }
    if (colour == mLastGlobalColour)
        return;
    mLastGlobalColour = colour;
    // Six digits and the terminator fit in eight bytes because the mask removes the top byte. Only
    // the log text is masked; the message carries the full value.
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "%06X", static_cast<unsigned>(colour & 0xFFFFFFu));
    KLOG_LOC("controllers", kLogDebug, "Set global color: ", rgb);
    sendSignal(TS3Message(0).SetField(0, TS3Message::Colour{colour}).Serialise());
}

// Lower-case hex without leading zeros, top byte included: 0xFFFFFFFF gives "ffffffff" and 0x12
// gives "12".
std::string TS3Browser::ColourText(uint32_t colour)
{
    char text[12];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(colour));
    return text;
}

// Picks the colour by priority: the part selected in the browser, then a browsed preset, then a
// one-part preset, and only then the slot. The two signals can carry different numbers. For slot 2
// of a one-part preset, with no part selected and nothing browsed, slotOut is 2 and editOut is 0;
// for a browsed preset they are 0 and 2.
void TS3Browser::SetControlledSlot(int32_t slot)
{
    const bool twoParts = IsTwoParts();
    // another preset than the loaded one is on display: no part is controlled
    const bool browsed = mManager != nullptr && mManager->IsBrowsedDiffers();
    const int32_t controlledPart = mManager ? mManager->GetBrowserSelectedPart() : 0;
    int32_t slotOut = slot;
    int32_t editOut = slot;
    if (controlledPart == 1) {
        mControlledSlotColour = kPart1Orange;
    } else if (controlledPart == 2) {
        mControlledSlotColour = kPart2Green;
    } else if (browsed) {
        mControlledSlotColour = 0xFFFFFFFFu;
        slotOut = 0;
    } else if (!twoParts) {
        mControlledSlotColour = kDefaultBlue;
        editOut = 0;
    } else if (slot == 0) {
        mControlledSlotColour = kDefaultBlue;
    } else if (slot == 1) {
        mControlledSlotColour = kPart1Orange;
    } else if (slot == 2) {
        mControlledSlotColour = kPart2Green;
    } else {
        KLOG(kTS3ErrorChannel, kLogError, "[TS3Browser] Slot does not exist ", slot);
    }
    UpdateGlobalColor();
    mControlledSlotChanged(slotOut);
    mEditPresetControlledSlotChanged(editOut);
    // Uses only the slot and the number of parts, so it can differ from the global colour: with
    // part 1 selected and slot 2 of a two-part preset, the keyboard is orange and the text green.
    const uint32_t textColour = twoParts && slot != 0 ? (slot == 1 ? kPart1Orange : kPart2Green) : kDefaultBlue;
    mControlledSlotColorChanged(ColourText(textColour));
}

uint32_t TS3Browser::GetSlotColour(int32_t slot) const
{
    return slot == 1 ? kPart1Orange : slot == 2 ? kPart2Green : kDefaultBlue;
}

void TS3Browser::SelectHotswappedSlot(int32_t slot)
{
    // The part is selected before the state changes, because OnEnterState saves the current preset
    // only if a part is selected. Slot 0 changes the selection but not the state.
    if (mManager)
        mManager->SelectPartFromHardware(slot);
    if (slot > 0)
        SetState(kAddingOrReplacingPart, false);
}

bool TS3Browser::HandleEvent(const SysexEvent& event)
{
    if (mState == kRemovingPart2) {
        if (event.kind == SysexEvent::kEncoderPush) {
            // The removal happens on release. The press is consumed too, so the base class does
            // not act on it.
            if (!event.pressed) {
                if (mManager)
                    mManager->RemoveSlotOnCurrentPreset(2);
                // A forward change, so OnExitState does not select the saved part again.
                SetState(kBrowsingPresets, false);
            }
            return true;
        }
        // Turning is swallowed while the removal waits for an answer; other events still reach the
        // base class.
        if (event.kind == SysexEvent::kEncoderTurn)
            return true;
    }
    return MidiControllerBrowser::HandleEvent(event);
}

void TS3Browser::ClearScreens(bool force)
{
    // Without force, the screens are cleared only during a transition.
    if (!force && mPendingTarget == kNoState)
        return;
    for (uint16_t command = 1; command <= 8; ++command)
        SendMessage(TS3Message(command).SetField(0, TS3Message::Byte{0}).Serialise());
}

bool TS3Browser::CanShowPreset() const
{
    // Blocks preset output while the browser is on its way to any state other than the presets.
    return mPendingTarget == kNoState || mPendingTarget == kBrowsingPresets;
}

} // namespace Korvane::WrapperLib
