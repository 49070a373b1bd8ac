// The Tastrel Essential mk3 state machine: the transitions of its screen
// buttons and encoder with what each state does on entry and exit, the
// button sets with the LEDs they send, and the LED-state check.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Params/tests/LogCapture.h"
#include "wrapperlib/Midi/TSE3Browser.h"

using namespace Korvane::WrapperLib;
using Korvane::WrapperLib::Testing::LogCapture;

namespace {

// Stands in for everything the state machine drives outside itself. Each command method appends
// one line of text to log instead of acting, so a test can compare the calls, their arguments and
// their order in one vector comparison. The getters answer from plain fields that a test may
// change between calls, and leave no entry.
struct RecordingActions : TSE3Browser::Actions
{
    std::vector<std::string> log;
    int32_t selectedPart = 0;
    int32_t GetSelectedPart() const override { return selectedPart; }
    // The preset manager's part selection, whatever the preset.
    int32_t managerPart = 2;
    // The two part getters start with different answers, 0 and 2, so the expected "select part 2"
    // in the transition table matches this one and not GetSelectedPart.
    int32_t GetManagerPart() const override { return managerPart; }
    void SetScreenButtonLED(int32_t index, int32_t state) override
    {
        // The "led " prefix is what Steps filters on, so changing this text means changing that
        // test as well.
        log.push_back("led " + std::to_string(index) + "=" + std::to_string(state));
    }
    void ShowBrowsedPreset() override { log.push_back("show browsed"); }
    void SelectPresetByDelta(int32_t delta) override { log.push_back("step " + std::to_string(delta)); }
    void ToggleBrowsedPresetLike() override { log.push_back("like"); }
    void SetBrowsingMode(bool on) override { log.push_back(on ? "browsing on" : "browsing off"); }
    // std::to_string promotes the bool to int, so false is recorded as "validate filter 0".
    void ValidateFilter(bool pressed) override { log.push_back("validate filter " + std::to_string(pressed)); }
    bool LeaveFilterBrowsing() override
    {
        // The state machine always gets true here. In the transition table the machine then stays
        // in kBrowsingFilters and reports the button as handled, with this entry as the only step.
        log.push_back("leave filters");
        return true;
    }
    void SelectPartFromHardware(int32_t part) override { log.push_back("select part " + std::to_string(part)); }
    void OnPartSelectedFromHardware() override { log.push_back("part selected"); }
    void ShowLastPreset() override { log.push_back("show last"); }
    void ShowPartRanges(int32_t item, bool editing) override
    {
        // The suffix keeps the two modes of the same item apart: item 0 gives "ranges 0" while
        // choosing and "ranges 0 editing" while its value is being changed.
        log.push_back("ranges " + std::to_string(item) + (editing ? " editing" : ""));
    }
    void ChangeRangeValue(int32_t item, int32_t delta) override
    {
        log.push_back("range " + std::to_string(item) + " by " + std::to_string(delta));
    }
    void ShowPartOctave(int32_t part) override { log.push_back("octave " + std::to_string(part)); }
    void ShowPartMidiChannel(int32_t part) override { log.push_back("channel " + std::to_string(part)); }
    void ChangePartOctave(int32_t part, int32_t delta) override
    {
        log.push_back("octave " + std::to_string(part) + " by " + std::to_string(delta));
    }
    void ResetSelectedPart() override { log.push_back("reset part"); }
    void ShowRemovePart2() override { log.push_back("remove prompt"); }
    void RemovePart2() override { log.push_back("remove part 2"); }
    // The entries other than LEDs.
    std::vector<std::string> Steps() const
    {
        // Returns a filtered copy and leaves log untouched, so LED traffic can still be checked
        // after the steps.
        std::vector<std::string> out;
        // rfind with position 0 can match only at the start of the string, which makes it a prefix
        // test: "led 2=1" is dropped, "select part 2" is kept.
        for (const std::string& s : log)
            if (s.rfind("led ", 0) != 0)
                out.push_back(s);
        return out;
    }
};

TEST(TSE3Browser, TransitionsWithTheirEntryAndExitSteps)
{
    enum Kind
    {
        kButton,
        kTurn,
        kPush,
        kGoTo
    };
    // One input to the machine and what must follow: the return value, the state afterwards and
    // the non-LED calls made on the way.
    struct Step
    {
        const char* what;
        Kind kind;
        // Read according to kind: the button index, with a negative value meaning a release; the
        // turn's delta; or the target state of a GoTo. A push ignores it.
        int32_t arg;
        bool handled;
        int32_t state;
        std::vector<std::string> steps;
    };
    using B = TSE3Browser;
    // The rows form one continuous walk, so each starts in the state the row before it left, and
    // inserting or moving one changes what later rows should expect. Remembered details carry over
    // too: after "edit the range", going to part 2 and back, or refusing the removal, still shows
    // "ranges 0 editing". Items wrap around from 0 to 3 and back.
    const std::vector<Step> steps = {
        {"next preset", kButton, 3, true, B::kBrowsingPresets, {"step 1"}},
        {"a release is not handled", kButton, -1, false, B::kBrowsingPresets, {}},
        {"turn left to the controller", kTurn, -1, false, B::kBrowsingPresets, {}},
        {"filters", kButton, 0, true, B::kBrowsingFilters, {"browsing on"}},
        {"filter turn", kTurn, 1, true, B::kBrowsingFilters, {}},
        {"back without validation", kButton, 1, true, B::kBrowsingPresets,
         {"validate filter 0", "browsing off", "show browsed"}},
        {"already there", kGoTo, B::kBrowsingPresets, false, B::kBrowsingPresets, {}},
        {"adding a part", kGoTo, B::kAddingOrReplacingPart, true, B::kAddingOrReplacingPart,
         {"select part 2", "show last"}},
        {"to filters: no part selection", kButton, 0, true, B::kBrowsingFilters, {"browsing on"}},
        {"filters validated and left", kButton, 0, true, B::kBrowsingFilters, {"leave filters"}},
        {"adding again", kGoTo, B::kAddingOrReplacingPart, true, B::kAddingOrReplacingPart,
         {"browsing off", "select part 2", "show last"}},
        {"to presets: the part selection, no redraw", kButton, 1, true, B::kBrowsingPresets, {"part selected"}},
        {"editing parts", kGoTo, B::kEditingParts, true, B::kEditingParts, {"ranges 0"}},
        {"left from item 0", kTurn, -1, true, B::kEditingParts, {"ranges 3"}},
        {"right from item 3", kTurn, 1, true, B::kEditingParts, {"ranges 0"}},
        {"edit the range", kPush, 1, true, B::kEditingParts, {"ranges 0 editing"}},
        {"its value", kTurn, 1, true, B::kEditingParts, {"range 0 by 1", "ranges 0 editing"}},
        {"part 2", kButton, 2, true, B::kEditingPart2, {"octave 2"}},
        {"its octave", kTurn, -1, true, B::kEditingPart2, {"octave 2 by -1", "octave 2"}},
        {"its channel", kButton, 3, true, B::kEditingPart2, {"channel 2"}},
        {"back to the parts", kButton, 0, true, B::kEditingParts, {"reset part", "ranges 0 editing"}},
        {"remove part 2?", kButton, 3, true, B::kRemovePart2, {"remove prompt"}},
        {"no", kButton, 0, true, B::kEditingParts, {"ranges 0 editing"}},
        {"remove part 2 again", kButton, 3, true, B::kRemovePart2, {"remove prompt"}},
        {"yes", kButton, 1, true, B::kBrowsingPresets, {"remove part 2", "show browsed"}},
    };
    RecordingActions actions;
    // Built once for the whole table, after the actions it calls into.
    TSE3Browser browser(actions);
    EXPECT_TRUE(actions.log.empty());  // the first state is neither entered nor lit
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        // Drops the previous row's entries, so steps lists only the calls of this row.
        actions.log.clear();
        bool handled = false;
        switch (s.kind)
        {
        case kButton:
            // A negative arg becomes a release of button 3, the button whose press steps to the
            // next preset in the row before.
            handled = s.arg < 0 ? browser.OnButton(3, false) : browser.OnButton(s.arg, true);
            break;
        case kTurn:
            handled = browser.OnBrowse(s.arg, 0.0f);
            break;
        case kPush:
            handled = browser.OnValidate(true);
            break;
        case kGoTo:
            handled = browser.GoTo(s.arg);
            break;
        }
        // These checks don't stop the loop. Since state carries over, one wrong transition can
        // make later rows fail as well, so read the first failing row first.
        EXPECT_EQ(handled, s.handled);
        EXPECT_EQ(browser.GetStateId(), s.state);
        EXPECT_EQ(actions.Steps(), s.steps);
    }
    EXPECT_FALSE(browser.IsEditing());
    // The table ends in kBrowsingPresets, which is not editing. Adding or replacing a part counts
    // as editing although it is not one of the kEditing states.
    browser.GoTo(TSE3Browser::kAddingOrReplacingPart);
    EXPECT_TRUE(browser.IsEditing());
}

