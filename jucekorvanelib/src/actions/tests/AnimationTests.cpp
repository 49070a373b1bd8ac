// Movements of the animated layout and of the multiple-step animator, driven
// by a hand-moved clock and direct timer callbacks, and the movements of
// deleted components.
#include <algorithm>
#include <optional>

#include "ActionTestSupport.h"
#include "jucekorvanelib/actions/AnimatedLayout.h"
#include "jucekorvanelib/actions/MultipleStepComponentAnimator.h"

namespace ActionTest {
namespace {

using AnimationTest = ActionFixture;

// Two labels side by side in a row, laid out by an animated layout.
const char* const kRowOfTwo = R"(<label title="row" x="0" y="0" w="200" h="30">
    <label title="a" x="0" y="0" w="100" h="30"/><label title="b" x="100" y="0" w="100" h="30"/>
  </label>)";
// No duration is given here, so the 500 ms the first test reads back is the layout's default.
const char* const kAnimatedRow = R"(<animated-layout title="l" component="row" horizontal="1">
    <smartcomponent title="a"/><smartcomponent title="b"/></animated-layout>)";

// Widening "a" from 100 to 200 moves the target of "b" from x 100 to x 200. Over 500 ms that is
// 100 pixels, so after 250 ms "b" must stand at 150, and after 500 ms at 200. The row's width
// becomes 200 + 100 = 300 without waiting for the glide.
TEST_F(AnimationTest, AnimatedLayoutFollowsElapsedTimeAndStopsOnTarget)
{
    ManualClock clock;
    ASSERT_TRUE(BuildWith(kRowOfTwo, kAnimatedRow))
        << Error();
    auto* layout = Action<AnimatedLayout>("l");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetTimeMs(), 500);
    // Resizing the item is enough to start the layout; the test makes no explicit call to lay out
    // the row.
    Comp("a")->setSize(200, 30);
    // The first item is placed at once; the second glides from 100 to 200,
    // the layout component grows at once.
    EXPECT_EQ(Comp("b")->getX(), 100);
    EXPECT_EQ(Comp("row")->getWidth(), 300);
    ASSERT_TRUE(layout->isTimerRunning());
    // With no time elapsed, a callback leaves "b" where it was: progress comes from the clock, not
    // from the number of callbacks.
    layout->timerCallback();
    EXPECT_EQ(Comp("b")->getX(), 100);
    clock.Advance(250);
    layout->timerCallback();
    EXPECT_EQ(Comp("b")->getX(), 150);
    clock.Advance(250);
    layout->timerCallback();
    EXPECT_EQ(Comp("b")->getX(), 200);
    // The clock is now 100 ms past the duration. This callback checks that the position is held at
    // the target, that the timer has stopped and that no finished movement is left in the list.
    clock.Advance(100);
    layout->timerCallback();
    EXPECT_EQ(Comp("b")->getX(), 200);  // never beyond
    EXPECT_FALSE(layout->isTimerRunning());
    EXPECT_TRUE(layout->GetAnimations().empty());
}

// The layout must forget the deleted component and also leave the survivor alone. If "a" is
// deleted, "b" stays at 150, half-way, instead of gliding on to 200.
TEST_F(AnimationTest, AnimatedLayoutDropsTheMovementOfADeletedItem)
{
    // "b" is gliding when "b" itself or the other item is deleted.
    for (const char* deleted : {"b", "a"}) {
        SCOPED_TRACE(deleted);
        NewBuilder();
        ManualClock clock;
        ASSERT_TRUE(BuildWith(kRowOfTwo, kAnimatedRow))
            << Error();
        auto* layout = Action<AnimatedLayout>("l");
        ASSERT_NE(layout, nullptr);
        Comp("a")->setSize(200, 30);
        layout->timerCallback();
        clock.Advance(250);
        layout->timerCallback();
        ASSERT_EQ(Comp("b")->getX(), 150);
        // The conversion to std::string makes this a comparison of text; comparing the two char
        // pointers would compare addresses.
        const std::string kept = std::string(deleted) == "a" ? "b" : "a";
        // The bounds are copied before the deletion, so they can be compared with the survivor's
        // bounds after further callbacks.
        const juce::Rectangle<int> keptBounds = Comp(kept)->getBounds();
        Comp("row")->DeleteChild(Comp(deleted));
        clock.Advance(250);
        layout->timerCallback();
        EXPECT_FALSE(layout->isTimerRunning());
        EXPECT_TRUE(layout->GetAnimations().empty());
        // The callback is invoked by hand although the timer has stopped, to show that even a late
        // one moves nothing.
        clock.Advance(250);
        layout->timerCallback();
        EXPECT_EQ(Comp(kept)->getBounds(), keptBounds);
    }
}

