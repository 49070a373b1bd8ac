// The free shape: its point counts and end caps checked at build, the
// cubic corners as a table, the relative path stretching with the widget,
// and the closed shape's border painted inside its outline (kept as
// artefacts).
#include <cmath>

#include "BuilderTestSupport.h"
#include "testsupport/Artefacts.h"
#include "jucekorvanelib/widgets/visuals/CustomShapedComponent.h"

namespace VisualsTest::Shape {
namespace {

using Korvane::JuceKorvaneLib::CustomShapedComponent;
using Korvane::TestSupport::PaintAndSave;
using P = CustomShapedComponent::Point;

class ShapeTest : public BuilderTest::BuilderFixture
{
protected:
    CustomShapedComponent* Shape(const std::string& name = "s")
    {
        auto* s = dynamic_cast<CustomShapedComponent*>(Comp(name));
        EXPECT_NE(s, nullptr) << name;
        return s;
    }
    bool BuildShape(const std::string& attributes, const std::string& points)
    {
        NewBuilder();
        return Build("<rootnode><components><custom-shaped-component title=\"s\" " + attributes + ">" + points +
                     "</custom-shaped-component></components></rootnode>");
    }
};

const std::string kTriangle = R"(<point x="0" y="100"/><point x="50" y="0"/><point x="100" y="100"/>)";
const std::string kSquare =
    R"(<point x="0" y="0"/><point x="100" y="0"/><point x="100" y="100"/><point x="0" y="100"/>)";

TEST_F(ShapeTest, PointCountsAndEndCapsAreCheckedAtBuild)
{
    struct Case
    {
        const char* attributes;
        std::string points;
        const char* error;  // null: built
    };
    const std::string two = R"(<point x="0" y="0"/><point x="90" y="10"/>)";
    const Case cases[] = {
        {R"(x="0" y="0" w="100" h="100")", kTriangle, nullptr},
        {R"(x="0" y="0" w="100" h="100")", two,
         "CustomShapedComponent s needs at least 2 points to be drawn, 3 points if closed"},
        {R"(x="0" y="0" w="100" h="100" closed-shape="false")", two, nullptr},
        {R"(x="0" y="0" w="100" h="100" closed-shape="false")", R"(<point x="0" y="0"/>)",
         "CustomShapedComponent s needs at least 2 points to be drawn, 3 points if closed"},
        {R"(x="0" y="0" w="100" h="100" closed-shape="false" end-cap-style="Rounded")", two,
         "CustomShapedComponent s has invalid end-cap-style : Rounded"},
        // A closed shape does not read the end caps.
        {R"(x="0" y="0" w="100" h="100" end-cap-style="Rounded")", kTriangle, nullptr},
        {R"(x="0" y="0" w="100" h="100")", R"(<point x="0"/><point x="1" y="1"/><point x="2" y="0"/>)", "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + c.points);
        const bool built = BuildShape(c.attributes, c.points);
        if (c.error == nullptr) {
            EXPECT_TRUE(built) << Error();
        } else {
            EXPECT_FALSE(built);
            EXPECT_NE(Error().find(c.error), std::string::npos) << Error();
        }
    }
    ASSERT_TRUE(BuildShape(R"(x="0" y="0" w="100" h="100" closed-shape="false" end-cap-style="rounded")", two));
    EXPECT_EQ(Shape()->GetEndCapStyle(), juce::PathStrokeType::rounded);
    EXPECT_FALSE(Shape()->IsClosed());
}

TEST(CubicCorner, EachTurnBetweenAnAxisPairGetsItsArc)
{
    struct Case
    {
        P a, n;
        bool rounded;
        P start, end;
    };
    const P p{50, 50};
    const float r = 10;
    const Case cases[] = {
        {{50, 90}, {90, 50}, true, {50, 60}, {60, 50}},   // A below, N right
        {{90, 50}, {50, 90}, true, {60, 50}, {50, 60}},   // N below, A right
        {{10, 50}, {50, 90}, true, {40, 50}, {50, 60}},   // N below, A left
        {{50, 90}, {10, 50}, true, {50, 60}, {40, 50}},   // A below, N left
        {{50, 10}, {10, 50}, true, {50, 40}, {40, 50}},   // A above, N left
        {{10, 50}, {50, 10}, true, {40, 50}, {50, 40}},   // N above, A left
        {{90, 50}, {50, 10}, true, {60, 50}, {50, 40}},   // N above, A right
        {{50, 10}, {90, 50}, true, {50, 40}, {60, 50}},   // A above, N right
        // Diagonal neighbours round along the axes through P as well.
        {{20, 80}, {80, 80}, true, {50, 60}, {60, 50}},
        // Three vertices on a line, or one neighbour above and one below.
        {{10, 50}, {90, 50}, false, {}, {}},
        {{50, 10}, {50, 90}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.toString() + " / " + c.n.toString());
        CustomShapedComponent::CubicCorner corner;
        ASSERT_EQ(CustomShapedComponent::ComputeCubicCorner(p, c.a, c.n, r, corner), c.rounded);
        if (!c.rounded)
            continue;
        EXPECT_EQ(corner.start, c.start);
        EXPECT_EQ(corner.end, c.end);
        // Each control point lies 0.55 r before its end point, on its side.
        EXPECT_NEAR(corner.control1.getDistanceFrom(c.start), 0.55f * r, 1e-4f);
        EXPECT_NEAR(corner.control2.getDistanceFrom(c.end), 0.55f * r, 1e-4f);
        EXPECT_NEAR(corner.control1.getDistanceFrom(p), 0.45f * r, 1e-4f);
    }
}

TEST_F(ShapeTest, ThePathIsRelativeAndStretchesWithTheWidget)
{
    ASSERT_TRUE(BuildShape(R"(x="0" y="0" w="100" h="100")", kTriangle)) << Error();
    CustomShapedComponent* s = Shape();
    EXPECT_EQ(s->GetNormalizedPath().getBounds(), juce::Rectangle<float>(0, 0, 1, 1));
    EXPECT_EQ(s->GetDisplayPath().getBounds(), juce::Rectangle<float>(0, 0, 100, 100));
    s->setSize(200, 100);
    EXPECT_EQ(s->GetDisplayPath().getBounds(), juce::Rectangle<float>(0, 0, 200, 100));
    EXPECT_TRUE(s->GetDisplayPath().contains(150, 90));
    EXPECT_FALSE(s->GetDisplayPath().contains(20, 20));
    // The outline the drawable layer answers is the display path.
    EXPECT_EQ(s->GetOutline().path, s->GetDisplayPath());

    // Zero size when the components were loaded: never shown, even later.
    CustomShapedComponent flat("flat", {{0, 100}, {50, 0}, {100, 100}}, true);
    flat.setSize(0, 100);
    flat.UpdateAfterChildrenLoading();
    EXPECT_TRUE(flat.GetNormalizedPath().isEmpty());
    flat.setSize(100, 100);
    EXPECT_TRUE(flat.GetDisplayPath().isEmpty());
}

TEST_F(ShapeTest, CubicCornersRoundEveryVertexOfAClosedShapeAndOnlyInnerOnesOfAnOpenOne)
{
    ASSERT_TRUE(BuildShape(R"(x="0" y="0" w="100" h="100" rounded-corners-size="20" cubic-rounded-corners="true")",
                           kSquare))
        << Error();
    const juce::Path& closed = Shape()->GetDisplayPath();
    // The corners are cut: the very corners lie outside, the middle inside.
    EXPECT_FALSE(closed.contains(1, 1));
    EXPECT_FALSE(closed.contains(99, 99));
    EXPECT_TRUE(closed.contains(50, 50));
    EXPECT_TRUE(closed.contains(50, 1));
    // The closing line ends at the first corner's start (0, 20).
    juce::Path::Iterator it(closed);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::startNewSubPath);
    EXPECT_FLOAT_EQ(it.x1, 0.0f);
    EXPECT_FLOAT_EQ(it.y1, 20.0f);

    ASSERT_TRUE(BuildShape(R"(x="0" y="0" w="100" h="100" closed-shape="false" rounded-corners-size="20"
                              cubic-rounded-corners="true")",
                           R"(<point x="0" y="100"/><point x="0" y="0"/><point x="100" y="0"/>)"))
        << Error();
    const juce::Path& open = Shape()->GetDisplayPath();
    juce::Path::Iterator o(open);
    ASSERT_TRUE(o.next());
    // The first vertex stays sharp.
    EXPECT_FLOAT_EQ(o.x1, 0.0f);
    EXPECT_FLOAT_EQ(o.y1, 100.0f);
    int cubics = 0;
    float lastX = 0, lastY = 0;
    while (o.next()) {
        cubics += o.elementType == juce::Path::Iterator::cubicTo ? 1 : 0;
        lastX = o.elementType == juce::Path::Iterator::cubicTo ? o.x3 : o.x1;
        lastY = o.elementType == juce::Path::Iterator::cubicTo ? o.y3 : o.y1;
    }
    EXPECT_EQ(cubics, 1);
    // ... and so does the last.
    EXPECT_FLOAT_EQ(lastX, 100.0f);
    EXPECT_FLOAT_EQ(lastY, 0.0f);
}

TEST_F(ShapeTest, AClosedBorderLiesInsideTheOutline)
{
    ASSERT_TRUE(BuildShape(R"(x="0" y="0" w="100" h="100" bg-color="ff204060" border="true" border-thickness="3"
                              border-color="ffffffff")",
                           kSquare))
        << Error();
    const juce::Image image = PaintAndSave(*Shape(), "widgets/custom-shape-square.png");
    // Three border pixels inside the left edge, then the background.
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(image.getPixelAt(x, 50).getARGB(), 0xffffffffu) << x;
    EXPECT_EQ(image.getPixelAt(3, 50).getARGB(), 0xff204060u);
    EXPECT_EQ(image.getPixelAt(50, 50).getARGB(), 0xff204060u);

