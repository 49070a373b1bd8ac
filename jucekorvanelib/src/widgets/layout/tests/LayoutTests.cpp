// The layout widgets built from GUI descriptions through the real UI
// builder: flex containers and their animated adaptation, dynamic lists, the
// zoomable viewport, the corner handles and their size constraint, and what
// the containers do with their selected state. Mouse and wheel events are
// synthesised, timers run on the action clock, and the painted fixtures are
// left under artefacts/widgets/.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/widgets/SizeConstraint.h"
#include "jucekorvanelib/widgets/layout/Corners.h"
#include "jucekorvanelib/widgets/layout/DynaList.h"
#include "jucekorvanelib/widgets/layout/Flex.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/decor/Shadower.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace LayoutWidgets {
namespace {

using DeclarativeUI::ActionClock;
using DeclarativeUI::Flex;

// Puts the action clock under the test's control: the source installed here reads nowNs, so for
// code that takes its time from ActionClock, time stands still until a test calls AdvanceMs.
// Fixtures derived from this one must call its SetUp and TearDown if they override them, or the
// clock is left on the wrong source.
class LayoutWidgetTest : public CutParamFixture
{
protected:
    void SetUp() override
    {
        CutParamFixture::SetUp();
        ActionClock::SetSource([this] { return nowNs; });
    }
    void TearDown() override
    {
        // The installed source captures this fixture, so it has to be dropped before the fixture
        // is destroyed; a later reading of the clock would otherwise go through a dangling
        // pointer.
        ActionClock::Reset();
        CutParamFixture::TearDown();
    }
    // Milliseconds to nanoseconds: 250 becomes 250000000. This moves the clock and nothing else.
    // No timer fires because of it, so a test follows it with a direct call of the widget's
    // timerCallback.
    void AdvanceMs(int64_t ms) { nowNs += ms * 1000000; }

    // Starts at one second rather than zero. It is not set back between builds inside one test, so
    // a second build there starts at the later time; what the tests rely on is the difference
    // between two readings.
    int64_t nowNs = 1000000000;
};

// An event on `c` at `p` (its coordinates), the press having been at `down`.
juce::MouseEvent Event(juce::Component& c, juce::Point<int> p, juce::Point<int> down, juce::ModifierKeys mods = {})
{
    // The main mouse source stands in for the real pointer, but its own position is not used: the
    // event carries `p`.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    // The component is both the event's target and its originator, so `p` and `down` are read in
    // the same coordinates and the drag offset is `p` minus `down`. Press and current time are
    // equal and the dragged flag is false even for a drag, so a handler under test has to work
    // from the positions.
    return juce::MouseEvent(source, p.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down.toFloat(),
                            now, 1, false);
}

// The left button is included because a Ctrl drag carries both flags. Events built without
// explicit modifiers carry neither.
const juce::ModifierKeys kCtrl(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);

// Children are declared at 0,0 so that any other position seen in a test comes from the
// container's layout. The title is the prefix and the index, as in box0 to box4, which is how the
// tests find them. The boxes may be larger than the container's declared size, such as 20 pixels
// of height in a row of 10. A count of 0 gives an empty string.
std::string Boxes(const std::string& prefix, int count, int w, int h, const std::string& extra = {})
{
    std::string xml;
    for (int n = 0; n < count; ++n)
        xml += "<smartcomponent title=\"" + prefix + std::to_string(n) + "\" x=\"0\" y=\"0\" w=\"" +
               std::to_string(w) + "\" h=\"" + std::to_string(h) + "\" bg-color=\"ff3070c0\" check-bounds=\"0\" " + extra + "/>";
    return xml;
}

// ------------------------------------------------------------------ flex

TEST_F(LayoutWidgetTest, FlexItemsNearlyAsWideAsTheContainerTakeItsWidth)
{
    // Relative widths within 0.0001 of 1 take the whole width; others are
    // rounded from the container's width.
    ASSERT_TRUE(BuildWith(R"(<flex-horizontal title="a" x="0" y="0" w="20000" h="50" force-scale-resize="0" check-bounds="0">
        <smartcomponent title="full" x="0" y="0" w="19999" h="50"/></flex-horizontal>
      <flex-horizontal title="b" x="0" y="60" w="5000" h="50" force-scale-resize="0" check-bounds="0">
        <smartcomponent title="rounded" x="0" y="0" w="4999" h="50"/></flex-horizontal>)"))
        << Error();
    // Both children are one pixel narrower than their container, but the ratios differ:
    // 19999/20000 is 0.00005 short of 1, inside the 0.0001 tolerance, while 4999/5000 is 0.0002
    // short and outside it.
    auto* a = As<Flex>("a");
    auto* b = As<Flex>("b");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // The resize has to follow the build: the relative widths come from the declared sizes and are
    // then applied to the new width of 7000.
    a->setSize(7000, 50);
    b->setSize(7000, 50);
    EXPECT_EQ(Comp("full")->getWidth(), 7000);     // 0.99995
    // 7000 x 0.9998 is 6998.6; adding 0.5 gives 6999.1, cut to 6999.
    EXPECT_EQ(Comp("rounded")->getWidth(), 6999);  // (int)(7000 x 0.9998 + 0.5)
}

TEST_F(LayoutWidgetTest, AWrappingRowGrowsInHeight)
{
    // The measured height and the line a box falls on must be the same with and without reverse,
    // so both values share one set of expectations.
    for (const char* reverse : {"0", "1"}) {
        SCOPED_TRACE(reverse);
        ASSERT_TRUE(BuildWith(std::string(R"(<flex-horizontal title="row" x="0" y="0" w="100" h="10" wrap="wrap"
            align-content="flex-start" align-items="flex-start" adapt-to-children-length="1" reverse=")") +
                              reverse + "\">" + Boxes("box", 5, 40, 20) + "</flex-horizontal>"))
            << Error();
        auto* row = As<Flex>("row");
        ASSERT_NE(row, nullptr);
        // Wrapping turns the measured side: a wrapping row keeps its width and adapts its height.
        // That is why adapt-to-children-length changes the declared height of 10 here and leaves
        // the width of 100 alone.
        EXPECT_TRUE(row->IsAdaptingVertically());
        // Two boxes a line, three lines: the last bottom at 60, plus 1.
        EXPECT_EQ(row->getHeight(), 61);
        EXPECT_EQ(row->getWidth(), 100);
        // Two boxes use 80 of the 100 pixels and a third would need 120, so the fifth box starts
        // the third line, whose top is 2 x 20.
        EXPECT_EQ(Comp("box4")->getY(), 40);
    }
}

TEST_F(LayoutWidgetTest, AWrapValueOutsideItsListFailsTheBuild)
{
    // The accepted spelling has a hyphen. An unknown word stops the build with a message naming
    // the attribute and the value, rather than falling back to a default. The last build below
    // differs in the spelling alone, which shows that nothing else in the markup caused the
    // failure.
    EXPECT_FALSE(BuildWith(R"(<flex-horizontal title="row" x="0" y="0" w="100" h="10" wrap="nowrap"/>)"));
    EXPECT_NE(Error().find("wrap: 'nowrap' doesn't exist."), std::string::npos) << Error();
    EXPECT_TRUE(BuildWith(R"(<flex-horizontal title="row" x="0" y="0" w="100" h="10" wrap="no-wrap"/>)")) << Error();
}

TEST_F(LayoutWidgetTest, SpaceEvenlySplitsTheFreeSpaceIntoEqualGaps)
{
    // Three containers in one panel cover a row with room to spare, a column with room to spare,
    // and a row whose two 20-pixel boxes ask for 40 of the 30 pixels it has.
    ASSERT_TRUE(BuildWith(R"(<smartcomponent title="panel" x="0" y="0" w="100" h="70" bg-color="ff202020">
        <flex-horizontal title="row" x="0" y="0" w="100" h="20" horizontal-align="space-evenly">)" +
                          Boxes("h", 3, 10, 20) + R"(</flex-horizontal>
        <flex-vertical title="column" x="0" y="20" w="20" h="50" vertical-align="space-evenly">)" +
                          Boxes("v", 2, 20, 10) + R"(</flex-vertical>
        <flex-horizontal title="full" x="30" y="30" w="30" h="20" horizontal-align="space-evenly">)" +
                          Boxes("f", 2, 20, 20) + "</flex-horizontal></smartcomponent>"))
        << Error();
    // 70 pixels free, four gaps of 17.5.
    EXPECT_EQ(Comp("h0")->getX(), 17);
    // Positions are computed with fractions and cut to whole pixels at the end, so the error does
    // not add up: 17.5 gives 17, 17.5 + 10 + 17.5 gives exactly 45, and 72.5 gives 72.
    EXPECT_EQ(Comp("h1")->getX(), 45);
    EXPECT_EQ(Comp("h2")->getX(), 72);
    // 30 pixels free, three gaps of 10.
    EXPECT_EQ(Comp("v0")->getY(), 10);
    // The column has 50 - 2 x 10 = 30 pixels free. The second box starts after a gap, a box and
    // another gap: 10 + 10 + 10.
    EXPECT_EQ(Comp("v1")->getY(), 30);
    // No free space: no gap (the items shrink as the toolkit shrinks them).
    EXPECT_EQ(Comp("f0")->getX(), 0);
    // The pixel at x 10 lies in the gap before the first box, where the panel's own colour shows
    // through the row; x 20 lies in that box, which starts at 17.
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*Comp("panel"), "widgets/flex_space_evenly.png");
    EXPECT_EQ(WidgetTest::Pixel(image, 10, 10), 0xff202020u);
    EXPECT_EQ(WidgetTest::Pixel(image, 20, 10), 0xff3070c0u);
}

