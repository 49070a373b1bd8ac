// The waveform display: its shapes as tables, the shape index and phase
// taken from the parameters, the picture painted into images (kept as
// artefacts) and the element built by the real builder.
#include <cmath>
#include <stdexcept>

#include "BuilderTestSupport.h"
#include "EnvelopeWidgetTestSupport.h"
#include "jucekorvanelib/widgets/eqscreens/WaveformDisplay.h"

namespace EnvelopeWidgetTest::Waveform {
namespace {

using Korvane::JuceKorvaneLib::WaveformDisplay;
using Korvane::TestSupport::PaintAndSave;

TEST(WaveformShapes, OnePeriodOfEachShape)
{
    struct Case
    {
        int shape;
        bool centered;
        std::vector<float> expected;  // at x = 0, 1/4, 1/2, 3/4
    };
    const Case cases[] = {
        {0, true, {0, 1, 0, -1}},     {0, false, {0, -1, 0, 1}},   // the sine inverted
        {1, true, {-1, 0, 1, 0}},     {1, false, {1, 0, -1, 0}},   // half a period later
        {2, true, {0, 0.5f, -1, -0.5f}}, {2, false, {-1, -0.5f, 0, 0.5f}},
        {3, true, {0, -0.5f, 1, 0.5f}},  {3, false, {1, 0.5f, 0, -0.5f}},
        {4, true, {1, 1, -1, -1}},    {4, false, {-1, -1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shape) + (c.centered ? " centred" : ""));
        const std::vector<float> v = WaveformDisplay::ShapeValues(c.shape, 4, 0, c.centered);
        ASSERT_EQ(v.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(v[i], c.expected[i], 1e-5) << i;
    }
    // The phase shifts the period; other shapes and no width give nothing.
    EXPECT_NEAR(WaveformDisplay::ShapeValues(0, 4, 0.25f, true)[0], 1, 1e-5);
    EXPECT_TRUE(WaveformDisplay::ShapeValues(5, 4, 0, true).empty());
    EXPECT_TRUE(WaveformDisplay::ShapeValues(0, 0, 0, true).empty());
}

class WaveformDisplayTest : public EnvelopeFixture
{
protected:
    std::unique_ptr<WaveformDisplay> Make(const std::string& attributes = "")
    {
        std::unique_ptr<WaveformDisplay> w(WaveformDisplay::Create(
            Node("<waveformdisplay title=\"wf\" " + attributes + ">" + ParamChildren(6, 2, {"WaveForm", "Phase"}) +
                 "</waveformdisplay>"),
            "wf", shared));
        w->setBounds(0, 0, 200, 80);
        w->UpdateAfterChildrenLoading();
        return w;
    }
};

// 1.0 is the square, 0.2 still the sine, 0.25 the triangle; the phase is
// the normalized value.
TEST_F(WaveformDisplayTest, TheShapeIndexAndPhaseFollowTheParameters)
{
    auto w = Make();
    struct Case
    {
        float value;
        int shape;
    };
    for (const Case& c : {Case{1.0f, 4}, Case{0.2f, 0}, Case{0.25f, 1}, Case{0.5f, 2}, Case{0.74f, 2}}) {
        SCOPED_TRACE(c.value);
        Set(*w, 6, c.value);
        EXPECT_EQ(w->GetWaveForm(), c.shape);
    }
    Set(*w, 7, 0.3f);
    EXPECT_FLOAT_EQ(w->GetPhase(), 0.3f);
    EXPECT_EQ(w->GetWaveForm(), 2);
}

TEST_F(WaveformDisplayTest, AnUnboundIdIsTheMapLookupsOutOfRangeError)
{
    auto w = Make();
    const int before = w->GetWaveForm();
    try {
        w->UpdateViewFromModel(99);
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
    EXPECT_EQ(w->GetWaveForm(), before);
}

// Painted: the axes in their colour, the square's top 5 px below the top
// edge; nothing but the axes for an unknown shape or no width.
TEST_F(WaveformDisplayTest, PaintsTheAxesAndTheWave)
{
    auto w = Make("axis_color=\"ff808080\" wave_color=\"ff20c0ff\"");
    Set(*w, 6, 1.0f);  // square
    ASSERT_EQ(w->GetWaveForm(), 4);
    const juce::Image image = PaintAndSave(*w, "widgets/waveformdisplay.png");
    EXPECT_EQ(image.getPixelAt(30, 40).getARGB(), 0xff808080u);   // horizontal axis
    // The square's jump at the middle is drawn over the centre axis.
    EXPECT_GT(image.getPixelAt(100, 20).getBlue(), 0xc0);
    // The square at +1 in the first half is drawn at y = 75 (5 px above the
    // bottom), at -1 in the second half at y = 5.
    const juce::Colour high = image.getPixelAt(50, 75), low = image.getPixelAt(150, 5);
    EXPECT_GT(high.getAlpha(), 200);
    EXPECT_GT(low.getAlpha(), 200);
    EXPECT_GT(high.getBlue(), high.getRed());
    // Below the first half's line (towards the bottom edge) lies the
    // translucent fill.
    EXPECT_LT(image.getPixelAt(50, 60).getAlpha(), 200);

    auto none = Make("axis_color=\"ff808080\" wave_color=\"ff20c0ff\"");
    none->mWaveForm = 7;
    const juce::Image axes = PaintAndSave(*none, "widgets/waveformdisplay-no-shape.png");
    EXPECT_EQ(axes.getPixelAt(50, 75).getAlpha(), 0);
    EXPECT_EQ(axes.getPixelAt(30, 40).getARGB(), 0xff808080u);
    EXPECT_EQ(axes.getPixelAt(100, 20).getARGB(), 0xff808080u);  // centre axis
}

TEST_F(WaveformDisplayTest, ListsOfDifferentLengthsAreRefused)
{
    EXPECT_THROW(WaveformDisplay("wf", &generator, {1, 2}, {"WaveForm"}), std::runtime_error);
}

class WaveformBuilderTest : public BuilderTest::BuilderFixture
{
};

TEST_F(WaveformBuilderTest, TheElementFollowsItsShapeParameter)
{
    builder->AddParam(0, "lfo shape", {}, 0.25f);
    ASSERT_TRUE(Build("<rootnode><components><waveformdisplay title=\"wf\" w=\"100\" h=\"40\" centered=\"0\">"
                      "<multiple_params param=\"lfo shape\" title=\"WaveForm\"/></waveformdisplay>"
                      "</components></rootnode>"))
        << Error();
    auto* w = dynamic_cast<WaveformDisplay*>(Comp("wf"));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->mCentered);
    w->NotifyViewFromModel(0);
    EXPECT_EQ(w->GetWaveForm(), 1);
}

}  // namespace
}  // namespace EnvelopeWidgetTest::Waveform
