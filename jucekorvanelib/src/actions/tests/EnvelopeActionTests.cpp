// The envelope-page actions: the panel manager and the tabbed group follow
// their parameters; the bounds scroll moves a time ruler while a point is
// dragged near an edge (ticks driven by hand); the auto zoom answers the
// largest last-point position.
#include <gmock/gmock.h>

#include "LinkingTestSupport.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/actions/EnvTabbedGroup.h"
#include "jucekorvanelib/actions/EnvelopePanelManager.h"
#include "jucekorvanelib/actions/MouseBoundsScroll.h"

namespace LinkTest {
namespace {

using WidgetTest::MouseAt;

class EnvelopePageTest : public LinkFixture
{
protected:
    // "1" per visible component, "0" per hidden one.
    std::string Shown(std::initializer_list<const char*> names)
    {
        // The position in the result follows the order of the names: "010" for p0, p1, p2 means
        // that p1 alone is visible.
        std::string out;
        for (const char* n : names)
            out += Comp(n)->isVisible() ? "1" : "0";
        return out;
    }
    // Normalized value at the centre of step i out of n, so a rounding error cannot move it to a
    // neighbouring choice. Index(2, 3) is 2.5 / 3, about 0.83, and Index(0, 3) about 0.17.
    static float Index(int i, int n) { return (static_cast<float>(i) + 0.5f) / static_cast<float>(n); }
};

// Shared by the panel and tab tests. The labels start out visible, so a hidden one has been hidden
// by the action under test.
const char* kPanels = R"(<label title="p0"/><label title="p1"/><label title="p2"/><label title="p3"/>)";

TEST_F(EnvelopePageTest, PanelManagerFollowsTheSelectedEnvelope)
{
    // The first multiple_params is the selector and the others follow in envelope order. With
    // nb-env="2" that makes three parameters, and the selector has one more value than there are
    // envelopes, for "none".
    hub.Add("Sel", Index(2, 3), {"none", "env1", "env2"});
    hub.Add("E1", Index(0, 3), {"a", "b", "c"});
    hub.Add("E2", Index(1, 3), {"a", "b", "c"});
    ASSERT_TRUE(BuildLinked(kPanels, R"(<envelopepanelmanager title="m" nb-env="2">
        <multiple_params param="Sel"/><multiple_params param="E1"/><multiple_params param="E2"/>
        <panel name="p0"/><panel name="p1"/><panel name="p2"/></envelopepanelmanager>)"))
        << Message();
    auto* m = Action<EnvelopePanelManager>("m");
    ASSERT_NE(m, nullptr);
    // Loaded: envelope 2 selected, its parameter says panel 1.
    EXPECT_EQ(Shown({"p0", "p1", "p2"}), "010");
    // Counted from 0, one less than the selector's index: choice 2 gives 1, choice 1 gives 0, and
    // "none" gives -1.
    EXPECT_EQ(m->GetSelectedEnv(), 1);
    // The change has no visible effect yet, but the value counts later: when the selector moves to
    // envelope 1, its parameter already says panel 2.
    hub.SetFromOutside("E1", Index(2, 3));  // not the selected envelope
    EXPECT_EQ(Shown({"p0", "p1", "p2"}), "010");
    hub.SetFromOutside("E2", Index(2, 3));
    EXPECT_EQ(Shown({"p0", "p1", "p2"}), "001");
    hub.SetFromOutside("Sel", Index(1, 3));
    EXPECT_EQ(Shown({"p0", "p1", "p2"}), "001");  // E1 says 2 too
    hub.SetFromOutside("E1", Index(0, 3));
    EXPECT_EQ(Shown({"p0", "p1", "p2"}), "100");
    // Selector 0: no envelope; the selector's own index picks the panel.
    hub.SetFromOutside("Sel", 0.0f);
    EXPECT_EQ(m->GetSelectedEnv(), -1);
    // Envelope 1's parameter would ask for p1. The panels stay at "100", which shows that no
    // envelope is followed while the selector is at 0.
    hub.SetFromOutside("E1", Index(1, 3));
    EXPECT_EQ(Shown({"p0", "p1", "p2"}), "100");
}

// Fewer than three panels: the description builds, and the panels stay as
// they are whatever the parameters say.
TEST_F(EnvelopePageTest, PanelManagerWithTwoPanelsShowsNothing)
{
    // Envelope 1 is selected and asks for panel 1, so a manager that was following would show
    // "01". Both panels staying visible tells the two cases apart.
    hub.Add("Sel", Index(1, 2), {"none", "env1"});
    hub.Add("E1", Index(1, 3), {"a", "b", "c"});
    ASSERT_TRUE(BuildLinked(kPanels, R"(<envelopepanelmanager title="m" nb-env="1">
        <multiple_params param="Sel"/><multiple_params param="E1"/>
        <panel name="p0"/><panel name="p1"/></envelopepanelmanager>)"))
        << Message();
    EXPECT_EQ(Shown({"p0", "p1"}), "11");
    hub.SetFromOutside("E1", Index(0, 3));
    EXPECT_EQ(Shown({"p0", "p1"}), "11");
}

// Three choices drive four tabs. Choices 0 and 1 map straight to their tabs, while choice 2 shows
// tab 2 or tab 3 depending on Sync.
TEST_F(EnvelopePageTest, TabbedGroupSplitsTheThirdChoiceBySync)
{
    hub.Add("Tab", Index(2, 3), {"a", "b", "c"});
    // Exactly 0.5 counts as on, so p3 shows after loading. 0.4 counts as off and brings up p2.
    hub.Add("Sync", 0.5f);
    ASSERT_TRUE(BuildLinked(kPanels + std::string(R"(<label title="p4"/>)"), R"(<env_tabbed_group title="g">
        <multiple_params param="Tab"/><multiple_params param="Sync"/>
        <envelope component="p0"/><envelope component="p1"/><envelope component="p2"/><envelope component="p3"/>
        <envelope component="p4"/></env_tabbed_group>)"))
        << Message();
    auto* g = Action<EnvelopeTabbedGroup>("g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetTabs().size(), 4u);  // the fifth envelope is ignored
    EXPECT_EQ(Shown({"p0", "p1", "p2", "p3"}), "0001");
    hub.SetFromOutside("Sync", 0.4f);
    EXPECT_EQ(Shown({"p0", "p1", "p2", "p3"}), "0010");
    hub.SetFromOutside("Tab", Index(1, 3));
    EXPECT_EQ(Shown({"p0", "p1", "p2", "p3"}), "0100");
    // Sync matters for choice 2 alone, but its value is not lost: going back to choice 2 below
    // shows p3 because Sync is at 0.9.
    hub.SetFromOutside("Sync", 0.9f);  // tab 1: no change
    EXPECT_EQ(Shown({"p0", "p1", "p2", "p3"}), "0100");
    hub.SetFromOutside("Tab", Index(2, 3));
    EXPECT_EQ(Shown({"p0", "p1", "p2", "p3"}), "0001");
}

TEST_F(EnvelopePageTest, TabbedGroupWithoutSync)
{
    // With synced-param="0" the group takes one parameter, and three envelopes are enough because
    // the third choice is not split.
    hub.Add("Tab", 0.0f, {"a", "b", "c"});
    ASSERT_TRUE(BuildLinked(kPanels, R"(<env_tabbed_group title="g" synced-param="0"><multiple_params param="Tab"/>
        <envelope component="p0"/><envelope component="p1"/><envelope component="p2"/></env_tabbed_group>)"))
        << Message();
    EXPECT_EQ(Shown({"p0", "p1", "p2"}), "100");
    // The top of the range selects the last of the three choices, not one past it.
    hub.SetFromOutside("Tab", 1.0f);
    EXPECT_EQ(Shown({"p0", "p1", "p2"}), "001");
}

TEST_F(EnvelopePageTest, DescriptionErrors)
{
    // Valid fragments for nb-env="2". A row combines them with one wrong element, or with
    // nb-env="1", which expects two parameters and so refuses these three.
    const std::string three = R"(<multiple_params param="Sel"/><multiple_params param="E1"/>
                                 <multiple_params param="E2"/>)";
    const std::string panels = R"(<panel name="p0"/><panel name="p1"/><panel name="p2"/>)";
    const ErrorCaseList cases = {
        {R"(<envelopepanelmanager title="m" nb-env="1">)" + three + panels + "</envelopepanelmanager>",
         "[Envelope Panel Manager] Wrong number of parameters, expected : 2, actual : 3"},
        {R"(<envelopepanelmanager title="m" nb-env="2">)" + three + panels + R"(<panel name="p3"/>
            </envelopepanelmanager>)",
         "[Envelope Panel Manager] Trying to have more than 3 panels."},
        {R"(<envelopepanelmanager title="m" nb-env="2">)" + three + R"(<panel name="p0"/><panel name="px"/>
            </envelopepanelmanager>)",
         "[Env Panel Manager] Component px does not exist."},
        {R"(<envelopepanelmanager title="m" nb-env="2"><multiple_params param="Big"/><multiple_params param="E1"/>
            <multiple_params param="E2"/>)" + panels + "</envelopepanelmanager>",
         "[Envelope Panel Manager] The selector has 4 values, more than nb-env + 1 (3)"},
        {R"(<env_tabbed_group title="g"><multiple_params param="E1"/></env_tabbed_group>)",
         "[Envelope tabbed group] Wrong number of parameters, expected : 2, actual : 1"},
        {R"(<env_tabbed_group title="g" synced-param="0"><multiple_params param="E1"/><multiple_params param="E2"/>
            </env_tabbed_group>)",
         "[Envelope tabbed group] Wrong number of parameters, expected : 1, actual : 2"},
        {R"(<env_tabbed_group title="g" synced-param="maybe"><multiple_params param="E1"/></env_tabbed_group>)",
         "Invalid argument for attribute synced-param in node env_tabbed_group"},
        {R"(<env_tabbed_group title="g"><multiple_params param="E1"/><multiple_params param="E2"/>
            <envelope component="p0"/><envelope component="p1"/><envelope component="p2"/></env_tabbed_group>)",
         "[EnvTabbedGroup] Needs 4 tabs, actual : 3"},
        {R"(<env_tabbed_group title="g" synced-param="0"><multiple_params param="E1"/><envelope component="nope"/>
            </env_tabbed_group>)",
         "[EnvTabbedGroup] Component nope does not exist."},
    };
    for (const auto& [actions, message] : cases) {
        SCOPED_TRACE(actions);
        NewBuilderForCase();
        hub.Add("Sel", 0.0f, {"none", "env1", "env2"});
        // Used by one row as selector: four values are one more than the three that nb-env="2"
        // allows.
        hub.Add("Big", 0.0f, {"none", "env1", "env2", "env3"});
        hub.Add("E1", 0.0f, {"a", "b", "c"});
        hub.Add("E2", 0.0f, {"a", "b", "c"});
        EXPECT_FALSE(BuildLinked(kPanels, actions));
        // Matches a part of the text, so whatever the builder puts around the message does not
        // matter.
        EXPECT_THAT(Error(), ::testing::HasSubstr(message));
    }
}

