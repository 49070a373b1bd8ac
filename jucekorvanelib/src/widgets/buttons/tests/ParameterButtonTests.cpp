// The parameter buttons against recording controllers: the bound toggle and
// its state values, the fade after an automatic reset on the driven clock,
// the MIDI-learn click hook, the circular button's steps, the modulable
// button's edit mode and the window resizers.
#include "ButtonTestSupport.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/widgets/buttons/CircularButton.h"
#include "jucekorvanelib/widgets/buttons/ModulableButton.h"
#include "jucekorvanelib/widgets/buttons/WindowResizerButton.h"

namespace ButtonTest {
namespace {

using ParameterButton = ButtonFixture;

// Index i of a parameter with n values is written as i / (n - 1). With five values, index 2
// becomes 0.5, index 1 becomes 0.25 and index 4 becomes 1. A single value would make the divisor
// zero, so its index 0 has to give 0 directly.
TEST_F(ParameterButton, StateValuesOfADiscreteParameter)
{
    struct Case
    {
        const char* label;
        int nbValues;
        const char* attributes;
        float on;   // the value written when switched on
        float off;  // and off
    };
    const Case cases[] = {
        {"defaults", 2, "", 1.0f, 0.0f},
        {"on at n - 1", 5, R"(state-on-discrete-value="4")", 1.0f, 0.0f},
        {"on at an inner index", 5, R"(state-on-discrete-value="2" state-off-discrete-value="1")", 0.5f, 0.25f},
        {"a single value", 1, R"(state-on-discrete-value="0" state-off-value="0.5")", 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        // All rows use the same parameter, so it is set back first. Writes left over from the
        // previous row would otherwise be taken for those of this one.
        Q(0) = Param{};
        Q(0).nbValues = c.nbValues;
        Q(0).value = c.off == 0.0f ? 0.0f : 0.9f;
        auto b = Make<ButtonControlled>(std::string(R"(<buttoncontrolled param="p0" )") + c.attributes + "/>");
        EXPECT_FLOAT_EQ(b->GetStateOnValue(), c.on) << c.label;
        // The button is switched on and then off, so the last recorded write is the off value
        // whatever state it started in.
        b->SetToggleState(true);
        b->SetToggleState(false);
        // Stops here when nothing was written, because back() on an empty vector is undefined.
        ASSERT_FALSE(Q(0).writes.empty()) << c.label;
        EXPECT_FLOAT_EQ(Q(0).writes.back(), c.off) << c.label;
    }
    Q(0) = Param{};
    Q(0).nbValues = 5;
    Q(0).name = "Steps";
    struct Failure
    {
        const char* attributes;
        const char* message;
    };
    // Indices count from 0, so with five values the index 5 is already one too many. A state may
    // be given as a value or as an index, but not as both, even when both are in range.
    const Failure failures[] = {
        {R"(state-on-discrete-value="5")",
         "buttoncontrolled btn: using state-on-discrete-value=\"5\" but param has 5 discrete values."},
        {R"(state-off-discrete-value="7")",
         "buttoncontrolled btn: using state-off-discrete-value=\"7\" but param has 5 discrete values."},
        {R"(state-on-value="1" state-on-discrete-value="1")",
         "buttoncontrolled btn: state-on-value and state-on-discrete-value are exclusive."},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(WidgetTest::ErrorOf(
                      [&] { Make<ButtonControlled>(std::string(R"(<buttoncontrolled param="p0" )") + f.attributes + "/>"); }),
                  f.message);
    // Zero discrete values mark a continuous parameter. It has no indices, so either index
    // attribute is refused when the button is built.
    Q(1).nbValues = 0;
    Q(1).name = "Cutoff";
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make<ButtonControlled>(R"(<buttoncontrolled param="p1" state-on-discrete-value="1"/>)"); }),
              "buttoncontrolled btn: can't use state-on-discrete-value with non-discrete parameter.Cutoff");
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make<ButtonControlled>(R"(<buttoncontrolled param="p1" state-off-discrete-value="1"/>)"); }),
              "buttoncontrolled btn: can't use state-off-discrete-value with non-discrete parameter Cutoff");
}

