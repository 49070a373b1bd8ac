// Layouts built from descriptions: rows of fixed, flexible and hidden items,
// a fixed main size, and the reading errors.
#include "ActionTestSupport.h"
#include "actions/Layout.h"

namespace ActionTest {
namespace {

using LayoutTest = ActionFixture;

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
    EXPECT_EQ(Comp("row")->getWidth(), 200);
    EXPECT_EQ(Comp("a")->getX(), 0);
    EXPECT_EQ(Comp("c")->getX(), 100);
    // Showing it again makes room for it.
    Comp("b")->setVisible(true);
    EXPECT_EQ(Comp("row")->getWidth(), 250);
    EXPECT_EQ(Comp("b")->getX(), 100);
    EXPECT_EQ(Comp("c")->getX(), 150);
}

TEST_F(LayoutTest, FlexibleItemsShareAFixedWidth)
{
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
    Comp("a")->setSize(200, 30);
    const int total = Comp("a")->getWidth() + Comp("b")->getWidth() + Comp("c")->getWidth();
    EXPECT_EQ(total, 400);
    EXPECT_EQ(Comp("a")->getWidth(), 200);
    // The difference is taken from the others in proportion to their lengths.
    EXPECT_EQ(Comp("b")->getWidth(), 67);
    EXPECT_EQ(Comp("c")->getWidth(), 133);
    EXPECT_EQ(Comp("row")->getWidth(), 400);
}

TEST_F(LayoutTest, MinimumLengthAndDeletedItems)
{
    ASSERT_TRUE(BuildWith(Row(R"(<label title="a" x="0" y="0" w="1" h="30"/><label title="b" x="0" y="0" w="9" h="30"/>)"),
                          R"(<layout title="l" component="row" horizontal="1" fixed-width="1">
                               <smartcomponent title="a" min-length="60"/><smartcomponent title="b"/></layout>)"))
        << Error();
    EXPECT_EQ(Comp("a")->getWidth(), 60);  // 40 by its share, raised to its minimum
    EXPECT_EQ(Comp("b")->getX(), 60);
    auto* layout = Action<Layout>("l");
    Comp("row")->DeleteChild(Comp("b"));
    EXPECT_TRUE(layout->GetItems().empty());
    Comp("row")->setSize(300, 30);  // nothing left to place
    Invoke<void(int)>(*layout, "resize-end", 5);
}

TEST_F(LayoutTest, ReadingErrors)
{
    struct Case
    {
        const char* actions;
        std::string expected;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actions);
        NewBuilder();
        EXPECT_FALSE(BuildWith(Row(R"(<label title="a" x="0" y="0" w="1" h="30"><label title="deep" x="0" y="0" w="1" h="1"/></label>)"),
                               c.actions));
        EXPECT_EQ(Message(), c.expected);
    }
}

}  // namespace
}  // namespace ActionTest