// ------------------------------------------------------------------ bounds scroll and auto zoom

class ScrollTest : public LinkFixture
{
protected:
    void Make()
    {
        ASSERT_TRUE(BuildLinked(R"(<testruler title="ruler" w="1000" h="20"/>
                                   <testeditor title="editor" w="1000" h="100"/>)",
                                R"(<mouseboundsscroll title="s" dragged-comp="editor" time-ruler="ruler"/>)"))
            << Message();
        scroll = Action<MouseBoundsScroll>("s");
        ASSERT_NE(scroll, nullptr);
        ruler = Widget<TimeRuler>("ruler");
        editor = Widget<FixtureEditor>("editor");
        // 400 of the ruler's 1000 units are visible, so its x runs from 0 at the left end to 400 -
        // 1000 = -600 at the right end. At -100 it can scroll both ways.
        ruler->mVisibleWidth = 400;
        ruler->setTopLeftPosition(-100, 0);
    }
    // The editor drags point 1 to x (its own coordinates) and tells its listeners.
    void Drag(int x)
    {
        const juce::MouseEvent e = MouseAt(*editor, x, 5);
        // The drag state has to be set before the event goes out, because the scroll reads it
        // while handling the drag.
        editor->SetDragState(x, 1, e);
        editor->mouseDrag(e);
    }
    // Filled by Make from the built description and not owned here. After the editor is deleted in
    // a test, its pointer must not be used again.
    MouseBoundsScroll* scroll = nullptr;
    TimeRuler* ruler = nullptr;
    FixtureEditor* editor = nullptr;
};

