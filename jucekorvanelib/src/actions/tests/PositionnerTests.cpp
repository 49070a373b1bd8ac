// The positionner, the relative positionner and the multi-component
// listener with the numbers of their descriptions.
#include "ActionTestSupport.h"
#include "jucekorvanelib/actions/MultiComponentListener.h"
#include "jucekorvanelib/actions/Positionner.h"
#include "jucekorvanelib/actions/RelativePositionner.h"

namespace ActionTest {
namespace {

using PositionnerTest = ActionFixture;

// An action stores each position as a fraction of the parent's size, not as pixels.
// center-x="PW/2" puts the middle of c at 200, so its left edge is 200 - 100/2 = 150 and the
// stored fraction is 150/400 = 0.375. The y of PH/4 = 50 is stored as 50/200 = 0.25.
TEST_F(PositionnerTest, LayoutsAreFractionsOfTheParent)
{
    // The layouts element is a play list: its items name layouts, may repeat one, and are what
    // UseLayout counts. Here index 0 and index 2 both mean "centre", although only two layouts
    // exist.
    ASSERT_TRUE(BuildWith(R"(<label title="parent" x="0" y="0" w="400" h="200">
                               <label title="c" x="10" y="20" w="100" h="50"/></label>)",
                          R"(<positionner title="pos" parent="parent">
                               <layout name="centre"><component name="c" center-x="PW/2" y="PH/4"/></layout>
                               <layout name="asis"><component name="c" hide="1"/></layout>
                               <layouts><item name="centre"/><item name="asis"/><item name="centre"/></layouts>
                             </positionner>)"))
        << Error();
    auto* pos = Action<Positionner>("pos");
    ASSERT_NE(pos, nullptr);
    EXPECT_FLOAT_EQ(pos->GetLayouts()[0].items[0].x, 150.0f / 400.0f);
    // Doubling the width after the build tells fractions from pixels: 0.375 x 800 = 300, where a
    // stored pixel position would still give 150. The height is unchanged, so y stays 50.
    Comp("parent")->setSize(800, 200);
    ASSERT_TRUE(Invoke<void(int)>(*pos, "UseLayout", 2));
    EXPECT_EQ(Comp("c")->getPosition(), juce::Point<int>(300, 50));
    // A component without a position keeps the fraction it had at creation.
    pos->UseLayout(1);
    // "asis" names c without x or y. Its creation position (10, 20) was kept as 10/400 and 20/200,
    // which in the 800 x 200 parent gives 20 and 20.
    EXPECT_EQ(Comp("c")->getPosition(), juce::Point<int>(20, 20));
    EXPECT_FALSE(Comp("c")->isVisible());
    // With three items the valid indexes are 0 to 2, and one outside them changes nothing.
    // Clamping would be noticed, since both ends of the list are "centre" and would move c to
    // (300, 50).
    pos->UseLayout(-1);
    pos->UseLayout(3);
    EXPECT_EQ(Comp("c")->getPosition(), juce::Point<int>(20, 20));
}

// Turning pixels into fractions divides by the parent's size, so a parent without width or height
// needs a rule of its own. The two axes are independent: one without size must not disturb the
// other.
TEST_F(PositionnerTest, ParentWithoutSizeGivesZeroFractions)
{
    struct Case
    {
        int parentWidth;
        int parentHeight;
        juce::Point<float> fixed;  // the fractions of the edges at (10, 20)
        juce::Point<float> far;    // the fractions of the edges at (PW, PH)
        // Placement multiplies the stored fraction by the new size. For the parent of 0 x 200, y =
        // 20/200 = 0.1 becomes 0.1 x 400 = 40, while x stays 0 however wide the parent grows.
        juce::Point<int> placed;   // the first in a parent grown to 400 x 400
    };
    // Along an axis without size every fraction is 0.
    const Case cases[] = {
        {0, 0, {0.0f, 0.0f}, {0.0f, 0.0f}, {0, 0}},
        {0, 200, {0.0f, 0.1f}, {0.0f, 1.0f}, {0, 40}},
        {400, 0, {0.025f, 0.0f}, {1.0f, 0.0f}, {10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.parentWidth) + " x " + std::to_string(c.parentHeight));
        NewBuilder();
        // Descriptions refuse empty components: the parent loses its size
        // before the action is made.
        ASSERT_TRUE(BuildWith(R"(<label title="parent" x="0" y="0" w="400" h="200">
                                   <label title="c" x="10" y="20" w="100" h="50"/></label>)",
                              ""))
            << Error();
        Comp("parent")->setSize(c.parentWidth, c.parentHeight);
        auto doc = Korvane::ParseXmlString(R"(<positionner title="pos" parent="parent">
                                                <layout name="fixed"><component name="c" x="10" y="20"/></layout>
                                                <layout name="far"><component name="c" x="PW" y="PH"/></layout>
                                                <layouts><item name="fixed"/><item name="far"/></layouts>
                                              </positionner>)",
                                           false);
        // The action is made by hand because it has to be created after the resize, which a single
        // BuildWith call leaves no room for. The local pointer owns it, so it goes at the end of
        // each round, before NewBuilder replaces the components it works on.
        std::unique_ptr<ISmartComponentListener> made(Positionner::Create(doc->mRoot, "pos", builder->GetShared()));
        auto* pos = dynamic_cast<Positionner*>(made.get());
        ASSERT_NE(pos, nullptr);
        const auto& fixed = pos->GetLayouts()[0].items[0];
        EXPECT_FLOAT_EQ(fixed.x, c.fixed.x);
        EXPECT_FLOAT_EQ(fixed.y, c.fixed.y);
        // In an empty parent PW and PH are 0 themselves, so "far" would be 0/0 there and "fixed"
        // 10/0. Both have to come out as 0. With a real size, PW over the width is exactly 1.
        const auto& far = pos->GetLayouts()[1].items[0];
        EXPECT_FLOAT_EQ(far.x, c.far.x);
        EXPECT_FLOAT_EQ(far.y, c.far.y);
        Comp("parent")->setSize(400, 400);
        pos->UseLayout(0);
        EXPECT_EQ(Comp("c")->getPosition(), c.placed);
    }
}

