// The focus overlay's geometry and painting: holes with their insets, one
// outline per cluster of touching holes, the shade, badges, tooltip
// placement, the text colour rule and clicks passed only inside the holes;
// the painted overlays are kept as artefacts.
#include "TutorialTestSupport.h"
#include "jucekorvanelib/Tutorials/TutoFocusComponent.h"
#include "jucekorvanelib/Tutorials/TutoOutline.h"
#include "testsupport/Artefacts.h"

namespace TutorialTest {
namespace {

using Korvane::JuceKorvaneLib::TutoFocusComponent;
using Rect = juce::Rectangle<int>;
namespace Outline = Korvane::JuceKorvaneLib::TutoOutline;

TutoZone Zone(Rect r, const std::string& id = {})
{
    TutoZone z;
    z.id = id;
    z.unscaledRect = r;
    return z;
}

int SubPaths(const juce::Path& path)
{
    int count = 0;
    for (juce::Path::Iterator it(path); it.next();)
        count += it.elementType == juce::Path::Iterator::closePath ? 1 : 0;
    return count;
}

// Overlapping rectangles (as a caller may give them, unmerged) whose
// tracing goes round a loop that never returns to its start point.
std::vector<Rect> PathologicalCluster()
{
    return {{2, 3, 4, 3}, {3, 5, 2, 3}, {2, 3, 5, 1}, {5, 3, 1, 4}};
}

class FocusTest : public TutorialFixture
{
protected:
    void SetUp() override
    {
        TutorialFixture::SetUp();
        overlay = std::make_unique<TutoFocusComponent>("Tutorial_Focus", builder->GetShared());
        overlay->setSize(400, 300);
        overlay->UpdateAfterChildrenLoading();
        overlay->setVisible(true);
    }
    std::vector<Rect> Holes() const
    {
        return {overlay->GetHoles().begin(), overlay->GetHoles().end()};
    }
    juce::Colour At(const juce::Image& image, int x, int y) const { return image.getPixelAt(x, y); }
    std::unique_ptr<TutoFocusComponent> overlay;
};

TEST_F(FocusTest, HolesAreInsetAtTheEdgesAndTheRestIsShaded)
{
    struct Case
    {
        Rect zone;
        Rect hole;
    };
    const Case cases[] = {
        {{100, 100, 50, 50}, {100, 100, 50, 50}},
        {{0, 0, 50, 50}, {4, 4, 46, 46}},
        {{2, 100, 20, 20}, {4, 100, 18, 20}},
        {{350, 250, 50, 50}, {350, 250, 46, 46}},
        {{300, 10, 97, 20}, {300, 10, 93, 20}},
        {{10, 10, 0, 20}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone.toString().toStdString());
        overlay->SetZones({Zone(c.zone)});
        if (c.hole.isEmpty()) {
            EXPECT_TRUE(Holes().empty());
            continue;
        }
        EXPECT_EQ(Holes(), (std::vector<Rect>{c.hole}));
        // The shade covers the overlay except the hole.
        juce::RectangleList<int> all(overlay->GetShade());
        all.add(c.hole);
        EXPECT_EQ(all.getBounds(), Rect(0, 0, 400, 300));
        EXPECT_FALSE(overlay->GetShade().intersectsRectangle(c.hole));
    }
    // No zone: one shade rectangle, no outline.
    overlay->SetZones({});
    EXPECT_EQ(overlay->GetShade().getNumRectangles(), 1);
    EXPECT_TRUE(overlay->GetOutline().empty());
}

TEST_F(FocusTest, OneOutlinePerClusterOfTouchingHoles)
{
    // An L of two touching zones and a zone apart.
    overlay->SetZones({Zone({20, 20, 60, 60}), Zone({20, 80, 150, 30}), Zone({250, 150, 80, 60})});
    ASSERT_EQ(overlay->GetOutline().size(), 2u);
    juce::Path first;
    for (const auto& p : overlay->GetOutline()[0])
        if (first.isEmpty())
            first.startNewSubPath(p);
        else
            first.lineTo(p);
    EXPECT_EQ(first.getBounds().getSmallestIntegerContainer(), Rect(20, 20, 150, 90));
    EXPECT_EQ(overlay->GetOutlineFallbacks(), 0);

    const juce::Image image = Korvane::TestSupport::PaintAndSave(*overlay, "widgets/tutorial_overlay_clusters.png");
    // Inside a hole the editor shows through; outside it is dimmed; on the
    // hole's edge the outline is drawn.
    EXPECT_EQ(At(image, 50, 50).getAlpha(), 0);
    EXPECT_EQ(At(image, 200, 50).getARGB(), overlay->GetDimColour().getARGB());
    EXPECT_GT(At(image, 290, 149).getRed(), 200);
    EXPECT_GT(At(image, 290, 149).getGreen(), 200);
    // The outline is a band 3 pixels wide outside the hole: it covers the
    // shade up to 3 pixels from the edge and nothing of the hole.
    struct Probe
    {
        const char* what;
        int x, y;
        bool outline;
    };
    const Probe probes[] = {
        {"3 px above the top edge", 290, 147, true},   {"first row inside the hole", 290, 150, false},
        {"4 px above the top edge", 290, 145, false},  {"3 px left of the left edge", 247, 180, true},
        {"first column inside the hole", 250, 180, false}, {"3 px below the bottom edge", 290, 212, true},
        {"last row inside the hole", 290, 209, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const juce::Colour got = At(image, p.x, p.y);
        if (p.outline) {
            EXPECT_GT(got.getRed(), 200);
            EXPECT_GT(got.getGreen(), 200);
            EXPECT_LT(got.getBlue(), 60);
        } else {
            EXPECT_LT(got.getGreen(), 60);
        }
    }
}

TEST_F(FocusTest, ClustersJoinTheFirstClusterTheyTouch)
{
    const std::vector<Rect> rects = {{0, 0, 10, 10}, {30, 0, 10, 10}, {10, 0, 20, 10}, {100, 100, 0, 5}};
    const auto clusters = Outline::Clusters(rects);
    // The third touches both earlier ones and joins the first; the empty one
    // touches nothing.
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[0], (std::vector<Rect>{rects[0], rects[2]}));
    EXPECT_EQ(clusters[1], (std::vector<Rect>{rects[1]}));
    EXPECT_EQ(SubPaths(Outline::OutlineOfRectangles({{0, 0, 10, 10}, {10, 0, 10, 10}})), 1);
}

TEST_F(FocusTest, ATracingThatNeverComesBackEndsWithTheRectanglesOutlines)
{
    const std::vector<Rect> rects = PathologicalCluster();
    ASSERT_EQ(Outline::Clusters(rects).size(), 1u);
    int fallbacks = 0;
    const juce::Path path = Outline::OutlineOfRectangles(rects, &fallbacks);
    EXPECT_EQ(fallbacks, 1);
    EXPECT_EQ(SubPaths(path), static_cast<int>(rects.size()));
    Rect bounds = rects.front();
    for (const Rect& r : rects)
        bounds = bounds.getUnion(r);
    EXPECT_EQ(path.getBounds().getSmallestIntegerContainer(), bounds);
}

TEST_F(FocusTest, BadgesTooltipsAndTheTextColour)
{
    overlay->SetTooltips({{"1", {TutoTooltip{"1", {}, {}, {}, "near the top", true}}},
                          {"2", {TutoTooltip{"2", {}, {}, {}, "lower", true}}}});
    overlay->SetZones({Zone({50, 10, 100, 80}, "1"), Zone({200, 200, 100, 60}, "2"), Zone({50, 200, 60, 40}, "3")});
    const float badge = overlay->GetBadgeSize();
    ASSERT_FLOAT_EQ(badge, 40.0f);
    // Pointing at zone 1: hovering, its tooltip placed below the zone (no
    // room above it); the click goes through to the editor.
    EXPECT_FALSE(overlay->hitTest(60, 20));
    ASSERT_TRUE(overlay->IsHovering());
    EXPECT_EQ(overlay->GetHoveredZoneId(), "1");
    const TutoTooltip& top = overlay->GetTooltips().at("1")[0];
    EXPECT_EQ(top.placedRect.getY(), 90 + 20);
    EXPECT_EQ(top.placedRect.getX(), 50);
    EXPECT_GT(top.placedRect.getHeight(), 0);
    // Outside every hole the overlay takes the click and stops hovering.
    EXPECT_TRUE(overlay->hitTest(390, 150));
    EXPECT_FALSE(overlay->IsHovering());
    // Zone 2 has room above: its tooltip ends half a badge above it.
    EXPECT_FALSE(overlay->hitTest(210, 210));
    const TutoTooltip& low = overlay->GetTooltips().at("2")[0];
    EXPECT_EQ(low.placedRect.getBottom(), 200 - 20);

    const juce::Image image = Korvane::TestSupport::PaintAndSave(*overlay, "widgets/tutorial_overlay_badges.png");
    const juce::Colour yellow(0xffffff00);
    // Badges of zones 1 and 2 at their top-left corners (3 pixels out);
    // zone 3 is no taller than a badge and has none.
    EXPECT_EQ(At(image, 50, 12).getARGB(), yellow.getARGB());
    EXPECT_EQ(At(image, 200, 202).getARGB(), yellow.getARGB());
    EXPECT_NE(At(image, 52, 202).getARGB(), yellow.getARGB());
    // The hovered tooltip is filled in the focus colour and undimmed.
    EXPECT_EQ(At(image, low.placedRect.getX() + 2, low.placedRect.getY() + 1).getARGB(), yellow.getARGB());

    const std::pair<juce::uint32, juce::uint32> colours[] = {
        {0xffffffff, 0xff000000}, {0xffff0000, 0xff000000}, {0xff808080, 0xffffffff}, {0xff1010e0, 0xffffffff},
        {0xff00e600, 0xff000000}, {0xff00e500, 0xffffffff}, {0xffffff00, 0xff000000}};
    for (const auto& [focus, text] : colours) {
        overlay->SetFocusColour(juce::Colour(focus));
        EXPECT_EQ(overlay->GetTextColour().getARGB(), text) << std::hex << focus;
    }
}

}  // namespace
}  // namespace TutorialTest
