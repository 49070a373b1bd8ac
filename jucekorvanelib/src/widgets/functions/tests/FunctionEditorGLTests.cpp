// The function editor in a real window on the X display (Xvfb with Mesa in
// CI): its curve drawn by the tracer program in the editor's OpenGL pass,
// with the playback marker, read back through the editor's snapshot.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "FunctionTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "basictools/Resources.h"
#include "testsupport/Artefacts.h"

namespace FunctionTest {
namespace {

class FunctionGLTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
        EditorFixture::SetUp();
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
        comp.setSize(520, 160);
    }
    void TearDown() override
    {
        view.reset();
        EditorFixture::TearDown();
    }
    // An editor of 500 x 140 at (10, 10) in the view, with the attributes,
    // bound to the record and the main feedback parameters.
    ParamDataFunctionEditor* Place(FunctionEditorAttributes attributes)
    {
        ParamList list;
        list.generator = builder.get();
        list.names = {"function-data", "feedback-phase", "feedback-next-segment-index"};
        list.ids = {kData, kPhase, kSegment};
        auto* e = new ParamDataFunctionEditor("fe", list, attributes, nullptr, nullptr);
        e->setBounds(kPlaced);
        comp.addAndMakeVisible(e);
        comp.AddSmartChild(e);
        e->AttachToParentRenderContext();
        e->UpdateAfterChildrenLoading();
        e->UpdateChildrenBounds();
        editor = e;
        return e;
    }
    bool Open()
    {
        view = std::make_unique<BaseView>(builder.get(), &comp, true);
        view->setBounds(0, 0, 520, 160);
        view->addToDesktop(0);
        view->setVisible(true);
        comp.AttachToBaseView(view.get());
        // Frames drawn with the editor where it was placed, in a view of its
        // size at scale 1 (the view lays its children out again as it
        // attaches); false when no frame comes at all.
        const bool placed = WidgetTest::PumpUntil([&] {
            return editor->GetRenderCount() >= 2 && editor->getBounds() == kPlaced &&
                   comp.getLocalBounds() == view->getLocalBounds() && editor->GetScaleFactor() == 1.0f;
        });
        if (editor->GetRenderCount() == 0)
            return false;
        EXPECT_TRUE(placed) << "waited for frames of the editor where it was placed: " << Geometry();
        return true;
    }
    // Where the editor and its view are, for a failure's message.
    std::string Geometry() const
    {
        return "editor at " + editor->getBounds().toString().toStdString() + " scale " +
               std::to_string(editor->GetScaleFactor()) + ", view " + comp.getBounds().toString().toStdString() +
               ", window " + (view ? view->getBounds().toString().toStdString() : std::string("none"));
    }

    const juce::Rectangle<int> kPlaced{10, 10, 500, 140};
    ViewComp comp{"VIEW"};
    std::unique_ptr<BaseView> view;
};

bool Reddish(juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90;
}

bool Greenish(juce::Colour c)
{
    return c.getGreen() > 150 && c.getRed() < 120;
}