TEST_F(ParameterButton, AClickWritesOneGestureAndTheParameterSetsTheState)
{
    // The button takes its first state from the parameter while it is built, and doing so must not
    // write anything back.
    Q(0).value = 0.5f;  // continuous: on above 0
    auto b = Make<ButtonControlled>(R"(<buttoncontrolled param="p0"/>)");
    EXPECT_TRUE(b->GetToggleState());
    EXPECT_TRUE(Q(0).writes.empty());
    Click(*b);
    EXPECT_FALSE(b->GetToggleState());
    EXPECT_EQ(Q(0).writes, (std::vector<float>{0.0f}));
    // One click is one complete gesture. A host groups the changes between begin and end, so a
    // missing or doubled bracket would spoil recorded automation and undo steps.
    EXPECT_EQ(Q(0).journal, (std::vector<std::string>{"begin", "set", "end"}));
    // From the host or the engine: the state follows, nothing is written back.
    Q(0).value = 0.2f;
    // The argument is the id of the parameter that changed. The new value is read from the
    // parameter itself, which is why it is set beforehand.
    b->UpdateViewFromModel(0);
    EXPECT_TRUE(b->GetToggleState());
    Q(0).value = 0.0f;
    b->UpdateViewFromModel(0);
    EXPECT_FALSE(b->GetToggleState());
    // The single write is the one from the click above. If an update from the model were written
    // back, the parameter and the button could keep triggering each other.
    EXPECT_EQ(Q(0).writes.size(), 1u);
}

TEST_F(ParameterButton, InvertMonostableAndMidiOnly)
{
    struct Case
    {
        const char* label;
        const char* attributes;
        bool shownOn;
        // Both lists hold all writes since the button was built, so the release list repeats what
        // the press already wrote.
        std::vector<float> afterPress;
        std::vector<float> afterRelease;
        bool onAfterClick;
    };
    // Inverting swaps the two ends: 0 is shown as on, so switching off writes 1. The monostable
    // button writes on both edges, 1 and then 0. The midi-only one still toggles on screen while
    // its parameter stays untouched.
    const Case cases[] = {
        {"invert: 0 shows on, switching off writes 1", R"(invert="1")", true, {}, {1.0f}, false},
        {"monostable: on while pressed", R"(monostable="1")", false, {1.0f}, {1.0f, 0.0f}, false},
        {"midi-only: shown, never written", R"(midi-only="1")", false, {}, {}, true},
    };
    for (const Case& c : cases) {
        Q(0) = Param{};
        Q(0).nbValues = 2;
        auto b = Make<ButtonControlled>(std::string(R"(<buttoncontrolled param="p0" )") + c.attributes + "/>");
        EXPECT_EQ(b->GetToggleState(), c.shownOn) << c.label;
        Press(*b);
        EXPECT_EQ(Q(0).writes, c.afterPress) << c.label;
        Release(*b);
        EXPECT_EQ(Q(0).writes, c.afterRelease) << c.label;
        EXPECT_EQ(b->GetToggleState(), c.onAfterClick) << c.label;
    }
}

// A midi-only click writes no parameter, so its value leaves the button through this signal,
// together with the parameter id. Using id 3 instead of 0 shows that the real id is passed on and
// not a default.
TEST_F(ParameterButton, MidiOnlyButtonSignalsItsStateValue)
{
    Q(3).nbValues = 2;
    auto b = Make<ButtonControlled>(R"(<buttoncontrolled param="p3" midi-only="1"/>)");
    ASSERT_TRUE(b->RegisterSignalImpl(b.get(), "ParameterValueChangedWithParamId"));
    std::vector<std::pair<int, float>> heard;
    b->mValueWithIdSignal->connect([&](int id, float v) { heard.emplace_back(id, v); });
    Click(*b);
    EXPECT_TRUE(b->GetToggleState());
    EXPECT_TRUE(Q(3).writes.empty());
    // Once per click, with the on state's value.
    EXPECT_EQ(heard, (std::vector<std::pair<int, float>>{{3, 1.0f}}));
}

