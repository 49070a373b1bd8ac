// The sample markers drawn by the OpenGL pass of a real window on the X
// display (Xvfb with Mesa) and read back.
#include <cstdlib>
#include <string>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "SampleTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/widgets/samples/SampleMarker.h"
#include "testsupport/Artefacts.h"

namespace SampleTest {
namespace {

using Korvane::JuceKorvaneLib::SampleMarker;
using WidgetTest::PumpUntil;

TEST_F(SampleBuilderFixture, TheMarkersAreDrawnThroughOpenGL)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
    Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
    constexpr int kW = 200, kH = 100;
    const char* names[] = {"ss", "se", "ls", "le", "la", "tp"};
    std::vector<int> ids;
    std::vector<std::string> roles;
    for (int i = 0; i < 6; ++i) {
        builder->AddParam(20 + i, names[i], {}, 0.0f);
        ids.push_back(20 + i);
        roles.push_back(SampleMarker::RoleNames()[static_cast<std::size_t>(i)]);
    }
    // The tune line at x = 55 crosses the sample start's handle.
    const float values[] = {0.25f, 0.75f, 0.4f, 0.6f, 1.0f, 0.275f};
    for (int i = 0; i < 6; ++i)
        builder->params[20 + i].value = values[i];

    UIBuilder viewBuilder;
    ViewComp comp{"VIEW"};
    comp.setSize(kW, kH);
    auto* marker = new SampleMarker("m", builder.get(), ids, roles);
    marker->mSampleMarkerColour = juce::Colour(0xffff0000u);
    marker->mMarkerColours = {juce::Colour(0xffff0000u), juce::Colour(0xffff0000u), juce::Colour(0xff00ff00u),
                              juce::Colour(0xff00ff00u)};
    marker->mLoopFillColour = juce::Colour(0xff0000ffu);
    marker->setBounds(0, 0, kW, kH);
    comp.addAndMakeVisible(marker);
    comp.AddSmartChild(marker);
    marker->AttachToParentRenderContext();
    marker->UpdateViewFromModel(-1);
    ASSERT_TRUE(marker->IsOpenGLRendered());
    auto view = std::make_unique<BaseView>(&viewBuilder, &comp, true);
    view->setBounds(0, 0, kW, kH);
    view->addToDesktop(0);
    view->setVisible(true);
    comp.AttachToBaseView(view.get());
    // The view draws only when something asks for a frame: ask while waiting.
    const auto framesAfter = [&](uint64_t count) {
        return PumpUntil([&] {
            if (comp.GetRenderedFrameCount() >= count)
                return true;
            marker->TriggerOpenGLRepaint();
            return false;
        });
    };
    ASSERT_TRUE(framesAfter(3)) << "no frames";

