// The LFO and grain shape screens in a real window on the X display (Xvfb
// with Mesa): drawn by the view's OpenGL pass, read back from the frame at
// the points that matter and saved as PNG.
#include <gtest/gtest.h>

#include <cstdlib>

#include "EnvelopeWidgetTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/widgets/filterscreens/GrainShapeScreen.h"
#include "jucekorvanelib/widgets/filterscreens/LfoShapeScreen.h"
#include "jucekorvanelib/widgets/filterscreens/TranceGateShapeScreen.h"
#include "GLReadBack.h"

namespace EnvelopeWidgetTest {
namespace {

using Korvane::JuceKorvaneLib::GrainShapeScreen;
using Korvane::JuceKorvaneLib::LfoShapeScreen;
using Korvane::JuceKorvaneLib::TranceGateShapeScreen;
using Korvane::JuceKorvaneLib::DeclarativeUI::BaseView;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;
using Korvane::JuceKorvaneLib::DeclarativeUI::UIBuilder;
using Korvane::JuceKorvaneLib::DeclarativeUI::ViewComp;
using WidgetTest::PumpUntil;
using Korvane::JuceKorvaneLib::DeclarativeUI::GetParametersAttributes;
using Korvane::JuceKorvaneLib::DeclarativeUI::ParamList;
using GLTest::ReadBack;

constexpr int kGLW = 200, kGLH = 100;

class ShapeScreenGLTest : public EnvelopeFixture
{
protected:
    void SetUp() override
    {
        EnvelopeFixture::SetUp();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
        comp.setSize(kGLW, kGLH);
    }
    // Shows `screen` (then owned by the view component), waits for frames
    // and returns its part of the frame.
    juce::Image Show(SmartComponent* screen, const std::string& png)
    {
        screen->GetForeground().SetColour(juce::Colour(0xffff2020u));
        screen->GetBorder().SetColour(juce::Colour(0xff20ff20u));
        screen->setBounds(0, 0, kGLW, kGLH);
        comp.addAndMakeVisible(screen);
        comp.AddSmartChild(screen);
        screen->AttachToParentRenderContext();
        screen->UpdateChildrenBounds();
        screen->UpdateAfterChildrenLoading();
        view = std::make_unique<BaseView>(&builder, &comp, true);
        view->setBounds(0, 0, kGLW, kGLH);
        view->addToDesktop(0);
        view->setVisible(true);
        comp.AttachToBaseView(view.get());
        EXPECT_TRUE(PumpUntil([&] { return comp.HasRenderedFrame(); })) << "no frames";
        juce::Image image = comp.TakeSnapshot().getClippedImage(screen->getBounds());
        Korvane::TestSupport::SaveArtefactPng(image, "widgets/" + png);
        return image;
    }
    void TearDown() override
    {
        view.reset();
        EnvelopeFixture::TearDown();
    }
    static bool IsCurve(juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 90; }
    // Whether a curve pixel lies within `reach` rows of image row y.
    static bool CurveNear(const juce::Image& image, int x, int y, int reach)
    {
        for (int dy = -reach; dy <= reach; ++dy)
            if (y + dy >= 0 && y + dy < image.getHeight() && IsCurve(image.getPixelAt(x, y + dy)))
                return true;
        return false;
    }

