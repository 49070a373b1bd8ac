// The OpenGL utility's geometry and the render context's stacks: no display needed.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

using namespace Korvane::JuceKorvaneLib;
namespace GL = Korvane::JuceKorvaneLib::OpenGLGraphicalUtility;
using P = juce::Point<float>;

namespace {

TEST(RenderContextStacks, ClipIsTheIntersectionOfPushedViewports)
{
    // Nothing is popped between the cases, so each expected clip is the pushed rectangle cut by
    // the clip already on top. The second reaches to 150, but the clip below it ends at 100, which
    // leaves 50 by 50.
    RootRenderContext ctx;
    struct Case
    {
        juce::Rectangle<int> pushed;
        juce::Rectangle<int> clip;
    };
    const Case cases[] = {
        {{0, 0, 100, 100}, {0, 0, 100, 100}},
        {{50, 50, 100, 100}, {50, 50, 50, 50}},
        {{100, 60, 10, 10}, {100, 60, 0, 10}},  // touches the right edge: zero width
        {{200, 200, 5, 5}, {0, 0, 0, 0}},       // outside: empty clip
    };
    for (const auto& c : cases) {
        // PushViewport can rewrite its rectangle, as the scaled case below shows, so the const
        // table entry is copied.
        auto area = c.pushed;
        ctx.PushViewport(area);
        EXPECT_EQ(ctx.GetClipTop(), c.clip) << c.pushed.toString();
        EXPECT_EQ(ctx.GetViewportTop(), c.pushed);
    }
    EXPECT_EQ(ctx.GetStackDepth(), 4u);
    ctx.PopViewport();
    EXPECT_EQ(ctx.GetClipTop(), juce::Rectangle<int>(100, 60, 0, 10));

    RootRenderContext scaled;
    scaled.mRenderScale = 1.5f;
    // At scale 1.5 the edges 1 and 4 move to 1.5 and 6; rounding outwards gives 1 to 6, a width of
    // 5.
    juce::Rectangle<int> area(1, 1, 3, 3);
    scaled.PushViewport(area);
    EXPECT_EQ(area, juce::Rectangle<int>(1, 1, 5, 5));  // (1.5, 1.5, 4.5, 4.5) enclosed
}

TEST(RenderContextSnapshot, OnlyWithOpenGLContentAndNeverShrinking)
{
    RootRenderContext ctx;
    juce::Component owner;
    owner.setBounds(0, 0, 40, 30);
    ctx.mOwner = &owner;
    ctx.UpdateSnapshot();
    EXPECT_EQ(ctx.GetSnapshot(), nullptr);
    ctx.mHasOpenGLContent = true;
    ctx.UpdateSnapshot();
    ASSERT_NE(ctx.GetSnapshot(), nullptr);
    // The owner is now smaller than the image. Equal pointers and the width of 40 show that the
    // larger image is kept.
    owner.setBounds(0, 0, 20, 20);
    const juce::Image* before = ctx.GetSnapshot();
    ctx.UpdateSnapshot();
    EXPECT_EQ(ctx.GetSnapshot(), before);
    EXPECT_EQ(ctx.GetSnapshot()->getWidth(), 40);
    ctx.mHasOpenGLContent = false;
    ctx.UpdateSnapshot();
    EXPECT_EQ(ctx.GetSnapshot(), nullptr);
}

TEST(RenderContextShaders, FilePathNamesTheFolderThatHoldsIt)
{
    GraphicsTest::LogCapture log;
    EXPECT_EQ(RootRenderContext::GetShaderFilePath("qv/none", "vertex.glsl"), "\\shaders\\qv/none\\vertex.glsl");
}

TEST(OpenGLGeometry, EllipseSegmentCounts)
{
    EXPECT_EQ(GL::EllipseSegmentCount(10, 10), 20);
    EXPECT_EQ(GL::EllipseSegmentCount(100, 30), 50);
    const auto points = GL::EllipsePoints({0, 0}, 10, 5, 20);
    // The start is repeated at the end to close the outline, so 20 segments give 21 points.
    ASSERT_EQ(points.size(), 21u);
    EXPECT_NEAR(points[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(points[0].y, 5.0f, 1e-4f);
    EXPECT_NEAR(points[5].x, -10.0f, 1e-4f);  // a quarter turn: (cx - rx sin, cy + ry cos)
    EXPECT_NEAR(points[20].x, points[0].x, 1e-4f);
    EXPECT_NEAR(points[20].y, points[0].y, 1e-4f);
}

TEST(OpenGLGeometry, ArcsAndBezierSamples)
{
    std::vector<P> arc;
    GL::AddArcPoints(arc, {0, 0}, 1, 8, 1.0f, 1.0f);
    EXPECT_TRUE(arc.empty());
    // Half a turn in 4 segments gives 5 points; index 2 is at pi / 2, where y equals the radius.
    GL::AddArcPoints(arc, {0, 0}, 2, 4, 0.0f, juce::MathConstants<float>::pi);
    ASSERT_EQ(arc.size(), 5u);
    EXPECT_NEAR(arc[2].y, 2.0f, 1e-5f);

    // The leftover point shows that the output is cleared even without curves.
    std::vector<P> samples{{9, 9}};
    GL::SampleBezierSegments({}, samples);
    EXPECT_TRUE(samples.empty());
    GL::SampleBezierSegments({{P(0, 0), P(0, 10), P(10, 10), P(10, 0)}, {P(10, 0), P(20, 0), P(20, 0), P(30, 0)}},
                               samples);
    // One start point and 20 samples for each curve make 41. The joint (10, 0) is stored once, at
    // index 20.
    EXPECT_EQ(samples.size(), 41u);
    EXPECT_EQ(samples.back(), P(30, 0));
    EXPECT_EQ(samples[20], P(10, 0));
}

TEST(OpenGLGeometry, PolylineStrips)
{
    std::vector<float> v;
    GL::ComputePolylineStrip({{0, 0}}, 2, v);
    EXPECT_TRUE(v.empty());
    GL::ComputePolylineStrip({{0, 0}, {10, 0}}, 2, v);
    EXPECT_EQ(v.size(), 8u);  // 4 vertices
    GL::ComputePolylineStrip({{0, 0}, {10, 0}, {20, 0}}, 2, v);
    ASSERT_EQ(v.size(), 16u);  // 8 vertices, miters equal to the normal (0, 1)
    // The odd entries are y values: thickness 2 puts each vertex 1 above or below the line.
    for (std::size_t i = 0; i < v.size(); i += 2)
        EXPECT_NEAR(std::abs(v[i + 1]), 1.0f, 1e-5f);

    const GL::Polyline open{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    GL::Polyline closed = open;
    // Close to the first point but not equal to it: closing is decided with a tolerance.
    closed.push_back({0, 0.00001f});
    std::vector<float> a, b;
    GL::ComputePolylineStrip(open, 2, a);
    GL::ComputePolylineStrip(closed, 2, b);
    EXPECT_EQ(a.size(), 3u * 8u);  // three segments
    EXPECT_EQ(b.size(), 5u * 8u);  // five points, closed: five segments, one more than open
    // The extra segment repeats the first float for float, so the ends of the strip meet.
    EXPECT_EQ(std::vector<float>(b.end() - 8, b.end()), std::vector<float>(b.begin(), b.begin() + 8));

    std::vector<GL::Polyline> lines;
    juce::Path square;
    square.addRectangle(0, 0, 10, 10);
    square.startNewSubPath(20, 0);
    square.lineTo(30, 0);
    GL::PathToPolylines(square, lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].front(), lines[0].back());
}

// The spline strip follows a smooth curve through the points: over the
// first span of a peak it lies above the chord (5, 6.25 for the uniform
// curve), and it never rises above the peak whose tangent is level. A closed
// list gives a strip whose ends meet.
TEST(OpenGLGeometry, CatmullRomStripsAreSmoothThroughThePoints)
{
    std::vector<float> v{1.0f};
    GL::ComputeCatmullRomSpline({{0, 0}}, v, 2);
    EXPECT_TRUE(v.empty());
    GL::ComputeCatmullRomSpline({{0, 0}, {10, 10}, {20, 0}}, v, 0.5f);
    ASSERT_GE(v.size(), 16u);
    bool bulge = false;
    float highest = -1.0f;
    // Four floats hold two vertices on opposite sides of the curve; their midpoint lies on its
    // centre line.
    for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
        const P mid((v[i] + v[i + 2]) / 2, (v[i + 1] + v[i + 3]) / 2);
        // The uniform curve's midpoint is (9 * (p1 + p2) - (p0 + p3)) / 16. With the missing p0
        // mirrored to (-10, -10), x = (90 - 10) / 16 = 5 and y = (90 + 10) / 16 = 6.25, where the
        // chord has 5.
        bulge = bulge || (std::abs(mid.x - 5.0f) < 0.3f && std::abs(mid.y - 6.25f) < 0.3f);
        highest = std::max(highest, mid.y);
    }
    EXPECT_TRUE(bulge);
    EXPECT_NEAR(highest, 10.0f, 0.01f);
    GL::ComputeCatmullRomSpline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.00001f}}, v, 2);
    ASSERT_GE(v.size(), 8u);
    EXPECT_EQ(std::vector<float>(v.end() - 8, v.end()), std::vector<float>(v.begin(), v.begin() + 8));
}