TEST_F(ParameterButton, ClickTakenByTheMidiLearnHookChangesNothing)
{
    Q(0).nbValues = 2;
    auto b = Make<ButtonControlled>(R"(<buttoncontrolled param="p0"/>)");
    // From now on the recording controller claims right clicks for itself, and the button must
    // then skip its own click handling completely.
    gen.takeRightClicks = true;
    Click(*b, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE(b->GetToggleState());
    EXPECT_TRUE(Q(0).writes.empty());
    // An ordinary click straight after the claimed one must work in full, which shows that the
    // claimed click left no half-finished press behind.
    Click(*b);
    EXPECT_TRUE(b->GetToggleState());
    EXPECT_EQ(Q(0).writes, (std::vector<float>{1.0f}));
}

TEST_F(ParameterButton, AnAutomaticResetFadesOutInStepsOfTenMilliseconds)
{
    Q(0).nbValues = 2;
    Q(0).value = 1.0f;
    auto b = Make<ButtonControlled>(R"(<buttoncontrolled param="p0" automatic-reset-ms="100"/>)");
    ASSERT_TRUE(b->GetToggleState());
    Q(0).value = 0.0f;
    // The parameter is off already, but the button still shows on at full opacity. The update just
    // starts the reset timer, and the steps below do the fading.
    b->UpdateViewFromModel(0);
    ButtonTimerReset& timer = b->GetResetTimer();
    EXPECT_TRUE(timer.isTimerRunning());
    EXPECT_TRUE(b->GetToggleState());
    EXPECT_FLOAT_EQ(b->getAlpha(), 1.0f);
    struct Step
    {
        int afterMs;
        float alpha;
        bool on;
    };
    // 0.9 after 10 ms, 0.8 one millisecond later, then every 10 ms; the
    // sixth step (0.4) shows off at full opacity.
    const Step steps[] = {{9, 1.0f, true},  {1, 0.9f, true},  {1, 0.8f, true}, {10, 0.7f, true},
                          {10, 0.6f, true}, {10, 0.5f, true}, {10, 1.0f, false}};
    for (const Step& s : steps) {
        // Time comes from the driven clock and the callback is called by hand, so the test does
        // not depend on how promptly a real timer fires.
        AdvanceMs(s.afterMs);
        timer.timerCallback();
        // JUCE keeps the opacity of a component in eight bits, so the value read back can be off
        // by a fraction of 1/255. The tolerance covers that.
        EXPECT_NEAR(b->getAlpha(), s.alpha, 0.005f) << "at +" << s.afterMs;
        EXPECT_EQ(b->GetToggleState(), s.on) << "at +" << s.afterMs;
    }
    // The four last steps change nothing, then the timer stays stopped.
    AdvanceMs(40);
    timer.timerCallback();
    EXPECT_FLOAT_EQ(b->getAlpha(), 1.0f);
    EXPECT_FALSE(timer.isTimerRunning());
    EXPECT_EQ(Q(0).writes.size(), 0u);  // the parameter side is never written

    // A timer that fires late runs every step that is due at once.
    Q(0).value = 1.0f;
    b->UpdateViewFromModel(0);
    Q(0).value = 0.0f;
    b->UpdateViewFromModel(0);
    // The six steps due at 10, 11, 21, 31, 41 and 51 ms all run in this single callback. The
    // outcome must be the same as with punctual calls: off, at full opacity.
    AdvanceMs(51);
    timer.timerCallback();
    EXPECT_FALSE(b->GetToggleState());
    EXPECT_FLOAT_EQ(b->getAlpha(), 1.0f);
    // Without a reset time the button goes off at once.
    Q(1).nbValues = 2;
    Q(1).value = 1.0f;
    // A reset time of zero takes the path without a fade, so the timer must not even be started.
    auto quick = Make<ButtonControlled>(R"(<buttoncontrolled param="p1" automatic-reset-ms="0"/>)");
    Q(1).value = 0.0f;
    quick->UpdateViewFromModel(1);
    EXPECT_FALSE(quick->GetToggleState());
    EXPECT_FALSE(quick->GetResetTimer().isTimerRunning());
}

// ---- circular button ----

TEST_F(ParameterButton, CircularStepsWrapAndSkip)
{
    struct Case
    {
        const char* label;
        const char* attributes;
        int nbValues;
        // Start and expected result are indices. The loop turns them into parameter values by
        // dividing by the number of values minus one.
        int start;
        int expected;
    };
    // Stepping back from 0 wraps to 3, which is skipped, so the search goes on to 2. Two steps
    // from 3 give 5, which wraps to 1. Without wrapping, going from 2 meets the skipped 3 at the
    // end and stays there, as there is nothing beyond it to move to.
    const Case cases[] = {
        {"wraps past the last value", "", 4, 3, 0},
        {"stops at the end without wrap", R"(wrap="0")", 4, 3, 3},
        {"passes over a skipped value", R"(values-skipped="1")", 4, 0, 2},
        {"backwards past a skipped value", R"(step="-1" values-skipped="3")", 4, 0, 2},
        {"a skipped end without wrap is kept", R"(wrap="0" values-skipped="3")", 4, 2, 3},
        {"two steps", R"(step="2")", 4, 3, 1},
        {"a single value", "", 1, 0, 0},
    };
    for (const Case& c : cases) {
        Q(0) = Param{};
        Q(0).nbValues = c.nbValues;
        // With a single value the divisor would be zero, so the value is set to 0 directly. The
        // expected value below has the same guard.
        Q(0).value = c.nbValues > 1 ? static_cast<float>(c.start) / static_cast<float>(c.nbValues - 1) : 0.0f;
        auto b = Make<CircularButton>(std::string(R"(<circularbutton param="p0" )") + c.attributes + "/>");
        Press(*b);
        EXPECT_TRUE(b->GetToggleState()) << c.label;  // lit while pressed
        EXPECT_TRUE(Q(0).writes.empty()) << c.label;  // steps at the release
        Release(*b);
        EXPECT_FALSE(b->GetToggleState()) << c.label;
        // A complete gesture is written even when the step leads nowhere, as at the end without
        // wrapping or with a single value.
        ASSERT_EQ(Q(0).writes.size(), 1u) << c.label;
        const float expected =
            c.nbValues > 1 ? static_cast<float>(c.expected) / static_cast<float>(c.nbValues - 1) : 0.0f;
        EXPECT_FLOAT_EQ(Q(0).writes[0], expected) << c.label;
        EXPECT_EQ(Q(0).journal, (std::vector<std::string>{"begin", "set", "end"})) << c.label;
    }
}

TEST_F(ParameterButton, CircularSkippedValuesAgainstTheParameter)
{
    Q(0).nbValues = 4;
    // Skipping three of four values leaves one to land on, which is enough. With all four skipped
    // the button could never find a target, so that is refused when it is built.
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make<CircularButton>(R"(<circularbutton param="p0" values-skipped="0,1,2"/>)"); }),
              "no error");
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make<CircularButton>(R"(<circularbutton param="p0" values-skipped="0,1,2,3"/>)"); }),
              "[CircularButton] You should not skip as many values as the number of discrete values of the parameter "
              "controlled");
    // An entry that is not a number makes the whole list invalid; it is not passed over in
    // silence.
    EXPECT_NE(WidgetTest::ErrorOf([&] { Make<CircularButton>(R"(<circularbutton param="p0" values-skipped="1,x"/>)"); }),
              "no error");
}

