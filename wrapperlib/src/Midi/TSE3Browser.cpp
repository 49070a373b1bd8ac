#include "wrapperlib/Midi/TSE3Browser.h"

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

TSE3Browser::TSE3Browser(Actions& actions) : mActions(actions)
{
    // The first state is set without entering it and without LEDs.
    mState = kBrowsingPresets;
    SetButtons(true);
    mStarted = true;
}

bool TSE3Browser::IsEditing() const
{
    return mState == kAddingOrReplacingPart || mState == kEditingParts || mState == kEditingPart1 ||
           mState == kEditingPart2;
}

bool TSE3Browser::GoTo(int32_t state)
{
    if (state == mState)
        return false;
    const int32_t old = mState;
    mPrevious = old;
    mState = state;
    // A new state object starts with its own fields.
    if (state == kBrowsingFilters)
        mFiltersValidated = false;
    if (state == kEditingPart1 || state == kEditingPart2)
        mPartTarget = 0;
    Exit(old, state);
    Enter(old);
    SetButtons(true);
    return true;
}

void TSE3Browser::Exit(int32_t state, int32_t next)
{
    switch (state)
    {
    case kBrowsingFilters:
        if (!mFiltersValidated)
            mActions.ValidateFilter(false);
        mActions.SetBrowsingMode(false);
        break;
    case kAddingOrReplacingPart:
        if (next != kBrowsingFilters)
            mActions.OnPartSelectedFromHardware();
        break;
    case kEditingPart1:
    case kEditingPart2:
        mActions.ResetSelectedPart();
        break;
    default:
        break;
    }
}

void TSE3Browser::Enter(int32_t previous)
{
    switch (mState)
    {
    case kBrowsingPresets:
        if (previous != kAddingOrReplacingPart)
            mActions.ShowBrowsedPreset();
        break;
    case kBrowsingFilters:
        mActions.SetBrowsingMode(true);
        break;
    case kAddingOrReplacingPart:
        if (mActions.GetSelectedPart() == 0)
            mActions.SelectPartFromHardware(mActions.GetManagerPart());
        mActions.ShowLastPreset();
        break;
    case kEditingParts:
        mActions.ShowPartRanges(mRangeItem, mRangeEditing);
        break;
    case kEditingPart1:
    case kEditingPart2:
        mActions.ShowPartOctave(mState - kEditingPart1 + 1);
        break;
    case kRemovePart2:
        mActions.ShowRemovePart2();
        break;
    default:
        break;
    }
}

bool TSE3Browser::OnValidate(bool pressed)
{
    switch (mState)
    {
    case kBrowsingFilters:
        mActions.ValidateFilter(pressed);
        return true;
    case kEditingParts:
        if (pressed)
        {
            mRangeEditing = !mRangeEditing;
            mActions.ShowPartRanges(mRangeItem, mRangeEditing);
        }
        return true;
    case kRemovePart2:
        return true;
    default:
        return false;
    }
}

bool TSE3Browser::OnBrowse(int32_t delta, float value)
{
    switch (mState)
    {
    case kBrowsingFilters:
        mActions.BrowseFilter(delta, value);
        return true;
    case kEditingParts:
        if (mRangeEditing)
            mActions.ChangeRangeValue(mRangeItem, delta);
        else
        {
            mRangeItem += delta;
            if (mRangeItem < 0)
                mRangeItem = 3;
            else if (mRangeItem == 4)
                mRangeItem = 0;
        }
        mActions.ShowPartRanges(mRangeItem, mRangeEditing);
        return true;
    case kEditingPart1:
    case kEditingPart2:
    {
        const int32_t part = mState - kEditingPart1 + 1;
        if (mPartTarget == 0)
        {
            mActions.ChangePartOctave(part, delta);
            mActions.ShowPartOctave(part);
        }
        else
            mActions.ChangePartMidiChannel(part, delta);
        return true;
    }
    case kRemovePart2:
        return true;
    default:
        return false;
    }
}

