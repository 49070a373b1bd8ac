// The group dispatcher and the exclusive combo box values, built from
// descriptions, driven by clicks, slots and parameter changes.
#include <gmock/gmock.h>

#include "LinkingTestSupport.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/actions/ExclusiveComboBox.h"
#include "jucekorvanelib/actions/GroupDispatcher.h"

namespace LinkTest {
namespace {

using WidgetTest::MouseAt;

// The index is the group number: item 0 means no group and 1 to 4 are the real groups. With five
// items, group g is stored as g / 4.
const std::vector<std::string> kFiveGroups = {"none", "1", "2", "3", "4"};

// Fixture for the dispatcher. The tests send it edit mode, a current group and clicks, then
// compare parameter values, border colours and recorded signals.
class GroupDispatcherTest : public LinkFixture
{
protected:
    // Nodes 0 .. 2 over the parameters G0 .. G2 (five values each), shown by
    // the components c0 .. c2 (node 1 also by c1b); recorders of the signals.
    void Make(std::vector<float> groups = {0.0f, 0.0f, 0.0f})
    {
        // The tests give group numbers, which become normalized values here: group 3 is stored as
        // 0.75.
        for (std::size_t i = 0; i < groups.size(); ++i)
            hub.Add("G" + std::to_string(i), groups[i] / 4.0f, kFiveGroups);
        // GroupChanged and SelectGroup share one recorder, so their relative order stays visible.
        // The empty and non-empty reports have their own, since both arrive as Int and could not
        // be told apart. A failed assertion here leaves just this helper, not the test that called
        // it.
        ASSERT_TRUE(BuildLinked(
            R"(<label title="c0"/><label title="c1"/><label title="c1b"/><label title="c2"/>
               <testrecorder title="rec"/><testrecorder title="empty"/><testrecorder title="full"/>)",
            R"(<group_dispatcher title="gd">
                 <node name="n0" param="G0"><component name="c0"/></node>
                 <node name="n1" param="G1"><component name="c1"/><component name="c1b"/></node>
                 <node name="n2" param="G2"><component name="c2"/></node></group_dispatcher>
               <connect src="gd" signal="GroupChanged" dest="rec" slot="IntInt"/>
               <connect src="gd" signal="SelectGroup" dest="rec" slot="Int"/>
               <connect src="gd" signal="GroupIsEmpty" dest="empty" slot="Int"/>
               <connect src="gd" signal="GroupIsNonEmpty" dest="full" slot="Int"/>)"))
            << Message();
        gd = Action<GroupDispatcher>("gd");
        ASSERT_NE(gd, nullptr);
    }
    void Click(const std::string& name)
    {
        SmartComponent* c = Comp(name);
        c->mouseDown(MouseAt(*c, 1, 1));
        c->mouseUp(MouseAt(*c, 1, 1));
    }
    // Drops the signals of earlier steps, such as those of the set-up, so the next comparison can
    // list a step's calls exactly.
    void Clear()
    {
        for (const char* r : {"rec", "empty", "full"})
            Recorder(r)->calls.clear();
    }
    // Adds 0.5 before cutting, so a value slightly off the step still gives the right group: 0.5 *
    // 4 + 0.5 = 2.5, cut to 2.
    int Group(const std::string& param) { return static_cast<int>(hub.Value(param) * 4.0f + 0.5f); }
    uint32_t Border(const std::string& name) { return Comp(name)->GetBorder().GetColour().getARGB(); }
    GroupDispatcher* gd = nullptr;
};

TEST_F(GroupDispatcherTest, ClicksInEditModeToggleTheCurrentGroup)
{
    Make({1.0f, 0.0f, 0.0f});
    // Edit mode has to be on and a group selected before clicks assign anything. Turning it on
    // also enables the components, as checked below.
    Invoke<void(int)>(*gd, "EditModeChanged", 1);
    Invoke<void(int)>(*gd, "CurrentGroupNumberChanged", 2);
    EXPECT_TRUE(Comp("c0")->isEnabled());
    Clear();

    Click("c0");  // group 1 -> 2
    EXPECT_EQ(Group("G0"), 2);
    EXPECT_EQ(Border("c0"), 0xffec9cf9u);
    // The arguments are the node's index and its new group.
    EXPECT_EQ(Recorder("rec")->calls, (std::vector<std::string>{"IntInt(0,2)"}));
    EXPECT_EQ(Recorder("full")->calls, (std::vector<std::string>{"Int(2)"}));
    // One change reports the state of groups 1 to 4 in ascending order, not just of the two groups
    // involved. Node 0 was alone in group 1, so that group is now empty; group 0 is not reported.
    EXPECT_EQ(Recorder("empty")->calls, (std::vector<std::string>{"Int(1)", "Int(3)", "Int(4)"}));

    Click("c0");  // group 2 again -> 0
    // Clicking a node that is already in the current group takes it out, so the same click works
    // as a toggle.
    EXPECT_EQ(Group("G0"), 0);
    EXPECT_EQ(Border("c0"), GroupDispatcher::kUngroupedEditColour);

    // A node is found by any of its components.
    Click("c1b");
    // Clicking the second component changes node 1 as a whole: both of its components take the
    // colour of group 2, the one seen on c0 before.
    EXPECT_EQ(Group("G1"), 2);
    EXPECT_EQ(Border("c1"), 0xffec9cf9u);
    EXPECT_EQ(Border("c1b"), 0xffec9cf9u);

    // Leaving edit mode refreshes: components disabled, grey borders for group 0.
    Invoke<void(int)>(*gd, "EditModeChanged", 0);
    EXPECT_FALSE(Comp("c0")->isEnabled());
    // Group 0 has two border colours, one for edit mode and one outside it. The node has not
    // changed group since the last check; the mode alone changes the colour.
    EXPECT_EQ(Border("c0"), GroupDispatcher::kUngroupedColour);
}

// The recount that a node's change runs counts the nodes of group 0 too, so
// taking a node out of its group never reports group 0 as newly filled,
// while a group that a click fills for the first time is still reported.
TEST_F(GroupDispatcherTest, TakingANodeOutOfItsGroupNeverReportsGroupZeroFilled)
{
    Make({1.0f, 0.0f, 0.0f});
    Invoke<void(int)>(*gd, "EditModeChanged", 1);
    // The same group as node 0, so the first click removes the node instead of moving it.
    Invoke<void(int)>(*gd, "CurrentGroupNumberChanged", 1);
    Clear();

    Click("c0");  // group 1 -> 0
    EXPECT_EQ(Group("G0"), 0);
    EXPECT_EQ(Recorder("rec")->calls, (std::vector<std::string>{"IntInt(0,0)"}));
    EXPECT_EQ(Recorder("full")->calls, std::vector<std::string>{});
    // Node 0 was the last one in a group, so groups 1 to 4 are now reported empty while the other
    // recorder stays silent.
    EXPECT_EQ(Recorder("empty")->calls, (std::vector<std::string>{"Int(1)", "Int(2)", "Int(3)", "Int(4)"}));
    // Group 0 is counted although it is not reported. This count is what keeps a node's return to
    // group 0 from looking like a group filled for the first time.
    EXPECT_GT(gd->GetGroupCounts()[0], 0);

    Clear();
    Click("c2");  // group 0 -> 1
    EXPECT_EQ(Group("G2"), 1);
    EXPECT_EQ(Recorder("full")->calls, (std::vector<std::string>{"Int(1)"}));
    Clear();
    Click("c2");  // group 1 -> 0 again
    EXPECT_EQ(Recorder("full")->calls, std::vector<std::string>{});
}

TEST_F(GroupDispatcherTest, ClearAndRefreshSlots)
{
    // Two nodes in group 3 and one in group 1, so clearing group 3 must move both of the first and
    // leave the third alone.
    Make({3.0f, 3.0f, 1.0f});
    Clear();
    ASSERT_TRUE(Invoke<void(int)>(*gd, "ClearGroupInt", 3));
    EXPECT_EQ(Group("G0"), 0);
    EXPECT_EQ(Group("G1"), 0);
    EXPECT_EQ(Group("G2"), 1);
    // Only the last call is compared, because the nodes being cleared may report changes of their
    // own first. The selection is reset to 0 after those reports.
    EXPECT_EQ(Recorder("empty")->calls.back(), "Int(3)");
    EXPECT_EQ(Recorder("rec")->calls.back(), "Int(0)");

    // An empty group is still reported empty and the selection reset.
    Clear();
    Invoke<void(int)>(*gd, "ClearGroupInt", 4);
    // No node changes here, so the lists are exact: a single empty report for group 4 and a single
    // reset of the selection.
    EXPECT_EQ(Recorder("empty")->calls, (std::vector<std::string>{"Int(4)"}));
    EXPECT_EQ(Recorder("rec")->calls, (std::vector<std::string>{"Int(0)"}));

    Clear();
    // Reports the state without changing a node. Node 2 is still in group 1, and the other three
    // groups are empty.
    ASSERT_TRUE(Invoke<void()>(*gd, "RefreshEmptyness"));
    EXPECT_EQ(Recorder("full")->calls, (std::vector<std::string>{"Int(1)"}));
    EXPECT_EQ(Recorder("empty")->calls, (std::vector<std::string>{"Int(2)", "Int(3)", "Int(4)"}));

    Clear();
    // The argument is a node index, not a group: node 2 is reported with its group 1. The indices
    // 3 and -1 lie outside the three nodes and are ignored without a signal.
    Invoke<void(int)>(*gd, "RefreshGroup", 2);
    Invoke<void(int)>(*gd, "RefreshGroup", 3);
    Invoke<void(int)>(*gd, "RefreshGroup", -1);
    EXPECT_EQ(Recorder("rec")->calls, (std::vector<std::string>{"IntInt(2,1)"}));
}

TEST_F(GroupDispatcherTest, GroupsOutsideOneToFourAreRefused)
{
    Make();
    Invoke<void(int)>(*gd, "CurrentGroupNumberChanged", 7);
    // A refused number leaves the selection as it was, at 0; 7 is not limited to 4.
    EXPECT_EQ(gd->GetCurrentGroup(), 0);
    Invoke<void(int)>(*gd, "CurrentGroupNumberChanged", -1);
    EXPECT_EQ(gd->GetCurrentGroup(), 0);
    Clear();
    Invoke<void(int)>(*gd, "ClearGroupInt", 5);
    // Clearing an unknown group sends no empty report, unlike clearing a known group that has no
    // nodes.
    EXPECT_TRUE(Recorder("empty")->calls.empty());
}

TEST_F(GroupDispatcherTest, ValuesOfGroupsFollowTheParameterSize)
{
    hub.Add("Three", 0.0f, {"a", "b", "c"});
    // Starts at 0.5 so that the write of 0 can be seen.
    hub.Add("One", 0.5f, {"a"});
    hub.Add("Eight", 6.0f / 8.0f, {"0", "1", "2", "3", "4", "5", "6", "7"});
    ASSERT_TRUE(BuildLinked(R"(<label title="t"/><label title="o"/><label title="e"/>)",
                            R"(<group_dispatcher title="gd">
                                 <node param="Three"><component name="t"/></node>
                                 <node param="One"><component name="o"/></node>
                                 <node param="Eight"><component name="e"/></node></group_dispatcher>)"))
        << Message();
    gd = Action<GroupDispatcher>("gd");
    Invoke<void(int)>(*gd, "EditModeChanged", 1);
    Invoke<void(int)>(*gd, "CurrentGroupNumberChanged", 2);
    Click("t");
    // Group 2 is the last of three items: 2 / (3 - 1) = 1.
    EXPECT_FLOAT_EQ(hub.Value("Three"), 1.0f);
    Click("o");
    // With a single item, index / (size - 1) would divide by zero, so the value written is 0.
    EXPECT_FLOAT_EQ(hub.Value("One"), 0.0f);
    // Index 6 lies beyond group 4: the node counts as group 0.
    EXPECT_EQ(gd->GetNodeGroup(2), 0);
    Click("e");
    // Counting as group 0, the node is not in the current group, so the click puts it there: 2 /
    // (8 - 1).
    EXPECT_FLOAT_EQ(hub.Value("Eight"), 2.0f / 7.0f);
}

TEST_F(GroupDispatcherTest, DescriptionErrors)
{
    const ErrorCaseList cases = {
        {R"(<node name="n"><component name="c0"/></node>)",
         "[Group Dispatcher] gd : The node n does not have a parameter "},
        {R"(<node name="n" param="G0"><component name="nope"/></node>)",
         "[Group Dispatcher] gd : Child component nope of node n does not exist."},
    };
    for (const auto& [nodes, message] : cases) {
        SCOPED_TRACE(nodes);
        // The new builder comes before the parameter is added, so that "G0" is known to the build
        // of this case.
        NewBuilderForCase();
        hub.Add("G0", 0.0f, kFiveGroups);
        EXPECT_FALSE(BuildLinked(R"(<label title="c0"/>)", R"(<group_dispatcher title="gd">)" + nodes +
                                                               "</group_dispatcher>"));
        // Looks for a part of the error, which may hold more text than the message listed.
        EXPECT_THAT(Error(), ::testing::HasSubstr(message));
    }
}

// ------------------------------------------------------------------ exclusive combo box

class ExclusiveComboTest : public LinkFixture
{
protected:
    void Make()
    {
        // Item 0 is "off", which many parameters may hold at once; the items 1 to 3 are exclusive.
        for (const char* p : {"P1", "P2", "P3"})
            hub.Add(p, 0.0f, {"off", "A", "B", "C"});
        // Covers the edges of the description: "small" has fewer items than the parameters,
        // "plain" is a label and not a combo box, and the non-exclusive list names 9, which is
        // past the last item. None of these fails the build.
        ASSERT_TRUE(BuildLinked(
            R"(<testcombo title="cb1" items="4"/><testcombo title="cb2" items="4"/><testcombo title="small" items="2"/>
               <label title="plain"/>)",
            R"(<exclusive_combobox title="ex" non-excl-values="0, 9">
                 <multiple_params param="P1"/><multiple_params param="P2"/><multiple_params param="P3"/>
                 <combobox title="cb1"/><combobox title="cb2"/><combobox title="small"/><combobox title="plain"/>
               </exclusive_combobox>)"))
            << Message();
        ex = Action<ExclusiveComboboxValue>("ex");
        ASSERT_NE(ex, nullptr);
    }
    // The normalized value of item i among four: the divisor 3 is the number of items minus one.
    static float Item(int i) { return static_cast<float>(i) / 3.0f; }
    // One character per item, where 1 marks a disabled item: "0100" means that item 1 is taken.
    std::string Flags(const std::string& combo) { return Widget<FixtureCombo>(combo)->Flags(); }
    ExclusiveComboboxValue* ex = nullptr;
};

TEST_F(ExclusiveComboTest, TakenItemsAreDisabledEverywhere)
{
    Make();
    EXPECT_EQ(ex->GetComboboxCount(), 3u);  // "plain" is no combo box: skipped
    EXPECT_EQ(Flags("cb1"), "0000");         // nothing marked at creation

    hub.SetFromOutside("P1", Item(1));
    // The taken item is disabled in each combo box of the action, as far as the box has such an
    // item.
    EXPECT_EQ(Flags("cb1"), "0100");
    EXPECT_EQ(Flags("cb2"), "0100");
    EXPECT_EQ(Flags("small"), "01");
    hub.SetFromOutside("P1", Item(2));
    // Moving P1 from item 1 to item 2 frees the old item in the same step as it marks the new one.
    EXPECT_EQ(Flags("cb1"), "0010");
    EXPECT_EQ(Flags("small"), "00");  // item 2 is beyond its flags
    // The non-exclusive "off" item stays enabled for several holders.
    hub.SetFromOutside("P2", Item(0));
    hub.SetFromOutside("P3", Item(0));
    EXPECT_EQ(Flags("cb2"), "0010");
}

TEST_F(ExclusiveComboTest, ClearingIsNotCountedAndDeletedComboBoxesAreLeftAlone)
{
    Make();
    hub.SetFromOutside("P1", Item(2));
    hub.SetFromOutside("P2", Item(2));  // two holders of B (as after a preset load)
    hub.SetFromOutside("P1", Item(3));
    // Holders are not counted: when P1 leaves item 2, the item is enabled again although P2 still
    // has it. Only item 3 is marked.
    EXPECT_EQ(Flags("cb1"), "0001");

    SmartComponent* cb2 = Comp("cb2");
    // The parent deletes the component while the action still lists it. An action with a bare
    // pointer would touch freed memory at the next change, which the following line triggers.
    dynamic_cast<SmartComponent*>(cb2->getParentComponent())->DeleteChild(cb2);
    hub.SetFromOutside("P3", Item(1));
    // The remaining combo box is still updated: item 1 from P3 joins item 3 from P1.
    EXPECT_EQ(Flags("cb1"), "0101");
}

TEST_F(ExclusiveComboTest, DescriptionErrors)
{
    // The parameters must have equal item counts, since one item index has to mean the same in
    // each of them: P1 has three items here and "Two" has two.
    const ErrorCaseList cases = {
        {R"(<multiple_params param="P1"/><multiple_params param="Two"/>)",
         "[ExclusiveComboboxValue] Not all the parameters have the same number of items"},
        {R"(<multiple_params param="P1"/><combobox/>)", "Attribute (title) required not defined"},
        {R"(<multiple_params param="P1"/><combobox title="nope"/>)",
         "The ExclusiveComboboxValue target component nope has not been found."},
        {R"(<multiple_params param="P1"/><combo title="cb"/>)", "[ExclusiveComboboxValue] Unknown node combo"},
    };
    for (const auto& [children, message] : cases) {
        SCOPED_TRACE(children);
        NewBuilderForCase();
        // Both parameters and the combo box exist for each case, so an error comes from the
        // children under test.
        hub.Add("P1", 0.0f, {"off", "A", "B"});
        hub.Add("Two", 0.0f, {"off", "A"});
        EXPECT_FALSE(BuildLinked(R"(<testcombo title="cb" items="3"/>)",
                                 R"(<exclusive_combobox title="ex">)" + children + "</exclusive_combobox>"));
        EXPECT_THAT(Error(), ::testing::HasSubstr(message));
    }
}

}  // namespace
}  // namespace LinkTest