TEST_F(ParameterButton, CircularButtonWithEveryValueSkippedKeepsItsValue)
{
    Q(0).nbValues = 4;
    // One third is index 1 of the four values, since 1 / (4 - 1) = 1/3.
    Q(0).value = 1.0f / 3.0f;
    auto b = Make<CircularButton>(R"(<circularbutton param="p0" values-skipped="0"/>)");
    // Building with every value skipped is refused, but the slot can add values later without that
    // check. Index 0 comes from the description, and the three calls bring the total to four.
    ASSERT_TRUE(b->RegisterSlotImpl("SetValueSkipped"));
    for (int index : {1, 2, 3})
        ASSERT_TRUE(b->Invoke<void(int, int)>("SetValueSkipped", index, 1));
    EXPECT_EQ(b->GetSkippedValues().size(), 4u);
    // The capture has to exist before the click, or the message logged during the search would be
    // missed.
    WidgetTest::LogCapture log({"param"});
    Click(*b);  // the search stops after the four candidates
    // The click still writes, but with the value the parameter already had. Reading through at()
    // throws if there was no write, where plain indexing would be undefined.
    EXPECT_FLOAT_EQ(Q(0).writes.at(0), 1.0f / 3.0f);
    EXPECT_TRUE(log.Contains("every value of its parameter is skipped"));
    // Another flag than 1 takes a value out of the skipped ones again.
    ASSERT_TRUE(b->Invoke<void(int, int)>("SetValueSkipped", 3, 0));
    // From index 1 the search passes 2, which is still skipped, and lands on the freed index 3,
    // which is 3 / 3 = 1.
    Click(*b);
    EXPECT_FLOAT_EQ(Q(0).writes.at(1), 1.0f);
}

