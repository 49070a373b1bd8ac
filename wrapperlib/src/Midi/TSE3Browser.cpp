/*
 * Runs the four screen buttons and the encoder of a keyboard as a state machine. Each input goes
 * to the current state, which calls an action or asks for another state through GoTo. SetState
 * swaps the states, runs their exit and entry, and lets the new one set its buttons. Labels, icons
 * and values are only stored for GetButtons, while LEDs are also sent through the actions. A state
 * object lives for one visit, so what must survive a change, such as the range item, is kept in
 * the browser.
 */
#include "wrapperlib/Midi/TSE3Browser.h"

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

// ------------------------------------------------------------------ states

// The preset states share their buttons: the part or like button, "Types",
// and the two preset steps.
class TSE3Browser::BrowsingPresetsState final : public TSE3Browser::State
{
public:
    using State::State;
    // SetState calls UpdateButtons after the entry, so OnEnter does not have to touch the buttons
    // in any of these states.
    int32_t GetId() const override { return kBrowsingPresets; }
    // Coming back from adding a part, the preset it shows stays.
    void OnEnter(const State* previous) override
    {
        if (previous == nullptr || previous->GetId() != kAddingOrReplacingPart)
            mBrowser.mActions.ShowBrowsedPreset();
    }
    bool OnButton(int32_t index, bool pressed) override
    {
        // Releases are not handled: false passes them back to the caller, while a press counts as
        // handled even when it changes nothing.
        if (!pressed)
            return false;
        // GoTo replaces the state whose method is running. The browser still holds it as
        // mPrevious, so returning from here is valid.
        if (index == 0)
            mBrowser.GoTo<BrowsingFiltersState>();
        else if (index == 1)
            mBrowser.mActions.ToggleBrowsedPresetLike();
        else if (index == 2 || index == 3)
            mBrowser.mActions.SelectPresetByDelta(index == 2 ? -1 : 1);
        return true;
    }
    void UpdateButtons() override { mBrowser.PresetButtons(true); }
    void RefreshButtons() override { mBrowser.PresetButtons(false); }
};

// The only state that keeps a decision for its own exit: mValidated tells OnExit whether the
// filter browsing was accepted or has to be cancelled. Any change of state goes through OnExit,
// also one asked for from outside by id.
class TSE3Browser::BrowsingFiltersState final : public TSE3Browser::State
{
public:
    using State::State;
    int32_t GetId() const override { return kBrowsingFilters; }
    void OnEnter(const State*) override { mBrowser.mActions.SetBrowsingMode(true); }
    // Left without a validation, the filter browsing is cancelled.
    void OnExit(const State&) override
    {
        // The cancel comes before the browsing mode is switched off, so the action still runs in
        // filter mode.
        if (!mValidated)
            mBrowser.mActions.ValidateFilter(false);
        mBrowser.mActions.SetBrowsingMode(false);
    }
    // Push and release are both passed on, and both count as handled.
    bool OnValidate(bool pressed) override
    {
        mBrowser.mActions.ValidateFilter(pressed);
        return true;
    }
    bool OnBrowse(int32_t delta, float value) override
    {
        mBrowser.mActions.BrowseFilter(delta, value);
        return true;
    }
    bool OnButton(int32_t index, bool pressed) override
    {
        if (!pressed)
            return false;
        if (index == 0)
        {
            // Set before the call, because the action may change the state from inside, and OnExit
            // then reads the flag at once.
            mValidated = true;
            mBrowser.mActions.LeaveFilterBrowsing();
        }
        else if (index == 1)
        {
            // Takes back an earlier button 0 press that did not leave this state, so that OnExit
            // cancels.
            mValidated = false;
            // A selected part means that a part is still being added, so the way back leads there:
            // with part 2 selected to AddingOrReplacingPart, with 0 to BrowsingPresets.
            if (mBrowser.mActions.GetSelectedPart() != 0)
                mBrowser.GoTo<AddingOrReplacingPartState>();
            else
                mBrowser.GoTo<BrowsingPresetsState>();
        }
        else if (index == 2 || index == 3)
            mBrowser.mActions.StepFilterEntry(index == 2 ? -1 : 1);
        return true;
    }
    void UpdateButtons() override
    {
        const uint16_t icons[4] = {2, 61, 59, 60};
        for (int32_t i = 0; i < 4; ++i)
            mBrowser.SetSentButton(i, "", icons[i], 0, 1);
    }
    // SetSentButton ignores the stored LED, so here a refresh sends all four LEDs as well.
    void RefreshButtons() override { UpdateButtons(); }

private:
    bool mValidated = false;
};