TEST_F(AnimationTest, AnimatedLayoutRefusesOtherChildren)
{
    EXPECT_FALSE(BuildWith(R"(<label title="row" x="0" y="0" w="200" h="30"/>)",
                           R"(<animated-layout title="l" component="row"><box/></animated-layout>)"));
    EXPECT_EQ(Message(), "[LAYOUT] Unknown node box");
}

// Runs one box through two adjoining steps of 100 ms. Positions and sizes are fractions of the 400
// by 200 stage: x goes from 0 to 0.25 * 400 = 100, then on to 0.5 * 400 = 200. The size stays at
// 0.25 * 400 by 0.5 * 200, which is the box's own 100 by 100. At these numbers one millisecond
// equals one pixel.
class StepAnimatorTest : public ActionFixture
{
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        // A fatal failure during set-up makes googletest skip the test body, so the tests can use
        // anim without checking it for null.
        ASSERT_TRUE(BuildWith(R"(<label title="stage" x="0" y="0" w="400" h="200">
                                   <label title="box" x="0" y="0" w="100" h="100"/></label>)",
                              R"(<o1-component-animator title="anim" component="stage">
                                   <smartcomponent title="box">
                                     <step time-ms="100" initial-pos-x="0" final-pos-x="0.25" initial-width="0.25"
                                           final-width="0.25" initial-height="0.5" final-height="0.5"/>
                                     <step time-ms="100" initial-pos-x="0.25" final-pos-x="0.5" initial-width="0.25"
                                           final-width="0.25" initial-height="0.5" final-height="0.5"/>
                                   </smartcomponent></o1-component-animator>)"))
            << Error();
        anim = Action<MultipleStepComponentAnimator>("anim");
        ASSERT_NE(anim, nullptr);
        // The connector is a local object, but the connection it makes outlasts it: the tests read
        // the end signals from rec after this function has returned.
        SignalConnector connector(anim, &rec);
        ASSERT_TRUE(connector.Connect("mscompanim_ended", "Void"));
    }
    // The x translation of the box's affine transform. The animator moves the box through its
    // transform, so getX() would not be the value to check.
    float X() const { return Comp("box")->getTransform().mat02; }
    // Ticks every 10 ms until the run ends (at most n ticks).
    void RunOut(int n)
    {
        // The tick limit keeps a run that fails to end from looping forever. A limit of 100 ticks
        // allows 1000 ms, far more than the 200 ms of both steps.
        for (int i = 0; i < n && anim->isTimerRunning(); ++i) {
            clock.Advance(10);
            anim->timerCallback();
        }
    }

    ManualClock clock;
    MultipleStepComponentAnimator* anim = nullptr;
    RecordingSlots rec;
};

TEST_F(StepAnimatorTest, ForwardThenBackward)
{
    Invoke<void()>(*anim, "animateVoid");
    EXPECT_TRUE(anim->isTimerRunning());
    // Time counts from the call that started the run, so a first callback after 50 ms already
    // shows 50 ms of progress.
    clock.Advance(50);
    anim->timerCallback();
    EXPECT_FLOAT_EQ(X(), 50.0f);  // half-way through step 0
    RunOut(100);
    EXPECT_FALSE(anim->isTimerRunning());
    EXPECT_FLOAT_EQ(X(), 200.0f);  // end of step 1
    // The end signal comes once for the whole run, not once per step.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Void()"}));

    // An argument of 0 runs the steps backward from where the forward run ended. After 50 ms the
    // box is half-way from 200 to 100, at 150, and the run ends at 0 with a second end signal.
    Invoke<void(int)>(*anim, "animate", 0);
    clock.Advance(50);
    anim->timerCallback();
    EXPECT_FLOAT_EQ(X(), 150.0f);  // step 1 from its end toward its start
    RunOut(100);
    EXPECT_FLOAT_EQ(X(), 0.0f);  // start of step 0
    EXPECT_EQ(rec.calls.size(), 2u);
}