// ---- modulable button ----

constexpr const char* kModButton = R"(<modbutton img-assigned-off="NO_IMAGE">
    <multiple_params param="p0"/><multiple_params param="p1"/><multiple_params param="p2"/></modbutton>)";

TEST_F(ParameterButton, ModulableButtonParameterChecks)
{
    // The order of the parameters gives them their roles: the first is the value, the second the
    // modulation amount, which needs two values, and the third the feedback state, which needs
    // four. Here just the amount is wrong.
    Q(0).nbValues = 2;
    Q(1).nbValues = 3;
    Q(2).nbValues = 4;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make<ModulableButton>(R"(<modbutton param="p0"/>)"); }),
              "ModulableButton need a param for the on/off value and a param for the modulation.");
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make<ModulableButton>(kModButton); }),
              "ModulableButton: Mod Amount must be a On/Off parameter.");
    // Now the amount is right and the feedback is wrong, so the later check is reached. The checks
    // run in order and the first failure ends the build.
    Q(1).nbValues = 2;
    Q(2).nbValues = 3;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make<ModulableButton>(kModButton); }),
              "ModulableButton: Feedback param must have 4 discrete values: Off, Not Assigned Off, Note Assigned On, "
              "and On.");
}

// Each check names its fixed place in the source.
TEST_F(ParameterButton, ModulableButtonChecksCarryTheirFixedLocations)
{
    const auto locationOf = [this](const char* xml) {
        try {
            Make<ModulableButton>(xml);
        } catch (const Korvane::CException& e) {
            const std::string text = e.what();
            // A message without a parenthesis would make substr throw, so a refusal that lacks its
            // location fails the test instead of passing unnoticed.
            return text.substr(text.rfind('('));
        }
        // The lambda deduces its return type, so this branch has to return a std::string like the
        // other one, not a character literal.
        return std::string("no error");
    };
    const std::string source = "(jucekorvanelib/src/widgets/buttons/ModulableButton:";
    Q(0).nbValues = 2;
    Q(1).nbValues = 3;
    Q(2).nbValues = 4;
    EXPECT_EQ(locationOf(R"(<modbutton param="p0"/>)"), source + "17)");
    EXPECT_EQ(locationOf(kModButton), source + "21)");
    Q(1).nbValues = 2;
    Q(2).nbValues = 3;
    EXPECT_EQ(locationOf(kModButton), source + "27)");
}

