// The actions section: the factory, the listener table, nested sections,
// stand-ins, and the "connect" and "multi_connect" elements.
#include "ActionTestSupport.h"
#include "jucekorvanelib/actions/Layout.h"
#include "jucekorvanelib/actions/TabbedGroup.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"

namespace ActionTest {
namespace {

using ActionsNodeTest = ActionFixture;

// Both labels share the same bounds, since these tests look at names, connections and visibility,
// not at placement. Further down, expected messages and name collisions rely on the titles a_box
// and b_box, so renaming one means changing those strings too.
const std::string kBoxes = R"(<label title="a_box" x="0" y="0" w="10" h="10"/><label title="b_box" x="0" y="0" w="10" h="10"/>)";

TEST_F(ActionsNodeTest, DescriptionErrors)
{
    // Pairs the XML of the actions section with the complete message the failed build must leave.
    struct Case
    {
        const char* actions;
        std::string expected;
    };
    // Messages are compared whole, so the double space in "component  (a_box)" is part of the
    // expected text. The a_box layout shows that an action may not reuse a component's title, and
    // the pair of "l" layouts that two actions may not share one. In the case with dest "box" and
    // subname "1", the message names a_box as the destination, although no component is titled
    // "box".
    const Case cases[] = {
        {R"(<frobnicate title="f"/>)", "Actions - Node not existing frobnicate title = f"},
        {R"(<layout/>)", "Attribute (title) required not defined"},
        {R"(<layout title="a_box"/>)", "Name already used for component a_box."},
        {R"(<layout title="l"/><layout title="l"/>)", "ComponentListener l already found."},
        {R"(<connect signal="MouseDownVoid" src="nobody" dest="a_box" slot="Hide"/>)",
         "'nobody' not found in components and actions."},
        {R"(<connect signal="MouseDownVoid" src="a_box" dest="a_box"/>)", "Attribute (slot) required not defined"},
        {R"(<connect dest="b_box" slot="Hide"/>)", "connect: Attribute (signal) required not defined"},
        {R"(<connect signal="MouseDownVoid" dest="b_box" slot="Hide"/>)",
         "connect: can't have attribute signal without attribute src."},
        {R"(<connect src="a_box" dest="b_box" slot="Hide"/>)", "connect: can't have attribute src without attribute signal."},
        {R"(<connect signal="MouseDownVoid" src="a_box" dest="b_box" slot="NoSuchSlot"/>)",
         "Cannot connect signal MouseDownVoid from component  (a_box) to slot NoSuchSlot for component (b_box)"},
        {R"(<connect signal="MouseDownVoid" src="a_box" dest="box" subname="1" slot="NoSuchSlot"/>)",
         "Cannot connect signal MouseDownVoid from component  (a_box) to slot NoSuchSlot for component (a_box)"},
        {R"(<multi_connect signal="MouseDownVoid" slot="Hide"><src name="a_box"/></multi_connect>)",
         "[multi_connect] Missing sources or destinations"},
        {R"(<multi_connect signal="MouseDownVoid" slot="Hide"><source name="a_box"/><dest name="b_box"/></multi_connect>)",
         "[multi_connect] Unknown node source, or missing name attribute"},
        {R"(<multi_connect signal="MouseDownVoid" slot="Hide"><src/><dest name="b_box"/></multi_connect>)",
         "[multi_connect] Unknown node src, or missing name attribute"},
        {R"(<multi_connect signal="MouseDownVoid" slot="Hide"><src name="ghost"/><dest name="b_box"/></multi_connect>)",
         "[multi_connect] Connector src (ghost) not found on component or listener"},
        {R"(<multi_connect signal="MouseDownVoid" slot="Nope"><src name="a_box"/><dest name="b_box"/></multi_connect>)",
         "[multi_connect] Cannot connect signal MouseDownVoid from component  (a_box) to slot Nope for component "
         "(b_box)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actions);
        // A new builder for each case keeps titles declared by one description, such as the layout
        // "l", from colliding with those of the next.
        NewBuilder();
        EXPECT_FALSE(BuildWith(kBoxes, c.actions));
        EXPECT_EQ(Message(), c.expected);
    }
}

// The components a tutorial action named `name` finds when all GUI is
// loaded.
std::string TutorialComponents(const std::string& name)
{
    // The four titles are the action's own title plus a fixed suffix, so "tuto" needs tuto_Focus,
    // tuto_Main, tuto_Title and tuto_TextDisplay. Focus and text display have element types of
    // their own; the other two are plain labels.
    return "<tuto_focus_component title=\"" + name + "_Focus\" x=\"0\" y=\"0\" w=\"100\" h=\"100\"/>" +
           "<label title=\"" + name + "_Main\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>" + "<label title=\"" + name +
           "_Title\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>" + "<tuto_text_display title=\"" + name +
           "_TextDisplay\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>";
}

TEST_F(ActionsNodeTest, ActionsAreTabledNestedSectionsResetTheLayoutList)
{
    // Created ahead of the build, because the lines checked below are logged while the actions are
    // being built.
    LogCapture log;
    // Each tutorial action gets its own four prefixed components, while the list and the text
    // viewport are declared once for both.
    const std::string tutorials =
        TutorialComponents("tuto") + TutorialComponents("tuto2") +
        R"(<tuto-list title="Tuto_List" x="0" y="0" w="10" h="10"/>
           <zoomablecomponent title="Tuto Text Viewport" x="0" y="0" w="50" h="50" attached_comp="tuto_content">
             <smartcomponent title="tuto_content" x="0" y="0" w="50" h="40"/></zoomablecomponent>)";
    ASSERT_TRUE(BuildWith(R"(<label title="panel" x="0" y="0" w="100" h="10"/>)" + tutorials,
                          R"(<layout title="outer" component="panel"/>
                             <actions><layout title="inner" component="panel"/></actions>
                             <tuto_action title="tuto"/><tuto_action title="tuto2"/>)"))
        << Error();
    // Both layouts can still be looked up by title, although the nested section resets the list of
    // layout actions. The lookup table and that list are therefore separate, and emptying the list
    // does not remove an action.
    EXPECT_NE(Action<Layout>("outer"), nullptr);
    EXPECT_NE(Action<Layout>("inner"), nullptr);
    // The nested section emptied the list before building its own layout.
    ASSERT_EQ(builder->GetLayoutActions().size(), 1u);
    EXPECT_EQ(builder->GetLayoutActions().front(), Action<Layout>("inner"));
    // The tutorial tag makes the tutorial player, carrying its title.
    auto* tutorial = Action<TutorialAction>("tuto");
    // Stops the test on a null pointer, which the next check would dereference.
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->GetListenerName(), "tuto");
    EXPECT_EQ(log.Count("action 'tuto_action' is not available yet"), 0);
    // The builder keeps the last tutorial action it made.
    EXPECT_EQ(builder->GetTutorialAction(), Action<TutorialAction>("tuto2"));
    EXPECT_TRUE(log.Contains("[XML] Add actions layout (outer)"));
    // Load times are keyed by element name, not by title: two layouts and two tutorial actions
    // were built, yet each name has a single entry.
    EXPECT_EQ(builder->GetActionLoadTimes().count("layout"), 1u);
    EXPECT_EQ(builder->GetActionLoadTimes().count("tuto_action"), 1u);
}

TEST_F(ActionsNodeTest, TabbedGroupKindFollowsItsDefaultChild)
{
    // The two items of the parameter match the two controllers of the group bound to it.
    builder->AddParam(7, "Page", {"one", "two"}, 0.0f);
    ASSERT_TRUE(BuildWith(R"(<label title="p1" x="0" y="0" w="10" h="10"/><label title="p2" x="0" y="0" w="10" h="10"/>)",
                          R"(<tabbed_group title="plain">
                               <controller component="p1"/><controller component="p2"/><default idx="1"/>
                             </tabbed_group>
                             <tabbed_group title="bound">
                               <controller component="p1"/><controller component="p2"/><default param="Page"/>
                             </tabbed_group>)"))
        << Error();
    // The groups differ in their default child alone: an idx gives the plain type, a param gives
    // the derived TabbedGroupControlled.
    EXPECT_EQ(dynamic_cast<TabbedGroupControlled*>(Action<TabbedGroup>("plain")), nullptr);
    EXPECT_NE(Action<TabbedGroupControlled>("bound"), nullptr);
}

TEST_F(ActionsNodeTest, ConnectToEveryComponentAndToActions)
{
    // "SetPrevious" exists on the tabbed group only: the fan-out to every
    // component fails on the first one in name order.
    const std::string group = R"(<tabbed_group title="grp"><controller component="a_box"/><controller component="b_box"/>
                                   <default idx="0"/></tabbed_group>)";
    EXPECT_FALSE(BuildWith(kBoxes, group + R"(<connect signal="MouseDownVoid" src="a_box" dest="*" slot="SetPrevious"/>)"));
    EXPECT_EQ(Message(),
              "Cannot connect signal MouseDownVoid from component  (a_box) to slot SetPrevious for component (View "
              "Component)");

    // The same group title is declared again, so the second description starts from a new builder.
    NewBuilder();
    // CloseComponentVoid can be connected on every component, so the same fan-out now builds.
    ASSERT_TRUE(BuildWith(kBoxes, group + R"(<connect signal="MouseDownVoid" src="a_box" dest="*" slot="CloseComponentVoid"/>)"))
        << Error();
    // The group may have hidden b_box, as its default is the first controller. Showing it here
    // makes sure that the final check measures the effect of the mouse press.
    Comp("b_box")->setVisible(true);
    Comp("a_box")->Invoke<void()>("SimulateMouseDown");
    EXPECT_FALSE(Comp("b_box")->isVisible());
}

TEST_F(ActionsNodeTest, MultiConnectPairsAndSelfConnection)
{
    // Two sources and two destinations make four pairs. With self_connection at 0, a_box to a_box
    // and b_box to b_box are left out, so each box closes the other one but not itself.
    ASSERT_TRUE(BuildWith(kBoxes, R"(<multi_connect signal="MouseDownVoid" slot="CloseComponentVoid" self_connection="0">
                                       <src name="a_box"/><src name="b_box"/><dest name="a_box"/><dest name="b_box"/>
                                     </multi_connect>)"))
        << Error();
    // Both boxes are shown first, so that a hidden one can only result from the simulated press.
    Comp("a_box")->setVisible(true);
    Comp("b_box")->setVisible(true);
    Comp("a_box")->Invoke<void()>("SimulateMouseDown");
    EXPECT_TRUE(Comp("a_box")->isVisible());  // the self pair is skipped
    EXPECT_FALSE(Comp("b_box")->isVisible());
}

TEST_F(ActionsNodeTest, PlaceholderSourcesAreSkippedInFurtherSlots)
{
    const std::string components = kBoxes + R"(<label title="Tutorial" x="0" y="0" w="10" h="10"/>)";
    NewBuilder(1);
    // Neither the signal nor the slot named "Nope" exists, so this connect can pass only if the
    // "Tutorial" source is skipped before they are looked up. In the multi_connect, the ordinary
    // source a_box stands beside the skipped one.
    EXPECT_TRUE(BuildWith(components, R"(<connect signal="Nope" src="Tutorial" dest="a_box" slot="Nope"/>
        <multi_connect signal="MouseDownVoid" slot="CloseComponentVoid">
          <src name="a_box"/><src name="Tutorial"/><dest name="b_box"/></multi_connect>)"))
        << Error();
    NewBuilder(0);
    // The same connect fails once the builder is made with 0 instead of 1, which shows that the
    // skipping depends on that argument and not on the title alone.
    EXPECT_FALSE(BuildWith(components, R"(<connect signal="Nope" src="Tutorial" dest="a_box" slot="Nope"/>)"));
}

}  // namespace
}  // namespace ActionTest
