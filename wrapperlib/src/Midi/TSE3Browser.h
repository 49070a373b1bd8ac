#pragma once
// The screen buttons and the encoder of a "Tastrel Essential mk3" keyboard
// without a screen description: which state the keyboard is in (browsing
// presets or filters, controlling, adding or editing parts, removing part 2),
// what its four buttons show and light, and which state a press leads to.
// What a state does to the presets, the browser and the display goes through
// the actions the keyboard integration gives.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Korvane::WrapperLib {

class TSE3Browser
{
public:
    enum StateId : int32_t
    {
        kBrowsingPresets = 0,
        kBrowsingFilters = 1,
        kControllingPart = 2,
        kAddingOrReplacingPart = 3,
        kEditingParts = 4,
        kEditingPart1 = 5,
        kEditingPart2 = 6,
        kRemovePart2 = 7,
    };

    struct Button
    {
        std::string label;
        uint16_t icon = 0;
        int32_t value = 0;
        int32_t led = 1;
        bool operator==(const Button&) const = default;
    };

    // What the states read and do. Every action does nothing by default.
    class Actions
    {
    public:
        virtual ~Actions() = default;
        // The part selected in the preset browser (0 none, 1 or 2).
        virtual int32_t GetSelectedPart() const { return 0; }
        // The loaded preset holds both parts.
        virtual bool LoadedPresetHoldsBothParts() const { return false; }
        // The part the loaded two-part multi controls (0 none).
        virtual int32_t GetControlledPart() const { return 0; }
        // The part of the preset manager's part selection (0-2).
        virtual int32_t GetManagerPart() const { return 0; }
        virtual bool IsPlaylistActive() const { return false; }
        virtual bool IsBrowsedPresetLiked() const { return false; }
        virtual void SetScreenButtonLED(int32_t index, int32_t state) { (void)index, (void)state; }

        virtual void ShowBrowsedPreset() {}
        virtual void SelectPresetByDelta(int32_t delta) { (void)delta; }
        virtual void ToggleBrowsedPresetLike() {}
        virtual void SetBrowsingMode(bool on) { (void)on; }
        virtual void ValidateFilter(bool pressed) { (void)pressed; }
        virtual void BrowseFilter(int32_t delta, float value) { (void)delta, (void)value; }
        virtual bool LeaveFilterBrowsing() { return false; }
        virtual void StepFilterEntry(int32_t delta) { (void)delta; }
        virtual void SelectPartFromHardware(int32_t part) { (void)part; }
        virtual void OnPartSelectedFromHardware() {}
        virtual void ShowLastPreset() {}
        virtual void ShowPartRanges(int32_t item, bool editing) { (void)item, (void)editing; }
        virtual void ChangeRangeValue(int32_t item, int32_t delta) { (void)item, (void)delta; }
        virtual void ShowPartOctave(int32_t part) { (void)part; }
        virtual void ShowPartMidiChannel(int32_t part) { (void)part; }
        virtual void ChangePartOctave(int32_t part, int32_t delta) { (void)part, (void)delta; }
        virtual void ChangePartMidiChannel(int32_t part, int32_t delta) { (void)part, (void)delta; }
        virtual void ResetSelectedPart() {}
        virtual void ShowRemovePart2() {}
        virtual void RemovePart2() {}
    };

    // Starts in BrowsingPresets (without entering it).
    explicit TSE3Browser(Actions& actions);

    int32_t GetStateId() const { return mState; }
    // The state the last change left; none before the second state.
    std::optional<int32_t> GetPreviousStateId() const { return mPrevious; }
    // Goes to a state; false (and nothing happens) when it is the current one.
    bool GoTo(int32_t state);

    // A screen button 0-3; true when handled (every press is).
    bool OnButton(int32_t index, bool pressed);
    // The encoder's push and turn; false leaves them to the controller.
    bool OnValidate(bool pressed);
    bool OnBrowse(int32_t delta, float value);
    // The buttons of the state, sending only the LEDs that changed.
    void RefreshButtons() { SetButtons(false); }
    // The part LED shows the part being edited.
    bool IsEditing() const;

    // Index 0-3, LED state 0-3 (4 and more are logged and ignored).
    void SetButton(int32_t index, bool onlyIfChanged, const std::string& label, uint16_t icon, int32_t value,
                   int32_t led);
    const std::array<Button, 4>& GetButtons() const { return mButtons; }
    int32_t GetRangeItem() const { return mRangeItem; }
    bool IsRangeEditing() const { return mRangeEditing; }

private:
    void Enter(int32_t previous);
    void Exit(int32_t state, int32_t next);
    // The state's buttons; force sends every LED (on entry).
    void SetButtons(bool force);
    void PresetButtons(bool force);
    // A LED always sent, whatever it was.
    void SetSentButton(int32_t index, const std::string& label, uint16_t icon, int32_t value, int32_t led);

    Actions& mActions;
    int32_t mState = kBrowsingPresets;
    std::optional<int32_t> mPrevious;
    bool mStarted = false;
    std::array<Button, 4> mButtons{};
    bool mFiltersValidated = false;
    int32_t mPartTarget = 0;  // 0 octave, 1 MIDI channel
    int32_t mRangeItem = 0;
    bool mRangeEditing = false;
};

} // namespace Korvane::WrapperLib