TEST(TSE3Browser, ButtonSetsAndTheirLeds)
{
    RecordingActions actions;
    TSE3Browser browser(actions);
    // The button set is already filled after construction, even though no LED has been sent for it
    // yet.
    EXPECT_EQ(browser.GetButtons()[0].label, "Types");
    EXPECT_EQ(browser.GetButtons()[1].icon, 29);  // not liked
    EXPECT_EQ(browser.GetButtons()[2].icon, 58);
    EXPECT_EQ(browser.GetButtons()[3].icon, 57);

    // Entering sends every LED; a refresh only those that changed, and the
    // two stepping buttons always.
    browser.GoTo(TSE3Browser::kBrowsingFilters);
    // The LEDs come after the state's own entry step, so "browsing on" is first.
    EXPECT_EQ(actions.log, (std::vector<std::string>{"browsing on", "led 0=1", "led 1=1", "led 2=1", "led 3=1"}));
    actions.log.clear();
    // Returning to the presets sends its own steps and LEDs; the log is cleared after it so that
    // only the refresh is measured.
    browser.GoTo(TSE3Browser::kBrowsingPresets);
    actions.log.clear();
    browser.RefreshButtons();
    EXPECT_EQ(actions.log, (std::vector<std::string>{"led 2=1", "led 3=1"}));

    // A part selected in the browser: button 1 shows it.
    actions.selectedPart = 2;
    actions.log.clear();
    // No state change is needed: the refresh asks for the selected part again, and button 1 goes
    // from icon 29 to 10.
    browser.RefreshButtons();
    EXPECT_EQ(browser.GetButtons()[1], (TSE3Browser::ScreenButton{"", 10, 0, 1}));

    // Editing a part: octave lit at 2, channel at 1.
    browser.GoTo(TSE3Browser::kEditingPart1);
    EXPECT_EQ(browser.GetButtons()[2], (TSE3Browser::ScreenButton{"Oct", 0, 2, 2}));
    EXPECT_EQ(browser.GetButtons()[3], (TSE3Browser::ScreenButton{"Chan", 0, 1, 1}));

    // The confirmation: two unlit buttons.
    browser.GoTo(TSE3Browser::kEditingParts);
    // The prompt is reached through kEditingParts, the same way as in the transition table.
    browser.GoTo(TSE3Browser::kRemovePart2);
    EXPECT_EQ(browser.GetButtons()[0].label, "No");
    EXPECT_EQ(browser.GetButtons()[2].led, 0);

    LogCapture capture;
    // Held as a copy, because a reference into the button set could end up comparing the button
    // with itself.
    const TSE3Browser::ScreenButton before = browser.GetButtons()[1];
    actions.log.clear();
    // A LED state of 4 is refused as a whole: the error is logged, the label and icon stay as they
    // were, and nothing is sent.
    browser.SetButton(1, false, "X", 1, 1, 4);
    EXPECT_TRUE(capture.Contains("LED state 4 does not exist."));
    EXPECT_EQ(browser.GetButtons()[1], before);
    EXPECT_TRUE(actions.log.empty());
}

} // namespace