TEST_F(FunctionGLTest, TheTracerDrawsTheCurveWithItsFillAndThePlaybackMarkerOnIt)
{
    FunctionEditorAttributes a;
    a.pointSize = 20;
    a.segmentHandleSize = 10;
    a.curveColour = 0xFFFF0000u;
    a.feedbackColour = 0xFF00FF00u;
    a.feedbackType = FunctionEditorAttributes::kVerticalBar;
    a.feedbackWidth = 20.0f;
    ParamDataFunctionEditor* e = Place(a);
    // a level line at 0.5 (one point of a wrapping function)
    Load(Record({{0.5f, 0.5f, 0.5f}}));
    if (!Open())
        GTEST_SKIP() << "no OpenGL frames";
    SCOPED_TRACE(Geometry());
    RootRenderContext* ctx = e->GetRenderContext();
    ASSERT_NE(ctx, nullptr);
    EXPECT_TRUE(ctx->HasProgram(FunctionEditor::kTracerShader));

    const juce::Image plain = e->TakeSnapshot();
    Korvane::TestSupport::SaveArtefactPng(plain, "widgets/function_editor_gl_line.png");
    ASSERT_EQ(plain.getWidth(), 500);
    // the line at y = 70 across the inner width, nothing red well above it
    for (const int x : {40, 125, 250, 375, 460}) {
        SCOPED_TRACE(x);
        bool found = false;
        for (int y = 67; y <= 73 && !found; ++y)
            found = Reddish(plain.getPixelAt(x, y));
        EXPECT_TRUE(found) << plain.getPixelAt(x, 70).toString();
        EXPECT_FALSE(Reddish(plain.getPixelAt(x, 30))) << plain.getPixelAt(x, 30).toString();
        EXPECT_FALSE(Greenish(plain.getPixelAt(x, 70)));
    }

    // the marker, on the segment from the point to itself one period later,
    // a quarter of the way: x = 250 + 0.25 * 480 - 480 = -110 wraps to 370
    SetValue(kPhase, 0.25f);
    SetIndex(kSegment, 1);
    EXPECT_FLOAT_EQ(e->GetPublishedFeedbackX(1), 370.0f);
    const int rendered = static_cast<int>(e->GetRenderCount());
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return static_cast<int>(e->GetRenderCount()) > rendered; }));
    const juce::Image marked = e->TakeSnapshot();
    Korvane::TestSupport::SaveArtefactPng(marked, "widgets/function_editor_gl_marker.png");
    bool onMarker = false;
    for (int y = 66; y <= 74 && !onMarker; ++y)
        onMarker = Greenish(marked.getPixelAt(370, y));
    EXPECT_TRUE(onMarker) << marked.getPixelAt(370, 70).toString();
    bool farRed = false;
    for (int y = 66; y <= 74 && !farRed; ++y)
        farRed = Reddish(marked.getPixelAt(125, y));
    EXPECT_TRUE(farRed);

    // segment 0 hides the marker whatever the phase
    SetIndex(kSegment, 0);
    const int again = static_cast<int>(e->GetRenderCount());
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return static_cast<int>(e->GetRenderCount()) > again; }));
    const juce::Image hidden = e->TakeSnapshot();
    for (int y = 66; y <= 74; ++y)
        EXPECT_FALSE(Greenish(hidden.getPixelAt(370, y))) << y;
}

TEST_F(FunctionGLTest, AFunctionOfSeventyTwoPointsIsDrawnInChunksWithoutGaps)
{
    FunctionEditorAttributes a;
    a.pointSize = 20;
    a.segmentHandleSize = 10;
    a.pointsLimit = 72;
    a.edgeContinuity = false;
    ParamDataFunctionEditor* e = Place(a);
    std::vector<std::array<float, 3>> t;
    for (int i = 0; i < 72; ++i)
        t.push_back({static_cast<float>(i) / 71.0f, (i % 2) ? 0.8f : 0.2f, (i % 3) ? 0.5f : 0.3f});
    Load(Record(t));
    // more than one chunk of 64 vertices
    EXPECT_GT(e->GetPublishedPolyline().size() / 2, 128u);
    if (!Open())
        GTEST_SKIP() << "no OpenGL frames";
    const juce::Image image = e->TakeSnapshot();
    Korvane::TestSupport::SaveArtefactPng(image, "widgets/function_editor_gl_72points.png");
    // every column of the inner width holds some of the curve's colour
    int empty = 0;
    for (int x = 12; x < 488; ++x) {
        bool any = false;
        for (int y = 10; y < 130 && !any; ++y)
            any = Reddish(image.getPixelAt(x, y));
        empty += any ? 0 : 1;
    }
    EXPECT_EQ(empty, 0);
}

}  // namespace
}  // namespace FunctionTest