    const juce::Image image = comp.TakeSnapshot();
    ASSERT_TRUE(image.isValid());
    Korvane::TestSupport::SaveArtefactPng(image, "widgets/samplemarker_gl.png");
    // The sample start's line at x = 50, the loop start's at 80 (active:
    // opaque green), the loop filled blue between 80 and 120, the sample
    // end's line at 150; outside the play range the light grey fill.
    struct Case
    {
        int x, y;
        bool red, green, blue;
    };
    for (const Case& c : {Case{50, 50, true, false, false}, Case{150, 50, true, false, false},
                          Case{80, 50, false, true, false}, Case{100, 50, false, false, true},
                          Case{65, 50, false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const juce::Colour p = image.getPixelAt(c.x, c.y);
        EXPECT_EQ(p.getRed() > 200, c.red) << p.toString();
        EXPECT_EQ(p.getGreen() > 200, c.green) << p.toString();
        EXPECT_EQ(p.getBlue() > 200, c.blue) << p.toString();
    }
    // The start's handle points right at the top: 10 px wide at mid-height of the handle.
    EXPECT_GT(image.getPixelAt(56, 7).getRed(), 200);
    EXPECT_LT(image.getPixelAt(56, 40).getRed(), 100);
    // The tune line is drawn over the handle: its white lightens the red.
    const juce::Colour crossing = image.getPixelAt(55, 5);
    EXPECT_GT(crossing.getRed(), 200) << crossing.toString();
    EXPECT_GT(crossing.getGreen(), 60) << crossing.toString();
    // The grey of the fill outside lightens what is under it, left of the start.
    const juce::Colour outside = image.getPixelAt(20, 50), inside = image.getPixelAt(65, 50);
    EXPECT_GT(outside.getRed(), inside.getRed()) << outside.toString() << " " << inside.toString();

    // A drag redraws: the start moved to 0.1 (x = 20).
    builder->params[20].value = 0.1f;
    marker->UpdateViewFromModel(20);
    const uint64_t frames = comp.GetRenderedFrameCount();
    // The move itself asks for the frame that shows it.
    ASSERT_TRUE(PumpUntil([&] { return comp.GetRenderedFrameCount() >= frames + 1; }));
    const juce::Image moved = comp.TakeSnapshot();
    EXPECT_GT(moved.getPixelAt(20, 50).getRed(), 200);
    EXPECT_LT(moved.getPixelAt(50, 50).getRed(), 100);
    view.reset();
}

// A derived marker draws before and after the markers of each frame, in the
// frame's pixel projection: its white square drawn after them covers the
// sample start's line at the top left.
class FramedMarker : public SampleMarker
{
public:
    using SampleMarker::SampleMarker;
    void BeforeDrawMarkers(int width, int height) override { steps.push_back({"before", width, height}); }
    void AfterDrawMarkers(int width, int height) override
    {
        steps.push_back({"after", width, height});
        using namespace juce::gl;
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        glVertex2f(40.0f, 0.0f);
        glVertex2f(60.0f, 0.0f);
        glVertex2f(60.0f, 20.0f);
        glVertex2f(40.0f, 20.0f);
        glEnd();
    }
    struct Step
    {
        std::string name;
        int width, height;
    };
    std::vector<Step> steps;
};

TEST_F(SampleBuilderFixture, DerivedMarkersDrawBeforeAndAfterTheMarkers)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
    Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
    constexpr int kW = 200, kH = 100;
    std::vector<int> ids;
    std::vector<std::string> roles;
    for (int i = 0; i < 2; ++i) {
        builder->AddParam(20 + i, i == 0 ? "ss" : "se", {}, i == 0 ? 0.25f : 0.75f);
        ids.push_back(20 + i);
        roles.push_back(SampleMarker::RoleNames()[static_cast<std::size_t>(i)]);
    }
    UIBuilder viewBuilder;
    ViewComp comp{"VIEW"};
    comp.setSize(kW, kH);
    auto* marker = new FramedMarker("m", builder.get(), ids, roles);
    marker->mMarkerColours = {juce::Colour(0xffff0000u), juce::Colour(0xffff0000u), juce::Colour(0xff00ff00u),
                              juce::Colour(0xff00ff00u)};
    marker->setBounds(0, 0, kW, kH);
    // The pointer of the shared X display, which other tests move, must not
    // light a marker in its hover colour: this case is about the drawing.
    marker->setInterceptsMouseClicks(false, false);
    comp.addAndMakeVisible(marker);
    comp.AddSmartChild(marker);
    marker->AttachToParentRenderContext();
    marker->UpdateViewFromModel(-1);
    auto view = std::make_unique<BaseView>(&viewBuilder, &comp, true);
    view->setBounds(0, 0, kW, kH);
    view->addToDesktop(0);
    view->setVisible(true);
    comp.AttachToBaseView(view.get());
    ASSERT_TRUE(PumpUntil([&] {
        if (comp.GetRenderedFrameCount() >= 3)
            return true;
        marker->TriggerOpenGLRepaint();
        return false;
    })) << "no frames";
    const juce::Image image = comp.TakeSnapshot();
    Korvane::TestSupport::SaveArtefactPng(image, "widgets/samplemarker_framed_gl.png");
    ASSERT_GE(marker->steps.size(), 2u);
    for (std::size_t i = 0; i < marker->steps.size(); ++i) {
        EXPECT_EQ(marker->steps[i].name, i % 2 == 0 ? "before" : "after") << i;
        EXPECT_EQ(marker->steps[i].width, kW);
        EXPECT_EQ(marker->steps[i].height, kH);
    }
    // Over the start's line (x = 50) the square, below it the line.
    EXPECT_GT(image.getPixelAt(50, 10).getGreen(), 200) << image.getPixelAt(50, 10).toString();
    EXPECT_GT(image.getPixelAt(50, 50).getRed(), 200);
    EXPECT_LT(image.getPixelAt(50, 50).getGreen(), 100);
    view.reset();
}

}  // namespace
}  // namespace SampleTest
