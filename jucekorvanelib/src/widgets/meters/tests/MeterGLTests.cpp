// The circular bands viewer in a real editor window on the X display (Xvfb
// with Mesa): drawn by the view's OpenGL pass, read back from the frame
// buffer at the points that matter and saved as PNG.
#include <gtest/gtest.h>

#include "GLReadBack.h"

#include <cstdlib>
#include <mutex>

#include "SliderTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/meters/CircularBandsViewer.h"
#include "testsupport/Artefacts.h"

namespace MeterGLTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using namespace juce::gl;

constexpr int kSide = 200;

using GLTest::ReadBack;

class CircularBandsGLTest : public SliderTest::SliderFixture
{
protected:
    void SetUp() override
    {
        SliderTest::SliderFixture::SetUp();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
    }
};

TEST_F(CircularBandsGLTest, EqualBandsDrawARingOfTheirRadiusWithTheGlowInside)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    using Viewer = ReadBack<CircularBandsViewer>;
    ParamList list;
    list.names = {"Band0", "Band1", "Band2", "Band3"};
    list.ids = {0, 1, 2, 3};
    list.generator = &generator;
    for (int i = 0; i < 4; ++i)
        P(i).value = 0.5f;
    std::vector<std::string> names{"Band0", "Band1", "Band2", "Band3"};
    auto* viewer = new Viewer("bands", &generator, list.WithParamNames(names), 4, juce::Colour(0xFFFF2020));
    UIBuilder builder;
    ViewComp comp{"VIEW"};
    comp.setSize(kSide, kSide);
    viewer->setBounds(0, 0, kSide, kSide);
    comp.addAndMakeVisible(viewer);
    comp.AddSmartChild(viewer);
    viewer->AttachToParentRenderContext();
    auto view = std::make_unique<BaseView>(&builder, &comp, true);
    view->setBounds(0, 0, kSide, kSide);
    view->addToDesktop(0);
    view->setVisible(true);
    comp.AttachToBaseView(view.get());
    viewer->UpdateChildrenBounds();
    const int seen = viewer->renders.load();
    // The frame the change asked for, then one asked for after it.
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return viewer->renders.load() > seen; })) << "no frames";
    viewer->TriggerOpenGLRepaint();
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return viewer->renders.load() >= seen + 2; })) << "no frames";
    Korvane::TestSupport::SaveArtefactPng(viewer->Picture(), "widgets/circular_bands.png");
    // The outline on the circle of radius 0.2475 x 200 = 49.5, red at alpha
    // 223 over black; the glow inside, fainter at the centre than at the rim;
    // nothing outside.
    const int c = kSide / 2;
    bool ring = false;
    for (int d = -2; d <= 2; ++d)
        ring = ring || viewer->At(c + 49 + d, c).getRed() > 150;
    EXPECT_TRUE(ring) << viewer->At(c + 49, c).toString();
    const juce::Colour centre = viewer->At(c, c), rim = viewer->At(c + 44, c);
    EXPECT_GT(rim.getRed(), centre.getRed()) << centre.toString() << " " << rim.toString();
    EXPECT_GT(centre.getRed(), 0) << centre.toString();
    EXPECT_LT(centre.getGreen(), 40) << centre.toString();
    EXPECT_EQ(viewer->At(c + 80, c).getRed(), 0);
    EXPECT_EQ(viewer->At(c, c + 80).getRed(), 0);

    // All bands at 0: the level is 0 and nothing shows.
    for (int i = 0; i < 4; ++i)
        P(i).value = 0.0f;
    viewer->UpdateViewFromModel(0);
    const int now = viewer->renders.load();
    // The frame the change asked for, then one asked for after it.
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return viewer->renders.load() > now; })) << "no frames";
    viewer->TriggerOpenGLRepaint();
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return viewer->renders.load() >= now + 2; })) << "no frames";
    EXPECT_EQ(viewer->At(c + 7, c).getRed(), 0);
    EXPECT_EQ(viewer->At(c, c).getRed(), 0);
    view.reset();
}

}  // namespace
}  // namespace MeterGLTest
