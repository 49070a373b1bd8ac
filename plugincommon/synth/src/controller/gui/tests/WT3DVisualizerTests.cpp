// The wavetable in 3D: the layers interpolated from the frames, their
// default size, the highlighted layer of a position, the alphas, the drag;
// the stack painted into its image (kept as PNG) and the highlight drawn on
// Mesa and read back.
#include <cmath>
#include <memory>

#include "GLReadBack.h"
#include "OscViewTestSupport.h"
#include "XmlTestNodes.h"
#include "plugincommon/synth/controller/gui/WT3DVisualizer.h"
#include "testsupport/Artefacts.h"

namespace OscViewTest {
namespace {

using Korvane::PluginCommon::WT3DVisualizer;

constexpr float k3DPi = 3.14159265358979f;

// Frame f: a sine cycle of amplitude (f + 1) / 9.
float Growing(uint64_t f, uint64_t k)
{
    return static_cast<float>(f + 1) / 9.0f * std::sin(2.0f * k3DPi * static_cast<float>(k) / 2048.0f);
}

class WT3DTest : public OscViewFixture
{
protected:
    std::unique_ptr<WT3DVisualizer> Make(const std::string& attributes = "")
    {
        auto v = std::make_unique<WT3DVisualizer>(
            "wt3d", &generator, Params({{"frame-index", 1}, {"frame-index-mod", 2}, {"morph", 3}}), Memory(), 0);
        v->ReadAttributes(nodes.Node("<v " + attributes + "/>"), builder->GetShared());
        v->setSize(600, 400);
        v->UpdateAfterChildrenLoading();
        return v;
    }
    GraphicsTest::XmlNodes nodes;
};

TEST_F(WT3DTest, LayersAreSeventyByTenPercentFromFrontToBack)
{
    LoadWavetable(0, 9, Growing);
    auto v = Make();
    EXPECT_FLOAT_EQ(v->GetLayerWidthFraction(), 0.7f);
    EXPECT_FLOAT_EQ(v->GetLayerHeightFraction(), 0.1f);
    v->RenderLayerImage();
    const auto front = v->GetLayerPoints(0), back = v->GetLayerPoints(255);
    ASSERT_EQ(front.size(), 420u);
    ASSERT_EQ(back.size(), 420u);
    // the front layer at the left and the bottom, the back one shifted by
    // the rest of the width and up to the top; each 40 pixels tall
    const float vstep = (400.0f - 40.0f) / 256.0f;
    EXPECT_FLOAT_EQ(front[0].x, 0.0f);
    EXPECT_FLOAT_EQ(back[0].x, 180.0f);
    EXPECT_NEAR(front[0].y, 255.0f * vstep + 20.0f, 1e-3f);
    EXPECT_NEAR(back[0].y, 20.0f, 1e-3f);
    // a quarter cycle in: the sine's top, the layer's amplitude 20 pixels
    // times its frame's amplitude (1/9 at the front, 1 at the back)
    EXPECT_NEAR(front[105].y, front[0].y - 20.0f / 9.0f, 0.02f);
    EXPECT_NEAR(back[105].y, back[0].y - 20.0f, 0.05f);
    // layer 128 lies at frame 128 x 8/255 = 4.016, between frames 4 and 5
    const float r = 128.0f * 8.0f / 255.0f - 4.0f;
    EXPECT_NEAR(v->GetLayer(128)[512], (5.0f + r) / 9.0f, 1e-4f);
    // the given sizes in pixels are fractions of the inner area
    auto sized = Make(R"(wavetable-w="300" wavetable-h="100" padding-x="30" padding-y="20")");
    EXPECT_FLOAT_EQ(sized->GetInnerArea().getWidth(), 540.0f);
    EXPECT_FLOAT_EQ(sized->GetLayerWidthFraction(), 300.0f / 540.0f);
    EXPECT_FLOAT_EQ(sized->GetLayerHeightFraction(), 100.0f / 360.0f);
}

TEST_F(WT3DTest, APositionHighlightsTheLayerOfItsFrame)
{
    LoadWavetable(0, 9, Growing);
    auto v = Make();
    struct Case
    {
        float position;
        bool morph;
        std::size_t layer;
    };
    // 9 frames, morph off: frame floor(9 p), at frame / 8 of the layers
    const std::vector<Case> cases{{4.0f / 9.0f + 1e-4f, false, 127}, {0.5f, false, 127},
                                  {5.0f / 9.0f - 1e-4f, false, 127}, {5.0f / 9.0f + 1e-4f, false, 159},
                                  {1.0f, false, 255},                {0.0f, false, 0},
                                  {0.5f, true, 127},                 {0.75f, true, 191}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Set(*v, 3, c.morph ? 1.0f : 0.0f);
        Set(*v, 2, c.position);
        EXPECT_EQ(v->HighlightedLayer(), c.layer);
    }
    // "frame-index" is not what is shown
    Set(*v, 1, 0.9f);
    EXPECT_EQ(v->HighlightedLayer(), 191u);
}

TEST_F(WT3DTest, ASingleFrameFillsEveryLayerAndHighlightsTheFirst)
{
    LoadWavetable(0, 1, Growing);
    auto v = Make();
    for (const float p : {0.0f, 0.4f, 1.0f}) {
        Set(*v, 2, p);
        EXPECT_EQ(v->HighlightedLayer(), 0u);
    }
    for (const std::size_t layer : {0u, 100u, 255u})
        EXPECT_FLOAT_EQ(v->GetLayer(layer)[512], 1.0f / 9.0f);
}

TEST_F(WT3DTest, TheAlphasFollowTheMorphAndTheFrameSpacing)
{
    LoadWavetable(0, 9, Growing);
    // without the no-morph alphas both states look alike
    auto v = Make(R"(wt-alpha="0.4" wt-alpha-hl="0.8")");
    const float layer = v->LayerAlpha(), highlight = v->HighlightAlpha();
    Set(*v, 3, 1.0f);
    EXPECT_FLOAT_EQ(v->LayerAlpha(), layer);
    EXPECT_FLOAT_EQ(v->HighlightAlpha(), highlight);
    // 8 gaps of 6 pixels over 400: A = (48 / 400)^2
    const float A = (48.0f / 400.0f) * (48.0f / 400.0f);
    EXPECT_NEAR(highlight, 0.8f + (0.4f - 0.8f) * A, 1e-6f);
    // a spacing that the frames fill: every layer in the same alpha
    auto dense = Make(R"(wt-alpha="0.4" wt-alpha-hl="0.8" wt-min-frame-spacing="100")");
    EXPECT_FLOAT_EQ(dense->HighlightAlpha(), 0.4f);
    EXPECT_FLOAT_EQ(dense->LayerAlpha(), 0.4f);
    // the no-morph alphas count with morph off only
    auto apart = Make(R"(wt-alpha="0.4" wt-alpha-no-morph="0.0" wt-alpha-hl="0.8" wt-alpha-hl-no-morph="1.0")");
    EXPECT_NEAR(apart->LayerAlpha(), 0.4f * A, 1e-6f);
    Set(*apart, 3, 1.0f);
    EXPECT_FLOAT_EQ(apart->LayerAlpha(), 0.4f);
}

TEST_F(WT3DTest, SixHundredPixelsUpwardsReachTheLastFrame)
{
    LoadWavetable(0, 2, Growing);
    auto v = Make();
    v->mouseDown(SliderTest::Mouse(*v, 50, 300));
    v->mouseDrag(SliderTest::Mouse(*v, 50, 0));
    EXPECT_NEAR(P(1).value, 0.5f, 1e-6f);
    v->mouseDrag(SliderTest::Mouse(*v, 50, -300));
    EXPECT_NEAR(P(1).value, 1.0f, 1e-6f);
    v->mouseDrag(SliderTest::Mouse(*v, 50, -400));
    EXPECT_NEAR(P(1).value, 1.0f, 1e-6f);
    v->mouseUp(SliderTest::Mouse(*v, 50, -400));
    EXPECT_TRUE(P(2).writes.empty());
}

// Painted: the stack of 9 growing sines from the small front one at the
// bottom left to the full one at the top right.
TEST_F(WT3DTest, TheStackIsPaintedFromFrontToBack)
{
    LoadWavetable(0, 9, Growing);
    auto v = Make(R"(wt-alpha="0.25" wt-alpha-hl="0.9")");
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*v, "widgets/wt_3d_stack.png");
    ASSERT_TRUE(v->GetLayerImage().isValid());
    auto lit = [&](int x, int y) { return image.getPixelAt(x, y).getAlpha() > 0; };
    // the front layer's start at the bottom left, the back one's top at the top right
    const float vstep = 360.0f / 256.0f;
    EXPECT_TRUE(lit(2, static_cast<int>(std::lround(255.0f * vstep + 20.0f))));
    EXPECT_TRUE(lit(180 + 105, 0) || lit(180 + 105, 1));
    // nothing beyond the stack: right of the front layer at the bottom
    EXPECT_FALSE(lit(590, 395));
    EXPECT_FALSE(lit(5, 5));
}

// Drawn: the highlighted layer over the stack, 3 pixels wide in its colour.
TEST_F(WT3DTest, TheHighlightIsDrawnOverTheStack)
{
    const std::string skip = GLTest::SkipReason();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    LoadWavetable(0, 9, Growing);
    GLTest::Window window(600, 400, QV_GRAPHICS_RESOURCES);
    auto* v = new GLTest::ReadBack<WT3DVisualizer>(
        "wt3d", &generator, Params({{"frame-index", 1}, {"frame-index-mod", 2}}), Memory(), 0);
    v->SetHighlightColourAttribute(juce::Colour(0xffffc020u));
    window.Add(v, {0, 0, 600, 400});
    v->UpdateAfterChildrenLoading();
    Set(*v, 2, 0.5f);
    v->RenderLayerImage();
    window.Open();
    ASSERT_TRUE(WidgetTest::PumpUntil([&] {
        v->TriggerOpenGLRepaint();
        return v->renders.load() >= 2;
    }));
    Korvane::TestSupport::SaveArtefactPng(v->Picture(), "widgets/wt_3d_highlight.png");
    const auto line = v->GetLayerPoints(127);
    ASSERT_FALSE(line.empty());
    // the read-back counts rows from the bottom
    const juce::Point<float> p = line[10];
    const juce::Colour c = v->At(static_cast<int>(p.x), 399 - static_cast<int>(std::lround(p.y)));
    EXPECT_GT(c.getRed(), 200) << c.toString();
    EXPECT_GT(c.getGreen(), 150) << c.toString();
    EXPECT_LT(v->At(300, 399 - 5).getRed(), 10);
}

}  // namespace
}  // namespace OscViewTest