// A flex column that adapts its height to three 20-pixel children, inside a
// root view (animations need one).
class FlexAnimationTest : public LayoutWidgetTest
{
protected:
    // Writes the description to the test folder and builds it into a ViewComp of its own, with a
    // separate builder, instead of the base fixture's. Returns false when the build fails or when
    // the widget titled "col" is no Flex. It may be called again in one test; view, builder and
    // `col` are then replaced.
    bool BuildAnimated(const std::string& attributes)
    {
        view = std::make_unique<DeclarativeUI::ViewComp>("View Component");
        view->setBounds(0, 0, 400, 300);
        viewBuilder = std::make_unique<TestBuilder>(&macros, view.get(), 0);
        folder->Write("anim_gui.xml",
                      R"(<rootnode><components x="0" y="0" w="400" h="300"><flex-vertical title="col" x="0" y="0" w="50" h="10"
                         align-content="flex-start" align-items="flex-start" adapt-to-children-length="1"
                         animate-resize="1" )" +
                          attributes + ">" + Boxes("c", 3, 50, 20) + "</flex-vertical></components></rootnode>");
        if (!viewBuilder->BuildUI(folder->Path("anim_gui.xml"), "", "", false, nullptr))
            return false;
        // The lookup is by title and throws if the name is missing, so it comes after the check
        // that the build succeeded.
        col = dynamic_cast<Flex*>(viewBuilder->GetShared().mComponents.at("col"));
        return col != nullptr;
    }
    void TearDown() override
    {
        // The builder was given raw pointers to the view and to the macros, so it is released
        // first, and both go before the base fixture takes the clock source and its own state
        // down.
        viewBuilder.reset();
        view.reset();
        LayoutWidgetTest::TearDown();
    }

    std::unique_ptr<DeclarativeUI::ViewComp> view;
    std::unique_ptr<TestBuilder> viewBuilder;
    // Not owned. It points into the latest build, so a pointer copied from it must not be used
    // after another BuildAnimated.
    Flex* col = nullptr;
};

TEST_F(FlexAnimationTest, TheAnimationTicksAtTheFrameRateAlongItsCurve)
{
    ASSERT_TRUE(BuildAnimated(R"(animation-duration="500" animation-frames-per-second="1000")"))
        << viewBuilder->GetLastError();
    // The build itself starts the animation. The height is still the declared 10, because the
    // length changes on a tick and none has come yet.
    EXPECT_TRUE(col->IsAnimating());
    // The interval is 1000 divided by the frame rate in whole milliseconds: 1 for 1000 frames a
    // second, and 33 (from 33.3) for the 30 used at the end of this test.
    EXPECT_EQ(col->getTimerInterval(), 1);
    EXPECT_EQ(col->getHeight(), 10);
    // Half way along OutCubic: 0.875 of the 51 pixels.
    AdvanceMs(250);
    // One call after 250 ms is enough to reach the half-way height: progress is taken from the
    // clock, not from the number of ticks, so late or lost ticks do not slow the animation down.
    col->timerCallback();
    // The target is three boxes of 20 plus 1, so 61, which is 51 above the start. At half time the
    // curve gives 1 - 0.5 cubed = 0.875, and 51 x 0.875 = 44.625 is cut to 44.
    EXPECT_EQ(col->getHeight(), 10 + 44);
    EXPECT_TRUE(col->IsAnimating());
    AdvanceMs(250);
    col->timerCallback();
    // The tick that reaches the full duration sets the exact final length and stops the timer as
    // well as the animation; a timer left running would go on ticking for nothing.
    EXPECT_EQ(col->getHeight(), 61);
    EXPECT_FALSE(col->IsAnimating());
    EXPECT_FALSE(col->isTimerRunning());

    ASSERT_TRUE(BuildAnimated(R"(animation-duration="500" animation-frames-per-second="30")"))
        << viewBuilder->GetLastError();
    EXPECT_EQ(col->getTimerInterval(), 33);
}

TEST_F(FlexAnimationTest, WithoutAPositiveDurationOrFrameRateTheLengthIsAppliedAtOnce)
{
    // In each case one of the two values is zero or negative and the other is usable, so either
    // one alone must be enough to skip the animation.
    const char* const cases[] = {
        R"(animation-duration="0" animation-frames-per-second="1000")",
        R"(animation-duration="-5" animation-frames-per-second="1000")",
        R"(animation-duration="500" animation-frames-per-second="0")",
        R"(animation-duration="500" animation-frames-per-second="-1")",
    };
    for (const char* attributes : cases) {
        SCOPED_TRACE(attributes);
        ASSERT_TRUE(BuildAnimated(attributes)) << viewBuilder->GetLastError();
        EXPECT_FALSE(col->IsAnimating());
        // Reached without a tick or an advance of the clock, so the length was set during the
        // build.
        EXPECT_EQ(col->getHeight(), 61);
        // Later layouts are not blocked: a child that grows (and records
        // its new size in the container, as widgets do) is followed.
        SmartComponent* c2 = viewBuilder->GetShared().mComponents.at("c2");
        // The container keeps its own record of a child's size. It is updated before setSize, so
        // that the layout which the size change sets off measures 40 and not the old 20.
        col->PlaceChild(c2, c2->getX(), c2->getY(), 50, 40);
        c2->setSize(50, 40);
        // 20 + 20 + 40, plus 1.
        EXPECT_EQ(col->getHeight(), 81);
    }
}

// ------------------------------------------------------------------ dynamic list