TEST_F(ScrollTest, StepTable)
{
    Make();
    struct Case
    {
        int rulerX;
        int f;  // drag position within the visible area
        int step;
    };
    // Margin: half the point's radius 10.4, truncated: 5.
    const Case cases[] = {{-100, 2, 3}, {-2, 1, 2}, {-600, 398, 0}, {-300, 200, 0}, {-100, 397, -2}, {0, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rulerX) + "/" + std::to_string(c.f));
        ruler->setTopLeftPosition(c.rulerX, 0);
        // Turns the position in the visible area into editor coordinates: f = 2 with the ruler at
        // -100 is x = 102.
        editor->SetDragState(c.f - c.rulerX, 1, MouseAt(*editor, 0, 0));
        EXPECT_EQ(scroll->ComputeScrollStep(), c.step);
    }
}

TEST_F(ScrollTest, DragNearAnEdgeScrollsUntilMouseUp)
{
    Make();
    // f = 2: the drag runs one tick at once (the ruler moves by 3), then the
    // timer starts with the step of the new position (0: inside the margin).
    Drag(102);
    EXPECT_EQ(ruler->getX(), -97);
    // The anchor follows the ruler's travel: 3 after the move from -100 to -97, and 6 at the end,
    // when the ruler stands at -94.
    EXPECT_EQ(ruler->mAnchorX, 3);
    EXPECT_TRUE(scroll->isTimerRunning());
    EXPECT_EQ(scroll->GetScrollStep(), 0);

    // A drag while the timer runs ticks once more and keeps the timer.
    Drag(99);
    EXPECT_EQ(ruler->getX(), -94);
    // This is the step from before the move. The new position is f = 99 - 94 = 5, on the margin,
    // where a fresh computation gives 0.
    EXPECT_EQ(scroll->GetScrollStep(), 3);
    EXPECT_TRUE(scroll->isTimerRunning());

    // The tick moves the dragged point's origin by the step and replays the drag.
    scroll->timerCallback();
    EXPECT_EQ(editor->points[1]->mDragOriginX, -3);
    EXPECT_EQ(editor->points[2]->mDragOriginX, 0);
    // The ruler stays because the pointer is now at f = 5, where the step is 0.
    EXPECT_EQ(ruler->getX(), -94);
    EXPECT_EQ(ruler->mAnchorX, 6);

    editor->mouseUp(MouseAt(*editor, 99, 5));
    EXPECT_FALSE(scroll->isTimerRunning());
}

