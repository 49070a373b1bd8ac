// The parameter-change notifier, the preset browser element, the edit
// gestures around the tabbed groups' own writes and the easing curves.
#include <cmath>

#include <gtest/gtest.h>

#include "ABTestSupport.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/actions/Easing.h"
#include "jucekorvanelib/actions/ParamChangedNotifier.h"
#include "jucekorvanelib/actions/TabbedGroup.h"

namespace ABTest {
namespace {

using WidgetTest::MouseAt;

// ---------------------------------------------------------------- notifier

class NotifierTest : public ABFixture
{
protected:
    // The parameters join the model after the base set-up and before a build, so the descriptions
    // can name them.
    void SetUp() override
    {
        ABFixture::SetUp();
        model.Add(1, "Cutoff");
        model.Add(2, "Reso");
    }
};

TEST_F(NotifierTest, OneSignalPerBurstOfChanges)
{
    ASSERT_TRUE(BuildWith("", R"(<param_changed_notifier title="n">)" + Params({"Cutoff", "Reso"}) +
                                  "</param_changed_notifier>"))
        << Message();
    auto* notifier = Action<ParamChangedNotifier>("n");
    ASSERT_NE(notifier, nullptr);
    EXPECT_EQ(notifier->GetInterval(), ParamChangedNotifier::kDefaultInterval);
    RecordingSlots rec;
    SignalConnector connector(notifier, &rec);
    ASSERT_TRUE(connector.Connect("oneParamChanged", "Void"));

    model.Set(1, 0.2f);
    model.Set(2, 0.3f);  // within the interval: the same burst
    // The signal leaves with the first change, not at the end of the burst. The second change adds
    // none, but the notifier stays pending with its timer running.
    EXPECT_EQ(rec.calls.size(), 1u);
    EXPECT_TRUE(notifier->IsPending());
    EXPECT_TRUE(notifier->isTimerRunning());
    EXPECT_EQ(notifier->getTimerInterval(), 1500);

    // Called directly in place of waiting 1500 ms. It only ends the burst: the count of two
    // further down leaves no room for a signal sent from here.
    notifier->timerCallback();  // a quiet interval ends the burst
    EXPECT_FALSE(notifier->IsPending());
    model.Set(1, 0.4f);
    // One signal per burst. Without the reset in the timer callback, this third change would still
    // count as part of the first burst.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Void()", "Void()"}));
}

TEST_F(NotifierTest, IntervalFromTheDescriptionAndRefusedIntervals)
{
    // The interval is read as a number with a fraction and cut to whole milliseconds: 250.7
    // becomes 250.
    ASSERT_TRUE(BuildWith("", R"(<param_changed_notifier title="n" param="Cutoff" timer-interval="250.7"/>)"))
        << Message();
    auto* notifier = Action<ParamChangedNotifier>("n");
    ASSERT_NE(notifier, nullptr);
    EXPECT_EQ(notifier->GetInterval(), 250);
    // The change starts the timer, which shows that the interval from the description reaches it
    // and not just the getter.
    model.Set(1, 0.5f);
    EXPECT_EQ(notifier->getTimerInterval(), 250);

    // Zero is refused like a negative interval. Each case gets its own builder, so the message
    // found belongs to that case.
    for (const char* interval : {"0", "-5"}) {
        SCOPED_TRACE(interval);
        NewABBuilder();
        EXPECT_FALSE(BuildWith("", std::string(R"(<param_changed_notifier title="n" param="Cutoff" timer-interval=")") +
                                       interval + "\"/>"));
        EXPECT_NE(Message().find("[ParamChangedNotifier] Invalid timer-interval"), std::string::npos) << Message();
    }
}

// ---------------------------------------------------------- preset browser

class PresetBrowserElementTest : public ABFixture
{
protected:
    // The popup can be left out to test the build without it. When present, it is described before
    // the browser.
    bool BuildBrowser(bool popup = true)
    {
        return BuildWith(std::string(popup ? kPopup : "") + R"(<presetbrowser title="pb" x="0" y="0" w="100" h="100"/>)",
                         "");
    }
    static constexpr const char* kPopup = R"(<message-popup title="MessagePopup" x="0" y="0" w="100" h="80">)"
                                          R"(<smartcomponent title="MessagePopup Title" x="0" y="0" w="100" h="20"/>)"
                                          R"(<smartcomponent title="MessagePopup Message" x="0" y="20" w="100" h="40"/>)"
                                          R"(</message-popup>)";
    BasicPresetManager presets;
};

TEST_F(PresetBrowserElementTest, TheFactoryMakesTheBrowserOverTheBuildersPresetManager)
{
    auto controller = std::make_unique<PresetBrowserController>("", &presets);
    // Ownership moves to the preset manager below, so the plain pointer is taken first; the unique
    // pointer is empty after the move.
    PresetBrowserController* c = controller.get();
    // Shown on purpose before the build: the check that it is hidden afterwards proves that making
    // the browser resets the panel.
    c->SetFilterPanelShown(PresetBrowserController::kPacksPanel, true);
    presets.SetPresetBrowserController(std::move(controller));
    // Has to be in place before the build, where the factory decides whether to make a browser.
    builder->GetShared().mPresetManager = &presets;

    ASSERT_TRUE(BuildBrowser()) << Message();
    auto* browser = dynamic_cast<PresetBrowser*>(Comp("pb"));
    ASSERT_NE(browser, nullptr);
    // Compares addresses: the browser works on the manager's own controller, not on a second one.
    EXPECT_EQ(&browser->GetController(), c);
    EXPECT_FALSE(c->IsFilterPanelShown(PresetBrowserController::kPacksPanel));

    // Another slot's GUI shows no browser.
    NewBuilder(1);
    // The new builder starts without the manager. Setting it again leaves the slot as the reason
    // why a plain component is made.
    builder->GetShared().mPresetManager = &presets;
    ASSERT_TRUE(BuildBrowser()) << Message();
    EXPECT_EQ(dynamic_cast<PresetBrowser*>(Comp("pb")), nullptr);
}

// The browser shows the missing-files message in the shared popup: a GUI
// without one fails to build rather than hide that message.
TEST_F(PresetBrowserElementTest, WithoutTheMessagePopupTheBuildFails)
{
    // The controller is present, so the absent popup is what makes this build fail.
    presets.SetPresetBrowserController(std::make_unique<PresetBrowserController>("", &presets));
    builder->GetShared().mPresetManager = &presets;
    EXPECT_FALSE(BuildBrowser(false));
    EXPECT_NE(Error().find("MessagePopup"), std::string::npos) << Error();
}

TEST_F(PresetBrowserElementTest, WithoutBrowserControllerTheBuildFails)
{
    builder->GetShared().mPresetManager = &presets;
    // The popup is described here and the manager is set, which leaves the lacking controller as
    // the cause.
    EXPECT_FALSE(BuildBrowser());
    EXPECT_NE(Error().find("The preset Browser Controller hasn't been created yet"), std::string::npos) << Error();

    // A builder with no preset manager at all keeps a plain component.
    NewABBuilder();
    ASSERT_TRUE(BuildBrowser()) << Message();
    // The two checks belong together: the component exists, but it is not a browser. The first
    // alone would also pass for a browser, the second alone for a component that was not made.
    ASSERT_NE(Comp("pb"), nullptr);
    EXPECT_EQ(dynamic_cast<PresetBrowser*>(Comp("pb")), nullptr);
}

// ---------------------------------------------------------------- gestures

class GestureTest : public ABFixture
{
protected:
    void SetUp() override
    {
        ABFixture::SetUp();
        // Three items put the pages at 0, 0.5 and 1. The default of 0.5 is therefore page "b",
        // which the reset step expects.
        model.Add(3, "Page").items = {"a", "b", "c"};
        model.Get(3).defaultValue = 0.5f;
    }
    // A press and a release at the same point inside the component, so that it counts as a click
    // and not as a drag.
    void Click(const std::string& name)
    {
        SmartComponent* c = Comp(name);
        c->mouseDown(MouseAt(*c, 1, 1));
        c->mouseUp(MouseAt(*c, 1, 1));
    }
    static std::string Pages()
    {
        std::string out;
        for (const char* n : {"b0", "b1", "b2"})
            out += std::string(R"(<testbutton title=")") + n + R"(" x="0" y="0" w="10" h="10"/>)";
        for (const char* n : {"p0", "p1", "p2"})
            out += std::string(R"(<label title=")") + n + R"(" x="0" y="0" w="100" h="50"/>)";
        return out;
    }
};

TEST_F(GestureTest, ControlledGroupsFrameTheirOwnWritesInOneGesture)
{
    ASSERT_TRUE(BuildWith(Pages(), R"(<tabbed_group title="g">
        <controller control="b0" component="p0"/><controller control="b1" component="p1"/>
        <controller control="b2" component="p2"/><default param="Page"/></tabbed_group>)"))
        << Message();
    auto* group = Action<TabbedGroupControlled>("g");
    ASSERT_NE(group, nullptr);
    // A reference and not a copy, so the checks in the loop read the current counters after each
    // step.
    const FakeParam& page = model.Get(3);

    struct Step
    {
        const char* what;
        std::function<void()> run;
        float value;
        // The total since the start of the test, not the number for this step.
        int gestures;
    };
    // The order matters, since each step starts from the page the previous one left. Clicking b2
    // selects the last of three pages, 2 / 2 = 1. Activating page 1 gives 0.5; repeating that
    // leaves the total at 2, because a page already shown opens no gesture.
    const Step steps[] = {
        {"click", [&] { Click("b2"); }, 1.0f, 1},
        {"ActivateParameter", [&] { Invoke<void(int)>(*group, "ActivateParameter", 1); }, 0.5f, 2},
        {"ActivateParameter on the shown page", [&] { Invoke<void(int)>(*group, "ActivateParameter", 1); }, 0.5f, 2},
        {"ActivateParameterIdx_0", [&] { Invoke<void()>(*group, "ActivateParameterIdx_0"); }, 0.0f, 3},
        {"ResetParameter", [&] { Invoke<void()>(*group, "ResetParameter"); }, 0.5f, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        EXPECT_EQ(page.value, s.value);
        EXPECT_EQ(page.gesturesBegun, s.gestures);
        // An equal number of ends shows that no gesture is left open after a step.
        EXPECT_EQ(page.gesturesEnded, s.gestures);
        // Every write of the group happened inside a gesture.
        EXPECT_EQ(page.writesInGesture, page.writes);
    }
    // A change from elsewhere is no gesture of the group.
    model.Set(3, 1.0f);
    // The value did change, to 1, but the total stays at the 4 of the last step: following an
    // outside change must not look like an edit by the user.
    EXPECT_EQ(page.gesturesBegun, 4);
}

// ------------------------------------------------------------------ easing

TEST(EasingTest, NamesAreExactAndUnknownNamesAreLinear)
{
    struct Case
    {
        const char* name;
        int32_t type;
    };
    // Matching is case-sensitive and needs the whole name: "outquad" is not "OutQuad". An unknown
    // name returns 0, the same number as "Linear", so a caller cannot tell the two apart.
    const Case cases[] = {{"Linear", 0},          {"InQuad", 1},          {"InOutQuad", 3},
                          {"OutCubic", 5},        {"SineEaseIn", 13},     {"ExponentialEaseInOut", 21},
                          {"ElasticEaseOut", 23}, {"BackEaseIn", 25},     {"BounceEaseInOut", 30},
                          {"outquad", 0},         {"easeInOutCubic", 0}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetEasingTypeFromString(c.name), c.type) << c.name;
}

TEST(EasingTest, CurveValues)
{
    struct Case
    {
        float x;
        int32_t type;
        float expected;
    };
    // Most values can be worked out by hand. Type 1 squares its input: 0.25 x 0.25 = 0.0625. Type
    // 5 at 0.5 is 1 - 0.5 cubed = 0.875. Types 28 and 29 mirror each other: 0.28125 = 1 - 0.71875.
    // Type 30 at 0.25 is half of type 28 at 0.5. Type 31 lies past the last curve and returns x
    // unchanged, as type 0 does.
    const Case cases[] = {
        {0.5f, 3, 0.5f},        {0.25f, 1, 0.0625f},    {0.5f, 29, 0.71875f},   {0.5f, 25, 1.0f / 24.0f},
        {0.3f, 31, 0.3f},       {0.3f, 0, 0.3f},        {0.5f, 2, 0.75f},       {0.5f, 5, 0.875f},
        {0.25f, 6, 0.0625f},    {0.75f, 9, 0.96875f},   {0.5f, 15, 0.5f},       {0.5f, 14, 0.70710677f},
        {0.5f, 19, 0.03125f},   {0.25f, 21, 0.015625f}, {0.5f, 28, 0.28125f},   {0.25f, 30, 0.140625f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeEasing(c.x, c.type), c.expected, 1e-6f) << "type " << c.type << " at " << c.x;
}

TEST(EasingTest, EveryCurveRunsFromZeroToOne)
{
    for (int32_t type = 0; type <= 30; ++type) {
        // The tolerance is tight enough to catch an exponential curve without special end points:
        // 2 to the power of -10 is about 0.00098, a hundred times more than is allowed here.
        EXPECT_NEAR(ComputeEasing(0.0f, type), 0.0f, 1e-5f) << type;
        EXPECT_NEAR(ComputeEasing(1.0f, type), 1.0f, 1e-5f) << type;
    }
    // The back curves overshoot: the in-out form takes the whole sine term.
    EXPECT_LT(ComputeEasing(0.2f, 27), ComputeEasing(0.2f, 25) * 2.0f);
    // Below zero means that the curve first moves backwards from its start, so callers cannot
    // assume results between 0 and 1.
    EXPECT_LT(ComputeEasing(0.2f, 27), 0.0f);
}

}  // namespace
}  // namespace ABTest