namespace {

// A state of the test's own that records what the machine asks of it.
class TracedState final : public TSE3Browser::State
{
public:
    TracedState(TSE3Browser& browser, std::vector<std::string>& trace, int32_t id)
        : State(browser), mTrace(trace), mId(id)
    {
    }
    int32_t GetId() const override { return mId; }
    void OnEnter(const State* previous) override
    {
        // Reads the id through the pointer, so the state being left must still be alive when the
        // next one is entered.
        mTrace.push_back("enter " + std::to_string(mId) + " from " +
                         (previous != nullptr ? std::to_string(previous->GetId()) : "none"));
    }
    void OnExit(const State& next) override
    {
        mTrace.push_back("exit " + std::to_string(mId) + " to " + std::to_string(next.GetId()));
    }
    bool OnButton(int32_t index, bool pressed) override
    {
        mTrace.push_back("button " + std::to_string(index) + " of " + std::to_string(mId));
        // Answers true for a press and false for a release, so the caller's result shows whether
        // the state's answer was passed on.
        return pressed;
    }
    void UpdateButtons() override { mTrace.push_back("buttons " + std::to_string(mId)); }
    void RefreshButtons() override { mTrace.push_back("refresh " + std::to_string(mId)); }
    // Only id 42 reports editing, so replacing 42 by 43 must flip the machine's answer.
    bool IsEditing() const override { return mId == 42; }

private:
    // The list belongs to the test, which hands the state itself over to the machine and reads its
    // calls from here. States 42 and 43 share it, so the order between them shows.
    std::vector<std::string>& mTrace;
    int32_t mId;
};

} // namespace

