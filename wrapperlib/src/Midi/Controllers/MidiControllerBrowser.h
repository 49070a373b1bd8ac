#pragma once
// The top component of a keyboard's screen tree: the output manager's
// sysex browser. It sends every message of the tree to the keyboard, keeps
// the history of browsing states for "back", and offers the slots through
// which the screens drive preset browsing. Derived browsers supply the
// states.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "wrapperlib/Midi/Controllers/SysexComponent.h"

namespace Korvane::JuceKorvaneLib {
struct BrowseDisplay;
}

namespace Korvane::WrapperLib {

class OutputHWManager;
using BrowseEntry = JuceKorvaneLib::BrowseDisplay;
struct ShownPreset;

class MidiControllerBrowser : public SysexComponent
{
public:
    MidiControllerBrowser(std::string name, OutputHWManager* manager);
    ~MidiControllerBrowser() override;

    // A soft connect clears the screens and shows them again; every other
    // event is left to the children.
    bool HandleEvent(const SysexEvent& event) override;
    // The one path to the keyboard: the send signal.
    void SendMessage(const Message& bytes) override;

    virtual uint64_t GetState() const = 0;
    virtual void SetState(uint64_t state, bool back) = 0;
    virtual int32_t GetStateCount() const = 0;
    virtual void SetControlledSlot(int32_t slot) { (void)slot; }
    virtual uint32_t GetSlotColour(int32_t slot) const { return (void)slot, 0x00FFFFFFu; }
    virtual void GoToBrowsingPresets() {}
    virtual void GoToAddingOrReplacingPart() {}
    virtual void GoToRemovingPart2() {}
    virtual void GoToEditingPreset() {}
    virtual void SelectHotswappedSlot(int32_t slot);
    virtual void RemoveInstrumentFromSlot(int32_t slot);
    virtual bool CanShowPreset() const { return true; }
    virtual void ClearScreens(bool force) { (void)force; }
    virtual void OnExitState(uint64_t from, uint64_t to, bool back) { (void)from, (void)to, (void)back; }
    virtual void OnEnterState(uint64_t to) { (void)to; }
    // The output manager showed this preset (after the controlled slot).
    virtual void OnPresetShown(const ShownPreset& preset) { (void)preset; }

    // The common body of every state change.
    void TransitionState(uint64_t from, uint64_t to, bool back);
    // "back": the previous state, or in state 0 the loaded preset again or
    // the soft connect; false only for an empty history outside state 0.
    bool UndoState();
    bool IsInTransition() const { return mInTransition; }
    const std::deque<uint64_t>& GetHistory() const { return mHistory; }
    // The instruments of part 1 and part 2 on display: the browsed preset's
    // in the part it would go to, else the loaded preset's.
    std::pair<int32_t, int32_t> GetSlotInstruments() const;
    // The output manager showed its last preset: the screens and the named
    // signals hear of it, the add-part button and the controlled slot
    // follow, then the tree is drawn again unless a state change is under
    // way; with returnToBrowsing the browser goes back to the presets.
    void NotifyPresetShown(bool returnToBrowsing);
    // "PART 2" or "ADD P2" on the add-part button while a part is selected
    // in the preset browser.
    void UpdateAddPartButtonText();
    // A part (0-2) is about to be added or replaced, and the addition starts
    // with its "Adding Part "/"Replacing Part " text.
    void NotifyHotswappedSlot(int32_t part) { mHotswappedSlotChanged(part); }
    void StartAddOrReplacePart(const std::string& text);
    void NotifyLikeChanged(bool liked) { mLikeChanged(liked ? 1 : 0); }
    void NotifyLikedModeChanged(int32_t flag) { mLikedModeChanged(flag); }
    void NotifyRefreshFilters() { mRefreshFilters(); }
    OutputHWManager* GetOutputManager() const { return mManager; }

    // Signals that screens connect to directly.
    boost::signals2::signal<void()> presetShown;
    boost::signals2::signal<void()> presetModified;
    boost::signals2::signal<void(const BrowseEntry&)> browseEntry;
    boost::signals2::signal<void(const std::vector<uint8_t>&)> sendSignal;

protected:
    OutputHWManager* mManager = nullptr;
    bool mInTransition = false;

    boost::signals2::signal<void(int)> mStateChanged;
    boost::signals2::signal<void(int)> mLikeChanged;
    boost::signals2::signal<void(int)> mControlledSlotChanged;
    boost::signals2::signal<void(const std::string&)> mControlledSlotColorChanged;
    boost::signals2::signal<void(int)> mHotswappedSlotChanged;
    boost::signals2::signal<void(const std::string&)> mLoadedPresetName;
    boost::signals2::signal<void(int)> mIsCurrentPresetHighlighted;
    boost::signals2::signal<void(int)> mPresetMultiChanged;
    boost::signals2::signal<void(int)> mLikedModeChanged;
    boost::signals2::signal<void()> mRefreshFilters;
    boost::signals2::signal<void(const std::string&)> mSetTextForAddOrReplaceSlot;
    boost::signals2::signal<void(const std::string&)> mSetTextAddPartButton;

private:
    void SendToKeyboard(const std::vector<uint8_t>& bytes);

    bool mUndoing = false;
    std::deque<uint64_t> mHistory;
};

} // namespace Korvane::WrapperLib