TEST_F(LayoutWidgetTest, DynamicCopiesAreNamedAfterTheirIndex)
{
    // The template holds a nested widget and a connection between the two, so that copying has to
    // rename the inner widget and rewire the signal as well as duplicate the outer one.
    ASSERT_TRUE(BuildWith(R"(<dynalist title="list" x="0" y="0" w="100" h="10" template-comp="Row"
        initial-nb-elem="3" padding="2">
        <smartcomponent title="Row" x="0" y="0" w="100" h="20" bg-color="ff404040" check-bounds="0">
          <smartcomponent title="Knob" x="5" y="5" w="10" h="10" bg-color="ffff8000"/></smartcomponent>
        <signals><connect src="Row" signal="MouseDown" dest="Knob" slot="CloseComponent"/></signals>
      </dynalist>)"))
        << Error();
    auto* list = As<DynaList>("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3u);
    for (int n = 0; n < 3; ++n) {
        const std::string i = std::to_string(n);
        SmartComponent* row = list->GetElement(static_cast<std::size_t>(n));
        EXPECT_EQ(row->GetComponentName(), i + "Row");
        // The index goes in front of the title of a nested widget too. Without it the knobs of
        // different copies would share one name and a connection could not tell them apart.
        ASSERT_NE(row->GetChild(i + "Knob", false), nullptr);
        EXPECT_TRUE(row->isVisible());
    }
    // The template stays in the list as the model for later copies. It is hidden and is not among
    // the three that GetCount reports.
    EXPECT_FALSE(list->GetTemplate()->isVisible());
    // Spacing, then each copy with its spacing: 2 + 3 x 22.
    EXPECT_EQ(list->getHeight(), 68);
    // The connection wires each copy to its own knob.
    SmartComponent* knob1 = list->GetElement(1)->GetChild("1Knob", false);
    // The press goes to the middle copy, so a connection still bound to the template, or to the
    // first or last copy, would show in the checks that follow.
    list->GetElement(1)->mouseDown(Event(*list->GetElement(1), {2, 2}, {2, 2}));
    EXPECT_FALSE(knob1->isVisible());
    EXPECT_TRUE(list->GetElement(0)->GetChild("0Knob", false)->isVisible());

    // Slots are called by name with an explicit signature. The new copy takes the count before the
    // call as its index, hence 3Row after 0, 1 and 2.
    EXPECT_TRUE(list->Invoke<void()>("EmplaceBack"));
    EXPECT_EQ(list->GetElement(3)->GetComponentName(), "3Row");
    EXPECT_TRUE(list->Invoke<void()>("DeleteBack"));
    EXPECT_TRUE(list->Invoke<void(int)>("Resize", 0));
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_EQ(list->getHeight(), 2);  // the scaled spacing
    // Deleting from an empty list is allowed: the call still reports true, the count does not go
    // below zero and the height keeps its one spacing of 2.
    EXPECT_TRUE(list->Invoke<void()>("DeleteBack"));
    EXPECT_EQ(list->getHeight(), 2);
}

// A copy and every widget inside it draw in the list's rendering context,
// at its scale.
TEST_F(LayoutWidgetTest, DynamicCopiesAndTheWidgetsInsideThemTakeTheListsRenderContext)
{
    ASSERT_TRUE(BuildWith(R"(<dynalist title="list" x="0" y="0" w="100" h="10" template-comp="Row">
        <smartcomponent title="Row" x="0" y="0" w="100" h="20" check-bounds="0">
          <smartcomponent title="Pad" x="0" y="0" w="50" h="20">
            <smartcomponent title="Knob" x="5" y="5" w="10" h="10"/></smartcomponent></smartcomponent>
      </dynalist>)"))
        << Error();
    auto* list = As<DynaList>("list");
    ASSERT_NE(list, nullptr);
    // A local context with scale 2, so that a widget that kept the list's earlier context would
    // fail both the pointer check and the scale check.
    RootRenderContext scaled;
    scaled.mUIScale = 2.0f;
    // Set before the copies exist: the test is about what a new copy receives when Resize creates
    // it, at each of the three levels of nesting.
    list->SetRenderContext(&scaled);
    ASSERT_TRUE(list->Invoke<void(int)>("Resize", 2));
    for (std::size_t n = 0; n < 2; ++n) {
        const std::string i = std::to_string(n);
        SmartComponent* row = list->GetElement(n);
        ASSERT_NE(row, nullptr);
        for (const std::string& name : {i + "Row", i + "Pad", i + "Knob"}) {
            SCOPED_TRACE(name);
            // GetChild looks below the row and so cannot return the row itself, which is why that
            // name is handled apart. The second argument is true because the knob sits inside the
            // pad, one level deeper than a direct child.
            SmartComponent* c = name == row->GetComponentName() ? row : row->GetChild(name, true);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->GetRenderContext(), &scaled);
            EXPECT_FLOAT_EQ(c->GetScaleFactor(), 2.0f);
        }
    }
    // The copies and the list hold a pointer to `scaled`, which dies with this function while the
    // list lives on in the builder. The copies are removed first, then the list lets go of the
    // context.
    ASSERT_TRUE(list->Invoke<void(int)>("Resize", 0));
    list->SetRenderContext(nullptr);
}

// Every copy of a vertical list keeps the template's height, whatever the
// spacing and however many copies come and go: a copy that joins when the
// list is exactly as tall as it is must not take the list's whole length.
TEST_F(LayoutWidgetTest, VerticalCopiesKeepTheTemplatesHeight)
{
    // With a spacing of 0 the list is exactly the sum of its copies, with no slack that could hide
    // a copy of the wrong height; 2 is the ordinary case.
    for (const int padding : {0, 2}) {
        SCOPED_TRACE(padding);
        ASSERT_TRUE(BuildWith(R"(<dynalist title="list" x="0" y="0" w="100" h="10" template-comp="Row"
            initial-nb-elem="3" padding=")" + std::to_string(padding) + R"(">
            <smartcomponent title="Row" x="0" y="0" w="100" h="20" check-bounds="0"/></dynalist>)"))
            << Error();
        auto* list = As<DynaList>("list");
        ASSERT_NE(list, nullptr);
        // Starting from three copies, the sequence asks for the number already there, then grows
        // by two, shrinks by three and grows again, so copies join both a fresh list and one that
        // has just become shorter.
        for (const int count : {3, 5, 2, 4}) {
            SCOPED_TRACE(count);
            ASSERT_TRUE(list->Invoke<void(int)>("Resize", count));
            ASSERT_EQ(list->GetCount(), static_cast<std::size_t>(count));
            int previousBottom = 0;
            for (int n = 0; n < count; ++n) {
                const SmartComponent* row = list->GetElement(static_cast<std::size_t>(n));
                EXPECT_EQ(row->getHeight(), 20) << n;
                // In order and never overlapping.
                EXPECT_GE(row->getY(), previousBottom) << n;
                previousBottom = row->getBottom();
            }
            // One spacing on top and one after each copy. With padding 2 and five copies this is 2
            // + 5 x 22 = 112; with padding 0 and four copies it is 80.
            EXPECT_EQ(list->getHeight(), padding + count * (20 + padding));
        }
    }
}

TEST_F(LayoutWidgetTest, AGridWrapsACopyThatDoesNotFit)
{
    ASSERT_TRUE(BuildWith(R"(<dynalist title="grid" x="0" y="0" w="100" h="10" template-comp="Cell"
        display="grid" padding="5" initial-nb-elem="3" bg-color="ff202020">
        <smartcomponent title="Cell" x="0" y="0" w="40" h="20" bg-color="ff30c070" check-bounds="0"/></dynalist>)"))
        << Error();
    auto* grid = As<DynaList>("grid");
    ASSERT_NE(grid, nullptr);
    // The second cell starts at 5 + 40 + 5 = 50. A third on the same line would run from 95 to
    // 135, past the width of 100, so it goes back to x 5 on a new line at 5 + 20 + 5 = 30.
    EXPECT_EQ(grid->GetElement(0)->getPosition(), juce::Point<int>(5, 5));
    EXPECT_EQ(grid->GetElement(1)->getPosition(), juce::Point<int>(50, 5));
    EXPECT_EQ(grid->GetElement(2)->getPosition(), juce::Point<int>(5, 30));
    // The second line ends at 30 + 20, and one more spacing closes the grid.
    EXPECT_EQ(grid->getHeight(), 55);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*grid, "widgets/dynalist_grid.png");
    // Both points are at the height of the second line: x 20 is inside the wrapped cell, x 70 is
    // the empty place beside it, where the list's background shows.
    EXPECT_EQ(WidgetTest::Pixel(image, 20, 40), 0xff30c070u);
    EXPECT_EQ(WidgetTest::Pixel(image, 70, 40), 0xff202020u);
}

TEST_F(LayoutWidgetTest, OnlyTheExactDisplayWordMakesAGrid)
{
    // The comparison is case-sensitive, and a word that is not known gives a vertical list instead
    // of failing the build, unlike the wrap attribute of a flex.
    const std::pair<const char*, DynaListAttributes::Display> cases[] = {
        {"grid", DynaListAttributes::kGrid},         {"vertical", DynaListAttributes::kVertical},
        {"Grid", DynaListAttributes::kVertical},     {"VERTICAL", DynaListAttributes::kVertical},
        {"diagonal", DynaListAttributes::kVertical}};
    for (const auto& [word, display] : cases) {
        SCOPED_TRACE(word);
        const std::string xml =
            std::string(R"(<dynalist title="list" x="0" y="0" w="100" h="10" template-comp="Cell" display=")") + word +
            R"(" initial-nb-elem="0"><smartcomponent title="Cell" x="0" y="0" w="40" h="20" check-bounds="0"/>)"
            R"(</dynalist>)";
        ASSERT_TRUE(BuildWith(xml))
            << Error();
        auto* list = As<DynaList>("list");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->display, display);
    }
}

// ------------------------------------------------------------------ corners and constraint

TEST(SizeConstraintTest, LimitsAndKeepsTheRatio)
{
    // A ratio is width divided by height, and 0 means that none is kept. The expected size is that
    // of `proposed` after the ratio and the maximum width are applied; `previous` is the size
    // before the change and tells which side was moved.
    struct Case
    {
        double ratio;
        int maxWidth;
        juce::Rectangle<int> previous, proposed;
        int w, h;
    };
    // In the first case the width moved, so the height follows: 500 / 2 = 250. In the second the
    // height moved to 300, which asks for a width of 600; the limit cuts that to 500 and the
    // height comes back to 250. In the last an empty height stays 0 instead of being raised to
    // 150.
    const Case cases[] = {
        {2.0, 0x3FFFFFFF, {0, 0, 400, 200}, {0, 0, 500, 200}, 500, 250},
        {2.0, 500, {0, 0, 400, 200}, {0, 0, 400, 300}, 500, 250},
        {0.0, 450, {0, 0, 400, 200}, {0, 0, 600, 10}, 450, 10},  // free: only the limits
        {2.0, 0x3FFFFFFF, {0, 0, 400, 200}, {0, 0, 300, 0}, 300, 0},
    };
    for (const Case& c : cases) {
        SizeConstraint constraint;
        constraint.mAspectRatio = c.ratio;
        constraint.mMaxWidth = c.maxWidth;
        // The rectangle is moved away from the origin so that the comparison also shows that
        // constraining changes the size and leaves the position alone.
        juce::Rectangle<int> r = c.proposed.withPosition(7, 9);
        constraint.Constrain(r, c.previous);
        EXPECT_EQ(r, juce::Rectangle<int>(7, 9, c.w, c.h)) << c.proposed.toString();
    }
}

class CornerTest : public LayoutWidgetTest
{
protected:
    // The editor's declared 400 x 200 is the 100% resolution and half of it the 50% one, so the
    // release of a drag has two sizes to choose between. A new builder on each call lets a test
    // start again at full size after an earlier drag.
    bool BuildCorner()
    {
        NewBuilder();
        return Build(R"(<rootnode><resolutions><r name="50%" w="200" h="100"/><r name="100%" w="400" h="200"/>
          </resolutions><components><smartcomponent title="editor" x="0" y="0" w="400" h="200"
          bg-color="ff303030"><scalecornercomponent title="corner" x="380" y="180" w="20" h="20"/>
          </smartcomponent></components></rootnode>)");
    }
    // Presses in the middle of the 20-pixel handle and makes a single move. It does not release,
    // so a test can look at the state in mid-drag and must send mouseUp itself to end the gesture.
    void Drag(ScaleCornerComponent& c, juce::Point<int> by)
    {
        const juce::Point<int> down(10, 10);
        c.mouseDown(Event(c, down, down));
        c.mouseDrag(Event(c, down + by, down));
    }
};

TEST_F(CornerTest, TheScaleCornerStopsAtAQuarterAndAtTheUnscaledSize)
{
    ASSERT_TRUE(BuildCorner()) << Error();
    auto* corner = As<ScaleCornerComponent>("corner");
    ASSERT_NE(corner, nullptr);
    EXPECT_FLOAT_EQ(corner->GetMinimumScale(), 0.25f);
    SmartComponent* editor = Comp("editor");
    Drag(*corner, {-1000, -1000});
    // The drag asks for far less than nothing; the minimum scale of 0.25 holds the editor at 400 /
    // 4 by 200 / 4.
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 100, 50));
    // During the drag the editor is painted from a picture of itself. The test on the release
    // below checks that this ends with mouseUp.
    EXPECT_TRUE(editor->IsDrawnFromSnapshot());
    // The corner follows its parent's corner.
    EXPECT_EQ(corner->getRight(), 100);
    EXPECT_EQ(corner->getBottom(), 50);
    // Continues the same drag without a new press: the offset is now 1000 to the right and down,
    // and the editor stops at its unscaled size instead of growing past it.
    corner->mouseDrag(Event(*corner, {1010, 1010}, {10, 10}));
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 400, 200));
    corner->mouseUp(Event(*corner, {1010, 1010}, {10, 10}));
    EXPECT_EQ(builder->GetShared().mCurrentResolution, "100%");
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*editor, "widgets/scale_corner.png");
    EXPECT_EQ(WidgetTest::Pixel(image, 10, 10), 0xff303030u);
    // The grip's lines in the bottom right corner.
    EXPECT_NE(WidgetTest::Pixel(image, editor->getWidth() - 3, editor->getHeight() - 2), 0xff303030u);
}