// Looks like the preset states, but button 1 starts adding or replacing a part instead of toggling
// the like. It has no entry or exit work, so entering it leaves the display as it was.
class TSE3Browser::ControllingPartState final : public TSE3Browser::State
{
public:
    using State::State;
    int32_t GetId() const override { return kControllingPart; }
    bool OnButton(int32_t index, bool pressed) override
    {
        if (!pressed)
            return false;
        if (index == 0)
            mBrowser.GoTo<BrowsingFiltersState>();
        else if (index == 1)
            mBrowser.GoTo<AddingOrReplacingPartState>();
        else if (index == 2 || index == 3)
            mBrowser.mActions.SelectPresetByDelta(index == 2 ? -1 : 1);
        return true;
    }
    void UpdateButtons() override { mBrowser.PresetButtons(true); }
    void RefreshButtons() override { mBrowser.PresetButtons(false); }
};

// Chooses a preset for one part. The selection is made on entry and closed on exit, except on the
// detour through the filters, which comes back here with the same part still selected.
class TSE3Browser::AddingOrReplacingPartState final : public TSE3Browser::State
{
public:
    using State::State;
    int32_t GetId() const override { return kAddingOrReplacingPart; }
    void OnEnter(const State*) override
    {
        // A part that is already selected is kept, for example on the way back from the filters.
        // Only with 0 does the manager's part take its place.
        if (mBrowser.mActions.GetSelectedPart() == 0)
            mBrowser.mActions.SelectPartFromHardware(mBrowser.mActions.GetManagerPart());
        mBrowser.mActions.ShowLastPreset();
    }
    // Browsing the filters keeps the part being added undecided.
    void OnExit(const State& next) override
    {
        // The next state is known here because SetState passes it in, so the detour can be told
        // from a real end of the selection.
        if (next.GetId() != kBrowsingFilters)
            mBrowser.mActions.OnPartSelectedFromHardware();
    }
    bool OnButton(int32_t index, bool pressed) override
    {
        if (!pressed)
            return false;
        if (index == 0)
            mBrowser.GoTo<BrowsingFiltersState>();
        else if (index == 1)
            mBrowser.GoTo<BrowsingPresetsState>();
        else if (index == 2 || index == 3)
            mBrowser.mActions.SelectPresetByDelta(index == 2 ? -1 : 1);
        return true;
    }
    void UpdateButtons() override { mBrowser.PresetButtons(true); }
    void RefreshButtons() override { mBrowser.PresetButtons(false); }
    bool IsEditing() const override { return true; }
};

// Moves through four range items, 0 to 3, and changes the chosen one. The encoder's push switches
// between moving and changing. Item and mode are stored in the browser, so coming back to this
// state shows them as they were left.
class TSE3Browser::EditingPartsState final : public TSE3Browser::State
{
public:
    using State::State;
    int32_t GetId() const override { return kEditingParts; }
    void OnEnter(const State*) override { ShowRanges(); }
    bool OnValidate(bool pressed) override
    {
        // Only the press toggles; the release is swallowed, otherwise one push would switch the
        // mode on and off again.
        if (pressed)
        {
            mBrowser.mRangeEditing = !mBrowser.mRangeEditing;
            ShowRanges();
        }
        return true;
    }
    bool OnBrowse(int32_t delta, float) override
    {
        // A reference, so the additions below change the browser's own item.
        int32_t& item = mBrowser.mRangeItem;
        if (mBrowser.mRangeEditing)
            mBrowser.mActions.ChangeRangeValue(item, delta);
        else
        {
            // The items form a ring: one step up from 3 gives 4 and becomes 0, one step down from
            // 0 gives -1 and becomes 3.
            item += delta;
            if (item < 0)
                item = 3;
            else if (item == 4)
                item = 0;
        }
        ShowRanges();
        return true;
    }
    bool OnButton(int32_t index, bool pressed) override
    {
        if (!pressed)
            return false;
        if (index == 0)
            mBrowser.GoTo<BrowsingPresetsState>();
        else if (index == 1 || index == 2)
            mBrowser.GoTo<EditingPartState>(index);
        else if (index == 3)
            mBrowser.GoTo<RemovePart2State>();
        return true;
    }
    void UpdateButtons() override
    {
        mBrowser.SetSentButton(0, "", 2, 0, 1);
        mBrowser.SetSentButton(1, "P1", 39, 0, 1);
        mBrowser.SetSentButton(2, "P2", 39, 0, 1);
        mBrowser.SetSentButton(3, "P2", 10, 0, 1);
    }
    void RefreshButtons() override { UpdateButtons(); }
    bool IsEditing() const override { return true; }

private:
    void ShowRanges() { mBrowser.mActions.ShowPartRanges(mBrowser.mRangeItem, mBrowser.mRangeEditing); }
};