TEST_F(ScrollTest, ScrollStopsAtTheLeftEndAndDeletedComponentsAreForgotten)
{
    Make();
    ruler->setTopLeftPosition(-2, 0);
    // The margin alone would ask for a step of 4, but the ruler has 2 left before its left end, so
    // it stops at 0 and further ticks leave it there.
    Drag(3);  // f = 1
    scroll->timerCallback();
    EXPECT_EQ(ruler->getX(), 0);
    scroll->timerCallback();
    EXPECT_EQ(ruler->getX(), 0);

    // Deleted through its parent while the timer is running. The scroll has to notice this by
    // itself, stop the timer and drop the editor, since the direct tick below would otherwise
    // reach a deleted component.
    dynamic_cast<SmartComponent*>(editor->getParentComponent())->DeleteChild(editor);
    EXPECT_FALSE(scroll->isTimerRunning());
    scroll->timerCallback();  // nothing left to touch
    EXPECT_EQ(ruler->getX(), 0);
}

TEST_F(ScrollTest, AutoZoomAnswersTheLargestLastPoint)
{
    ASSERT_TRUE(BuildLinked(R"(<testeditor title="e1" last="120"/><testeditor title="e2" last="340"/>
                               <testowner title="plain"/><testrecorder title="rec"/>)",
                            R"(<multienvautozoom title="z"><comp name="e1"/><comp name="e2"/><comp name="plain"/>
                               </multienvautozoom>
                               <multienvautozoom title="none"/>
                               <connect src="z" signal="SendLastPtPosition" dest="rec" slot="Double"/>
                               <connect src="none" signal="SendLastPtPosition" dest="rec" slot="Double"/>)"))
        << Message();
    // The answer is sent during the call, so the recorder's list follows the order of these two
    // lines. The largest of the first group is 340, and the group without components answers 0.
    ASSERT_TRUE(Invoke<void()>(*Action<MultiEnvAutoZoom>("z"), "LastPtPositionAsked"));
    ASSERT_TRUE(Invoke<void()>(*Action<MultiEnvAutoZoom>("none"), "LastPtPositionAsked"));
    EXPECT_EQ(Recorder()->calls, (std::vector<std::string>{"Double(340)", "Double(0)"}));
}

