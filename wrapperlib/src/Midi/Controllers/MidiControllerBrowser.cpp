/*
 * Links a keyboard's screens with the output manager in both directions. Slots called by the
 * screens become calls on the manager, and a preset shown by the manager comes back through
 * NotifyPresetShown, which spreads it over the named signals and then redraws. Screen bytes go
 * from SendMessage through sendSignal to SendToKeyboard and on to the manager. State changes meet
 * in TransitionState, which keeps the history that UndoState walks back. The manager may be null:
 * its calls are then skipped, while signals and state changes still work.
 */
#include "wrapperlib/Midi/Controllers/MidiControllerBrowser.h"

#include "basictools/Log.h"
#include "wrapperlib/Midi/OutputHWManager.h"

namespace Korvane::WrapperLib {

MidiControllerBrowser::MidiControllerBrowser(std::string name, OutputHWManager* manager)
    : SysexComponent(std::move(name)), mManager(manager)
{
    KLOG("controllers", kLogInfo, "[OutputHWManager] inBrowser ", static_cast<const void*>(this));
    // The derived part of the browser is not constructed yet, so a virtual call made through this
    // pointer now would not reach its overrides.
    if (mManager != nullptr)
        mManager->SetSysexBrowser(this);

    // The texts are the names by which a description's connections find a signal, so changing one
    // cuts off the descriptions that use it. Each is registered by the address of its member.
    RegisterSignal<void(int)>("StateChanged", &mStateChanged);
    RegisterSignal<void(int)>("LikeChanged", &mLikeChanged);
    RegisterSignal<void(int)>("ControlledSlotChanged", &mControlledSlotChanged);
    RegisterSignal<void(const std::string&)>("ControlledSlotColorChanged", &mControlledSlotColorChanged);
    RegisterSignal<void(int)>("HotswappedSlotChanged", &mHotswappedSlotChanged);
    RegisterSignal<void(const std::string&)>("LoadedPresetName", &mLoadedPresetName);
    RegisterSignal<void(int)>("IsCurrentPresetHighlighted", &mIsCurrentPresetHighlighted);
    RegisterSignal<void(int)>("PresetMultiChanged", &mPresetMultiChanged);
    RegisterSignal<void(int)>("LikedModeChanged", &mLikedModeChanged);
    RegisterSignal<void()>("RefreshFilters", &mRefreshFilters);
    RegisterSignal<void(const std::string&)>("SetTextForAddOrReplaceSlot", &mSetTextForAddOrReplaceSlot);
    RegisterSignal<void(const std::string&)>("SetTextAddPartButton", &mSetTextAddPartButton);

    RegisterSlot<void()>("UndoState", [this] { (void)UndoState(); });
    // The value is sign-extended on its way to 64 bits: 3 stays 3, but -1 becomes the highest
    // uint64_t. Passing false marks a forward move.
    RegisterSlot<void(int)>("ChangeState", [this](int n) { SetState(static_cast<uint64_t>(static_cast<int64_t>(n)), false); });
    RegisterSlot<void()>("SelectNextPreset", [this] {
        if (mManager)
            mManager->SelectPresetByDelta(+1, true);
    });
    RegisterSlot<void()>("SelectPreviousPreset", [this] {
        if (mManager)
            mManager->SelectPresetByDelta(-1, true);
    });
    RegisterSlot<void()>("OpenTypesFilter", [this] {
        if (mManager)
            mManager->SetFilterCategory(0);
    });
    RegisterSlot<void()>("OpenInstrumentsFilter", [this] {
        if (mManager)
            mManager->SetFilterCategory(3);
    });
    RegisterSlot<void()>("OpenGenresFilter", [this] {
        if (mManager)
            mManager->SetFilterCategory(1);
    });
    RegisterSlot<void()>("OpenBanksFilter", [this] {
        if (mManager)
            mManager->SetFilterCategory(2);
    });
    // Zero and negative values both switch the filter off.
    RegisterSlot<void(int)>("SetLikedFilter", [this](int on) {
        if (mManager)
            mManager->SetBrowserLikedFilter(on > 0);
    });
    RegisterSlot<void()>("LikeHighlightedPreset", [this] {
        if (mManager == nullptr)
            return;
        // the preset on display: the browsed one, or the loaded one as last shown
        if (mManager->IsBrowsedDiffers())
            mManager->ToggleLikedBrowsedPreset();
        else
            mManager->SetLoadedPresetLiked(!mManager->GetLastPreset().liked);
    });
    // The manager selects the part first, then the screens follow. SetControlledSlot runs even
    // without a manager, and as the call is made after construction it reaches the derived
    // override.
    RegisterSlot<void(int)>("SetControlledSlot", [this](int slot) {
        if (mManager)
            mManager->SelectPart(slot);
        SetControlledSlot(slot);
    });
    RegisterSlot<void(int)>("SetHotswappedSlot", [this](int slot) { SelectHotswappedSlot(slot); });
    RegisterSlot<void(int)>("RemoveInstrumentFromSlot", [this](int slot) { RemoveInstrumentFromSlot(slot); });
    RegisterSlot<void()>("ValidateHighlightedPreset", [this] {
        if (mManager)
            mManager->ValidatePreset(false);
    });

    sendSignal.connect([this](const std::vector<uint8_t>& bytes) { SendToKeyboard(bytes); });
}

// The comparison matters when a later browser has registered itself in the meantime: its
// registration has to survive the end of this one.
MidiControllerBrowser::~MidiControllerBrowser()
{
    // the manager never keeps a browser that is gone
    if (mManager != nullptr && mManager->GetSysexBrowser() == this)
        mManager->SetSysexBrowser(nullptr);
}

bool MidiControllerBrowser::HandleEvent(const SysexEvent& event)
{
    if (event.kind != SysexEvent::kSoftConnect)
        return false;
    ClearScreens(true);
    Display(true);
    return true;
}

// Other listeners connected to sendSignal get the same bytes as the keyboard.
void MidiControllerBrowser::SendMessage(const Message& bytes)
{
    sendSignal(bytes);
}

// The string is built from the whole range, so zero bytes inside a message are kept and do not end
// it.
void MidiControllerBrowser::SendToKeyboard(const std::vector<uint8_t>& bytes)
{
    if (mManager != nullptr)
        mManager->DisplayText(std::string(bytes.begin(), bytes.end()), false);
}

// An instrumentId of 60 means that the part ids are read in its place. Say the browsed preset has
// 60 with parts 12 and 7, and the loaded one has parts 5 and 9: selected part 0 gives {12, 7},
// part 1 gives {12, 9} and part 2 gives {5, 12}. Without a differing browsed preset the result is
// {5, 9}, or {instrumentId, 0} if the loaded id is not 60.
std::pair<int32_t, int32_t> MidiControllerBrowser::GetSlotInstruments() const
{
    if (mManager == nullptr)
        return {0, 0};
    const ShownPreset loaded = mManager->GetLoadedPreset();
    if (mManager->IsBrowsedDiffers()) {
        const ShownPreset& last = mManager->GetLastPreset();
        const int32_t browsed = last.instrumentId == 60 ? last.part1Id : last.instrumentId;
        switch (mManager->GetBrowserSelectedPart()) {
        case 0:
            return {browsed, last.part2Id};
        case 1:
            return {browsed, loaded.part2Id};
        default:
            return {loaded.part1Id, browsed};
        }
    }
    if (loaded.instrumentId == 60)
        return {loaded.part1Id, loaded.part2Id};
    return {loaded.instrumentId, 0};
}

// The like and two-part signals describe the preset on display, but the name signal carries the
// loaded preset's name even while another is browsed. The controlled slot is set before
// OnPresetShown, which may rely on it.
void MidiControllerBrowser::NotifyPresetShown(bool returnToBrowsing)
{
    presetShown();
    if (mManager != nullptr) {
        // the preset on display: the browsed one, else the loaded one
        const ShownPreset loaded = mManager->GetLoadedPreset();
        const ShownPreset& shown = mManager->IsBrowsedDiffers() ? mManager->GetLastPreset() : loaded;
        mLikeChanged(shown.liked ? 1 : 0);
        mIsCurrentPresetHighlighted(mManager->IsBrowsedDiffers() ? 1 : 0);
        mLoadedPresetName(loaded.name);
        mPresetMultiChanged(shown.IsTwoPart() ? 1 : 0);
        UpdateAddPartButtonText();
        SetControlledSlot(mManager->GetManagerPart());
        OnPresetShown(shown);
    }
    // The flag is up while the exit and enter hooks run, so a preset shown from inside one of them
    // does not draw a half-changed state.
    if (!mInTransition)
        Display(true);
    if (returnToBrowsing)
        GoToBrowsingPresets();
}

// With part 0 selected the button keeps its last text. A loaded preset with id 60 and part2Id 7
// gives "PART 2"; a part2Id of 0, or another instrumentId, gives "ADD P2".
void MidiControllerBrowser::UpdateAddPartButtonText()
{
    if (mManager == nullptr || mManager->GetBrowserSelectedPart() == 0)
        return;
    const ShownPreset loaded = mManager->GetLoadedPreset();
    mSetTextAddPartButton(loaded.instrumentId == 60 && loaded.part2Id != 0 ? "PART 2" : "ADD P2");
}

// Both texts go out before the state changes, so the listeners already hold them when the new
// state is entered.
void MidiControllerBrowser::StartAddOrReplacePart(const std::string& text)
{
    mSetTextForAddOrReplaceSlot(text);
    UpdateAddPartButtonText();
    GoToAddingOrReplacingPart();
}

// Only asks the manager; HotswappedSlotChanged is sent separately, through NotifyHotswappedSlot.
void MidiControllerBrowser::SelectHotswappedSlot(int32_t slot)
{
    if (mManager)
        mManager->SelectPartFromHardware(slot);
}

void MidiControllerBrowser::RemoveInstrumentFromSlot(int32_t slot)
{
    if (mManager)
        mManager->RemoveSlotOnCurrentPreset(slot);
}

// Going 0, 2, 5 leaves the history {0, 2}. A forward move to state 0 empties it, and a move to the
// current state changes and signals nothing. During an undo the history is left alone, as
// UndoState has already taken its entry off.
void MidiControllerBrowser::TransitionState(uint64_t from, uint64_t to, bool back)
{
    if (from == to)
        return;
    if (to == 0 && !mUndoing)
        mHistory.clear();
    else if (!mUndoing)
        mHistory.push_back(from);
    mInTransition = true;
    OnExitState(from, to, back);
    OnEnterState(to);
    mInTransition = false;
    // Sent with the transition flag down again, so a preset shown by a listener is redrawn.
    mStateChanged(static_cast<int>(to));
}

bool MidiControllerBrowser::UndoState()
{
    if (GetState() != 0) {
        if (mHistory.empty())
            return false;
        const uint64_t previous = mHistory.back();
        mHistory.pop_back();
        // Lowers the flag on leaving the scope, also when SetState throws. SetState has to reach
        // TransitionState before it returns; if it came later, the state being left would be
        // recorded and "back" would swing between two states.
        struct Undoing
        {
            bool& flag;
            explicit Undoing(bool& f) : flag(f) { flag = true; }
            ~Undoing() { flag = false; }
        } undoing(mUndoing);
        SetState(previous, true);
        return true;
    }
    // in state 0: a browsed preset gives way to the loaded one, else the
    // keyboard is let go
    if (mManager != nullptr) {
        if (mManager->IsBrowsedDiffers())
            mManager->RefreshPresetDisplay(false);
        else
            mManager->SendSoftConnect(false);
    }
    return true;
}

} // namespace Korvane::WrapperLib