TEST_F(StepAnimatorTest, ANewRunReversesTheRunningStep)
{
    // A value above 1 still starts a forward run: 30 ms later the box is at 30.
    Invoke<void(int)>(*anim, "animate", 5);  // taken as 1
    clock.Advance(30);
    anim->timerCallback();
    EXPECT_FLOAT_EQ(X(), 30.0f);
    // Calling animateVoid during a run turns it round from the current position instead of
    // restarting it. The way back takes the 30 ms already spent, not a full 100 ms: 10 ms later
    // the box is at 20, and after 20 ms more at 0.
    Invoke<void()>(*anim, "animateVoid");  // reverses in place
    clock.Advance(10);
    anim->timerCallback();
    EXPECT_FLOAT_EQ(X(), 20.0f);
    clock.Advance(20);
    anim->timerCallback();
    EXPECT_FLOAT_EQ(X(), 0.0f);  // back at its start after the time already run
    RunOut(10);
    EXPECT_FALSE(anim->isTimerRunning());
    // Start and reversal count as one run: there is one end signal, not one for each call.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Void()"}));
}

TEST_F(AnimationTest, StepAnimatorIsAlsoDeclaredByItsLongElementName)
{
    ManualClock clock;
    // The children are written just as for o1-component-animator, and the lookup by type below
    // shows that both element names build the same class. Half of the 100 ms step toward 0.25 *
    // 400 puts the box at 50.
    ASSERT_TRUE(BuildWith(R"(<label title="stage" x="0" y="0" w="400" h="200">
                               <label title="box" x="0" y="0" w="100" h="100"/></label>)",
                          R"(<ms-component-animator title="anim" component="stage">
                               <smartcomponent title="box">
                                 <step time-ms="100" initial-pos-x="0" final-pos-x="0.25" initial-width="0.25"
                                       final-width="0.25" initial-height="0.5" final-height="0.5"/>
                               </smartcomponent></ms-component-animator>)"))
        << Error();
    auto* anim = Action<MultipleStepComponentAnimator>("anim");
    ASSERT_NE(anim, nullptr);
    Invoke<void()>(*anim, "animateVoid");
    clock.Advance(50);
    anim->timerCallback();
    EXPECT_FLOAT_EQ(Comp("box")->getTransform().mat02, 50.0f);
}

// Both components are half-way when the deletions happen. A remaining "b" must still reach 0.5 *
// 400 = 200, and with both gone the run must still end and report it.
TEST_F(AnimationTest, StepAnimatorDropsDeletedComponentsAndEndsTheRun)
{
    struct Case
    {
        std::vector<std::string> deleted;
        // Empty when "b" itself is deleted, as there is then no transform to check.
        std::optional<float> bX;  // where "b" ends when it is left
    };
    const Case cases[] = {
        {{"a"}, 200.0f},
        {{"a", "b"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted.size());
        NewBuilder();
        ManualClock clock;
        ASSERT_TRUE(BuildWith(R"(<label title="stage" x="0" y="0" w="400" h="200">
                                   <label title="a" x="0" y="0" w="100" h="100"/>
                                   <label title="b" x="0" y="100" w="100" h="100"/></label>)",
                              R"(<o1-component-animator title="anim" component="stage">
                                   <smartcomponent title="a">
                                     <step time-ms="100" initial-pos-x="0" final-pos-x="0.25" initial-width="0.25"
                                           final-width="0.25" initial-height="0.5" final-height="0.5"/></smartcomponent>
                                   <smartcomponent title="b">
                                     <step time-ms="100" initial-pos-x="0" final-pos-x="0.5" initial-pos-y="0.5"
                                           final-pos-y="0.5" initial-width="0.25" final-width="0.25"
                                           initial-height="0.5" final-height="0.5"/></smartcomponent>
                                 </o1-component-animator>)"))
            << Error();
        auto* anim = Action<MultipleStepComponentAnimator>("anim");
        ASSERT_NE(anim, nullptr);
        RecordingSlots rec;
        SignalConnector connector(anim, &rec);
        ASSERT_TRUE(connector.Connect("mscompanim_ended", "Void"));
        ASSERT_TRUE(connector.Connect("mscompanim_isrunning", "Int"));
        Invoke<void()>(*anim, "animateVoid");
        clock.Advance(50);
        anim->timerCallback();
        // The deletions fall between two callbacks, while the animator still has movements running
        // for these components.
        for (const std::string& name : c.deleted)
            Comp("stage")->DeleteChild(Comp(name));
        // Drops what was recorded before and during the deletions. Since the end signals must
        // appear after this point, they have to come from a later tick, even when no component is
        // left.
        rec.calls.clear();
        // At most 20 ticks of 10 ms are allowed, which is ample for the 50 ms remaining.
        for (int i = 0; i < 20 && anim->isTimerRunning(); ++i) {
            clock.Advance(10);
            anim->timerCallback();
        }
        // The run ends once, reported as for a run that reached its end.
        EXPECT_FALSE(anim->isTimerRunning());
        EXPECT_TRUE(anim->GetRunning().empty());
        // Guards the iterator arithmetic below: end() - 2 is valid only with at least two recorded
        // calls.
        ASSERT_GE(rec.calls.size(), 2u);
        // The running state drops to 0 before the end signal is sent, so a slot called at the end
        // has already been told that the run is over.
        EXPECT_EQ(std::vector<std::string>(rec.calls.end() - 2, rec.calls.end()),
                  (std::vector<std::string>{"Int(0)", "Void()"}));
        EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "Void()"), 1);
        if (c.bX) {
            EXPECT_FLOAT_EQ(Comp("b")->getTransform().mat02, *c.bX);
        }
    }
}

