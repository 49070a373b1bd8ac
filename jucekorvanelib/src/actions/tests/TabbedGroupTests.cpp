// Tabbed groups built from descriptions and driven by synthesised clicks on
// their page buttons, by slots and by their parameter.
#include "ActionTestSupport.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/actions/TabbedGroup.h"

namespace ActionTest {
namespace {

using WidgetTest::MouseAt;

class TabbedGroupTest : public ActionFixture
{
protected:
    // Press and release both land at (1, 1), inside the 10 x 10 button, so the pair makes a full
    // click whichever of the two the button reacts to.
    void Click(const std::string& name)
    {
        SmartComponent* c = Comp(name);
        c->mouseDown(MouseAt(*c, 1, 1));
        c->mouseUp(MouseAt(*c, 1, 1));
    }
    // One digit per name in the order given, "1" for visible, so a single comparison covers a
    // whole set of pages. The flag read is the component's own, whatever its parents show.
    std::string Visible(std::initializer_list<const char*> names) const
    {
        std::string out;
        for (const char* n : names)
            out += Comp(n)->isVisible() ? "1" : "0";
        return out;
    }
    // Three buttons and four labels of 100 x 50. The size matters to the tests below: slides move
    // by the width of 100, and the resizable group adds the height of 50.
    static std::string Pages()
    {
        std::string out;
        for (const char* n : {"b0", "b1", "b2"})
            out += std::string(R"(<testbutton title=")") + n + R"(" x="0" y="0" w="10" h="10"/>)";
        for (const char* n : {"p0", "p1", "p2", "shared"})
            out += std::string(R"(<label title=")") + n + R"(" x="0" y="0" w="100" h="50"/>)";
        return out;
    }
};

TEST_F(TabbedGroupTest, ClicksShowOnePageAndSetPreviousGoesBack)
{
    // A controller can show several components, listed with commas or by repeating the attribute.
    // Both forms are used here for "shared".
    ASSERT_TRUE(BuildWith(Pages(), R"(<tabbed_group title="g">
        <controller control="b0" component="p0"/>
        <controller control="b1" component="p1,shared"/>
        <controller control="b2" component="p2" component="shared"/>
        <default idx="0"/></tabbed_group>)"))
        << Error();
    auto* group = Action<TabbedGroup>("g");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Visible({"p0", "p1", "p2", "shared"}), "1000");

    Click("b2");
    EXPECT_EQ(Visible({"p0", "p1", "p2", "shared"}), "0011");
    EXPECT_TRUE(dynamic_cast<ButtonBase*>(Comp("b2"))->GetToggleState());
    EXPECT_FALSE(dynamic_cast<ButtonBase*>(Comp("b0"))->GetToggleState());

    // "shared" belongs to both pages: it stays visible through the switch.
    Click("b1");
    EXPECT_EQ(Visible({"p0", "p1", "p2", "shared"}), "0101");
    // The index left is remembered by the switch itself: page 2 was shown before the click on
    // "b1".
    EXPECT_EQ(group->GetPreviousIndex(), 2);

    ASSERT_TRUE(Invoke<void()>(*group, "SetPrevious"));
    EXPECT_EQ(Visible({"p0", "p1", "p2", "shared"}), "0011");
    // Only one step back is kept. SetPrevious uses it up and leaves -1, so a second call changes
    // nothing instead of returning to page 1.
    EXPECT_EQ(group->GetPreviousIndex(), -1);
    Invoke<void()>(*group, "SetPrevious");  // nothing to go back to
    EXPECT_EQ(Visible({"p0", "p1", "p2", "shared"}), "0011");

    // The group offers a slot per page, named after the page's button.
    Invoke<void()>(*group, "SetActivePage_b0");
    EXPECT_EQ(Visible({"p0", "p1", "p2", "shared"}), "1000");
}

TEST_F(TabbedGroupTest, SignalsOfAPageChange)
{
    ASSERT_TRUE(BuildWith(Pages(), R"(<tabbed_group title="g">
        <controller control="b0" component="p0"/><controller control="b1" component="p1"/>
        <default component="p1"/></tabbed_group>)"))
        << Error();
    // The default can name a page by its component instead of its index. That first selection
    // happened during the build, before anything was connected, so it is not recorded.
    auto* group = Action<TabbedGroup>("g");
    EXPECT_EQ(Visible({"p0", "p1"}), "01");
    RecordingSlots rec;
    SignalConnector connector(group, &rec);
    ASSERT_TRUE(connector.Connect("SwitchVisibleByClick", "Int"));
    ASSERT_TRUE(connector.Connect("SwitchVisible", "Int"));
    ASSERT_TRUE(connector.Connect("ChangeFinished", "Void"));
    Click("b0");
    // Both integer signals end in the same recording slot, so a click shows as two equal entries,
    // followed by the end of the change. The SetActive slot below gives a single integer entry,
    // since SwitchVisibleByClick is meant for clicks alone.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Int(0)", "Int(0)", "Void()"}));
    rec.calls.clear();
    Invoke<void(int)>(*group, "SetActive", 1);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Int(1)", "Void()"}));
}

TEST_F(TabbedGroupTest, AllVisibleShowsPagesAsShowPageDoes)
{
    // A group that closes its selected page shows a page by hiding its
    // components: "AllVisible" follows the same rule as "ShowPage".
    for (const char* closeInstead : {"0", "1"}) {
        SCOPED_TRACE(closeInstead);
        NewBuilder();
        ASSERT_TRUE(BuildWith(Pages(), std::string(R"(<tabbed_group title="g" close-instead-of-open=")") +
                                           closeInstead + R"(">
            <controller control="b0" component="p0"/><controller control="b1" component="p1"/>
            <default idx="0"/></tabbed_group>)"))
            << Error();
        auto* group = Action<TabbedGroup>("g");
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(Invoke<void()>(*group, "AllVisible"));
        // With close-instead-of-open a page counts as shown when its components are hidden, so
        // "AllVisible" leaves "00". The page buttons stay visible in both modes.
        const std::string shown = std::string(closeInstead) == "1" ? "00" : "11";
        EXPECT_EQ(Visible({"p0", "p1"}), shown);
        EXPECT_EQ(Visible({"b0", "b1"}), "11");
        // The page is put into the other state first, so that ShowPage has something to do. It
        // must end where AllVisible left it.
        Invoke<void(int)>(*group, "HidePage", 1);
        Invoke<void(int)>(*group, "ShowPage", 1);
        EXPECT_EQ(Visible({"p1"}), shown.substr(1));
    }
}

// Page i of n stands for the value i/(n - 1): with three pages, page 2 is 1.0 and page 1 is 0.5.
// The parameter is added before the build because the description refers to it by name.
TEST_F(TabbedGroupTest, ControlledGroupWritesItsParameter)
{
    builder->AddParam(3, "Page", {"a", "b", "c"}, 0.0f);
    ASSERT_TRUE(BuildWith(Pages(), R"(<tabbed_group title="g">
        <controller control="b0" component="p0"/><controller control="b1" component="p1"/>
        <controller control="b2" component="p2"/><default param="Page"/></tabbed_group>)"))
        << Error();
    Click("b2");
    EXPECT_EQ(builder->params.at(3).value, 1.0f);
    EXPECT_EQ(Visible({"p0", "p1", "p2"}), "001");
    // A change from elsewhere selects the page of the value.
    builder->params.at(3).value = 0.5f;
    // The value was written straight into the parameter, so the test tells the group itself. The
    // argument is the parameter's id, not a page index.
    Action<TabbedGroupControlled>("g")->UpdateViewFromModel(3);
    EXPECT_EQ(Visible({"p0", "p1", "p2"}), "010");
}

TEST_F(TabbedGroupTest, ResizableGroupSizesItsBaseToThePage)
{
    ASSERT_TRUE(BuildWith(Pages() + R"(<label title="base" x="0" y="0" w="300" h="40"/>)",
                          R"(<resizable_tabbed_group title="g" base-component="base">
        <controller control="b0" component="p0"/><controller control="b1" component="p1"/>
        <default idx="0"/></resizable_tabbed_group>)"))
        << Error();
    // Height only (resize-flags 2): the page's height plus the base's own.
    EXPECT_EQ(Comp("base")->getBounds(), juce::Rectangle<int>(0, 0, 300, 90));
    Comp("p1")->setSize(100, 80);
    Invoke<void(int)>(*Action<ResizableTabbedGroup>("g"), "SetActive", 1);
    // 80 + 40 = 120. The 40 is the height the base had at first, not its current 90; otherwise the
    // base would grow with each change of page.
    EXPECT_EQ(Comp("base")->getHeight(), 120);
    // A click selects through the plain group: the base keeps its size.
    Click("b0");
    EXPECT_EQ(Visible({"p0", "p1"}), "10");
    EXPECT_EQ(Comp("base")->getHeight(), 120);
}

// An empty default gives index -1, which is refused. A control must be a button, each listed
// component must exist, and the two exclusive attributes are refused even in a group without
// controllers.
TEST_F(TabbedGroupTest, Errors)
{
    struct Case
    {
        const char* actions;
        std::string expected;
    };
    const Case cases[] = {
        {R"(<tabbed_group title="g"><controller component="p0"/><controller component="p1"/><controller component="p2"/>
             <default/></tabbed_group>)",
         "Idx -1 not valid for tabbed button group g"},
        {R"(<tabbed_group title="g"><controller control="p1" component="p0"/></tabbed_group>)",
         "Controller (p1) on group g should be a ButtonBase object (button, ibutton)"},
        {R"(<tabbed_group title="g"><controller component="p0,nobody"/></tabbed_group>)",
         "[g] Mandatory component nobody not found."},
        {R"(<tabbed_group title="g" bring-to-front="1" close-instead-of-open="1"/>)",
         "Attributes bring-to-front and close-instead-of-open are exclusives"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actions);
        NewBuilder();
        EXPECT_FALSE(BuildWith(Pages(), c.actions));
        EXPECT_EQ(Message(), c.expected);
    }
}

// A strict build wants one parameter value per controller. A group with a single controller is the
// exception: it counts as two states, so it wants a parameter of two items and reports 2 instead
// of 1.
TEST_F(TabbedGroupTest, AStrictBuildChecksTheTabParameterAgainstTheControllers)
{
    struct Case
    {
        int controllers;
        bool strict;
        std::string expected;  // "" when the build succeeds
        // The end of the error text, naming the source position that raised it. Moving those
        // checks within TabbedGroup means updating these strings.
        const char* source;
    };
    const Case cases[] = {
        {1, true, "Parameter used for tabbed group 'g' with 2 elements should have 2 items instead of 3",
         "(jucekorvanelib/src/actions/TabbedGroup:459)"},
        {2, true, "There is not as many parameter id as buttons in the tabbed group 'g'. comp: 2 param: 3",
         "(jucekorvanelib/src/actions/TabbedGroup:461)"},
        {3, true, "", ""},
        // Without the option the counts are not compared.
        {2, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.controllers) + (c.strict ? " strict" : ""));
        NewBuilder();
        builder->AddParam(3, "Page", {"a", "b", "c"}, 0.0f);
        if (c.strict)
            builder->SetBuildOptions(UIBuilder::kStrictParamIds);
        std::string actions = R"(<tabbed_group title="g">)";
        for (int i = 0; i < c.controllers; ++i)
            actions += "<controller control=\"b" + std::to_string(i) + "\" component=\"p" + std::to_string(i) + "\"/>";
        actions += R"(<default param="Page"/></tabbed_group>)";
        EXPECT_EQ(BuildWith(Pages(), actions), c.expected.empty()) << Error();
        // Message is the text without its source position, while Error carries both, so the two
        // parts are checked apart.
        EXPECT_EQ(Message(), c.expected);
        const std::string error = Error();
        // The error must be at least as long as the expected ending, or substr throws. In the
        // cases that build, the ending is empty and the comparison holds.
        EXPECT_EQ(error.substr(error.size() - std::string(c.source).size()), c.source);
    }
}

TEST_F(TabbedGroupTest, SlideInStepsOf50msAndRetargetDuringASlide)
{
    builder->AddParam(3, "Page", {"a", "b", "c"}, 0.0f);
    ASSERT_TRUE(BuildWith(Pages(), R"(<sliding_tabbed_group title="g" time-ms="300" horizontal-sliding="1">
        <controller control="b0" component="p0"/><controller control="b1" component="p1"/>
        <controller control="b2" component="p2"/><default param="Page"/></sliding_tabbed_group>)"))
        << Error();
    auto* group = Action<SlidingTabbedGroupControlled>("g");
    ASSERT_NE(group, nullptr);
    // 300 ms in intervals of 50 ms make 6 steps.
    EXPECT_EQ(group->GetSteps(), 6);
    EXPECT_EQ(group->GetIntervalMs(), 50);
    EXPECT_EQ(Visible({"p0", "p1", "p2"}), "100");

    builder->params.at(3).value = 1.0f;  // page 2
    group->UpdateViewFromModel(3);
    EXPECT_TRUE(group->isTimerRunning());
    // Step 1 puts the target at 100 - 16.67 = 83.33, cut to 83, and the page that leaves at 83 -
    // 100 = -17. The positions are cut, not rounded, and the two pages stay exactly one width
    // apart so that no gap opens.
    for (int step = 1; step <= 5; ++step) {
        group->timerCallback();
        // Forward: the shown page leaves to the left as the target comes in.
        const int a = static_cast<int>(100 - 100 * (step / 6.0));
        EXPECT_EQ(Comp("p0")->getX(), a - 100) << step;
        EXPECT_EQ(Comp("p2")->getX(), a) << step;
    }
    group->timerCallback();  // step 6: the page left is hidden
    EXPECT_FALSE(Comp("p0")->isVisible());
    EXPECT_TRUE(group->isTimerRunning());
    group->timerCallback();  // past the last step: done
    EXPECT_FALSE(group->isTimerRunning());
    EXPECT_EQ(Comp("p2")->getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(group->GetShownIndex(), 2);

    // A new target while sliding: the old target is shown, the slide goes on
    // toward the new one (forward, from page 0 to page 1).
    builder->params.at(3).value = 0.0f;
    // Starts a slide back from page 2 to page 0, which the two ticks below leave unfinished.
    group->UpdateViewFromModel(3);
    group->timerCallback();
    group->timerCallback();
    builder->params.at(3).value = 0.5f;
    group->UpdateViewFromModel(3);
    // The interrupted target counts as shown at once, without waiting for a tick. Page 2, which
    // was still sliding out, is hidden, and page 1 is not visible until the slide moves on.
    EXPECT_EQ(group->GetShownIndex(), 0);
    EXPECT_EQ(group->GetTargetIndex(), 1);
    EXPECT_EQ(Visible({"p0", "p1", "p2"}), "100");
    // Six steps and the tick that stops the timer: the slide to the new target runs its full
    // length and does not inherit the two steps already made.
    for (int i = 0; i < 7; ++i)
        group->timerCallback();
    EXPECT_FALSE(group->isTimerRunning());
    EXPECT_EQ(group->GetShownIndex(), 1);
    EXPECT_EQ(Visible({"p0", "p1", "p2"}), "010");
}

}  // namespace
}  // namespace ActionTest