TEST_F(CornerTest, TheNearerResolutionWinsAtRelease)
{
    // The middle between the widths 200 and 400 is 300. A drag of -140 leaves 260, nearer to 200;
    // -70 leaves 330, nearer to 400; -100 lands exactly on 300, and the tie goes to the smaller
    // resolution.
    const std::pair<int, const char*> cases[] = {{-140, "50%"}, {-70, "100%"}, {-100, "50%"}};
    for (const auto& [dx, expected] : cases) {
        SCOPED_TRACE(dx);
        ASSERT_TRUE(BuildCorner()) << Error();
        auto* corner = As<ScaleCornerComponent>("corner");
        // Along the editor's diagonal: its ratio is kept.
        Drag(*corner, {dx, dx / 2});
        EXPECT_EQ(Comp("editor")->getWidth(), 400 + dx);
        corner->mouseUp(Event(*corner, {10 + dx, 10 + dx / 2}, {10, 10}));
        EXPECT_EQ(builder->GetShared().mCurrentResolution, expected);
        // The release ends the picture mode, so the editor is drawn live again at the chosen
        // resolution.
        EXPECT_FALSE(Comp("editor")->IsDrawnFromSnapshot());
    }
}

// ------------------------------------------------------------------ zoomable viewport

std::string Zoomable(const std::string& attributes, int contentW = 400, int contentH = 300)
{
    // The attributes are put into the opening tag as they are. The default content of 400 x 300
    // overflows the 200 x 100 view on both axes, so there is something to scroll either way; a
    // test that needs an exact fit passes the view's own size.
    return R"(<zoomablecomponent title="zoom" x="0" y="0" w="200" h="100" attached_comp="content" )" + attributes +
           "><smartcomponent title=\"content\" x=\"0\" y=\"0\" w=\"" + std::to_string(contentW) + "\" h=\"" +
           std::to_string(contentH) + "\" bg-color=\"ff506070\" check-bounds=\"0\"/></zoomablecomponent>";
}

TEST_F(LayoutWidgetTest, ShowScrollbarValues)
{
    struct Case
    {
        const char* attribute;
        bool vertical, horizontal;
    };
    // Leaving the attribute out and giving it "1" both allow the two bars. A named axis allows
    // that bar alone, and "false" neither.
    const Case cases[] = {{"", true, true},
                          {R"(show-scrollbar="vertical")", true, false},
                          {R"(show-scrollbar="horizontal")", false, true},
                          {R"(show-scrollbar="false")", false, false},
                          {R"(show-scrollbar="1")", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        ASSERT_TRUE(BuildWith(Zoomable(c.attribute))) << Error();
        auto* zoom = As<ZoomableComponent>("zoom");
        ASSERT_NE(zoom, nullptr);
        EXPECT_EQ(zoom->GetViewport().isVerticalScrollBarShown(), c.vertical);
        EXPECT_EQ(zoom->GetViewport().isHorizontalScrollBarShown(), c.horizontal);
        // The checks above read which bars are allowed; this one reads whether the bar is really
        // on screen, which it can be here because the content is taller than the view.
        EXPECT_EQ(zoom->GetViewport().getVerticalScrollBar().isVisible(), c.vertical);
    }
}

// A parent that records the wheel events that reach it.
struct WheelParent : juce::Component
{
    // Records and does not call the base class, whose default would hand the event on to the next
    // parent up.
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& w) override { heard.push_back(w); }
    std::vector<juce::MouseWheelDetails> heard;
};

TEST_F(LayoutWidgetTest, TheWheelScrollsOrGoesToTheParent)
{
    WheelParent parent;
    parent.setSize(200, 100);
    KorvaneViewport viewport;
    parent.addAndMakeVisible(viewport);
    viewport.setBounds(0, 0, 200, 100);
    juce::Component content;
    content.setSize(200, 300);
    // False keeps the ownership here: `content` is a local, and the viewport must not delete it.
    viewport.setViewedComponent(&content, false);
    viewport.SetScrollBars(true, true, true, true);
    juce::MouseWheelDetails wheel{};
    // Negative is a scroll towards the bottom, so a plain wheel raises the view position from 0.
    wheel.deltaY = -0.5f;

    // Ctrl: the whole wheel to the parent, the view stays.
    viewport.mouseWheelMove(Event(viewport, {5, 5}, {5, 5}, juce::ModifierKeys::ctrlModifier), wheel);
    ASSERT_EQ(parent.heard.size(), 1u);
    EXPECT_FLOAT_EQ(parent.heard[0].deltaY, -0.5f);
    EXPECT_EQ(viewport.getViewPositionY(), 0);
    // Plain: scrolled by 0.5 x 14 x 16 pixels, consumed.
    viewport.mouseWheelMove(Event(viewport, {5, 5}, {5, 5}), wheel);
    EXPECT_EQ(viewport.getViewPositionY(), 112);
    EXPECT_EQ(parent.heard.size(), 1u);
    // At the end of the range it is still consumed.
    viewport.mouseWheelMove(Event(viewport, {5, 5}, {5, 5}), wheel);
    viewport.mouseWheelMove(Event(viewport, {5, 5}, {5, 5}), wheel);
    // From 112, two more steps would aim at 336, past the end. The limit is worked out from the
    // viewport's own view height, since a horizontal bar may take part of the 100 pixels.
    EXPECT_EQ(viewport.getViewPositionY(), 300 - viewport.getViewHeight());
    EXPECT_EQ(parent.heard.size(), 1u);
    // Off: it reaches nobody.
    viewport.SetWheelScrollEnabled(false);
    viewport.mouseWheelMove(Event(viewport, {5, 5}, {5, 5}, juce::ModifierKeys::ctrlModifier), wheel);
    // Ctrl is held again, yet the count stays at 1: switching wheel scrolling off also ends the
    // forwarding to the parent.
    EXPECT_EQ(parent.heard.size(), 1u);
    // `content` is declared after `viewport` and so is destroyed before it; it is taken out of the
    // view first.
    viewport.setViewedComponent(nullptr, false);
}