// The octave or the MIDI channel of part 1 or 2.
class TSE3Browser::EditingPartState final : public TSE3Browser::State
{
public:
    EditingPartState(TSE3Browser& browser, int32_t part) : State(browser), mPart(part) {}
    // Each part has its own id, so GoTo treats a move from part 1 to part 2 as a real change. A
    // part other than 1 counts as part 2.
    int32_t GetId() const override { return mPart == 1 ? kEditingPart1 : kEditingPart2; }
    void OnEnter(const State*) override
    {
        if (mTarget == kOctave)
            mBrowser.mActions.ShowPartOctave(mPart);
        else
            mBrowser.mActions.ShowPartMidiChannel(mPart);
    }
    // Runs on every way out, also when the next state is about to work on the same part.
    void OnExit(const State&) override { mBrowser.mActions.ResetSelectedPart(); }
    bool OnBrowse(int32_t delta, float) override
    {
        if (mTarget == kOctave)
        {
            // The octave is shown again after the change; for the channel only the change itself
            // is called.
            mBrowser.mActions.ChangePartOctave(mPart, delta);
            mBrowser.mActions.ShowPartOctave(mPart);
        }
        else
            mBrowser.mActions.ChangePartMidiChannel(mPart, delta);
        return true;
    }
    bool OnButton(int32_t index, bool pressed) override
    {
        if (!pressed)
            return false;
        if (index == 0)
            mBrowser.GoTo<EditingPartsState>();
        else if (index == 1)
        {
            // The order of calls is SelectPartFromHardware, then this state's OnExit with
            // ResetSelectedPart, then the next state's OnEnter, which reads GetSelectedPart.
            mBrowser.mActions.SelectPartFromHardware(mPart);
            mBrowser.GoTo<AddingOrReplacingPartState>();
        }
        else if (index == 2 && mTarget == kChannel)
        {
            mTarget = kOctave;
            mBrowser.mActions.ShowPartOctave(mPart);
        }
        else if (index == 3 && mTarget == kOctave)
        {
            mTarget = kChannel;
            mBrowser.mActions.ShowPartMidiChannel(mPart);
        }
        return true;
    }
    void UpdateButtons() override { SetButtons(true, false); }
    void RefreshButtons() override { SetButtons(false, true); }
    bool IsEditing() const override { return true; }

private:
    enum Target : int32_t
    {
        kOctave = 0,
        kChannel = 1,
    };
    // With full, all four buttons are set and sent. Without it, buttons 0 and 1 stay untouched,
    // and the LEDs of 2 and 3 are sent only when they differ from the stored ones.
    void SetButtons(bool full, bool highlight)
    {
        if (full)
        {
            mBrowser.SetSentButton(0, "", 2, 0, 1);
            mBrowser.SetSentButton(1, "P" + std::to_string(mPart), highlight ? 61 : 42, 0, 1);
        }
        mBrowser.SetButton(2, !full, "Oct", 0, 2, 2);
        mBrowser.SetButton(3, !full, "Chan", 0, 1, 1);
    }

    int32_t mPart;
    // Not kept between visits: each new state starts with the octave.
    int32_t mTarget = kOctave;
};

// Asks before part 2 is removed. Push and turn of the encoder are swallowed, so that the
// controller does not act on them while the question is open.
class TSE3Browser::RemovePart2State final : public TSE3Browser::State
{
public:
    using State::State;
    int32_t GetId() const override { return kRemovePart2; }
    void OnEnter(const State*) override { mBrowser.mActions.ShowRemovePart2(); }
    bool OnValidate(bool) override { return true; }
    bool OnBrowse(int32_t, float) override { return true; }
    bool OnButton(int32_t index, bool pressed) override
    {
        if (!pressed)
            return false;
        if (index == 0)
            mBrowser.GoTo<EditingPartsState>();
        else if (index == 1)
        {
            // Removed before the change, because entering BrowsingPresets shows the browsed
            // preset.
            mBrowser.mActions.RemovePart2();
            mBrowser.GoTo<BrowsingPresetsState>();
        }
        return true;
    }
    void UpdateButtons() override
    {
        mBrowser.SetSentButton(0, "No", 0, 0, 1);
        mBrowser.SetSentButton(1, "Yes", 0, 0, 1);
        // Buttons 2 and 3 are blank and dark; pressing them is handled but does nothing.
        mBrowser.SetSentButton(2, "", 0, 0, 0);
        mBrowser.SetSentButton(3, "", 0, 0, 0);
    }
    void RefreshButtons() override { UpdateButtons(); }
};

