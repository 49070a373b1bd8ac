// The reverb screen: its box at the size extremes, the faces' tint painted
// into images (kept as artefacts), the short list refused and the element
// built by the real builder.
#include "BuilderTestSupport.h"
#include "EnvelopeWidgetTestSupport.h"
#include "jucekorvanelib/widgets/eqscreens/ReverbScreen.h"

namespace EnvelopeWidgetTest::Reverb {
namespace {

using Korvane::JuceKorvaneLib::ReverbScreen;
using Korvane::TestSupport::PaintAndSave;

TEST(ReverbFormulas, TheBoxGrowsFromHalfToFullSize)
{
    struct Case
    {
        float s0;
        juce::Rectangle<int> front, back;
    };
    // 200 x 100: at s0 = 0, c = 50, d = 5, e = 25, h = 100, l = 10, x0 = 50,
    // x1 = 9 + 10 + 50; at s0 = 1, c = 100, d = 10, e = 0, h = 200, l = 20.
    const Case cases[] = {
        {0.0f, {50, 30, 90, 45}, {69, 25, 81, 40}},
        {1.0f, {0, 10, 180, 90}, {38, 0, 162, 81}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s0);
        const ReverbScreen::Box box = ReverbScreen::BoxOf(200, 100, c.s0);
        EXPECT_EQ(box.front, c.front);
        EXPECT_EQ(box.back, c.back);
    }
    EXPECT_EQ(ReverbScreen::FaceAlpha(0.0f), 0);
    EXPECT_EQ(ReverbScreen::FaceAlpha(-1.0f), 0);
    EXPECT_EQ(ReverbScreen::FaceAlpha(1.0f), 128);
    EXPECT_EQ(ReverbScreen::FaceAlpha(0.5f), 64);
}

class ReverbScreenTest : public EnvelopeFixture
{
protected:
    std::unique_ptr<ReverbScreen> Make(int count)
    {
        std::unique_ptr<ReverbScreen> r(ReverbScreen::Create(
            Node("<reverb-screen title=\"rv\" color=\"ff40e0a0\">" + ParamChildren(4, count) + "</reverb-screen>"),
            "rv", shared));
        r->setBounds(0, 0, 200, 100);
        return r;
    }
};

// Tint 1 fills the faces at alpha 128, tint 0 leaves them empty; the
// outline is in the colour.
TEST_F(ReverbScreenTest, TheTintFillsTheFacesAtHalfOpacity)
{
    P(4).value = 1.0f;
    P(5).value = 1.0f;
    auto r = Make(2);
    const juce::Image full = PaintAndSave(*r, "widgets/reverb-screen.png");
    // Inside the front face, away from the back face's edges.
    const juce::Colour face = full.getPixelAt(20, 80);
    EXPECT_EQ(face.getAlpha(), 128);
    EXPECT_NEAR(face.getRed(), 0x40, 2);
    EXPECT_NEAR(face.getGreen(), 0xe0, 2);
    EXPECT_NEAR(face.getBlue(), 0xa0, 2);
    // The bottom edge of the front face lies on the pixel boundary at
    // y = 100: its 1 px outline covers half of row 99, over the fill.
    EXPECT_GT(full.getPixelAt(100, 99).getAlpha(), 180);
    Set(*r, 5, 0.0f);
    const juce::Image empty = PaintAndSave(*r, "widgets/reverb-screen-untinted.png");
    EXPECT_EQ(empty.getPixelAt(20, 80).getAlpha(), 0);
    EXPECT_EQ(empty.getPixelAt(100, 99).getAlpha(), 128);
    // Half size: nothing at the old corner.
    Set(*r, 4, 0.0f);
    Set(*r, 5, 1.0f);
    const juce::Image half = PaintAndSave(*r, "widgets/reverb-screen-small.png");
    EXPECT_EQ(half.getPixelAt(20, 80).getAlpha(), 0);
    EXPECT_EQ(half.getPixelAt(60, 60).getAlpha(), 128);
}

TEST_F(ReverbScreenTest, AListShorterThanTwoIsRefused)
{
    EXPECT_EQ(Message([&] { Make(1); }), "[ReverbScreen] rv: 2 parameters needed, the list holds 1");
    EXPECT_EQ(Message([&] { Make(0); }), "[ReverbScreen] rv: 2 parameters needed, the list holds 0");
    EXPECT_EQ(Message([&] { Make(2); }), "no error");
}

class ReverbBuilderTest : public BuilderTest::BuilderFixture
{
};

TEST_F(ReverbBuilderTest, TheElementBuildsAndAShortListFailsTheBuild)
{
    builder->AddParam(0, "size", {}, 1.0f);
    builder->AddParam(1, "tint", {}, 0.5f);
    ASSERT_TRUE(Build("<rootnode><components><reverb-screen title=\"rv\" w=\"100\" h=\"60\">"
                      "<multiple_params param=\"size\"/><multiple_params param=\"tint\"/>"
                      "</reverb-screen></components></rootnode>"))
        << Error();
    auto* r = dynamic_cast<ReverbScreen*>(Comp("rv"));
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->GetTint(), 0.5f);
    NewBuilder();
    builder->AddParam(0, "size", {}, 1.0f);
    EXPECT_FALSE(Build("<rootnode><components><reverb-screen title=\"rv\" param=\"size\"/>"
                       "</components></rootnode>"));
    EXPECT_NE(Error().find("[ReverbScreen] rv: 2 parameters needed, the list holds 1"), std::string::npos) << Error();
}

}  // namespace
}  // namespace EnvelopeWidgetTest::Reverb