TEST_F(ScrollTest, DescriptionErrors)
{
    // A name that does not exist and a component of the wrong type have different messages, hence
    // the nope and label rows. For the auto zoom, an unknown node and a comp without a name share
    // one message.
    const ErrorCaseList cases = {
        {R"(<mouseboundsscroll title="s" time-ruler="ruler"/>)", "Attribute (dragged-comp) required not defined"},
        {R"(<mouseboundsscroll title="s" dragged-comp="editor"/>)", "Attribute (time-ruler) required not defined"},
        {R"(<mouseboundsscroll title="s" dragged-comp="nope" time-ruler="ruler"/>)",
         "Dragged Comp nope not found for MouseBoundsScroll s"},
        {R"(<mouseboundsscroll title="s" dragged-comp="label" time-ruler="ruler"/>)",
         "Dragged Comp label is not a IMouseDragAutoComp "},
        {R"(<mouseboundsscroll title="s" dragged-comp="editor" time-ruler="nope"/>)",
         "TimeRuler nope not found for MouseBoundsScroll s"},
        {R"(<mouseboundsscroll title="s" dragged-comp="editor" time-ruler="label"/>)",
         "TimerRuler label is not a TimeRuler "},
        {R"(<multienvautozoom title="z"><owner name="editor"/></multienvautozoom>)",
         "[MultiEnvAutoZoom] Unknown node owner, or missing name attribute"},
        {R"(<multienvautozoom title="z"><comp/></multienvautozoom>)",
         "[MultiEnvAutoZoom] Unknown node comp, or missing name attribute"},
        {R"(<multienvautozoom title="z"><comp name="nope"/></multienvautozoom>)",
         "The component nope has not been found."},
        {R"(<multienvautozoom title="z"><comp name="label"/></multienvautozoom>)",
         "[MultiEnvAutoZoom] Node comp is not a DraggablePoint::Owner"},
    };
    for (const auto& [actions, message] : cases) {
        SCOPED_TRACE(actions);
        NewBuilderForCase();
        // The same three components serve every row, so each failure comes from the action's
        // description. The label exists to be found by name and then refused for its type.
        EXPECT_FALSE(BuildLinked(R"(<testruler title="ruler"/><testeditor title="editor"/><label title="label"/>)",
                                 actions));
        EXPECT_THAT(Error(), ::testing::HasSubstr(message));
    }
}

}  // namespace
}  // namespace LinkTest