TEST_F(LayoutWidgetTest, AZoomDragNeverNarrowsBelowTheWidgetAndPutsThePointerBack)
{
    // The content has exactly the view's size, so it starts at the smallest width a zoom may give
    // it.
    ASSERT_TRUE(BuildWith(Zoomable("", 200, 100))) << Error();
    auto* zoom = As<ZoomableComponent>("zoom");
    ASSERT_NE(zoom, nullptr);
    SmartComponent* content = Comp("content");
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> start(60.0f, 70.0f);
    // The pointer needs a known screen place before the press, because the end of the zoom is
    // expected to bring it back there.
    source.setScreenPosition(start);
    const juce::Point<int> down(100, 50);
    // The press is at half the width, which makes the anchoring easy to follow: the point at 100
    // of 200 becomes the point at 200 of 400.
    zoom->mouseDown(Event(*zoom, down, down, kCtrl));
    EXPECT_TRUE(zoom->IsZoomDragActive());
    // Upwards shrinks, but never below the widget's width.
    zoom->mouseDrag(Event(*zoom, {100, 0}, down, kCtrl));
    EXPECT_EQ(content->getWidth(), 200);
    // Downwards by the widget's height doubles the width around the press.
    zoom->mouseDrag(Event(*zoom, {100, 100}, down, kCtrl));
    // The last event was at y 0, so this one moves down by 100 pixels, the view's height, and the
    // factor of 2 applies to the width held at the limit. Counted from the press at y 50 it would
    // be half that distance.
    EXPECT_EQ(content->getWidth(), 400);
    // The anchored point is now at 200 in the content and must still appear at 100 in the view, so
    // the content starts at 100 - 200.
    EXPECT_EQ(content->getX(), -100);
    // Moves the pointer elsewhere, as a real drag would; otherwise it would already be at its
    // starting place and the check after the release would prove nothing.
    source.setScreenPosition({300.0f, 200.0f});
    zoom->mouseUp(Event(*zoom, {100, 100}, down, kCtrl));
    EXPECT_FALSE(zoom->IsZoomDragActive());
    EXPECT_EQ(source.getScreenPosition().roundToInt(), start.roundToInt());
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*zoom, "widgets/zoomable_zoomed.png");
    EXPECT_EQ(WidgetTest::Pixel(image, 20, 20), 0xff506070u);
}

TEST_F(LayoutWidgetTest, ScrollToProportionIsLimitedAndScrollingIsAnnounced)
{
    ASSERT_TRUE(BuildWith(Zoomable(""))) << Error();
    auto* zoom = As<ZoomableComponent>("zoom");
    ASSERT_NE(zoom, nullptr);
    std::vector<int> heard;
    SignalSlotEntry entry;
    // The listener is connected before the scroll, since the announcement is made during the call
    // and is not repeated for late listeners.
    ASSERT_TRUE(zoom->GetSignal("IsScrolling", entry));
    // The entry holds a pointer to the signal in a boost::any. The cast must name the exact
    // signature and throws if it differs.
    boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int v) { heard.push_back(v); });
    ASSERT_TRUE(zoom->Invoke<void(double, double)>("ScrollToProportion", 2.0, -1.0));
    const KorvaneViewport& viewport = zoom->GetViewport();
    EXPECT_EQ(viewport.getViewPositionY(), 0);
    // 2.0 is limited to the right end of the 400-pixel content, as -1.0 above is limited to the
    // top.
    EXPECT_EQ(viewport.getViewPositionX() + viewport.getViewWidth(), 400);
    EXPECT_EQ(heard, (std::vector<int>{1}));
    // The reported proportion runs from 0 to -1, with the sign of the content's offset and
    // opposite to the argument of the slot: the right end reads -1.
    EXPECT_FLOAT_EQ(zoom->GetScrollProportions().x, -1.0f);
    EXPECT_FLOAT_EQ(zoom->GetScrollProportions().y, 0.0f);
    // Half a second after the last move it rests.
    AdvanceMs(499);
    // The timer is called by hand at 499 ms and again at 500. The limit is inclusive: the first
    // call changes nothing, the second announces 0 once.
    zoom->timerCallback(ZoomableComponent::kScrollingTimer);
    EXPECT_EQ(heard, (std::vector<int>{1}));
    AdvanceMs(1);
    zoom->timerCallback(ZoomableComponent::kScrollingTimer);
    EXPECT_EQ(heard, (std::vector<int>{1, 0}));
    EXPECT_FALSE(zoom->IsScrolling());
}

// The edge auto-scroll while a child is dragged: armed for half a second at
// an edge, then a step every 20 ms while the view still moves; a report in
// between stops it. The other mode follows the dragged point every 20 ms.
TEST_F(LayoutWidgetTest, TheEdgeAutoScrollTicksEvery20MsAfterItsDelay)
{
    ASSERT_TRUE(BuildWith(Zoomable(""))) << Error();
    auto* zoom = As<ZoomableComponent>("zoom");
    ASSERT_NE(zoom, nullptr);
    const KorvaneViewport& viewport = zoom->GetViewport();
    // Moves the clock first and then calls the timer, so the step is judged at the new time;
    // returns the vertical position after it.
    const auto tick = [&](int ms) {
        AdvanceMs(ms);
        zoom->timerCallback(ZoomableComponent::kAutoScrollTimer);
        return viewport.getViewPositionY();
    };
    ASSERT_EQ(zoom->GetAutoScrollMode(), 1);
    // 95 in a view 100 high is close to the bottom edge. The report arms the timer, but the view
    // must not move before the delay is over.
    ASSERT_TRUE(zoom->Invoke<void(int)>("ChildDraggedY", 95));
    EXPECT_TRUE(zoom->isTimerRunning(ZoomableComponent::kAutoScrollTimer));
    EXPECT_EQ(tick(499), 0);
    // The first step comes at the full 500 ms and is 10 pixels. From then on the 20 ms period
    // counts, so 19 ms give nothing and one more gives the next step.
    EXPECT_EQ(tick(1), 10);
    EXPECT_EQ(tick(19), 10);
    EXPECT_EQ(tick(1), 20);
    EXPECT_EQ(tick(20), 30);
    // Back inside: it stops and stays stopped.
    zoom->OnChildDraggedY(50);
    EXPECT_FALSE(zoom->isTimerRunning(ZoomableComponent::kAutoScrollTimer));
    // The top edge scrolls back up, until the view cannot move.
    zoom->OnChildDraggedY(5);
    // Arming at the other edge needs the whole delay again; nothing is carried over from the
    // earlier scroll.
    EXPECT_EQ(tick(500), 20);
    EXPECT_EQ(tick(20), 10);
    EXPECT_EQ(tick(20), 0);
    // The tick before this one still moved the view, from 10 to 0, so the timer went on. This one
    // finds that nothing moves, and that is what stops it.
    EXPECT_EQ(tick(20), 0);
    EXPECT_FALSE(zoom->isTimerRunning(ZoomableComponent::kAutoScrollTimer));

    zoom->SetAutoScrollMode(0);
    // Two pixels above the end of the visible area. The height is asked from the viewport because
    // a horizontal bar may make it less than 100.
    zoom->OnChildDraggedY(viewport.getViewHeight() - 2);
    EXPECT_EQ(tick(19), 0);
    // The first move comes after 20 ms, without the half-second delay of the other mode.
    int last = tick(1);
    EXPECT_GT(last, 0);
    const int end = 300 - viewport.getViewHeight();
    // The limit of 100 ticks ends the loop even if the timer never stops; the check after the loop
    // would then fail instead of the test hanging.
    for (int n = 0; n < 100 && zoom->isTimerRunning(ZoomableComponent::kAutoScrollTimer); ++n) {
        const int now = tick(20);
        EXPECT_GE(now, last);
        last = now;
    }
    // The scroll goes on by itself from a single report until the last row of the content is in
    // view.
    EXPECT_EQ(last, end);
    EXPECT_FALSE(zoom->isTimerRunning(ZoomableComponent::kAutoScrollTimer));
}

std::string WithHeaders()
{
    // The column header leaves the first 30 pixels free and the row header the first 20, so the
    // two meet at the corner without overlapping, and neither starts at 0 on the axis it follows.
    return R"(<zoomablecomponent title="zoom" x="0" y="0" w="200" h="100" attached_comp="content">
        <smartcomponent title="content" x="0" y="0" w="400" h="300" bg-color="ff506070" check-bounds="0"/>
        <zoomableheader title="columns" x="30" y="0" w="170" h="20" fixed-edge="top" bg-color="ffc08030"/>
        <zoomableheader title="rows" x="0" y="20" w="30" h="80" fixed-edge="left" bg-color="ff30a0c0"/>
        </zoomablecomponent>)";
}