// The parameters the animator binds and the roles they take: a list binds
// every entry, names holding "Disable" and "Position" take those roles; a
// lone "param" disables; "NO_PARAM" binds nothing.
TEST_F(ActionFixture, StepAnimatorParameterRoles)
{
    // The expected ids in bound are compared in order, and -1 stands for a role that no parameter
    // takes.
    struct Case
    {
        const char* attributes;
        const char* children;
        std::vector<int> bound;
        int32_t disable;
        int32_t position;
    };
    // "Anim Mode" takes the disable role when it is the lone param, but no role as an entry in the
    // list. The list yields 2, 3, 1, so entries keep the order of declaration and are not sorted
    // by id.
    const Case cases[] = {
        {R"(param="Anim Mode")", "", {1}, 1, -1},
        {R"(param="NO_PARAM")", "", {}, -1, -1},
        {"",
         R"(<multiple_params param="Anim Disable"/><multiple_params param="Anim Position"/>
            <multiple_params param="Anim Mode"/>)",
         {2, 3, 1}, 2, 3},
    };
    for (const Case& c : cases) {
        NewBuilder();
        // Parameters go into the new builder before the build, because the description refers to
        // them by name.
        builder->AddParam(1, "Anim Mode", {}, 0.0f);
        builder->AddParam(2, "Anim Disable", {}, 0.0f);
        builder->AddParam(3, "Anim Position", {}, 0.0f);
        // The step gives just a duration and a final x, so its other attributes are optional.
        ASSERT_TRUE(BuildWith(R"(<label title="stage" x="0" y="0" w="400" h="200">
                                   <label title="box" x="0" y="0" w="100" h="100"/></label>)",
                              std::string(R"(<o1-component-animator title="anim" component="stage" )") +
                                  c.attributes + ">" + c.children +
                                  R"(<smartcomponent title="box"><step time-ms="100" final-pos-x="0.25"/></smartcomponent>
                                 </o1-component-animator>)"))
            << Error();
        auto* anim = Action<MultipleStepComponentAnimator>("anim");
        ASSERT_NE(anim, nullptr);
        std::vector<int> bound;
        for (const auto& entry : anim->GetEntries())
            bound.push_back(entry.paramId);
        EXPECT_EQ(bound, c.bound) << c.attributes << c.children;
        EXPECT_EQ(anim->GetDisableParamId(), c.disable) << c.attributes << c.children;
        EXPECT_EQ(anim->GetPositionParamId(), c.position) << c.attributes << c.children;
    }
}

}  // namespace
}  // namespace ActionTest