// Each description breaks one rule, and the whole message is compared. Layout names must be unique
// within a positionner and component names within a layout. Items must name an existing layout,
// and a bound parameter needs one item for each of its values: "Mode" has three, so two items are
// refused.
TEST_F(PositionnerTest, Errors)
{
    builder->AddParam(4, "Mode", {"a", "b", "c"}, 0.0f);
    struct Case
    {
        const char* actions;
        std::string expected;
    };
    const Case cases[] = {
        {R"(<positionner title="pos" parent="ghost"/>)", "pos: Component ghost not found."},
        {R"(<positionner title="pos" parent="parent"/>)", "Node (layouts) required not defined "},
        {R"(<positionner title="pos" parent="parent"><layout name="x"/><layout name="x"/><layouts/></positionner>)",
         "[Positionner] pos - layout x already found"},
        {R"(<positionner title="pos" parent="parent"><layout name="x"><component name="c"/><component name="c"/></layout><layouts/></positionner>)",
         "[Positionner] pos - layout x - component c already found"},
        {R"(<positionner title="pos" parent="parent"><layout name="x"><component name="ghost"/></layout><layouts/></positionner>)",
         "Component ghost not found for Positionner pos"},
        {R"(<positionner title="pos" parent="parent"><layout name="x"/><layouts><item name="y"/></layouts></positionner>)",
         "[Positionner] pos - layout y not found"},
        {R"(<positionner title="pos" parent="parent" param="Mode"><layout name="x"/><layouts><item name="x"/><item name="x"/></layouts></positionner>)",
         "[Positionner] pos : expected 3 layouts children"},
        {R"(<relative-positionner title="rp"/>)", "Attribute (comp) required not defined"},
        {R"(<relative-positionner title="rp" comp="c" reference_comp="ghost"/>)", "Component ghost not found for Positionner rp"},
        {R"(<relative-positionner title="rp" comp="c" reference_comp="parent" direction="up"/>)",
         "Direction up unknown for Positionner rp"},
        {R"(<relative-positionner title="rp" comp="c" offset="0.5"/>)", "reference_comp is mandatory for repositionner rp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actions);
        NewBuilder();
        // The parameter belongs to the builder, so each new one gets it again, and before the
        // build, because param="Mode" is looked up by name while the action is made.
        builder->AddParam(4, "Mode", {"a", "b", "c"}, 0.0f);
        // "parent" and "c" exist in every round, so a complaint about a missing component can only
        // concern the "ghost" of the description.
        EXPECT_FALSE(BuildWith(R"(<label title="parent" x="0" y="0" w="400" h="200"><label title="c" x="0" y="0" w="10" h="10"/></label>)",
                               c.actions));
        EXPECT_EQ(Message(), c.expected);
    }
}

class RelativeTest : public ActionFixture
{
protected:
    // The attributes are spliced into the element as they are, so the caller supplies complete
    // name="value" pairs. The reference spans x 100 to 300 and y 50 to 80. The target starts at
    // (5, 5) with 80 x 20.
    bool BuildPlacement(const std::string& attributes)
    {
        return BuildWith(R"(<label title="ref" x="100" y="50" w="200" h="30"/><label title="t" x="5" y="5" w="80" h="20"/>
                            <label title="cond" x="0" y="0" w="1" h="1" hide="1"/>)",
                         R"(<relative-positionner title="rp" comp="t" )" + attributes + "/>");
    }
};