// Headers stay glued to their edge and follow the scroll on the other axis;
// the scrollbars leave the header's room.
TEST_F(LayoutWidgetTest, HeadersStayOnTheirEdgeAndFollowTheOtherAxis)
{
    ASSERT_TRUE(BuildWith(WithHeaders())) << Error();
    auto* zoom = As<ZoomableComponent>("zoom");
    auto* columns = As<ZoomableHeader>("columns");
    auto* rows = As<ZoomableHeader>("rows");
    ASSERT_TRUE(zoom != nullptr && columns != nullptr && rows != nullptr);
    KorvaneViewport& viewport = zoom->GetViewport();
    // The headers are children of the viewport and not of the scrolled content. Inside the content
    // they would move with it on both axes; here their position is set on each scroll.
    EXPECT_EQ(columns->getParentComponent(), &viewport);
    EXPECT_EQ(rows->getParentComponent(), &viewport);
    EXPECT_EQ(columns->GetEdge(), ZoomableHeader::kTop);

    viewport.setViewPosition(50, 30);
    EXPECT_EQ(columns->getBounds(), juce::Rectangle<int>(30 - 50, 0, 170, 20));
    EXPECT_EQ(rows->getBounds(), juce::Rectangle<int>(0, 20 - 30, 30, 80));
    // Going back to the start must restore the declared places exactly, so a scroll leaves no
    // remaining offset behind.
    viewport.setViewPosition(0, 0);
    EXPECT_EQ(columns->getBounds(), juce::Rectangle<int>(30, 0, 170, 20));
    EXPECT_EQ(rows->getBounds(), juce::Rectangle<int>(0, 20, 30, 80));

    // The bars' places are worked out here from the headers, so this call has to come before they
    // are read.
    zoom->UpdateChildrenBounds();
    // A pair is the start and the length. The vertical bar starts below the column header and has
    // 100 - 20 = 80 pixels left; the horizontal one starts after the row header with 200 - 30 =
    // 170.
    EXPECT_EQ(viewport.GetVerticalScrollBarPlacement(), std::make_optional(std::make_pair(20, 80)));
    EXPECT_EQ(viewport.GetHorizontalScrollBarPlacement(), std::make_optional(std::make_pair(30, 170)));
    EXPECT_EQ(viewport.getVerticalScrollBar().getY(), 20);
    EXPECT_EQ(viewport.getHorizontalScrollBar().getX(), 30);
    viewport.setViewPosition(100, 60);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*zoom, "widgets/zoomable_headers.png");
    // The column header spans x -70..100, the row header y -40..40.
    EXPECT_EQ(WidgetTest::Pixel(image, 60, 5), 0xffc08030u);
    EXPECT_EQ(WidgetTest::Pixel(image, 10, 30), 0xff30a0c0u);
    // This point lies beyond both headers' ranges, so the content shows there.
    EXPECT_EQ(WidgetTest::Pixel(image, 100, 50), 0xff506070u);
}