TEST(OpenGLGeometry, SegmentBatchesHoldAtMost64PointsAndJoin)
{
    std::vector<P> points;
    for (int i = 0; i < 200; ++i)
        points.emplace_back(static_cast<float>(i), 0.0f);
    auto batches = GL::PlanSegmentBatches(points, 64, 3);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].x0, 0.0f);
    EXPECT_EQ(batches[0].x1, 66.0f);  // point 63 plus the reach

    // One point more than a batch holds forces a split. The first batch stops at 63 - 3 = 60 and
    // the second takes its points from x 57 or less, so both sides of the seam have the segments
    // within reach. The end is 64 + 3 = 67.
    batches = GL::PlanSegmentBatches(points, 65, 3);
    ASSERT_GE(batches.size(), 2u);
    EXPECT_EQ(batches[0].x1, 60.0f);  // the last point at least 3 before point 63
    EXPECT_EQ(batches[1].x0, batches[0].x1);
    EXPECT_LE(points[batches[1].first].x, batches[0].x1 - 3);
    EXPECT_EQ(batches.back().x1, 67.0f);

    batches = GL::PlanSegmentBatches(points, 200, 3);
    // Each batch starts exactly where the one before ended, leaving neither gap nor overlap.
    for (std::size_t i = 0; i < batches.size(); ++i) {
        EXPECT_LE(batches[i].count, 64);
        if (i > 0) {
            EXPECT_EQ(batches[i].x0, batches[i - 1].x1);
        }
    }
    EXPECT_EQ(batches.back().x1, 202.0f);
}

