// The distortion screen: its steepness table, the curve over the quartered
// background painted into images (kept as artefacts), the drive followed
// from the parameter and the element built by the real builder.
#include <cmath>

#include "BuilderTestSupport.h"
#include "EnvelopeWidgetTestSupport.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/eqscreens/DistortionScreen.h"

namespace EnvelopeWidgetTest::Distortion {
namespace {

using Korvane::JuceKorvaneLib::DistortionScreen;
using Korvane::TestSupport::PaintAndSave;

TEST(DistortionFormulas, TheSteepnessFollowsTheDriveTable)
{
    struct Case
    {
        float drive, k;
    };
    for (const Case& c : {Case{-0.2f, 1.0f}, Case{0.0f, 1.0f}, Case{0.1f, 1.2f}, Case{0.55f, 2.8f},
                          Case{0.95f, 5.725f}, Case{1.0f, 6.0f}, Case{3.0f, 6.0f}}) {
        SCOPED_TRACE(c.drive);
        EXPECT_NEAR(DistortionScreen::Steepness(c.drive), c.k, 1e-5);
    }
    // From the bottom left through the middle to the top right.
    const float W = 200, H = 103, e = 3;
    EXPECT_NEAR(DistortionScreen::CurveY(100, W, H, e, 2.8f), (H - 3) * 0.5f + 3, 1e-4);
    EXPECT_NEAR(DistortionScreen::CurveY(0, W, H, e, 6.0f), (std::tanh(6.0f) + 1) * (H - 3) * 0.5f + 3, 1e-4);
    EXPECT_GT(DistortionScreen::CurveY(0, W, H, e, 6.0f), H - 1);
    EXPECT_LT(DistortionScreen::CurveY(199, W, H, e, 6.0f), e + 1);
}

class DistortionScreenTest : public EnvelopeFixture
{
protected:
    std::unique_ptr<DistortionScreen> Make(int w, int h)
    {
        std::unique_ptr<DistortionScreen> d(DistortionScreen::Create(
            Node("<distortion-screen title=\"ds\" param=\"p3\"/>"), "ds", shared));
        d->SetBackgroundColour(juce::Colour(0xff202830));
        d->GetForeground().SetColour(juce::Colour(0xffff5020));
        d->setBounds(0, 0, w, h);
        return d;
    }
};

// The four quarters in the background colour with a cross of 3 px gaps,
// the curve in the foreground colour through the centre; the drive comes
// from the parameter.
TEST_F(DistortionScreenTest, PaintsTheQuartersAndTheCurveOfTheDrive)
{
    P(3).value = 0.55f;
    auto d = Make(200, 120);
    EXPECT_FLOAT_EQ(d->GetDrive(), 0.55f);
    const juce::Image image = PaintAndSave(*d, "widgets/distortion-screen.png");
    EXPECT_EQ(image.getPixelAt(20, 20).getARGB(), 0xff202830u);
    EXPECT_EQ(image.getPixelAt(180, 100).getARGB(), 0xff202830u);
    // The gaps: the middle columns and rows, away from the curve.
    EXPECT_EQ(image.getPixelAt(100, 5).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(5, 60).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(100, 60).getARGB(), 0xffff5020u);
    // At drive 0.55 (k = 2.8) the curve at a quarter of the width.
    const int y = static_cast<int>(std::lround(DistortionScreen::CurveY(50, 200, 120, 3, 2.8f)));
    EXPECT_EQ(image.getPixelAt(50, y).getARGB(), 0xffff5020u);

    Set(*d, 3, 1.0f);
    EXPECT_FLOAT_EQ(d->GetDrive(), 1.0f);
    const juce::Image steep = PaintAndSave(*d, "widgets/distortion-screen-full-drive.png");
    // Steeper: at 40 % of the width the curve is much nearer the bottom.
    const int yGentle = static_cast<int>(std::lround(DistortionScreen::CurveY(80, 200, 120, 3, 2.8f)));
    const int ySteep = static_cast<int>(std::lround(DistortionScreen::CurveY(80, 200, 120, 3, 6.0f)));
    EXPECT_EQ(steep.getPixelAt(80, ySteep).getARGB(), 0xffff5020u);
    EXPECT_EQ(image.getPixelAt(80, yGentle).getARGB(), 0xffff5020u);
    EXPECT_GT(ySteep, yGentle + 10);
}

TEST_F(DistortionScreenTest, AScreenOfNoWidthDrawsNoCurve)
{
    auto d = Make(0, 50);
    juce::Image image(juce::Image::ARGB, 4, 50, true);
    juce::Graphics g(image);
    d->PaintContent(g);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0);
    EXPECT_FLOAT_EQ(d->GetLineWidth(), 3.0f);
}

// Under a root scale of 2 a resize makes the gaps and the stroke 6 px.
TEST_F(DistortionScreenTest, TheRootScaleWidensTheGapsAndTheStroke)
{
    Korvane::JuceKorvaneLib::RootRenderContext context;
    context.mUIScale = 2.0f;
    auto d = Make(200, 120);
    d->SetRootContext(&context);
    d->setBounds(0, 0, 200, 121);
    EXPECT_FLOAT_EQ(d->GetLineWidth(), 6.0f);
    const juce::Image image = PaintAndSave(*d, "widgets/distortion-screen-scale-2.png");
    // Quarters (200 - 6) / 2 = 97 wide: the gap is columns 97 to 102.
    EXPECT_EQ(image.getPixelAt(96, 5).getARGB(), 0xff202830u);
    for (int x = 97; x < 103; ++x)
        EXPECT_EQ(image.getPixelAt(x, 5).getAlpha(), 0) << x;
    EXPECT_EQ(image.getPixelAt(103, 5).getARGB(), 0xff202830u);
    d->SetRootContext(nullptr);
}

class DistortionBuilderTest : public BuilderTest::BuilderFixture
{
};

TEST_F(DistortionBuilderTest, TheElementIsBoundToItsParameter)
{
    builder->AddParam(0, "drive", {}, 0.3f);
    ASSERT_TRUE(Build("<rootnode><components><distortion-screen title=\"ds\" w=\"100\" h=\"60\" param=\"drive\"/>"
                      "</components></rootnode>"))
        << Error();
    auto* d = dynamic_cast<DistortionScreen*>(Comp("ds"));
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->GetDrive(), 0.3f);
}

}  // namespace
}  // namespace EnvelopeWidgetTest::Distortion