TEST_F(LayoutWidgetTest, AHeaderNeedsItsEdgeAndAZoomableParent)
{
    struct Case
    {
        const char* header;
        bool inZoomable;
        const char* message;
    };
    // The first two fail on the attribute: it is missing, or its capital letter does not match.
    // The third header is complete and fails because its parent is an ordinary widget. The
    // expected text may be a part of the message.
    const Case cases[] = {
        {R"(<zoomableheader title="hd" x="0" y="0" w="10" h="10"/>)", true,
         "hd : A zoomable header must have fixed-edge attribute."},
        {R"(<zoomableheader title="hd" x="0" y="0" w="10" h="10" fixed-edge="Top"/>)", true,
         "hd : zoomable header fixed-edge attribute should be one of"},
        {R"(<zoomableheader title="hd" x="0" y="0" w="10" h="10" fixed-edge="top"/>)", false,
         "Parent of ZoomableHeader should be a ZoomableComponent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string content =
            R"(<smartcomponent title="content" x="0" y="0" w="200" h="100" check-bounds="0"/>)";
        const std::string xml =
            c.inZoomable ? R"(<zoomablecomponent title="zoom" x="0" y="0" w="200" h="100" attached_comp="content">)" +
                               content + c.header + "</zoomablecomponent>"
                         : R"(<smartcomponent title="box" x="0" y="0" w="200" h="100">)" + std::string(c.header) +
                               "</smartcomponent>";
        EXPECT_FALSE(BuildWith(xml));
        EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
    }
}

// The widget editor's table of the zoomable view: its own entries after the
// base widget's, writing through to the view.
TEST_F(LayoutWidgetTest, TheZoomableViewPublishesItsEditorAttributes)
{
    ASSERT_TRUE(BuildWith(Zoomable(R"(scrollbar-width="7")"))) << Error();
    auto* zoom = As<ZoomableComponent>("zoom");
    ASSERT_NE(zoom, nullptr);
    const AttributeDescriptionMap& table = zoom->GetAttributeDescriptions();
    EXPECT_EQ(table.name, "zoomablecomponent");
    // An entry inherited from the base widget, which shows that the table extends the common one
    // instead of replacing it.
    EXPECT_EQ(table.descriptions.count("check-bounds"), 1u);
    const auto& d = table.descriptions;
    // Getters and setters take the widget as an argument and work on the live object. The table
    // itself holds no values except the defaults.
    EXPECT_EQ(d.at("scrollbar-width").getter(*zoom).ToInt(), 7);
    d.at("scrollbar-width").setter(*zoom, AttributeValue(12));
    EXPECT_EQ(zoom->GetViewport().getScrollBarThickness(), 12);
    // The colour was not given in the description, so the live value and the published default
    // must agree.
    EXPECT_EQ(d.at("scrollbar-color").getter(*zoom).GetColour(), juce::Colour(0xff6b6b6fu));
    EXPECT_EQ(d.at("scrollbar-color").defaultValue.GetColour(), juce::Colour(0xff6b6b6fu));
    d.at("scrollbar-bg-color").setter(*zoom, AttributeValue(juce::Colour(0xff102030u)));
    EXPECT_EQ(zoom->GetViewport().getHorizontalScrollBar().findColour(juce::ScrollBar::backgroundColourId),
              juce::Colour(0xff102030u));
    struct Flag
    {
        const char* name;
        bool def;
    };
    // The flags are read at their default, switched and read again. They are left switched, and
    // the Ctrl drag after the loop depends on this: it needs zooming to be off.
    for (const Flag& f : {Flag{"zooming", true}, Flag{"stretch-width", false}, Flag{"adapt-to-children-height", false},
                          Flag{"adapt-to-children-width", false}, Flag{"scroll-x-on-drag", true}}) {
        SCOPED_TRACE(f.name);
        const AttributeDescription& flag = d.at(f.name);
        EXPECT_EQ(flag.type, AttributeType::Bool);
        EXPECT_EQ(static_cast<bool>(flag.defaultValue), f.def);
        EXPECT_EQ(static_cast<bool>(flag.getter(*zoom)), f.def);
        flag.setter(*zoom, AttributeValue(!f.def));
        EXPECT_EQ(static_cast<bool>(flag.getter(*zoom)), !f.def);
    }
    // Zooming switched off: a Ctrl drag no longer zooms.
    zoom->mouseDown(Event(*zoom, {10, 10}, {10, 10}, kCtrl));
    EXPECT_FALSE(zoom->IsZoomDragActive());
}

// The scrollbar width is kept as asked, in design units: the default width
// stays the look and feel's at a later zoom, and a custom one follows it.
TEST_F(LayoutWidgetTest, TheScrollbarWidthFollowsTheZoomAsAsked)
{
    struct Case
    {
        const char* attribute;
        int atZoom;  // thickness at zoom 2; 0: the look and feel's default
    };
    for (const Case& c : {Case{"", 0}, Case{R"(scrollbar-width="0")", 0}, Case{R"(scrollbar-width="7")", 14}}) {
        SCOPED_TRACE(c.attribute);
        ASSERT_TRUE(BuildWith(Zoomable(c.attribute))) << Error();
        auto* zoom = As<ZoomableComponent>("zoom");
        ASSERT_NE(zoom, nullptr);
        ASSERT_EQ(zoom->GetScaleFactor(), 1.0f);
        // Asked from the look and feel instead of written as a number, so the test holds for
        // whatever default width it uses.
        const int lookAndFeel = zoom->getLookAndFeel().getDefaultScrollbarWidth();
        RootRenderContext* const built = zoom->GetRenderContext();
        RootRenderContext zoomed;
        zoomed.mUIScale = 2.0f;
        // The swap changes the scale after the build. UpdateChildrenBounds then applies the width
        // again: an asked 7 becomes 14, while an asked 0 counts as not given and is not scaled.
        zoom->SetRenderContext(&zoomed);
        zoom->UpdateChildrenBounds();
        EXPECT_EQ(zoom->GetViewport().getScrollBarThickness(), c.atZoom != 0 ? c.atZoom : lookAndFeel);
        // `zoomed` ends with this pass of the loop while the widget stays in the builder, so the
        // widget gets its first context back.
        zoom->SetRenderContext(built);
    }
}

TEST_F(LayoutWidgetTest, TheFlexContainerPublishesItsEditorAttributes)
{
    ASSERT_TRUE(BuildWith(R"(<flex-vertical title="col" x="0" y="0" w="100" h="100">)" + Boxes("c", 2, 100, 20) +
                          "</flex-vertical>"))
        << Error();
    auto* col = As<Flex>("col");
    ASSERT_NE(col, nullptr);
    const AttributeDescriptionMap& table = col->GetAttributeDescriptions();
    EXPECT_EQ(table.name, "flex-vertical");
    const auto& d = table.descriptions;
    // The enumerated attributes are published as plain integers, and these are the table's
    // defaults, not the values this widget was built with.
    const std::pair<const char*, int> ints[] = {{"direction", 0},          {"wrap", 0},
                                                {"vertical-align", 0},     {"align-items", 0},
                                                {"horizontal-align", 0},   {"animation-duration", 500},
                                                {"easing-type", 2},        {"animation-frames-per-second", 1000}};
    for (const auto& [name, def] : ints) {
        SCOPED_TRACE(name);
        EXPECT_EQ(d.at(name).type, AttributeType::Int);
        EXPECT_EQ(d.at(name).defaultValue.ToInt(), def);
    }
    // The live direction comes from the tag, so it is a column although the table's default for
    // the entry is 0, which is a row in the toolkit's enumeration.
    EXPECT_EQ(d.at("direction").getter(*col).ToInt(), static_cast<int>(juce::FlexBox::Direction::column));
    EXPECT_TRUE(d.at("force-scale-resize").defaultValue.ToBool());
    // Direction row with wrapping: the row measures its height.
    d.at("direction").setter(*col, AttributeValue(static_cast<int>(juce::FlexBox::Direction::row)));
    d.at("wrap").setter(*col, AttributeValue(static_cast<int>(juce::FlexBox::Wrap::wrap)));
    EXPECT_EQ(col->GetDirection(), juce::FlexBox::Direction::row);
    // Needs both settings made above: a row that does not wrap measures its width.
    EXPECT_TRUE(col->IsAdaptingVertically());
    // In a row the horizontal alignment is the one along the main axis, so it sets the
    // justification. The direction had to be changed first; in a column the same entry concerns
    // the cross axis.
    d.at("horizontal-align").setter(*col, AttributeValue(5));
    EXPECT_EQ(col->GetJustify(), FlexLayoutBox::Justify::spaceEvenly);
    d.at("animation-duration").setter(*col, AttributeValue(250));
    EXPECT_EQ(col->GetAnimationDuration(), 250);
    d.at("adapt-to-children-length").setter(*col, AttributeValue(true));
    EXPECT_TRUE(col->IsAdaptingToChildren());
}

// A progress bar in the template gives progress bars in the copies.
TEST_F(LayoutWidgetTest, DynamicCopiesOfAProgressBarAreProgressBars)
{
    ASSERT_TRUE(BuildWith(R"(<dynalist title="list" x="0" y="0" w="100" h="10" template-comp="Job"
        initial-nb-elem="2"><smartcomponent title="Job" x="0" y="0" w="100" h="20" check-bounds="0">
        <progressbar title="Bar" x="0" y="5" w="100" h="10" bg-color="ff202020"/></smartcomponent></dynalist>)"))
        << Error();
    auto* list = As<DynaList>("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2u);
    for (int n = 0; n < 2; ++n) {
        // The cast shows that a copy is made with the template's class and not as a plain widget
        // that merely looks alike.
        auto* bar = dynamic_cast<ProgressBar*>(list->GetElement(static_cast<std::size_t>(n))
                                                   ->GetChild(std::to_string(n) + "Bar", false));
        ASSERT_NE(bar, nullptr) << n;
        EXPECT_EQ(bar->getWidth(), 100);
    }
}

// A shadower in the template gives shadowers with the template's offsets,
// radius and opacity, which do not clip.
TEST_F(LayoutWidgetTest, DynamicCopiesOfAShadowerCastTheSameShadow)
{
    ASSERT_TRUE(BuildWith(R"(<dynalist title="list" x="0" y="0" w="100" h="10" template-comp="Job"
        initial-nb-elem="2"><smartcomponent title="Job" x="0" y="0" w="100" h="40" check-bounds="0">
        <shadower title="Shade" x="0" y="0" w="100" h="20" radius="5" off-x="3" off-y="1" alpha="0.6"
          clip-shadow="1" toggle-mode="2">
          <button title="Key" x="0" y="0" w="100" h="20"/></shadower></smartcomponent></dynalist>)"))
        << Error();
    auto* list = As<DynaList>("list");
    ASSERT_NE(list, nullptr);
    // The template's own shadower serves as the reference, so the copies are compared with the
    // values the build really stored.
    const auto* model = dynamic_cast<Shadower*>(list->GetTemplate()->GetChild("Shade", false));
    ASSERT_NE(model, nullptr);
    for (int n = 0; n < 2; ++n) {
        const std::string i = std::to_string(n);
        auto* shade = dynamic_cast<Shadower*>(list->GetElement(static_cast<std::size_t>(n))->GetChild(i + "Shade", false));
        ASSERT_NE(shade, nullptr) << n;
        EXPECT_FLOAT_EQ(shade->mRadius, model->mRadius);
        EXPECT_FLOAT_EQ(shade->mOffsetX, model->mOffsetX);
        EXPECT_FLOAT_EQ(shade->mOffsetY, model->mOffsetY);
        EXPECT_FLOAT_EQ(shade->mAlpha, 0.6f);
        // The template asks for clipping with clip-shadow="1"; a copy does not take that setting
        // over.
        EXPECT_FALSE(shade->mClipShadow);
        // The shadower's child is copied along with it, keeps its class and gets the same index in
        // its name.
        EXPECT_NE(dynamic_cast<Button*>(shade->GetChild(i + "Key", false)), nullptr);
    }
}

// The containers that react to their selected state: a flex lays its
// children out again, a zoomable viewport passes the state on to the
// component in its view, a shadower takes its shadow again from its child.
// Each case first puts the widget out of step, then selects or deselects it.
TEST_F(LayoutWidgetTest, ContainersFollowTheirSelectedState)
{
    // `widget` is the title of the one to select. `disturb` and `inStep` look widgets up by title
    // when they are called, because each case makes a new build and a pointer taken earlier would
    // be stale.
    struct Case
    {
        const char* what;
        std::string gui;
        const char* widget;
        bool selected;
        std::function<void()> disturb;
        std::function<bool()> inStep;
    };
    // In the flex cases the boxes are 40 high and are laid out at 0, 40 and 80. A box moved by
    // hand stays where it was put until the next layout, which is what the change of state has to
    // bring about.
    const std::vector<Case> cases{
        {"flex moved child", "<flex-vertical title=\"box\" x=\"0\" y=\"0\" w=\"100\" h=\"200\">" +
                                 Boxes("b", 3, 100, 40) + "</flex-vertical>",
         "box", true, [this] { Comp("b1")->setTopLeftPosition(0, 150); },
         [this] { return Comp("b1")->getY() == 40; }},
        {"flex deselected", "<flex-vertical title=\"box\" x=\"0\" y=\"0\" w=\"100\" h=\"200\">" +
                                Boxes("b", 3, 100, 40) + "</flex-vertical>",
         "box", false, [this] { Comp("b2")->setTopLeftPosition(30, 0); },
         [this] { return Comp("b2")->getPosition() == juce::Point<int>(0, 80); }},
        {"zoomable view content", Zoomable(""), "zoom", true, [] {},
         [this] { return Comp("content")->GetSelectedState(); }},
        {"shadower's child shown", R"(<shadower title="shade" x="0" y="0" w="100" h="40" toggle-mode="0">
            <smartcomponent title="inside" x="0" y="0" w="100" h="40"/></shadower>)",
         "shade", false, [this] { As<Shadower>("shade")->mShadowShown = false; },
         [this] { return As<Shadower>("shade")->mShadowShown; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(BuildWith(c.gui)) << Error();
        SmartComponent* widget = Comp(c.widget);
        ASSERT_NE(widget, nullptr);
        c.disturb();
        // Confirms that the widget really is out of step first; without this a case could pass
        // although SetSelected did nothing.
        ASSERT_FALSE(c.inStep());
        // The cases that pass false use a widget the test never selected, so the reaction must
        // come with the call and not depend on an earlier selection.
        widget->SetSelected(c.selected);
        EXPECT_TRUE(c.inStep());
        EXPECT_EQ(widget->GetSelectedState(), c.selected);
    }
}

class ResizableCornerTest : public LayoutWidgetTest
{
protected:
    // The corner sits in the bottom right 16 pixels of a 400 x 200 editor. The description has no
    // maximum width, so in the free and horizontal modes the width is limited from below only.
    bool BuildCorner(const std::string& mode)
    {
        NewBuilder();
        return Build(R"(<rootnode><components><smartcomponent title="editor" x="0" y="0" w="400" h="200"
          bg-color="ff303030"><resizablecornercomponent title="corner" x="384" y="184" w="16" h="16" )" +
                     mode + R"( resize-min-width="300" resize-min-height="150" resize-max-height="250"/>
          </smartcomponent></components></rootnode>)");
    }
};

// The resize corner drags its parent within its limits, on one axis or
// keeping the ratio by its mode, and follows the parent's corner.
TEST_F(ResizableCornerTest, TheCornerResizesItsParentByItsMode)
{
    struct Case
    {
        const char* mode;
        juce::Point<int> by;
        int w, h;
    };
    // Uniform keeps 400 / 200 = 2. A drag of 50 by 100 asks for a height of 300, which is limited
    // to 250, and the width becomes 500; 50 by 0 gives a width of 450 and a height of 225. The
    // single-axis modes ignore the other part of the drag.
    const Case cases[] = {
        {"", {50, 30}, 450, 230},
        {"", {50, 100}, 450, 250},          // the maximum height
        {"", {-200, -100}, 300, 150},       // the minimums
        // Wider than the ratio allows: the limited height sets the width.
        {R"(mode="uniform")", {50, 100}, 500, 250},
        {R"(mode="uniform")", {50, 0}, 450, 225},
        {R"(mode="vertical")", {50, 30}, 400, 230},
        {R"(mode="horizontal")", {50, 30}, 450, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " by " + c.by.toString().toStdString());
        // Built again for each case, so that every drag starts from 400 x 200 and not from the
        // previous result.
        ASSERT_TRUE(BuildCorner(c.mode)) << Error();
        auto* corner = As<ResizableCornerComponent>("corner");
        ASSERT_NE(corner, nullptr);
        const juce::Point<int> down(8, 8);
        corner->mouseDown(Event(*corner, down, down));
        corner->mouseDrag(Event(*corner, down + c.by, down));
        SmartComponent* editor = Comp("editor");
        EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, c.w, c.h));
        EXPECT_EQ(corner->getRight(), c.w);
        EXPECT_EQ(corner->getBottom(), c.h);
        corner->mouseUp(Event(*corner, down + c.by, down));
    }
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*Comp("editor"), "widgets/resizable_corner.png");
    EXPECT_EQ(WidgetTest::Pixel(image, 10, 10), 0xff303030u);
}

// ------------------------------------------------------------------ zoomable view in an OpenGL window

// Fills its whole viewport with red through the fixed pipeline.
class FilledGLWidget : public SmartComponent
{
public:
    // Marks the widget as one drawn through OpenGL, which is what makes the view that holds it ask
    // for OpenGL rendering.
    explicit FilledGLWidget(const std::string& name) : SmartComponent(name) { SetOpenGLRendered(true); }
    void RenderOpenGLContent() override
    {
        using namespace juce::gl;
        // The projection below maps one unit to one pixel of this viewport, so the quad covers it
        // entirely, however large it is. The widget does no clipping of its own, which leaves that
        // to the view around it.
        const auto v = GetRenderContext()->GetViewportTop();
        // The fixed pipeline draws only when no shader program is bound, and earlier drawing may
        // have left one.
        glUseProgram(0);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, v.getWidth(), 0, v.getHeight(), -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Texturing, depth testing and face culling may also be left on from earlier drawing; they
        // could tint the quad or drop it.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        const float w = static_cast<float>(v.getWidth()), h = static_cast<float>(v.getHeight());
        glBegin(GL_QUADS);
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(w, 0.0f);
        glVertex2f(w, h);
        glVertex2f(0.0f, h);
        glEnd();
        ++renders;
    }
    // Atomic because the frames may be drawn on another thread than the one that polls the
    // counter.
    std::atomic<int> renders{0};
};

// An OpenGL widget shown by a zoomable view keeps the frames coming, is in
// the snapshot, and nothing of it is drawn outside the view's area.
TEST(ZoomableGLTest, TheContentIsDrawnOnlyInsideTheView)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
    WidgetTest::EnsureToolkit();
    DeclarativeUI::UIBuilder uiBuilder;
    DeclarativeUI::ViewComp comp("VIEW");
    comp.setSize(200, 120);
    auto* zoom = new ZoomableComponent("zoom", "content", true, false, true, true);
    zoom->setBounds(50, 30, 100, 40);
    comp.addAndMakeVisible(zoom);
    comp.AddSmartChild(zoom);
    zoom->AttachToParentRenderContext();
    auto* content = new FilledGLWidget("content");
    content->setBounds(0, 0, 400, 40);
    zoom->addAndMakeVisible(content);
    zoom->AddSmartChild(content);
    // Resolves the attached component by the title given to the constructor, so it has to come
    // after the content was added. The UI builder is not used to create these widgets, so the test
    // makes the call itself.
    zoom->UpdateAfterChildrenLoading();
    // With both bars off the view keeps its full 100 x 40 area, and the points close to its border
    // show content and not a bar.
    zoom->GetViewport().SetScrollBars(false, false, true, true);
    zoom->UpdateChildrenBounds();
    content->AttachToParentRenderContext();
    // The content is 400 wide in a view 100 wide. Scrolled by 150 it would run from -100 to 300 in
    // the window, past the view on the left and on the right.
    zoom->GetViewport().setViewPosition(150, 0);
    // The need for OpenGL must be seen through the zoomable view, although the widget that causes
    // it sits inside the viewport.
    EXPECT_TRUE(comp.NeedsOpenGLRender());

    auto view = std::make_unique<DeclarativeUI::BaseView>(&uiBuilder, &comp, true);
    view->setBounds(0, 0, 200, 120);
    view->addToDesktop(0);
    view->setVisible(true);
    comp.AttachToBaseView(view.get());
    // Waits for a first finished frame while messages are handled; a snapshot taken earlier could
    // be without the OpenGL content.
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return content->renders.load() > 0; })) << "no frames";
    const juce::Image image = comp.TakeSnapshot();
    // The snapshot has the window's own width, so the points below can be given in window
    // coordinates.
    ASSERT_EQ(image.getWidth(), 200);
    Korvane::TestSupport::SaveArtefactPng(image, "widgets/zoomable_gl_clip.png");
    // Thresholds instead of an exact colour leave room for small differences from the drawing and
    // reading back.
    const auto red = [&](juce::Point<int> p) {
        const juce::Colour c = image.getPixelAt(p.x, p.y);
        return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60;
    };
    // The view covers x 50 to 149 and y 30 to 69. These points are its centre and two places about
    // two pixels inside opposite corners.
    for (const auto& p : {juce::Point<int>(52, 32), juce::Point<int>(100, 50), juce::Point<int>(147, 67)})
        EXPECT_TRUE(red(p)) << p.toString() << " " << image.getPixelAt(p.x, p.y).toDisplayString(true);
    // Outside the view on every side, where the content would reach unclipped.
    for (const auto& p : {juce::Point<int>(47, 50), juce::Point<int>(153, 50), juce::Point<int>(100, 27),
                          juce::Point<int>(100, 73), juce::Point<int>(190, 50)})
        EXPECT_FALSE(red(p)) << p.toString();
}