TEST_F(ParameterButton, ModulableButtonEditsItsAmountInEditMode)
{
    for (int id : {0, 1})
        Q(id).nbValues = 2;
    Q(2).nbValues = 4;
    Q(0).name = "Sync";
    auto b = Make<ModulableButton>(kModButton);
    ModulationManagerDest& dest = *b;
    std::vector<std::string> heard;
    WidgetTest::Watch(*b, "HasModulation", heard);

    Click(*b);
    EXPECT_EQ(Q(0).writes, (std::vector<float>{1.0f}));
    // Outside edit mode the amount and the feedback state are not listed.
    std::vector<TooltipContent> records;
    b->GetParamDisplayInfos(records);
    // The record carries id 0: outside edit mode a modulation amount would mean nothing to the
    // user, so just the value is described.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].paramId, 0);
    // Entering edit mode sends clicks to the amount and reports at once whether there is
    // modulation. That report is the first HasModulation(0) checked below, because the amount is
    // still off.
    dest.SetModulationAvailable(true);
    Click(*b);  // the amount, not the value
    EXPECT_EQ(Q(0).writes, (std::vector<float>{1.0f}));
    EXPECT_EQ(Q(1).writes, (std::vector<float>{1.0f}));
    EXPECT_EQ(heard, (std::vector<std::string>{"HasModulation(0)", "HasModulation(1)"}));
    // The tooltip shows the button's parameter, then the amount.
    b->GetParamDisplayInfos(records);
    // The vector still held one record from the earlier call. A result of two and not three shows
    // that the list is replaced, not extended.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].paramName, "Sync");
    EXPECT_EQ(records[1].paramId, 1);
    EXPECT_EQ(records[1].valueText, "On");
    // Leaving edit mode reports no modulation, although the amount is on.
    heard.clear();
    dest.SetModulationAvailable(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"HasModulation(0)"}));
    // The amount itself is kept when edit mode ends, so the modulation is there again when the
    // mode is entered the next time.
    EXPECT_FLOAT_EQ(Q(1).value, 1.0f);
}

TEST_F(ParameterButton, ModulableButtonDrivenByAnAssignment)
{
    for (int id : {0, 1})
        Q(id).nbValues = 2;
    Q(2).nbValues = 4;
    Q(0).name = "Sync";
    auto b = Make<ModulableButton>(kModButton);
    EXPECT_TRUE(b->isEnabled());
    // One third is index 1 of the four feedback values. In this state an assignment controls the
    // button and holds it off, so it is disabled and its own click has to be without effect.
    Q(2).value = 1.0f / 3.0f;  // driven, off
    b->UpdateViewFromModel(2);
    EXPECT_EQ(b->GetFeedbackState(), 1);
    EXPECT_FALSE(b->isEnabled());
    std::vector<TooltipContent> records;
    b->GetParamDisplayInfos(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].paramName, "Sync");
    EXPECT_EQ(records[0].valueText, "Off (Controlled by an ASSIGN source)");
    // The help line that the parameter tooltips write reads the same records,
    // followed by the parameter's description (its display name, here its name).
    ParamTooltipManager tooltips(nullptr);
    // The tooltip text is built from the same records as above, so the note about the controlling
    // source has to appear in both without being composed twice.
    EXPECT_EQ(tooltips.BuildStatusText(*b, 2, false, false),
              records[0].displayName + ": Off (Controlled by an ASSIGN source) [Sync]");
    // The button is disabled, so the click must not reach the parameter: a write here would
    // compete with the assignment that drives the value.
    Click(*b);
    EXPECT_TRUE(Q(0).writes.empty());
    // Edit mode enables it again; state 3 (on) leaves it enabled.
    b->SetModulationAvailable(true);
    EXPECT_TRUE(b->isEnabled());
    b->SetModulationAvailable(false);
    Q(2).value = 1.0f;
    b->UpdateViewFromModel(2);
    EXPECT_TRUE(b->isEnabled());
}

// ---- window resizers ----

