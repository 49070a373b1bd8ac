#pragma once
// The browsing states of a Tastrel mk3 keyboard: presets, filters, adding or
// replacing a part, removing part 2 and editing the preset. The browser
// keeps the keyboard's global colour in step with the part being controlled
// and offers the slots of the part and split shortcuts and of the filter
// category.
#include <cstdint>
#include <string>

#include "wrapperlib/Midi/Controllers/MidiControllerBrowser.h"

namespace Korvane::WrapperLib {

class TS3Browser : public MidiControllerBrowser
{
public:
    enum State : uint64_t
    {
        kBrowsingPresets = 0,
        kBrowsingFilters = 1,
        kAddingOrReplacingPart = 2,
        kRemovingPart2 = 3,
        kEditingPreset = 4,
        kNoState = 5,
    };
    static constexpr uint32_t kDefaultBlue = 0xFF00BCFAu;
    static constexpr uint32_t kPart1Orange = 0xFFFF792Fu;
    static constexpr uint32_t kPart2Green = 0xFF2AFF86u;

    TS3Browser(std::string name, OutputHWManager* manager);

    bool HandleEvent(const SysexEvent& event) override;
    uint64_t GetState() const override { return mState; }
    void SetState(uint64_t state, bool back) override;
    int32_t GetStateCount() const override { return 5; }
    void SetControlledSlot(int32_t slot) override;
    uint32_t GetSlotColour(int32_t slot) const override;
    void GoToBrowsingPresets() override { SetState(kBrowsingPresets, false); }
    void GoToAddingOrReplacingPart() override { SetState(kAddingOrReplacingPart, false); }
    void GoToRemovingPart2() override { SetState(kRemovingPart2, false); }
    void GoToEditingPreset() override { SetState(kEditingPreset, false); }
    void SelectHotswappedSlot(int32_t slot) override;
    bool CanShowPreset() const override;
    void ClearScreens(bool force) override;
    void OnExitState(uint64_t from, uint64_t to, bool back) override;
    void OnEnterState(uint64_t to) override;

    void UpdateGlobalColor();
    int32_t GetFilterCategory() const { return mFilterCategory; }
    // The preset saved when a part replacement began (empty: none).
    const std::string& GetSavedPresetPath() const { return mSavedPresetPath; }
    uint32_t GetLastGlobalColour() const { return mLastGlobalColour; }
    // Lower-case hexadecimal of all 32 bits without leading zeros.
    static std::string ColourText(uint32_t colour);

private:
    // The preset shown counts as a two-part one.
    bool IsTwoParts() const;

    uint64_t mState = kBrowsingPresets;
    uint64_t mPendingTarget = kNoState;
    int32_t mFilterCategory = 0;
    uint32_t mControlledSlotColour = 0xFFFFFFFFu;
    uint32_t mLastGlobalColour = kDefaultBlue;
    std::string mSavedPresetPath;
    int32_t mSavedControlledPart = 0;
    int32_t mEditPresetControl = -1;
    boost::signals2::signal<void(int)> mEditPresetControlledSlotChanged;
};

} // namespace Korvane::WrapperLib