    UIBuilder builder;
    ViewComp comp{"VIEW"};
    std::unique_ptr<BaseView> view;
};

TEST_F(ShapeScreenGLTest, TheLfoCurveZeroLineAndMarker)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    P(0).value = 1.0f / 3.0f;  // the triangle
    P(1).value = 0.5f;         // even symmetry
    P(10).value = 0.5f;        // the playhead half-way
    const XmlNode* node =
        Node("<lfoscreen title=\"lfo\" draw-glow=\"0\">" + ParamChildren(0, 12, LfoShapeScreen::RoleNames()) +
             "</lfoscreen>");
    auto* s = LfoShapeScreen::Create(node, "lfo", shared);
    // The builder's order: size and colours first, then the screen's own
    // attributes.
    s->GetForeground().SetColour(juce::Colour(0xffff2020u));
    s->setBounds(0, 0, kGLW, kGLH);
    s->ReadWidgetAttributes(node, nullptr, shared);
    s->UpdateViewFromModel(0);
    s->UpdateViewFromModel(10);
    const juce::Image image = Show(s, "lfoscreen_triangle.png");
    ASSERT_TRUE(image.isValid());
    EXPECT_GE(s->GetRebuildCount(), 1u);
    EXPECT_FALSE(s->IsCurveDirty());
    // the triangle: 0 at the left, its top a quarter along, its bottom three quarters along
    // (image rows from the top; the plot spans rows 10 .. 90)
    EXPECT_TRUE(CurveNear(image, kGLW / 4, 10, 4));
    EXPECT_TRUE(CurveNear(image, 3 * kGLW / 4, 90, 4));
    EXPECT_FALSE(IsCurve(image.getPixelAt(kGLW / 4, 80)));
    // the bipolar zero line across the middle, in the border colour
    const juce::Colour zero = image.getPixelAt(kGLW / 8 + 3, kGLH / 2);
    EXPECT_GT(zero.getGreen(), 120) << zero.toString();
    // the marker half-way, back on the zero crossing
    EXPECT_TRUE(CurveNear(image, kGLW / 2, kGLH / 2, 3));
}

TEST_F(ShapeScreenGLTest, TheGrainTriangleOverItsGradient)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    P(0).nbValues = 9;
    P(0).value = 0.0f;  // the triangle
    P(1).value = 0.5f;  // its top in the middle
    using Screen = ReadBack<GrainShapeScreen>;
    auto* s = new Screen("g", &generator,
                         ParamList(GetParametersAttributes(
                             Node("<grainshapescreen title=\"g\">" +
                                  ParamChildren(0, 3, {"env-type", "env-param", "env-param-cont"}) +
                                  "</grainshapescreen>"),
                             "g", shared, "param")));
    Show(s, "grainshapescreen_triangle_snapshot.png");
    ASSERT_TRUE(PumpUntil([&] { return s->renders.load() >= 2; })) << "no frames";
    Korvane::TestSupport::SaveArtefactPng(s->Picture(), "widgets/grainshapescreen_triangle.png");
    // (rows from the bottom) the apex at the top line, the ends on the baseline
    auto curveNear = [&](int x, int y, int reach) {
        for (int dy = -reach; dy <= reach; ++dy)
            if (IsCurve(s->At(x, y + dy)))
                return true;
        return false;
    };
    EXPECT_TRUE(curveNear(kGLW / 2, 90, 3));
    EXPECT_TRUE(curveNear(5, 10, 3));
    // under the apex the translucent fill, above the slopes nothing
    const juce::Colour under = s->At(kGLW / 2, 70), over = s->At(kGLW / 4, 85);
    EXPECT_GT(under.getRed(), 20) << under.toString();
    EXPECT_LT(under.getRed(), 150) << under.toString();
    EXPECT_LT(over.getRed(), 8) << over.toString();
}

TEST_F(ShapeScreenGLTest, TheTranceGateOpensForItsShareOfTheWidth)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    P(0).nbValues = 5;
    P(0).value = 0.9f;  // the gate
    P(1).value = 0.5f;  // open for 0.475 of the curve
    using Screen = ReadBack<TranceGateShapeScreen>;
    auto* s = new Screen("t", &generator,
                         ParamList(GetParametersAttributes(
                             Node("<trancegateshapescreen title=\"t\">" +
                                  ParamChildren(0, 3, {"env-type", "env-param", "env-param-cont"}) +
                                  "</trancegateshapescreen>"),
                             "t", shared, "param")));
    Show(s, "trancegateshapescreen_gate_snapshot.png");
    ASSERT_TRUE(PumpUntil([&] { return s->renders.load() >= 2; })) << "no frames";
    Korvane::TestSupport::SaveArtefactPng(s->Picture(), "widgets/trancegateshapescreen_gate.png");
    EXPECT_EQ(s->GetShapeNumber(), 4);
    // (rows from the bottom) open: the top line at 90 and the fill under it;
    // closed: the baseline at 10 and nothing above it
    const int open = kGLW / 4, closed = 3 * kGLW / 4;
    EXPECT_TRUE(IsCurve(s->At(open, 90))) << s->At(open, 90).toString();
    EXPECT_GT(s->At(open, 70).getRed(), 8) << s->At(open, 70).toString();
    EXPECT_TRUE(IsCurve(s->At(closed, 10))) << s->At(closed, 10).toString();
    EXPECT_LT(s->At(closed, 50).getRed(), 8) << s->At(closed, 50).toString();
}

}  // namespace
}  // namespace EnvelopeWidgetTest