class WindowResizer : public ButtonFixture
{
protected:
    WindowResizer() : view("root")
    {
        view.setSize(400, 300);
        // The resizers reach the view through this pointer, so it is set before a test builds its
        // first button. The test without a root view clears it again.
        shared.mRootComponent = &view;
    }
    DeclarativeUI::ViewComp view;
};

TEST_F(WindowResizer, GrowsAndShrinksByScaledDesignPixels)
{
    struct Case
    {
        float scale;
        const char* attributes;
        int width, height;  // when on
    };
    // The amount is multiplied by the interface scale and cut to whole pixels: 200 * 1.5 = 300
    // makes the height 600, and 3 * 1.25 = 3.75 adds 3 to the width. Switching off must take away
    // the same cut amount, or the window would drift with each click.
    const Case cases[] = {
        {1.5f, R"(height-resize="200")", 400, 600},
        {1.25f, R"(width-resize="3")", 403, 300},
    };
    for (const Case& c : cases) {
        // The view is shared by all rows, so its actual size, its requested size and its scale are
        // set again before each button is built.
        view.setSize(400, 300);
        view.SetComponentSize(400, 300);
        view.GetRootRenderContext().mUIScale = c.scale;
        auto b = Make<WindowResizerButton>(std::string("<windowresizerbutton ") + c.attributes + "/>");
        b->InitAfterAllGUILoaded();
        Click(*b);
        EXPECT_EQ(view.getWidth(), c.width) << c.attributes;
        EXPECT_EQ(view.GetRequestedHeight(), c.height) << c.attributes;
        Click(*b);
        EXPECT_EQ(view.getWidth(), 400) << c.attributes;
        EXPECT_EQ(view.GetRequestedHeight(), 300) << c.attributes;
    }
}

TEST_F(WindowResizer, AButtonThatStartsOnGrowsOnceWhenTheGuiIsLoaded)
{
    view.SetComponentSize(400, 300);
    Q(0).nbValues = 2;
    Q(0).value = 1.0f;
    auto b = Make<WindowResizerButtonControlled>(R"(<windowresizerbuttoncontrolled param="p0" width-resize="50"/>)");
    ASSERT_TRUE(b->GetToggleState());
    // The button is on already, but the window keeps its size for now. The growth waits until the
    // whole GUI is loaded and then happens once.
    EXPECT_EQ(view.getWidth(), 400);
    b->InitAfterAllGUILoaded();
    EXPECT_EQ(view.getWidth(), 450);
    // The parameter switching it off shrinks it back.
    Q(0).value = 0.0f;
    // Going off takes back the 50 px that were added at loading, 450 - 50 = 400. This works the
    // same whether the change comes from the parameter or from a click.
    b->UpdateViewFromModel(0);
    EXPECT_EQ(view.getWidth(), 400);
}

TEST_F(WindowResizer, WithoutARootViewTheResizeWaitsForOne)
{
    // With no root pointer and no parent the button has nothing to resize. The click is therefore
    // kept as pending, and a timer tries again later.
    shared.mRootComponent = nullptr;
    view.SetComponentSize(400, 300);
    auto b = Make<WindowResizerButton>(R"(<windowresizerbutton width-resize="20"/>)");
    b->InitAfterAllGUILoaded();
    Click(*b);
    EXPECT_TRUE(b->IsPending());
    EXPECT_TRUE(b->isTimerRunning());
    b->timerCallback();  // still nowhere
    EXPECT_TRUE(b->IsPending());
    // As a child of the view, the button can now find it through its parents, although the root
    // pointer is still null. The next timer call carries out the waiting resize, 400 + 20, and
    // stops the timer.
    view.addChildComponent(b.get());
    b->timerCallback();
    EXPECT_FALSE(b->IsPending());
    EXPECT_FALSE(b->isTimerRunning());
    EXPECT_EQ(view.getWidth(), 420);
    // The view holds its child without owning it. The test still owns the button, so it is taken
    // out of the view before it is destroyed.
    view.removeChildComponent(b.get());
}

}  // namespace
}  // namespace ButtonTest