// ----------------------------------------------------------------- machine

TSE3Browser::TSE3Browser(Actions& actions) : mActions(actions)
{
    // The first state is set without entering it and without LEDs.
    SetState(std::make_unique<BrowsingPresetsState>(*this));
}

// The last state is destroyed without its OnExit, so no action is called from here.
TSE3Browser::~TSE3Browser() = default;

std::optional<int32_t> TSE3Browser::GetPreviousStateId() const
{
    return mPrevious ? std::optional<int32_t>(mPrevious->GetId()) : std::nullopt;
}

// The state must not be null. mCurrent changes before OnExit runs, so a GoTo made inside OnExit
// leaves the new state: that one gets its OnExit without ever having had its OnEnter, and the
// outer call then stops.
bool TSE3Browser::SetState(std::unique_ptr<State> state)
{
    std::shared_ptr<State> next(std::move(state));
    std::shared_ptr<State> left;
    if (mStarted)
    {
        // The local pointer keeps the left state alive even when a nested change overwrites
        // mPrevious.
        left = mCurrent;
        mPrevious = left;
    }
    mCurrent = next;
    if (mStarted)
    {
        left->OnExit(*next);
        // A change made from inside the exit or the entry wins.
        if (mCurrent != next)
            return true;
        next->OnEnter(left.get());
        if (mCurrent != next)
            return true;
    }
    next->UpdateButtons();
    // Set last, so the constructor's UpdateButtons stores the buttons without sending LEDs. It
    // already reads the actions, which must therefore be usable when the browser is constructed.
    mStarted = true;
    return true;
}

// Defined here because the state classes are complete only in this source; other code changes
// states by id.
template <class S, class... Args>
bool TSE3Browser::GoTo(Args... args)
{
    // Built first just to learn its id. A state of the same kind is dropped again, which has no
    // effect since constructors call no action.
    auto state = std::make_unique<S>(*this, args...);
    if (mStarted && mCurrent->GetId() == state->GetId())
        return false;
    return SetState(std::move(state));
}

bool TSE3Browser::GoTo(int32_t state)
{
    switch (state)
    {
    case kBrowsingPresets:
        return GoTo<BrowsingPresetsState>();
    case kBrowsingFilters:
        return GoTo<BrowsingFiltersState>();
    case kControllingPart:
        return GoTo<ControllingPartState>();
    case kAddingOrReplacingPart:
        return GoTo<AddingOrReplacingPartState>();
    case kEditingParts:
        return GoTo<EditingPartsState>();
    case kEditingPart1:
    case kEditingPart2:
        // Turns the id into the part: 5 - 5 + 1 = 1 and 6 - 5 + 1 = 2.
        return GoTo<EditingPartState>(state - kEditingPart1 + 1);
    case kRemovePart2:
        return GoTo<RemovePart2State>();
    default:
        return false;
    }
}

// ----------------------------------------------------------------- buttons

void TSE3Browser::SetButton(int32_t index, bool onlyIfChanged, const std::string& label, uint16_t icon, int32_t value,
                            int32_t led)
{
    if (index < 0 || index > 3)
        return;
    // Checked before anything is stored, so a bad LED state leaves label, icon and value unchanged
    // too.
    if (led >= 4 || led < 0)
    {
        CLog::Log("midi", kLogError, "LED state ", led, " does not exist.");
        return;
    }
    ScreenButton& b = mButtons[static_cast<size_t>(index)];
    b.label = label;
    b.icon = icon;
    b.value = value;
    // Compares with the LED of the last call, so b.led may only be updated afterwards. With 1
    // stored, a refresh with 1 sends nothing and one with 2 sends 2.
    if (mStarted && (!onlyIfChanged || b.led != led))
        mActions.SetScreenButtonLED(index, led);
    b.led = led;
}

void TSE3Browser::SetSentButton(int32_t index, const std::string& label, uint16_t icon, int32_t value, int32_t led)
{
    SetButton(index, false, label, icon, value, led);
}

// Button 1 shows the first case that applies: selected part, controlled part, playlist, then like.
// With part 2 selected and both parts in the preset it reads "P2", even during a playlist.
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
    // Sent even on a refresh, unlike buttons 0 and 1.
    SetSentButton(2, "", 58, 0, 1);
    SetSentButton(3, "", 57, 0, 1);
}

} // namespace Korvane::WrapperLib