// A direction moves the target along one axis only and leaves the other coordinate alone, unless
// adapt_size also takes over the reference's edge and extent. The offset is a share of the
// target's own size, added to the coordinate: top gives 50 - 20 + 0.5 x 20 = 40, left gives 100 -
// 80 - 0.25 x 80 = 0.
TEST_F(RelativeTest, PlacementsAgainstTheReference)
{
    struct Case
    {
        std::string attributes;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        {R"(reference_comp="ref" direction="bottom")", {5, 80, 80, 20}},
        {R"(reference_comp="ref" direction="bottom" adapt_size="1")", {100, 80, 200, 20}},
        {R"(reference_comp="ref" direction="top" offset="0.5")", {5, 40, 80, 20}},
        {R"(reference_comp="ref" direction="left" offset="-0.25")", {0, 5, 80, 20}},
        {R"(reference_comp="ref" direction="right")", {300, 5, 80, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        NewBuilder();
        ASSERT_TRUE(BuildPlacement(c.attributes)) << Error();
        // Nothing is shown, moved or clicked after the build: making the action already places the
        // target.
        EXPECT_EQ(Comp("t")->getBounds(), c.expected);
    }
}

// Conditions are tried in their order in the description, and the first whose if_comp is visible
// wins. One without if_comp serves as the fallback, so it belongs last.
TEST_F(RelativeTest, ConditionsVisibilityAndDeletion)
{
    ASSERT_TRUE(BuildWith(R"(<label title="ref" x="100" y="50" w="200" h="30"/><label title="t" x="5" y="5" w="80" h="20"/>
                             <label title="cond" x="0" y="0" w="1" h="1" hide="1"/>)",
                          R"(<relative-positionner title="rp" comp="t">
                               <condition reference_comp="ref" if_comp="cond" direction="top"/>
                               <condition reference_comp="ref" direction="bottom"/></relative-positionner>)"))
        << Error();
    EXPECT_EQ(Comp("t")->getY(), 80);  // the first placement's condition is hidden
    Comp("cond")->setVisible(true);
    // Showing "cond" is enough to run the choice again. The first condition now applies and puts
    // the target above the reference: 50 - 20 = 30.
    EXPECT_EQ(Comp("t")->getY(), 30);
    Comp("ref")->setVisible(false);  // the reference hidden hides the target, bounds kept
    EXPECT_FALSE(Comp("t")->isVisible());
    EXPECT_EQ(Comp("t")->getY(), 30);
    Comp("ref")->setVisible(true);
    root->DeleteChild(Comp("ref"));
    // With the reference alive, hiding "cond" would bring back the fallback and y = 80. The
    // unchanged 30 shows that the action stopped following once its reference was deleted.
    Comp("cond")->setVisible(false);  // nothing follows any more
    EXPECT_EQ(Comp("t")->getY(), 30);
}

// The number sent is the position in the description's list: A is 0, B is 1, C is 2. Invisible
// components keep their number, so B is sent as 1 although A is hidden.
TEST_F(PositionnerTest, MultiComponentListenerSignalsTheFirstVisible)
{
    ASSERT_TRUE(BuildWith(R"(<label title="A" x="0" y="0" w="1" h="1" hide="1"/><label title="B" x="0" y="0" w="1" h="1"/>
                             <label title="C" x="0" y="0" w="1" h="1"/>)",
                          R"(<multicomponentlistener title="mcl"><smartcomponent title="A"/><smartcomponent title="B"/>
                             <smartcomponent title="C"/></multicomponentlistener>)"))
        << Error();
    auto* mcl = Action<MultiComponentListener>("mcl");
    ASSERT_NE(mcl, nullptr);
    RecordingSlots rec;
    ASSERT_TRUE(SignalConnector(mcl, &rec).Connect("sendfirstvisible", "Int"));
    // Every change of visibility sends the result, even an unchanged one: hiding and showing C
    // sends 1 twice because B stays the first visible. Hiding B then gives 2, and showing A gives
    // 0.
    Comp("C")->setVisible(false);
    Comp("C")->setVisible(true);
    Comp("B")->setVisible(false);
    Comp("A")->setVisible(true);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Int(1)", "Int(1)", "Int(2)", "Int(0)"}));
    rec.calls.clear();
    Comp("A")->setVisible(false);
    Comp("C")->setVisible(false);  // all hidden: nothing
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Int(2)"}));
    rec.calls.clear();
    // After a watched component is deleted the listener stays silent. Showing A, which sent Int(0)
    // before, now sends nothing.
    root->DeleteChild(Comp("B"));
    Comp("A")->setVisible(true);
    EXPECT_TRUE(rec.calls.empty());

    NewBuilder();
    EXPECT_FALSE(BuildWith(R"(<label title="A" x="0" y="0" w="1" h="1"/>)",
                           R"(<multicomponentlistener title="mcl"><smartcomponent title="Z"/></multicomponentlistener>)"));
    EXPECT_EQ(Message(), "The component Z has not been found.");
}

}  // namespace
}  // namespace ActionTest