    ASSERT_TRUE(BuildShape(R"(x="0" y="0" w="100" h="100" bg-color="ff204060" border="true" border-thickness="3"
                              border-color="ffffffff")",
                           kTriangle))
        << Error();
    const juce::Image triangle = PaintAndSave(*Shape(), "widgets/custom-shape-triangle.png");
    // Outside the triangle nothing is painted.
    EXPECT_EQ(triangle.getPixelAt(5, 5).getAlpha(), 0);
    EXPECT_EQ(triangle.getPixelAt(50, 80).getARGB(), 0xff204060u);
}

TEST_F(ShapeTest, AnOpenShapeWithoutAVisibleBorderDrawsNothing)
{
    const std::string line = R"(<point x="10" y="50"/><point x="90" y="50"/>)";
    ASSERT_TRUE(BuildShape(R"(x="0" y="0" w="100" h="100" closed-shape="false" border-color="ffff0000")", line))
        << Error();
    EXPECT_TRUE(Shape()->GetOutline().IsDefault());
    const juce::Image none = PaintAndSave(*Shape(), "widgets/custom-shape-line-hidden.png");
    EXPECT_EQ(none.getPixelAt(50, 50).getAlpha(), 0);

    ASSERT_TRUE(BuildShape(R"(x="0" y="0" w="100" h="100" closed-shape="false" border="true" border-thickness="6"
                              border-color="ffff0000" end-cap-style="square")",
                           line))
        << Error();
    const juce::Image shown = PaintAndSave(*Shape(), "widgets/custom-shape-line.png");
    EXPECT_EQ(shown.getPixelAt(50, 50).getARGB(), 0xffff0000u);
    // Square caps reach half the width beyond the end points.
    EXPECT_EQ(shown.getPixelAt(8, 50).getARGB(), 0xffff0000u);
    EXPECT_EQ(shown.getPixelAt(5, 50).getAlpha(), 0);
    EXPECT_FALSE(Shape()->GetOutline().IsDefault());
}

}  // namespace
}  // namespace VisualsTest::Shape
