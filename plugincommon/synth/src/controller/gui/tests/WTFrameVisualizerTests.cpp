// The wavetable frame view: which frame a position shows (with and without
// morphing), the curve geometry, nothing before the first layout, the
// position drag and the fill modes; drawn on Mesa and read back.
#include <cmath>
#include <memory>
#include <string>

#include "GLReadBack.h"
#include "OscViewTestSupport.h"
#include "XmlTestNodes.h"
#include "basictools/CException.h"
#include "plugincommon/synth/controller/gui/WTFrameVisualizer.h"
#include "testsupport/Artefacts.h"

namespace OscViewTest {
namespace {

using Korvane::PluginCommon::WTFrameVisualizer;
using FillMode = WTFrameVisualizer::FillMode;

// Frame f is the constant 0.1 (f + 1).
float Steps(uint64_t f, uint64_t)
{
    return 0.1f * static_cast<float>(f + 1);
}

class WTFrameTest : public OscViewFixture
{
protected:
    std::unique_ptr<WTFrameVisualizer> Make(bool withMorph = true)
    {
        std::vector<std::pair<std::string, int>> named{{"wt-pos", 1}, {"wt-pos-cont", 2}};
        if (withMorph)
            named.push_back({"morph", 3});
        auto v = std::make_unique<WTFrameVisualizer>("frame", &generator, Params(named), Memory(), 0);
        v->setSize(203, 100);  // 200 points with the curve 3 pixels thick
        return v;
    }
    // The value of the middle point after a rebuild.
    float Middle(WTFrameVisualizer& v)
    {
        v.PrepareGeometry();
        const auto& points = v.GetCurvePoints();
        return points.empty() ? -100.0f : points[points.size() / 2].y;
    }
};

TEST_F(WTFrameTest, APositionShowsItsFrameWithoutMorph)
{
    LoadWavetable(0, 4, Steps);
    auto v = Make();
    v->UpdateAfterChildrenLoading();
    ASSERT_EQ(v->GetPointCount(), 200u);
    ASSERT_EQ(v->GetFrameCount(), 4u);
    // (frames + 1) x position, limited to the last frame
    const std::vector<std::pair<float, int>> cases{{0.0f, 0}, {0.19f, 0}, {0.2f, 1}, {0.45f, 2},
                                                   {0.59f, 2}, {0.6f, 3},  {0.99f, 3}, {1.0f, 3}};
    for (const auto& [position, frame] : cases) {
        SCOPED_TRACE(position);
        Set(*v, 1, position);
        EXPECT_NEAR(Middle(*v), 0.1f * static_cast<float>(frame + 1), 1e-5f);
    }
}

TEST_F(WTFrameTest, MorphingInterpolatesBetweenFramesAndShowsAFrameAloneOnIt)
{
    LoadWavetable(0, 3, Steps);
    auto v = Make();
    v->UpdateAfterChildrenLoading();
    Set(*v, 3, 1.0f);
    ASSERT_TRUE(v->IsMorphing());
    const std::vector<std::pair<float, float>> cases{{0.0f, 0.1f}, {0.25f, 0.15f}, {0.5f, 0.2f}, {0.75f, 0.25f},
                                                     {1.0f, 0.3f}};
    for (const auto& [position, value] : cases) {
        SCOPED_TRACE(position);
        Set(*v, 1, position);
        EXPECT_NEAR(Middle(*v), value, 1e-5f);
    }
}

TEST_F(WTFrameTest, TheMorphAttributeCountsOnlyWithoutTheParameter)
{
    LoadWavetable(0, 3, Steps);
    GraphicsTest::XmlNodes nodes;
    auto without = Make(false);
    without->ReadWidgetAttributes(nodes.Node(R"(<v morph="true"/>)"), nullptr, builder->GetShared());
    EXPECT_TRUE(without->IsMorphing());
    auto with = Make(true);
    with->ReadWidgetAttributes(nodes.Node(R"(<v morph="true"/>)"), nullptr, builder->GetShared());
    EXPECT_FALSE(with->IsMorphing());
}

TEST_F(WTFrameTest, NothingIsDrawnBeforeTheFirstLayout)
{
    LoadWavetable(0, 2, [](uint64_t, uint64_t k) { return std::sin(static_cast<float>(k) * 0.00306796f); });
    auto v = std::make_unique<WTFrameVisualizer>("frame", &generator, Params({{"wt-pos", 1}}), Memory(), 0);
    v->UpdateAfterChildrenLoading();
    v->PrepareGeometry();
    EXPECT_TRUE(v->GetCurveStrip().empty());
    EXPECT_TRUE(v->GetFillPolygon().empty());
    Set(*v, 1, 0.7f);
    v->PrepareGeometry();
    EXPECT_TRUE(v->GetCurveStrip().empty());
    // the first layout gives it its points
    v->setSize(103, 50);
    v->PrepareGeometry();
    EXPECT_EQ(v->GetCurvePoints().size(), 100u);
    EXPECT_FALSE(v->GetCurveStrip().empty());
}

TEST_F(WTFrameTest, TheCurveSitsInItsBoundsAndTheFillClosesOnTheBase)
{
    LoadWavetable(0, 1, [](uint64_t, uint64_t) { return 0.5f; });
    auto v = Make();
    v->UpdateAfterChildrenLoading();
    v->PrepareGeometry();
    const auto& fill = v->GetFillPolygon();
    ASSERT_EQ(fill.size(), 2u * (200u + 3u));
    // point 1: x = a/2 + 1, y = h/2 + (h - a)/2 x 0.5 with a = 3, h = 100
    EXPECT_FLOAT_EQ(fill[2], 2.5f);
    EXPECT_FLOAT_EQ(fill[3], 74.25f);
    // the three closing points on the centre line and back to the start
    const std::size_t e = fill.size();
    EXPECT_FLOAT_EQ(fill[e - 5], 50.0f);
    EXPECT_FLOAT_EQ(fill[e - 3], 50.0f);
    EXPECT_FLOAT_EQ(fill[e - 2], fill[0]);
    EXPECT_FLOAT_EQ(fill[e - 1], fill[1]);
}

// The attribute inspector's entries write the view's settings and lay the
// curve out again for a new thickness.
TEST_F(WTFrameTest, TheInspectorSetsTheThicknessAndTheUnipolarFill)
{
    LoadWavetable(0, 1, [](uint64_t, uint64_t) { return 0.5f; });
    auto v = Make();
    v->UpdateAfterChildrenLoading();
    const auto& descriptions = v->GetAttributeDescriptions().descriptions;
    descriptions.at("curve-thickness").setter(*v, Korvane::JuceKorvaneLib::AttributeValue(13.0f));
    EXPECT_FLOAT_EQ(v->GetCurveThickness(), 13.0f);
    EXPECT_EQ(v->GetPointCount(), 190u);
    descriptions.at("unipolar-fill").setter(*v, Korvane::JuceKorvaneLib::AttributeValue(true));
    EXPECT_TRUE(v->IsUnipolarFill());
    v->PrepareGeometry();
    ASSERT_EQ(v->GetFillPolygon().size(), 2u * (190u + 3u));
    // the fill closes on the bottom edge
    const auto& fill = v->GetFillPolygon();
    EXPECT_FLOAT_EQ(fill[fill.size() - 3], 0.0f);
    EXPECT_FLOAT_EQ(fill[fill.size() - 5], 0.0f);
}

// The inspector also lists the fill mode by name and the colours' hover and
// disabled variants.
TEST_F(WTFrameTest, TheInspectorSetsTheFillModeAndTheColourVariants)
{
    using Korvane::JuceKorvaneLib::AttributeValue;
    LoadWavetable(0, 1, [](uint64_t, uint64_t) { return 0.5f; });
    auto v = Make();
    v->UpdateAfterChildrenLoading();
    const auto& descriptions = v->GetAttributeDescriptions().descriptions;
    ASSERT_EQ(descriptions.count("fill-mode"), 1u);
    const auto& mode = descriptions.at("fill-mode");
    EXPECT_EQ(static_cast<const std::string&>(mode.getter(*v)), "gradient");
    mode.setter(*v, AttributeValue(std::string("plain")));
    EXPECT_EQ(v->GetFillMode(), FillMode::Plain);
    EXPECT_EQ(static_cast<const std::string&>(mode.getter(*v)), "plain");
    mode.setter(*v, AttributeValue(std::string("Gradient")));  // not one of the names: ignored
    EXPECT_EQ(v->GetFillMode(), FillMode::Plain);
    mode.setter(*v, AttributeValue(std::string("none")));
    EXPECT_EQ(v->GetFillMode(), FillMode::None);

    for (const char* name : {"hover-curve-color", "disable-curve-color", "hover-fill-color", "disable-fill-color"}) {
        ASSERT_EQ(descriptions.count(name), 1u) << name;
        EXPECT_EQ(static_cast<juce::Colour>(descriptions.at(name).getter(*v)), juce::Colour(0x00ffffffu)) << name;
    }
    descriptions.at("hover-curve-color").setter(*v, AttributeValue(juce::Colour(0xff102030u)));
    ASSERT_TRUE(v->GetCurveColour().HasHover());
    EXPECT_EQ(v->GetCurveColour().GetHoverColour(), juce::Colour(0xff102030u));
    EXPECT_FALSE(v->GetCurveColour().HasDisabled());
    descriptions.at("disable-fill-color").setter(*v, AttributeValue(juce::Colour(0x80405060u)));
    ASSERT_TRUE(v->GetFillColour().HasDisabled());
    EXPECT_EQ(v->GetFillColour().GetDisabledColour(), juce::Colour(0x80405060u));
    EXPECT_EQ(static_cast<juce::Colour>(descriptions.at("disable-fill-color").getter(*v)), juce::Colour(0x80405060u));
    EXPECT_FALSE(v->GetFillColour().HasHover());
}

TEST_F(WTFrameTest, FillModesAreTheirThreeNamesOnly)
{
    EXPECT_EQ(WTFrameVisualizer::ParseFillMode("none", FillMode::Gradient), FillMode::None);
    EXPECT_EQ(WTFrameVisualizer::ParseFillMode("plain", FillMode::Gradient), FillMode::Plain);
    EXPECT_EQ(WTFrameVisualizer::ParseFillMode("gradient", FillMode::None), FillMode::Gradient);
    EXPECT_EQ(WTFrameVisualizer::ParseFillMode("", FillMode::Plain), FillMode::Plain);
    EXPECT_EQ(WidgetTest::ErrorOf([] { WTFrameVisualizer::ParseFillMode("Plain", FillMode::None); }),
              "WTFrameVisualizer : invalid fill-mode Plain");
    // The error names its place.
    std::string whole = "no error";
    try {
        WTFrameVisualizer::ParseFillMode("Plain", FillMode::None);
    } catch (const Korvane::CException& e) {
        whole = e.what();
    }
    EXPECT_EQ(whole, "WTFrameVisualizer : invalid fill-mode Plain(WTFrameVisualizer:314)");
}

TEST_F(WTFrameTest, SixHundredPixelsUpwardsSpanTheWholeRange)
{
    LoadWavetable(0, 2, Steps);
    auto v = Make();
    v->mouseDown(SliderTest::Mouse(*v, 50, 400));
    v->mouseDrag(SliderTest::Mouse(*v, 50, 100));
    EXPECT_NEAR(P(2).value, 0.5f, 1e-6f);
    v->mouseDrag(SliderTest::Mouse(*v, 50, -200));
    EXPECT_NEAR(P(2).value, 1.0f, 1e-6f);
    v->mouseDrag(SliderTest::Mouse(*v, 50, -500));
    EXPECT_NEAR(P(2).value, 1.0f, 1e-6f);
    v->mouseDrag(SliderTest::Mouse(*v, 50, -200));
    EXPECT_NEAR(P(2).value, 0.5f, 1e-6f);
    v->mouseUp(SliderTest::Mouse(*v, 50, -200));
    // without "wt-pos-cont" the mouse changes nothing
    auto still = std::make_unique<WTFrameVisualizer>("still", &generator, Params({{"wt-pos", 1}}), Memory(), 0);
    P(1).value = 0.3f;
    still->mouseDown(SliderTest::Mouse(*still, 5, 400));
    still->mouseDrag(SliderTest::Mouse(*still, 5, 100));
    EXPECT_FLOAT_EQ(P(1).value, 0.3f);
    EXPECT_TRUE(P(1).writes.empty());
}

// Drawn: a constant 0.5 stroked 3 pixels thick over a plain fill down to the
// centre line; nothing below the centre line.
TEST_F(WTFrameTest, TheCurveAndItsPlainFillAreDrawn)
{
    const std::string skip = GLTest::SkipReason();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    LoadWavetable(0, 1, [](uint64_t, uint64_t) { return 0.5f; });
    GLTest::Window window(203, 100, QV_GRAPHICS_RESOURCES);
    auto* v = new GLTest::ReadBack<WTFrameVisualizer>("frame", &generator, Params({{"wt-pos", 1}}), Memory(), 0);
    v->GetCurveColour().SetColour(juce::Colour(0xff20c0ffu));
    v->GetFillColour().SetColour(juce::Colour(0xffff8000u));
    v->SetFillMode(FillMode::Plain);
    window.Add(v, {0, 0, 203, 100});
    v->UpdateAfterChildrenLoading();
    window.Open();
    ASSERT_TRUE(WidgetTest::PumpUntil([&] {
        v->TriggerOpenGLRepaint();
        return v->renders.load() >= 2;
    }));
    Korvane::TestSupport::SaveArtefactPng(v->Picture(), "widgets/wt_frame_plain_fill.png");
    // the curve at y = 74.25, the fill between the centre line and it
    EXPECT_EQ(v->At(100, 74).getBlue(), 0xff) << v->At(100, 74).toString();
    EXPECT_GT(v->At(100, 60).getRed(), 200) << v->At(100, 60).toString();
    EXPECT_LT(v->At(100, 60).getBlue(), 40) << v->At(100, 60).toString();
    EXPECT_LT(v->At(100, 40).getRed(), 10) << v->At(100, 40).toString();
    EXPECT_LT(v->At(100, 90).getRed(), 10) << v->At(100, 90).toString();
}

// Drawn without fill: the mode "none" and a fill colour of alpha 0 leave the
// area under the curve empty; the gradient is opaque at the curve's extreme
// and clear at the centre line.
TEST_F(WTFrameTest, NoFillWithModeNoneOrATransparentColour)
{
    const std::string skip = GLTest::SkipReason();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    LoadWavetable(0, 1, [](uint64_t, uint64_t) { return 0.9f; });
    struct Case
    {
        FillMode mode;
        uint32_t fill;
        bool filled;
        const char* png;
    };
    const Case cases[] = {{FillMode::None, 0xffff8000u, false, "widgets/wt_frame_fill_none.png"},
                          {FillMode::Plain, 0x00ff8000u, false, "widgets/wt_frame_fill_clear.png"},
                          {FillMode::Gradient, 0xffff8000u, true, "widgets/wt_frame_fill_gradient.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png);
        GLTest::Window window(203, 100, QV_GRAPHICS_RESOURCES);
        auto* v = new GLTest::ReadBack<WTFrameVisualizer>("frame", &generator, Params({{"wt-pos", 1}}), Memory(), 0);
        v->GetCurveColour().SetColour(juce::Colour(0xff20c0ffu));
        v->GetFillColour().SetColour(juce::Colour(c.fill));
        v->SetFillMode(c.mode);
        window.Add(v, {0, 0, 203, 100});
        v->UpdateAfterChildrenLoading();
        window.Open();
        ASSERT_TRUE(WidgetTest::PumpUntil([&] {
            v->TriggerOpenGLRepaint();
            return v->renders.load() >= 2;
        }));
        Korvane::TestSupport::SaveArtefactPng(v->Picture(), c.png);
        // the curve at 50 + 48.5 x 0.9 = 93.65
        EXPECT_EQ(v->At(100, 93).getBlue(), 0xff) << v->At(100, 93).toString();
        if (c.filled) {
            // towards the curve nearly opaque, at the centre line clear
            EXPECT_GT(v->At(100, 88).getRed(), 180) << v->At(100, 88).toString();
            EXPECT_LT(v->At(100, 52).getRed(), 40) << v->At(100, 52).toString();
        } else {
            EXPECT_LT(v->At(100, 70).getRed(), 10) << v->At(100, 70).toString();
        }
    }
}

}  // namespace
}  // namespace OscViewTest