// Counts the notifications the base widget passes down its children.
class NotifiedWidget : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    // These overrides count and pass nothing on, so a number above 1 can come only from repeated
    // calls by the parent.
    void OpenGLContextCreated() override { ++created; }
    void OpenGLContextClosing() override { ++closing; }
    void RefreshSnapshots() override { ++snapshots; }
    int created = 0, closing = 0, snapshots = 0;
};

// The attached component lives in the viewport, out of the widget's own
// children; the notifications reach it all the same, once each.
TEST(ZoomableNotificationTest, TheAttachedComponentHearsTheChildNotifications)
{
    WidgetTest::EnsureToolkit();
    ZoomableComponent zoom("zoom", "content", true, false, true, true);
    zoom.setBounds(0, 0, 100, 40);
    auto* content = new NotifiedWidget("content");
    content->setBounds(0, 0, 400, 40);
    zoom.addAndMakeVisible(content);
    zoom.AddSmartChild(content);
    zoom.UpdateAfterChildrenLoading();
    // Makes sure the content was taken as the attached component; otherwise it could receive the
    // calls as an ordinary child and the test would not cover the viewport's path.
    ASSERT_EQ(zoom.GetAttached(), content);
    // Called directly on the view, without a window or a real context, in the order of a context's
    // life: created, used, closing.
    zoom.OpenGLContextCreated();
    zoom.RefreshSnapshots();
    zoom.OpenGLContextClosing();
    // Exactly one: 0 would mean that the viewport hides the content from the notification, 2 that
    // it is reached both as a child and as the attached component.
    EXPECT_EQ(content->created, 1);
    EXPECT_EQ(content->snapshots, 1);
    EXPECT_EQ(content->closing, 1);
}

}  // namespace
}  // namespace LayoutWidgets
}  // namespace BuilderTest
