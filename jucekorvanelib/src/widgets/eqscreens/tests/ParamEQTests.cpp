// The five-band parametric equaliser: its response formulas as tables, the
// widget built from XML over recording controllers, driven through its
// points' callbacks, painted into images (kept as artefacts) and built by
// the real builder.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "BuilderTestSupport.h"
#include "EnvelopeWidgetTestSupport.h"
#include "jucekorvanelib/widgets/eqscreens/ParamEQ.h"

namespace EnvelopeWidgetTest {
namespace {

using Korvane::JuceKorvaneLib::ParamEQ;
using Korvane::TestSupport::PaintAndSave;

constexpr int kW = 400, kH = 201;

class ParamEQTest : public EnvelopeFixture
{
protected:
    ParamEQTest()
    {
        // Bands on, gains at 0 dB, frequencies spread, Q in the middle.
        for (int id : {2, 6, 10, 14, 17})
            P(id).value = 1.0f;
        for (int id : {1, 4, 8, 12, 16})
            P(id).value = 0.5f;
        const float freqs[] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f};
        const int freqIds[] = {0, 3, 7, 11, 15};
        for (int b = 0; b < 5; ++b)
            P(freqIds[b]).value = freqs[b];
        for (int id : {5, 9, 13})
            P(id).value = 0.5f;
        P(18).nbValues = 5;
    }
    std::unique_ptr<ParamEQ> Make(int count = 19, const std::string& attributes = "")
    {
        std::unique_ptr<ParamEQ> eq(ParamEQ::Create(
            Node("<param-eq title=\"eq\" color=\"ff40c0ff\" " + attributes + ">" + ParamChildren(0, count) +
                 "</param-eq>"),
            "eq", shared));
        eq->setBounds(0, 0, kW, kH);
        eq->UpdateAfterChildrenLoading();
        return eq;
    }
};

// The formulas alone: a band's boost or cut shows at its own frequency as
// that many decibels (the display negates the stored reciprocal), the
// mapping tables land on their nodes, and the labels read as on the axis.
TEST(ParamEQFormulas, BandsShowTheirGainAtTheirFrequency)
{
    struct Case
    {
        int band;
        double gain;  // normalized
        double frequency;
        double atFrequency;
        double expectedDb;
        double tolerance;
    };
    const Case cases[] = {
        {2, 1.0, 1000, 1000, 20.0, 1e-6},     // peak, +20 dB at its centre
        {2, 0.0, 1000, 1000, -20.0, 1e-6},    // peak, -20 dB
        {2, 0.5, 1000, 1000, 0.0, 1e-9},      // 0 dB: no shape
        {0, 1.0, 200, 20, 20.0, 0.2},         // low shelf, well below its corner
        {0, 1.0, 200, 10000, 0.0, 0.1},       // and well above
        {4, 0.0, 2000, 19000, -20.0, 1.5},    // high shelf cut, near the top
        {4, 0.0, 2000, 50, 0.0, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        const auto k = ParamEQ::ComputeBandCoefficients(c.band, c.frequency, c.gain, 0.5, false);
        EXPECT_NEAR(-20 * std::log10(ParamEQ::Magnitude(k, c.atFrequency)), c.expectedDb, c.tolerance);
    }
    // "inverted-q" runs the Q the other way: a narrow peak at 0 is wide.
    for (double q : {0.0, 0.3, 1.0}) {
        SCOPED_TRACE(q);
        const auto inverted = ParamEQ::ComputeBandCoefficients(2, 1000, 0.9, q, true);
        const auto plain = ParamEQ::ComputeBandCoefficients(2, 1000, 0.9, 1.0 - q, false);
        EXPECT_DOUBLE_EQ(inverted.b0, plain.b0);
        EXPECT_DOUBLE_EQ(inverted.a2, plain.a2);
    }
    const auto wide = ParamEQ::ComputeBandCoefficients(2, 1000, 1.0, 0.0, false);
    const auto narrow = ParamEQ::ComputeBandCoefficients(2, 1000, 1.0, 1.0, false);
    EXPECT_GT(-20 * std::log10(ParamEQ::Magnitude(wide, 1500)), 10 + -20 * std::log10(ParamEQ::Magnitude(narrow, 1500)));
    EXPECT_NEAR(ParamEQ::GainToDb(0.5), 0.0, 1e-12);
    EXPECT_NEAR(ParamEQ::GainToDb(1.2), 20.0, 1e-12);
    EXPECT_NEAR(ParamEQ::GainToDb(-1), -20.0, 1e-12);
    // The span factor of the Q: 0.95007 with the built-in axis.
    EXPECT_NEAR(ParamEQ::QFromNormalized(0.0), 0.95007, 1e-4);
    EXPECT_NEAR(ParamEQ::QFromNormalized(1.0), 20 * 0.95007, 1e-3);
    EXPECT_NEAR(ParamEQ::NormToFrequency(0.5), 2018, 1e-9);
    EXPECT_NEAR(ParamEQ::NormToFrequency(0.05), (20 + 130.105) / 2, 1e-9);
    EXPECT_EQ(ParamEQ::NormToFrequency(1.0), 20000);
    EXPECT_EQ(ParamEQ::NormToFrequency(-0.1), 20);
    EXPECT_EQ(ParamEQ::FormatFrequencyLabel(12), "12");
    EXPECT_EQ(ParamEQ::FormatFrequencyLabel(20000), "20K");
    EXPECT_EQ(ParamEQ::FormatFrequencyLabel(2518.4), "2.5K");
    EXPECT_EQ(ParamEQ::FormatFrequencyLabel(150.37), "150.3");
}

// At 0 dB everywhere the curve is a level line at (H + 1) / 2, one pixel
// below the fill's base line at (H - 1) / 2: the fill is a band one pixel
// high.
TEST_F(ParamEQTest, AllGainsAtTheMiddleGiveTheOnePixelBand)
{
    auto eq = Make();
    const juce::Rectangle<float> curve = eq->GetCurvePath().getBounds();
    EXPECT_FLOAT_EQ(curve.getY(), (kH + 1) / 2.0f);
    EXPECT_FLOAT_EQ(curve.getHeight(), 0.0f);
    const juce::Rectangle<float> fill = eq->GetFillPath().getBounds();
    EXPECT_FLOAT_EQ(fill.getY(), (kH - 1) / 2.0f);
    EXPECT_FLOAT_EQ(fill.getHeight(), 1.0f);
    // Each enabled point sits on its band's place: the middle height and
    // its frequency's column.
    for (int b = 0; b < 5; ++b) {
        SCOPED_TRACE(b);
        EXPECT_TRUE(eq->GetPoint(b)->isVisible());
        EXPECT_EQ(eq->GetPoint(b)->GetCentre().y, 1 + (kH - 1) / 2);
    }
    EXPECT_EQ(eq->GetPoint(2)->GetCentre().x,
              static_cast<int>(std::floor((kW - 1) * std::log(2018.0 / 12) / std::log(1666.0))));
}

// A low shelf at +20 dB lifts the left of the curve towards the +20 dB
// height of the +-30 dB scale while its point sits on the top edge; a band
// switched off hides its point and shapes nothing.
TEST_F(ParamEQTest, AShelfLiftsTheCurveAndADisabledBandIsHidden)
{
    auto eq = Make();
    P(1).value = 1.0f;
    eq->NotifyViewFromModel(1);
    const float plus20 = kH - 50.0f * (kH - 1) / 60.0f;
    EXPECT_NEAR(eq->GetCurvePath().getBounds().getY(), plus20, 2.0f);
    EXPECT_EQ(eq->GetPoint(0)->GetCentre().y, 1);
    P(2).value = 0.0f;
    eq->NotifyViewFromModel(2);
    EXPECT_FALSE(eq->GetPoint(0)->isVisible());
    EXPECT_FLOAT_EQ(eq->GetCurvePath().getBounds().getHeight(), 0.0f);
    // Any value above 0 counts as on.
    P(2).value = 0.01f;
    eq->NotifyViewFromModel(2);
    EXPECT_TRUE(eq->GetPoint(0)->isVisible());
}

// A frequency parameter whose mapping is not 0..1 gives its band that
// range in Hz: the whole normalized axis then spans it, and the drag maps
// back through it.
TEST_F(ParamEQTest, ABandTakesItsFrequencyRangeFromItsParameter)
{
    P(7).mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(100.0f, 1000.0f, 1, 1.0f);
    struct Case
    {
        float value;
        double hz;
    };
    for (const Case& c : {Case{0.0f, 100.0}, Case{1.0f, 1000.0}}) {
        SCOPED_TRACE(c.value);
        P(7).value = c.value;
        auto eq = Make();
        EXPECT_NEAR(eq->BandFrequency(2), c.hz, 1e-6);
        EXPECT_EQ(eq->GetPoint(2)->GetCentre().x, ParamEQ::FrequencyToPixel(c.hz, kW - 1));
        EXPECT_NEAR(eq->PixelToNorm(ParamEQ::FrequencyToPixel(c.hz, kW - 1), 2), c.value, 0.01);
        // The other bands keep the built-in 20 Hz .. 20 kHz.
        EXPECT_NEAR(eq->BandFrequency(1), ParamEQ::NormToFrequency(0.3), 1e-3);
    }
}

// A drag writes the band's frequency and gain at once (notified), a right
// drag on a peak moves its Q from the value at the press, a right drag on
// a shelf does nothing, a double click resets the gain to 0 dB.
TEST_F(ParamEQTest, DragsWriteFrequencyGainAndQAndADoubleClickResetsTheGain)
{
    auto eq = Make();
    DraggablePoint* point = eq->GetPoint(2);
    const juce::MouseEvent press = DragEvent(*eq, 200, 100, 200, 100);
    eq->PointPressed(point, 2, {200, 100}, press);
    EXPECT_EQ(eq->GetSelectedBand(), 2);
    const int x = eq->GetPoint(3)->GetCentre().x;  // the column of 0.7
    eq->PointDragged(point, 2, {x, 1}, DragEvent(*eq, 200, 100, static_cast<float>(x), 1));
    EXPECT_NEAR(P(7).value, 0.7, 0.01);
    EXPECT_FLOAT_EQ(P(8).value, 1.0f);
    ASSERT_FALSE(P(8).notifies.empty());
    EXPECT_TRUE(P(8).notifies.back());
    EXPECT_EQ(eq->GetPoint(2)->GetCentre().y, 1);

    // 50 px up over a 200 px plot: Q + 0.25.
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    eq->PointPressed(point, 2, {x, 1}, DragEvent(*eq, 100, 100, 100, 100, right));
    eq->PointDragged(point, 2, {x, 1}, DragEvent(*eq, 100, 100, 100, 50, right));
    EXPECT_FLOAT_EQ(P(9).value, 0.75f);
    EXPECT_NEAR(P(7).value, 0.7, 0.01);
    const std::size_t shelfWrites = P(0).writes.size() + P(1).writes.size();
    eq->PointDragged(eq->GetPoint(0), 0, {10, 10}, DragEvent(*eq, 100, 100, 100, 50, right));
    EXPECT_EQ(P(0).writes.size() + P(1).writes.size(), shelfWrites);

    eq->PointDoubleClicked(point, 2, press);
    EXPECT_FLOAT_EQ(P(8).value, 0.5f);
}

// The selected-band parameter's third step circles band 2's point and a
// press writes the pressed band's step; without that parameter nothing is
// selected.
TEST_F(ParamEQTest, TheSelectedBandParameterCirclesItsPoint)
{
    auto eq = Make();
    P(18).value = 0.5f;
    eq->NotifyViewFromModel(18);
    EXPECT_EQ(eq->GetSelectedBand(), 2);
    EXPECT_TRUE(eq->GetPoint(2)->mRing);
    eq->PointPressed(eq->GetPoint(4), 4, {0, 0}, DragEvent(*eq, 0, 0, 0, 0));
    EXPECT_FALSE(eq->GetPoint(2)->mRing);
    EXPECT_TRUE(eq->GetPoint(4)->mRing);
    EXPECT_FLOAT_EQ(P(18).value, 1.0f);

    auto plain = Make(18);
    plain->PointPressed(plain->GetPoint(3), 3, {0, 0}, DragEvent(*plain, 0, 0, 0, 0));
    EXPECT_EQ(plain->GetSelectedBand(), 0);
    EXPECT_FALSE(plain->GetPoint(3)->mRing);
}

// Painted: "dB-lines" 2 draws dashed lines at +-15 dB and a solid 0 dB
// line; the first label "12Hz" sits centred on x = 0 and the last reads
// "20K"; a boosted peak shows as a raised curve in the main colour.
TEST_F(ParamEQTest, PaintsTheGridLabelsAndCurve)
{
    P(8).value = 0.9f;   // band 2 boosted
    P(12).value = 0.2f;  // band 3 cut
    P(9).value = 0.0f;   // band 2 wide
    auto eq = Make(19, "freq-lines=\"4\" dB-lines=\"2\"");
    const juce::Image image = PaintAndSave(*eq, "widgets/param-eq.png");
    auto rowAlpha = [&](int y) {
        int opaque = 0;
        for (int x = 0; x < kW; ++x)
            opaque += image.getPixelAt(x, y).getAlpha() > 10 ? 1 : 0;
        return opaque;
    };
    const int zeroY = static_cast<int>(std::floor(kH - 30.0 * (kH - 1) / 60.0));
    const int plus15 = static_cast<int>(std::floor(kH - 45.0 * (kH - 1) / 60.0));
    const int minus15 = static_cast<int>(std::floor(kH - 15.0 * (kH - 1) / 60.0));
    // The +15 dB row is dashed (5 on, 2 off), rows between the lines are
    // clear away from the curve and the labels.
    EXPECT_GT(rowAlpha(plus15), kW / 2);
    EXPECT_LT(rowAlpha(plus15), kW - 40);
    EXPECT_GT(rowAlpha(minus15), kW / 2);
    EXPECT_GT(rowAlpha(zeroY), 9 * kW / 10);
    // The boost lifts the curve above +8 dB near band 2's frequency.
    // (beside the point itself)
    const int x2 = eq->GetPoint(2)->GetCentre().x + 8;
    int top = kH;
    for (int y = 0; y < kH; ++y)
        if (image.getPixelAt(x2, y).getAlpha() > 150) {
            top = y;
            break;
        }
    EXPECT_LT(top, static_cast<int>(kH - 38.0 * (kH - 1) / 60.0));
}

// "dB-lines" 4 puts its lines at multiples of 7.5 dB and none between.
TEST_F(ParamEQTest, FourGainLinesFallOnMultiplesOf7Point5Decibels)
{
    auto eq = Make(19, "dB-lines=\"4\" draw-grid=\"1\"");
    for (int b = 0; b < 5; ++b)
        eq->GetPoint(b)->setVisible(false);
    const juce::Image image = PaintAndSave(*eq, "widgets/param-eq-four-gain-lines.png");
    auto covered = [&](int y) {
        int n = 0;
        for (int x = 0; x < kW; ++x)
            n += image.getPixelAt(x, y).getAlpha() > 10 ? 1 : 0;
        return n;
    };
    for (int i = -3; i <= 3; ++i) {
        if (i == 0)
            continue;
        SCOPED_TRACE(i);
        const int y = static_cast<int>(std::floor(kH - (30.0 + 7.5 * i) * (kH - 1) / 60.0));
        EXPECT_GT(covered(y), kW / 2);
        EXPECT_LT(covered(y - 6), 20);  // between two lines: only the curve's ends
    }
}

// Short lists, a zero "freq-lines" and a pin image that cannot be loaded
// are refused while building.
TEST_F(ParamEQTest, ShortListsAndNoFrequencyIntervalsAreRefused)
{
    EXPECT_EQ(Message([&] { Make(17); }), "[ParamEQ] eq: 18 parameters needed, the list holds 17");
    EXPECT_EQ(Message([&] { Make(0); }), "[ParamEQ] eq: 18 parameters needed, the list holds 0");
    EXPECT_THROW(Make(18, "freq-lines=\"0\""), std::runtime_error);
    EXPECT_EQ(Message([&] { Make(18); }), "no error");
    // The pin image is looked for while the attributes are read, before the
    // widget is made: its error comes first.
    for (const auto& [count, attributes] : std::vector<std::pair<int, std::string>>{
             {18, "pin-image=\"no-such-pin.png\""},
             {18, "freq-lines=\"0\" pin-image=\"no-such-pin.png\""},
             {17, "pin-image=\"no-such-pin.png\""}}) {
        SCOPED_TRACE(attributes);
        EXPECT_EQ(WidgetTest::ErrorOf([&] { Make(count, attributes); }),
                  "Can't find image no-such-pin.png for param-eq ");
    }
}

class ParamEQBuilderTest : public BuilderTest::BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        for (int i = 0; i < 18; ++i)
            builder->AddParam(i, "q" + std::to_string(i), {}, 0.5f);
    }
    static std::string Params(int count)
    {
        std::string xml;
        for (int i = 0; i < count; ++i)
            xml += "<multiple_params param=\"q" + std::to_string(i) + "\"/>";
        return xml;
    }
};

TEST_F(ParamEQBuilderTest, TheElementBuildsTheWidgetAndAShortListFailsTheBuild)
{
    ASSERT_TRUE(Build("<rootnode><components><param-eq title=\"peq\" w=\"300\" h=\"120\">" + Params(18) +
                      "</param-eq></components></rootnode>"))
        << Error();
    auto* eq = dynamic_cast<ParamEQ*>(Comp("peq"));
    ASSERT_NE(eq, nullptr);
    EXPECT_TRUE(eq->GetPoint(1)->isVisible());
    const std::vector<std::string> standIns = builder->StandInElementNames();
    EXPECT_EQ(std::count(standIns.begin(), standIns.end(), "param-eq"), 0);

    NewBuilder();
    for (int i = 0; i < 18; ++i)
        builder->AddParam(i, "q" + std::to_string(i), {}, 0.5f);
    EXPECT_FALSE(Build("<rootnode><components><param-eq title=\"peq\">" + Params(12) +
                       "</param-eq></components></rootnode>"));
    EXPECT_NE(Error().find("[ParamEQ] peq: 18 parameters needed, the list holds 12"), std::string::npos) << Error();
}

}  // namespace
}  // namespace EnvelopeWidgetTest