TEST(OpenGLUtility, EmptyFunctionsDrawNothingAndAreLogged)
{
    GraphicsTest::LogCapture log;
    RootRenderContext ctx;
    GL::GlowEffect glow;
    // The holder exists but its frame buffer is null; the case without a holder comes further
    // down.
    std::unique_ptr<juce::OpenGLFrameBuffer> none;
    const std::vector<float> triangle{0, 0, 1, 0, 0, 1};
    EXPECT_NO_THROW(GL::DrawGlow(glow, &ctx, {0, 0, 10, 10}, {}));
    EXPECT_NO_THROW(GL::RenderToFrameBuffer(&none, {}));
    EXPECT_NO_THROW(GL::DrawThroughStencil(triangle, {}, 4));
    EXPECT_TRUE(log.Contains("empty draw function given to DrawGlow"));
    EXPECT_TRUE(log.Contains("empty draw function given to RenderToFrameBuffer"));
    EXPECT_TRUE(log.Contains("empty draw function given to DrawThroughStencil"));
    // Without a context, frame buffer holder or vertices: nothing at all.
    bool called = false;
    // Here the draw function is real and another argument is missing; the flag shows whether it
    // was run anyway.
    GL::DrawGlow(glow, nullptr, {0, 0, 10, 10}, [&] { called = true; });
    GL::RenderToFrameBuffer(nullptr, [&] { called = true; });
    GL::DrawThroughStencil(std::vector<float>{}, [&] { called = true; }, 4);
    EXPECT_FALSE(called);
}

}  // namespace
