#pragma once
// The screen buttons and the encoder of a "Tastrel Essential mk3" keyboard
// without a screen description: which state the keyboard is in (browsing
// presets or filters, controlling, adding or editing parts, removing part 2),
// what its four buttons show and light, and which state a press leads to.
// What a state does to the presets, the browser and the display goes through
// the actions the keyboard integration gives.
#include <array>
#include <cstdint>
#include <memory>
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

    struct ScreenButton
    {
        std::string label;
        uint16_t icon = 0;
        int32_t value = 0;
        int32_t led = 1;
        bool operator==(const ScreenButton&) const = default;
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

    // One state of the keyboard: what its buttons and encoder do and show.
    class State
    {
    public:
        explicit State(TSE3Browser& browser) : mBrowser(browser) {}
        virtual ~State() = default;
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        virtual int32_t GetId() const = 0;
        // After the state became current (previous: none for the first).
        virtual void OnEnter(const State* previous) { (void)previous; }
        // On the state being replaced.
        virtual void OnExit(const State& next) { (void)next; }
        // The encoder's push and turn; false leaves them to the controller.
        virtual bool OnValidate(bool pressed) { return (void)pressed, false; }
        virtual bool OnBrowse(int32_t delta, float value) { return (void)delta, (void)value, false; }
        // A screen button 0-3.
        virtual bool OnButton(int32_t index, bool pressed) = 0;
        // Sets the four buttons and sends every LED.
        virtual void UpdateButtons() = 0;
        // Sets the four buttons and sends only the LEDs that changed.
        virtual void RefreshButtons() = 0;
        // The part LED shows the part being edited.
        virtual bool IsEditing() const { return false; }

    protected:
        TSE3Browser& mBrowser;
    };
    class BrowsingPresetsState;
    class BrowsingFiltersState;
    class ControllingPartState;
    class AddingOrReplacingPartState;
    class EditingPartsState;
    class EditingPartState;
    class RemovePart2State;

    // Starts in BrowsingPresets (without entering it).
    explicit TSE3Browser(Actions& actions);
    ~TSE3Browser();
    TSE3Browser(const TSE3Browser&) = delete;
    TSE3Browser& operator=(const TSE3Browser&) = delete;

    int32_t GetStateId() const { return mCurrent->GetId(); }
    const State& GetState() const { return *mCurrent; }
    // The state the last change left; none before the second state.
    std::optional<int32_t> GetPreviousStateId() const;
    // Makes the state current (leaving the one before) and sets its buttons.
    bool SetState(std::unique_ptr<State> state);
    // Goes to a new state of kind S; false (and nothing happens) when the
    // current state is of that kind.
    template <class S, class... Args>
    bool GoTo(Args... args);
    // Goes to the state of that id (the kinds above; 5 and 6 edit part 1 or 2).
    bool GoTo(int32_t state);

    // A screen button 0-3; true when handled (every press is).
    bool OnButton(int32_t index, bool pressed) { return mCurrent->OnButton(index, pressed); }
    // The encoder's push and turn; false leaves them to the controller.
    bool OnValidate(bool pressed) { return mCurrent->OnValidate(pressed); }
    bool OnBrowse(int32_t delta, float value) { return mCurrent->OnBrowse(delta, value); }
    // The buttons of the state, sending every LED or only those that changed.
    void UpdateButtons() { mCurrent->UpdateButtons(); }
    void RefreshButtons() { mCurrent->RefreshButtons(); }
    bool IsEditing() const { return mCurrent->IsEditing(); }

    // Index 0-3, LED state 0-3 (4 and more are logged and ignored).
    void SetButton(int32_t index, bool onlyIfChanged, const std::string& label, uint16_t icon, int32_t value,
                   int32_t led);
    const std::array<ScreenButton, 4>& GetButtons() const { return mButtons; }
    int32_t GetRangeItem() const { return mRangeItem; }
    bool IsRangeEditing() const { return mRangeEditing; }

private:
    // The buttons of the preset states; force sends every LED (on entry).
    void PresetButtons(bool force);
    // A LED always sent, whatever it was.
    void SetSentButton(int32_t index, const std::string& label, uint16_t icon, int32_t value, int32_t led);

    Actions& mActions;
    bool mStarted = false;
    // Shared while a change runs, so that a state left from inside its own
    // OnExit or OnEnter outlives the call.
    std::shared_ptr<State> mCurrent;
    std::shared_ptr<State> mPrevious;
    std::array<ScreenButton, 4> mButtons{};
    int32_t mRangeItem = 0;
    bool mRangeEditing = false;
};

} // namespace Korvane::WrapperLib