// A state set leaves the current one (its exit, told the next), is entered
// (told the one before), sets its buttons, and answers the machine's calls;
// the state it replaced stays as the previous one until the next change.
TEST(TSE3Browser, SetStateLeavesEntersAndHandsTheCallsToTheState)
{
    RecordingActions actions;
    TSE3Browser browser(actions);
    std::vector<std::string> trace;
    // SetState takes ownership, and a state with an id of the test's own is accepted.
    ASSERT_TRUE(browser.SetState(std::make_unique<TracedState>(browser, trace, 42)));
    EXPECT_EQ(actions.Steps(), (std::vector<std::string>{}));  // presets leave without a step
    // The state is entered before its buttons are set. The 0 is the id of kBrowsingPresets, the
    // state the machine starts in.
    EXPECT_EQ(trace, (std::vector<std::string>{"enter 42 from 0", "buttons 42"}));
    EXPECT_EQ(browser.GetStateId(), 42);
    EXPECT_EQ(browser.GetPreviousStateId(), TSE3Browser::kBrowsingPresets);
    EXPECT_TRUE(browser.IsEditing());
    EXPECT_TRUE(browser.OnButton(3, true));
    browser.RefreshButtons();
    // TracedState overrides neither OnValidate nor OnBrowse, so both false answers come from the
    // defaults of State.
    EXPECT_FALSE(browser.OnValidate(true));  // left to the controller by default
    EXPECT_FALSE(browser.OnBrowse(1, 0.5f));

    // Discards the button and refresh entries left by the calls above, so the next check sees only
    // the change from 42 to 43.
    trace.clear();
    ASSERT_TRUE(browser.SetState(std::make_unique<TracedState>(browser, trace, 43)));
    EXPECT_EQ(trace, (std::vector<std::string>{"exit 42 to 43", "enter 43 from 42", "buttons 43"}));
    EXPECT_EQ(browser.GetPreviousStateId(), 42);
    EXPECT_FALSE(browser.IsEditing());

    // The machine's own states follow: the filters are entered, told nothing
    // of the test's state but their own id.
    trace.clear();
    EXPECT_TRUE(browser.GoTo(TSE3Browser::kBrowsingFilters));
    EXPECT_EQ(trace, (std::vector<std::string>{"exit 43 to 1"}));
    EXPECT_EQ(actions.Steps().back(), "browsing on");
    // The machine is already in the filters, so a second GoTo is refused.
    EXPECT_FALSE(browser.GoTo(TSE3Browser::kBrowsingFilters));
}
