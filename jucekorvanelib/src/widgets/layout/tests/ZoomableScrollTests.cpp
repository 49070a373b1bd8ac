// The zoomable viewport's default scroll position, built by the real UI
// builder: it is where the view opens, and the layouts that follow keep it,
// as they keep a position the user scrolled to.
#include <string>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

namespace BuilderTest {
namespace ZoomableScroll {
namespace {

class ZoomableScrollTest : public CutParamFixture
{
};

std::string Zoomable(const std::string& attributes)
{
    return R"(<zoomablecomponent title="zoom" x="0" y="0" w="200" h="100" attached_comp="content" zooming="0" )" +
           attributes +
           R"(><smartcomponent title="content" x="0" y="0" w="400" h="300" check-bounds="0"/></zoomablecomponent>)";
}

TEST_F(ZoomableScrollTest, TheDefaultScrollPositionSurvivesTheLayouts)
{
    struct Case
    {
        const char* attributes;
        juce::Point<int> opened;
    };
    const Case cases[] = {{"", {0, 0}},
                          {R"(default-scroll-y="120")", {0, 120}},
                          {R"(default-scroll-x="30" default-scroll-y="150")", {30, 150}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(BuildWith(Zoomable(c.attributes))) << Error();
        auto* zoom = As<ZoomableComponent>("zoom");
        ASSERT_NE(zoom, nullptr);
        EXPECT_EQ(zoom->GetViewport().getViewPosition(), c.opened);
        // Laid out again (a resize of the editor), and again at another size.
        zoom->UpdateChildrenBounds();
        EXPECT_EQ(zoom->GetViewport().getViewPosition(), c.opened);
        zoom->setSize(200, 120);
        zoom->UpdateChildrenBounds();
        zoom->setSize(200, 100);
        zoom->UpdateChildrenBounds();
        EXPECT_NEAR(zoom->GetViewport().getViewPositionY(), c.opened.y, 1);
        // A position the user scrolled to stays too: the default does not
        // come back.
        zoom->GetViewport().setViewPosition(10, 40);
        zoom->UpdateChildrenBounds();
        EXPECT_EQ(zoom->GetViewport().getViewPosition(), juce::Point<int>(10, 40));
    }
}

}  // namespace
}  // namespace ZoomableScroll
}  // namespace BuilderTest
