// Layouts built from descriptions: rows and columns of fixed, flexible and
// hidden items, a fixed main size, maximum lengths, items that keep their
// aspect ratio, and the reading errors.
#include "ActionTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/actions/Layout.h"

#include <optional>

namespace ActionTest {
namespace {

using LayoutTest = ActionFixture;

// Wraps the items in a 400 by 30 parent titled "row". The items are described at x = 0, so a later
// position other than 0 shows that the layout moved them.
std::string Row(const std::string& items)
{
    return R"(<label title="row" x="0" y="0" w="400" h="30">)" + items + R"(</label>)";
}

TEST_F(LayoutTest, RowOfVisibleAndHiddenItems)
{
    ASSERT_TRUE(BuildWith(Row(R"(<label title="a" x="0" y="0" w="100" h="30"/>
                                <label title="b" x="0" y="0" w="50" h="30" hide="1"/>
                                <label title="c" x="0" y="0" w="100" h="30"/>)"),
                          R"(<layout title="l" component="row" horizontal="1">
                               <smartcomponent title="a"/><smartcomponent title="b"/><smartcomponent title="c"/>
                             </layout>)"))
        << Error();
    ASSERT_FALSE(Comp("b")->isVisible());
    // The row is not held to its described 400: it shrinks to the visible items, 100 + 100. The
    // hidden one leaves no gap, so "c" starts at 100.
    EXPECT_EQ(Comp("row")->getWidth(), 200);
    EXPECT_EQ(Comp("a")->getX(), 0);
    EXPECT_EQ(Comp("c")->getX(), 100);
    // Showing it again makes room for it.
    Comp("b")->setVisible(true);
    // Making the item visible is enough to run the layout again; the test asks for no update
    // itself. The widths now add up to 100 + 50 + 100.
    EXPECT_EQ(Comp("row")->getWidth(), 250);
    EXPECT_EQ(Comp("b")->getX(), 100);
    EXPECT_EQ(Comp("c")->getX(), 150);
}

TEST_F(LayoutTest, FlexibleItemsShareAFixedWidth)
{
    // With a fixed width the described widths act as weights. The weights 1 and 3 split the 400
    // pixels into 400 / 4 = 100 and 300.
    ASSERT_TRUE(BuildWith(Row(R"(<label title="a" x="0" y="0" w="1" h="30"/><label title="b" x="0" y="0" w="3" h="30"/>)"),
                          R"(<layout title="l" component="row" horizontal="1" fixed-width="1">
                               <smartcomponent title="a"/><smartcomponent title="b"/></layout>)"))
        << Error();
    EXPECT_EQ(Comp("row")->getWidth(), 400);
    EXPECT_EQ(Comp("a")->getBounds(), juce::Rectangle<int>(0, 0, 100, 30));
    EXPECT_EQ(Comp("b")->getBounds(), juce::Rectangle<int>(100, 0, 300, 30));
}

TEST_F(LayoutTest, ResizingAnItemOfAFixedMainSizeKeepsTheTotal)
{
    ASSERT_TRUE(BuildWith(Row(R"(<label title="a" x="0" y="0" w="100" h="30"/><label title="b" x="0" y="0" w="100" h="30"/>
                                 <label title="c" x="0" y="0" w="200" h="30"/>)"),
                          R"(<layout title="l" component="row" horizontal="1" fixed-width="1">
                               <smartcomponent title="a"/><smartcomponent title="b"/><smartcomponent title="c"/></layout>)"))
        << Error();
    // The three widths already add up to 400, so the 100 pixels that "a" gains must come from its
    // neighbours.
    Comp("a")->setSize(200, 30);
    const int total = Comp("a")->getWidth() + Comp("b")->getWidth() + Comp("c")->getWidth();
    // The rounded widths must still add up exactly; a pixel lost in rounding would show here.
    EXPECT_EQ(total, 400);
    EXPECT_EQ(Comp("a")->getWidth(), 200);
    // The difference is taken from the others in proportion to their lengths.
    EXPECT_EQ(Comp("b")->getWidth(), 67);
    // The remaining 200 pixels are split 100 to 200, which gives 66.7 and 133.3, rounded to 67 and
    // 133.
    EXPECT_EQ(Comp("c")->getWidth(), 133);
    EXPECT_EQ(Comp("row")->getWidth(), 400);
}

TEST_F(LayoutTest, AFixedItemResizedFromOutsideGoesBackToItsDescribedSize)
{
    // The flags go on the item "a", and the width is what "a" must have after being set to 80.
    // With never-resize the layout leaves the new width alone, so "b" has to start at 80 instead
    // of 50.
    const struct
    {
        const char* flags;
        int width;
    } cases[] = {{"", 50}, {R"( force-update="1")", 50}, {R"( never-resize="1")", 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        NewBuilder();
        ASSERT_TRUE(BuildWith(Row(R"(<label title="a" x="0" y="0" w="50" h="30"/><label title="b" x="0" y="0" w="100" h="30"/>)"),
                              std::string(R"(<layout title="l" component="row" horizontal="1">
                                   <smartcomponent title="a" fixed-length="1")") +
                                  c.flags + R"(/><smartcomponent title="b"/></layout>)"))
            << Error();
        // The stacking that follows resizes the row, whose pass places the
        // fixed item again.
        Comp("a")->setSize(80, 30);
        EXPECT_EQ(Comp("a")->getWidth(), c.width);
        EXPECT_EQ(Comp("b")->getX(), c.width);
        // A second pass, caused by the parent this time, must give the same result, so the width
        // does not depend on which component was resized.
        Comp("row")->setSize(300, 30);
        EXPECT_EQ(Comp("a")->getWidth(), c.width);
        EXPECT_EQ(Comp("b")->getX(), c.width);
    }
}

TEST_F(LayoutTest, MinimumLengthAndDeletedItems)
{
    ASSERT_TRUE(BuildWith(Row(R"(<label title="a" x="0" y="0" w="1" h="30"/><label title="b" x="0" y="0" w="9" h="30"/>)"),
                          R"(<layout title="l" component="row" horizontal="1" fixed-width="1">
                               <smartcomponent title="a" min-length="60"/><smartcomponent title="b"/></layout>)"))
        << Error();
    EXPECT_EQ(Comp("a")->getWidth(), 60);  // 40 by its share, raised to its minimum
    EXPECT_EQ(Comp("b")->getX(), 60);
    // The layout is fetched before the deletion, so the same object can be asked about its items
    // afterwards.
    auto* layout = Action<Layout>("l");
    Comp("row")->DeleteChild(Comp("b"));
    // Deleting one item empties the whole list: "a" still exists as a component but is no longer
    // placed by this layout.
    EXPECT_TRUE(layout->GetItems().empty());
    Comp("row")->setSize(300, 30);  // nothing left to place
    // With the list empty, the resize above and this call just have to run through; the result of
    // the call is not checked.
    Invoke<void(int)>(*layout, "resize-end", 5);
}

// Runs a table of layouts through the same steps: build, then an optional resize of the box, then
// an optional item made visible, then a comparison of bounds. A new case needs no code of its own
// as long as it fits this order.
TEST_F(LayoutTest, ColumnsMaximumLengthsAndKeptRatios)
{
    struct Case
    {
        const char* name;
        std::string components;  // the layout component "box" and its children
        // This text is pasted right after the component attribute inside the opening tag, so it
        // must hold the ">" that closes the tag before the items begin.
        std::string layout;      // the attributes of the layout and its items
        // When empty, the box keeps the size that the build gave it.
        std::optional<juce::Point<int>> resizeBox;
        const char* show;  // an item made visible last, or none
        // The bounds are relative to the parent, so those of the items are measured inside the
        // box.
        std::vector<std::pair<std::string, juce::Rectangle<int>>> expected;
    };
    const auto box = [](int w, int h, const std::string& children) {
        return R"(<label title="box" x="0" y="0" w=")" + std::to_string(w) + R"(" h=")" + std::to_string(h) + R"(">)" +
               children + "</label>";
    };
    // The items are 40 and 50 wide in a box of 60, so an item ending up 60 wide proves that the
    // column stretched it.
    const std::string stacked = box(60, 300, R"(<label title="a" x="0" y="0" w="40" h="100"/>
                                                <label title="b" x="0" y="0" w="50" h="50" hide="1"/>
                                                <label title="c" x="0" y="0" w="40" h="100"/>)");
    const std::string stackedItems = R"(<smartcomponent title="a"/><smartcomponent title="b"/><smartcomponent title="c"/>)";
    // In the first case the hidden "b" still gets a place at y = 100 but takes no room, so "c" has
    // the same y; once "b" is shown, "c" moves down by its 50 pixels. With a maximum, the share of
    // 100 is cut to 50 and "b" gets 350; in the column 300 is cut to 120 and 280 remain. Without a
    // kept ratio, the weights 60 and 100 split 400 into 150 and 250.
    const Case cases[] = {
        // A column is as high as its visible items, which take its width.
        {"column", stacked, ">" + stackedItems, std::nullopt, nullptr,
         {{"box", {0, 0, 60, 200}}, {"a", {0, 0, 60, 100}}, {"b", {0, 100, 60, 50}}, {"c", {0, 100, 60, 100}}}},
        {"column showing an item", stacked, ">" + stackedItems, std::nullopt, "b",
         {{"box", {0, 0, 60, 250}}, {"a", {0, 0, 60, 100}}, {"b", {0, 100, 60, 50}}, {"c", {0, 150, 60, 100}}}},
        {"column of a fixed height", box(30, 400, R"(<label title="a" x="0" y="0" w="30" h="1"/>
                                                     <label title="b" x="0" y="0" w="30" h="3"/>)"),
         R"( fixed-height="1"><smartcomponent title="a"/><smartcomponent title="b"/>)", std::nullopt, nullptr,
         {{"box", {0, 0, 30, 400}}, {"a", {0, 0, 30, 100}}, {"b", {0, 100, 30, 300}}}},
        // The capped item's share goes to the next one.
        {"row with a maximum", box(400, 30, R"(<label title="a" x="0" y="0" w="1" h="30"/>
                                              <label title="b" x="0" y="0" w="3" h="30"/>)"),
         R"( horizontal="1" fixed-width="1"><smartcomponent title="a" max-length="50"/><smartcomponent title="b"/>)",
         std::nullopt, nullptr, {{"box", {0, 0, 400, 30}}, {"a", {0, 0, 50, 30}}, {"b", {50, 0, 350, 30}}}},
        {"column with a maximum", box(30, 400, R"(<label title="a" x="0" y="0" w="30" h="3"/>
                                                 <label title="b" x="0" y="0" w="30" h="1"/>)"),
         R"( fixed-height="1"><smartcomponent title="a" max-length="120"/><smartcomponent title="b"/>)", std::nullopt,
         nullptr, {{"box", {0, 0, 30, 400}}, {"a", {0, 0, 30, 120}}, {"b", {0, 120, 30, 280}}}},
        // With "max-length" the minimum attributes are not read, not even
        // the one a column refuses.
        {"maximum hides min-width", box(30, 400, R"(<label title="a" x="0" y="0" w="30" h="1"/>
                                                   <label title="b" x="0" y="0" w="30" h="3"/>)"),
         R"( fixed-height="1"><smartcomponent title="a" max-length="1000" min-width="200"/><smartcomponent title="b"/>)",
         std::nullopt, nullptr, {{"box", {0, 0, 30, 400}}, {"a", {0, 0, 30, 100}}, {"b", {0, 100, 30, 300}}}},
        // The stacking first makes the kept-ratio item 60 x 30; at height 60
        // it is 120 wide, and the flexible item gives up the difference.
        {"row keeping a ratio", box(400, 30, R"(<label title="a" x="0" y="0" w="60" h="15"/>
                                               <label title="b" x="0" y="0" w="100" h="30"/>)"),
         R"( horizontal="1" fixed-width="1"><smartcomponent title="a" keep-ratio="1"/><smartcomponent title="b"/>)",
         juce::Point<int>(400, 60), nullptr,
         {{"box", {0, 0, 400, 60}}, {"a", {0, 0, 120, 60}}, {"b", {120, 0, 280, 60}}}},
        {"column keeping a ratio", box(30, 400, R"(<label title="a" x="0" y="0" w="15" h="60"/>
                                                  <label title="b" x="0" y="0" w="30" h="100"/>)"),
         R"( fixed-height="1"><smartcomponent title="a" keep-ratio="1"/><smartcomponent title="b"/>)",
         juce::Point<int>(60, 400), nullptr,
         {{"box", {0, 0, 60, 400}}, {"a", {0, 0, 60, 120}}, {"b", {0, 120, 60, 280}}}},
        // Without it the item shares the free width from the start and the
        // same resize leaves the main sizes alone.
        {"row without a kept ratio", box(400, 30, R"(<label title="a" x="0" y="0" w="60" h="15"/>
                                                    <label title="b" x="0" y="0" w="100" h="30"/>)"),
         R"( horizontal="1" fixed-width="1"><smartcomponent title="a"/><smartcomponent title="b"/>)",
         juce::Point<int>(400, 60), nullptr,
         {{"box", {0, 0, 400, 60}}, {"a", {0, 0, 150, 60}}, {"b", {150, 0, 250, 60}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the titles "box", "a" and "b" again, which calls for a new builder each
        // time.
        NewBuilder();
        ASSERT_TRUE(BuildWith(c.components, R"(<layout title="l" component="box")" + c.layout + "</layout>")) << Error();
        // The resize comes after the build, so it tests the layout's reaction to a changed box and
        // not its first pass.
        if (c.resizeBox)
            Comp("box")->setSize(c.resizeBox->x, c.resizeBox->y);
        if (c.show != nullptr)
            Comp(c.show)->setVisible(true);
        for (const auto& [name, bounds] : c.expected)
            EXPECT_EQ(Comp(name)->getBounds(), bounds) << name;
    }
}

// A layout of the root view sizes it the way the view asks to be sized: the
// height it asks for is remembered, the height it takes stays on the screen.
TEST_F(LayoutTest, ColumnOnTheRootViewSizesItThroughTheView)
{
    // The builder was made with a pointer to the old root, so it has to go before that root is
    // replaced below.
    builder.reset();
    auto made = std::make_unique<ViewComp>("view");
    // The height is read from the view at run time, since it depends on the screen of the machine;
    // a fixed number would fail on some of them.
    const int available = made->GetAvailableHeight();
    ASSERT_GT(available, 0);
    root = std::move(made);
    // The new builder gets the same macros but the new root, and must be made after the root is in
    // place.
    builder = std::make_unique<ActionBuilder>(&macros, root.get(), 0);
    // The cast needs no check, as the root was set to a ViewComp just above.
    auto* view = static_cast<ViewComp*>(root.get());
    // The items are 200 and the available height tall, so together they are 200 more than fits.
    const std::string tall = std::to_string(available + 200);
    // The layout names no component, which makes it work on the root view. Both items have a fixed
    // length, so they cannot shrink to fit the screen.
    ASSERT_TRUE(Build(R"(<rootnode><components x="0" y="0" w="1000" h=")" + tall + R"(">
                           <label title="a" x="0" y="0" w="100" h="200"/>
                           <label title="b" x="0" y="200" w="100" h=")" +
                      std::to_string(available) + R"("/></components><actions>
                           <layout title="l"><smartcomponent title="a" fixed-length="1"/><smartcomponent title="b" fixed-length="1"/></layout>
                         </actions></rootnode>)"))
        << Error();
    // With 1000 available, for example, the view is asked for 1200 and takes 1000.
    EXPECT_EQ(view->GetRequestedHeight(), available + 200);
    EXPECT_EQ(view->getHeight(), available);
}

TEST_F(LayoutTest, ReadingErrors)
{
    struct Case
    {
        const char* actions;
        std::string expected;
    };
    // Each entry is a whole layout element with the full message it must produce. A layout without
    // the horizontal attribute is a column, so width attributes are refused there and height
    // attributes in a row. The ratio conflict is tested once with a fixed and once with a minimum
    // length.
    const Case cases[] = {
        {R"(<layout title="l" component="nobody"/>)", "The layout component nobody has not been found."},
        {R"(<layout title="l" component="row"><box/></layout>)", "[LAYOUT] Unknown node box"},
        {R"(<layout title="l" component="row"><smartcomponent/></layout>)", "Attribute (title) required not defined"},
        {R"(<layout title="l" component="row"><smartcomponent title="deep"/></layout>)",
         "The layout child component deep has not been found. Must be a DIRECT child of layout component row"},
        {R"(<layout title="l" component="row"><smartcomponent title="a" fixed-width="1"/></layout>)",
         "Can't have items with fixed-width in a vertical layout. Prefer to use fixed-length instead of fixed-width or "
         "fixed-height."},
        {R"(<layout title="l" component="row" horizontal="1"><smartcomponent title="a" min-height="3"/></layout>)",
         "Can't have items with min-height in an horizontal layout. Prefer to use min-length instead of min-width or "
         "min-height."},
        {R"(<layout title="l" component="row"><smartcomponent title="a" keep-ratio="1" fixed-length="1"/></layout>)",
         "Layout item  a: can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")"},
        {R"(<layout title="l" component="row" tabbed-group="nothing"/>)", "Mandatory component listener nothing not found."},
        {R"(<layout title="l" component="row"><smartcomponent title="a" min-width="3"/></layout>)",
         "Can't have items with min-width in a vertical layout. Prefer to use min-length instead of min-width or "
         "min-height."},
        {R"(<layout title="l" component="row" horizontal="1"><smartcomponent title="a" fixed-height="1"/></layout>)",
         "Can't have items with fixed-height in an horizontal layout. Prefer to use fixed-length instead of "
         "fixed-width or fixed-height."},
        {R"(<layout title="l" component="row" horizontal="1"><smartcomponent title="a" keep-ratio="1" min-length="5"/></layout>)",
         "Layout item  a: can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actions);
        NewBuilder();
        // The label "deep" lies inside "a", so it exists but is a grandchild of "row"; this tells
        // a component that is not a direct child from one that is not there at all.
        EXPECT_FALSE(BuildWith(Row(R"(<label title="a" x="0" y="0" w="1" h="30"><label title="deep" x="0" y="0" w="1" h="1"/></label>)"),
                               c.actions));
        // The comparison is exact, so a change to the wording of a message, down to its double
        // spaces, has to be made here as well.
        EXPECT_EQ(Message(), c.expected);
    }
}

}  // namespace
}  // namespace ActionTest