bool TSE3Browser::OnButton(int32_t index, bool pressed)
{
    if (!pressed)
        return false;
    const int32_t partOfState = mState == kEditingPart1 ? 1 : 2;
    switch (mState)
    {
    case kBrowsingPresets:
    case kControllingPart:
    case kAddingOrReplacingPart:
        if (index == 0)
            GoTo(kBrowsingFilters);
        else if (index == 1 && mState == kBrowsingPresets)
            mActions.ToggleBrowsedPresetLike();
        else if (index == 1)
            GoTo(mState == kControllingPart ? kAddingOrReplacingPart : kBrowsingPresets);
        else if (index == 2 || index == 3)
            mActions.SelectPresetByDelta(index == 2 ? -1 : 1);
        break;
    case kBrowsingFilters:
        if (index == 0)
        {
            mFiltersValidated = true;
            mActions.LeaveFilterBrowsing();
        }
        else if (index == 1)
        {
            mFiltersValidated = false;
            GoTo(mActions.GetSelectedPart() != 0 ? kAddingOrReplacingPart : kBrowsingPresets);
        }
        else if (index == 2 || index == 3)
            mActions.StepFilterEntry(index == 2 ? -1 : 1);
        break;
    case kEditingParts:
        if (index == 0)
            GoTo(kBrowsingPresets);
        else if (index == 1 || index == 2)
            GoTo(index == 1 ? kEditingPart1 : kEditingPart2);
        else if (index == 3)
            GoTo(kRemovePart2);
        break;
    case kEditingPart1:
    case kEditingPart2:
        if (index == 0)
            GoTo(kEditingParts);
        else if (index == 1)
        {
            mActions.SelectPartFromHardware(partOfState);
            GoTo(kAddingOrReplacingPart);
        }
        else if (index == 2 && mPartTarget == 1)
        {
            mPartTarget = 0;
            mActions.ShowPartOctave(partOfState);
        }
        else if (index == 3 && mPartTarget == 0)
        {
            mPartTarget = 1;
            mActions.ShowPartMidiChannel(partOfState);
        }
        break;
    case kRemovePart2:
        if (index == 0)
            GoTo(kEditingParts);
        else if (index == 1)
        {
            mActions.RemovePart2();
            GoTo(kBrowsingPresets);
        }
        break;
    default:
        break;
    }
    return true;
}

void TSE3Browser::SetButton(int32_t index, bool onlyIfChanged, const std::string& label, uint16_t icon, int32_t value,
                            int32_t led)
{
    if (index < 0 || index > 3)
        return;
    if (led >= 4 || led < 0)
    {
        CLog::Log("midi", kLogError, "LED state ", led, " does not exist.");
        return;
    }
    Button& b = mButtons[static_cast<size_t>(index)];
    b.label = label;
    b.icon = icon;
    b.value = value;
    if (mStarted && (!onlyIfChanged || b.led != led))
        mActions.SetScreenButtonLED(index, led);
    b.led = led;
}

void TSE3Browser::SetSentButton(int32_t index, const std::string& label, uint16_t icon, int32_t value, int32_t led)
{
    SetButton(index, false, label, icon, value, led);
}

void TSE3Browser::PresetButtons(bool force)
{
    const bool only = !force;
    const int32_t selected = mActions.GetSelectedPart();
    const int32_t controlled = mActions.GetControlledPart();
    const bool playlist = mActions.IsPlaylistActive();
    if (selected != 0)
    {
        if (mActions.LoadedPresetHoldsBothParts())
            SetButton(1, only, "P" + std::to_string(selected), 61, 0, 1);
        else
            SetButton(1, only, "", 10, 0, 1);
    }
    else if (controlled != 0)
        SetButton(1, only, "P" + std::to_string(controlled), 42, 0, 1);
    else if (playlist)
        SetButton(1, only, "", 0, 0, 0);
    else if (mActions.IsBrowsedPresetLiked())
        SetButton(1, only, "", 28, 0, 2);
    else
        SetButton(1, only, "", 29, 0, 1);
    if (playlist)
        SetButton(0, only, "", 0, 0, 0);
    else
        SetButton(0, only, "Types", 0, 0, 1);
    SetSentButton(2, "", 58, 0, 1);
    SetSentButton(3, "", 57, 0, 1);
}

void TSE3Browser::SetButtons(bool force)
{
    switch (mState)
    {
    case kBrowsingPresets:
    case kControllingPart:
    case kAddingOrReplacingPart:
        PresetButtons(force);
        break;
    case kBrowsingFilters:
    {
        const uint16_t icons[4] = {2, 61, 59, 60};
        for (int32_t i = 0; i < 4; ++i)
            SetSentButton(i, "", icons[i], 0, 1);
        break;
    }
    case kEditingParts:
        SetSentButton(0, "", 2, 0, 1);
        SetSentButton(1, "P1", 39, 0, 1);
        SetSentButton(2, "P2", 39, 0, 1);
        SetSentButton(3, "P2", 10, 0, 1);
        break;
    case kEditingPart1:
    case kEditingPart2:
    {
        const int32_t part = mState - kEditingPart1 + 1;
        const bool full = force;
        const bool highlight = !force;
        if (full)
        {
            SetSentButton(0, "", 2, 0, 1);
            SetSentButton(1, "P" + std::to_string(part), highlight ? 61 : 42, 0, 1);
        }
        SetButton(2, !full, "Oct", 0, 2, 2);
        SetButton(3, !full, "Chan", 0, 1, 1);
        break;
    }
    case kRemovePart2:
        SetSentButton(0, "No", 0, 0, 1);
        SetSentButton(1, "Yes", 0, 0, 1);
        SetSentButton(2, "", 0, 0, 0);
        SetSentButton(3, "", 0, 0, 0);
        break;
    default:
        break;
    }
}

} // namespace Korvane::WrapperLib
