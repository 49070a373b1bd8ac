// The multiband equaliser: the analog band prototypes as a table, the
// widget built from XML over recording controllers, driven through its
// points' callbacks and slots, painted into images (kept as artefacts) and
// built by the real builder.
#include <cmath>

#include <boost/any.hpp>

#include "BuilderTestSupport.h"
#include "EnvelopeWidgetTestSupport.h"
#include "jucekorvanelib/widgets/eqscreens/MultiBandEQ.h"

namespace EnvelopeWidgetTest::MultiBand {
namespace {

using Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry;

using Korvane::JuceKorvaneLib::MultiBandEQ;
using EqBand = Korvane::JuceKorvaneLib::Band;
using Korvane::MappingTools::MappingHolder;
using Korvane::TestSupport::PaintAndSave;

constexpr int kW = 400, kH = 121;

// The band's parameters as children titled by role.
std::string Band(const std::string& type, int first, const std::vector<std::string>& roles,
                 const std::string& extra = "")
{
    return "<band type=\"" + type + "\"" + extra + ">" + ParamChildren(first, static_cast<int>(roles.size()), roles) +
           "</band>";
}

class MultiBandEQTest : public EnvelopeFixture
{
protected:
    MultiBandEQTest()
    {
        // Linear axes for the band parameters: 20 Hz .. 20 kHz, -15 .. 15 dB,
        // Q 0.1 .. 2.
        for (int b = 0; b < 3; ++b) {
            P(10 * b).mapping = std::make_unique<MappingHolder>(20.0f, 20000.0f, 1, 1.0f);
            P(10 * b + 1).mapping = std::make_unique<MappingHolder>(-15.0f, 15.0f, 1, 1.0f);
            P(10 * b + 2).mapping = std::make_unique<MappingHolder>(0.1f, 2.0f, 1, 1.0f);
            P(10 * b + 1).value = 0.5f;
            P(10 * b + 2).value = 0.5f;
            P(10 * b + 3).value = 1.0f;
        }
        P(0).value = 80.0f / 19980.0f;    // 20 + 80 = 100 Hz
        P(10).value = 980.0f / 19980.0f;  // 1 kHz
        P(20).value = 0.5f;
        P(50).nbValues = 3;
    }
    std::unique_ptr<MultiBandEQ> Make(const std::string& bands, const std::string& attributes = "",
                                      const std::string& own = "", int width = kW)
    {
        std::unique_ptr<MultiBandEQ> eq(MultiBandEQ::Create(
            Node("<multibandeq title=\"mb\" " + attributes + ">" + own + bands + "</multibandeq>"), "mb", shared));
        eq->setBounds(0, 0, width, kH);
        eq->UpdateChildrenBounds();
        return eq;
    }
    std::string ThreeBands()
    {
        const std::vector<std::string> roles = {"Freq", "Gain", "Q", "Active"};
        return Band("LowShelf", 0, roles) + Band("Peak", 10, roles) + Band("HiShelf", 20, roles);
    }
    static float YOfDb(double db, double lo = -15, double hi = 15)
    {
        return static_cast<float>((1 - (db - lo) / (hi - lo)) * (kH - 1));
    }
};

TEST(MultiBandEQFormulas, ThePrototypesShowTheirGain)
{
    struct Case
    {
        int type;
        float frequency;  // of the column; the band sits at 1 kHz
        float gainDb;
        float q;
        float expectedDb;
        float tolerance;
    };
    const Case cases[] = {
        {2, 1000, 6, 0.7f, 6, 1e-4f},       // peak: its gain at the centre
        {2, 1000, -9, 2.0f, -9, 1e-4f},
        {2, 20, 6, 0.7f, 0, 0.02f},         // and nothing far away
        {0, 10, 6, 0.7f, 6, 0.01f},         // low shelf: its gain far below
        {0, 20000, 6, 0.7f, 0, 0.01f},      // nothing far above
        {0, 1000, 6, 0.7f, 3, 1e-4f},       // half the gain at its corner
        {1, 20000, -12, 0.7f, -12, 0.01f},  // high shelf
        {1, 10, -12, 0.7f, 0, 0.01f},
        {7, 1000, 12, 0.7f, 0, 0},          // an unknown type is flat
        {-1, 500, 12, 0.7f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.frequency));
        EXPECT_NEAR(20 * std::log10(EqBand::Magnitude(c.type, c.frequency, 1000, c.gainDb, c.q)),
                    c.expectedDb, c.tolerance);
    }
}

// The column frequencies run over the axis; grid lines mark each multiple
// of the running power of ten and decade lines fall on 100 Hz, 1 kHz and
// 10 kHz with the default range.
TEST_F(MultiBandEQTest, ColumnsAndGridFollowTheLogAxis)
{
    auto eq = Make(ThreeBands(), "freq-padding=\"10\"");
    ASSERT_EQ(eq->GetMargin(), 10);
    const auto& f = eq->GetFrequencies();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kW - 20));
    EXPECT_FLOAT_EQ(f.front(), 10.0f);
    EXPECT_NEAR(f.back(), 30000.0f, 0.1f);
    const auto& decades = eq->GetDecadeColumns();
    ASSERT_EQ(decades.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const double decade = std::pow(10.0, 2.0 + static_cast<double>(i));
        const std::size_t s = decades[i] - 10;
        EXPECT_GE(f[s], decade);
        EXPECT_LT(f[s - 1], decade);
    }
    // 20 .. 90 Hz below the first decade line, 200 .. 900 Hz between the
    // first two.
    const auto& grid = eq->GetGridColumns();
    EXPECT_EQ(std::count_if(grid.begin(), grid.end(), [&](uint64_t x) { return x < decades[0]; }), 8);
    EXPECT_EQ(std::count_if(grid.begin(), grid.end(), [&](uint64_t x) { return x > decades[0] && x < decades[1]; }),
              8);
    for (uint64_t x : grid) {
        const float here = f[x - 10], before = f[x - 11];
        const double step = std::pow(10.0, std::floor(std::log10(before)));
        EXPECT_NE(std::floor(here / step), std::floor(before / step)) << here;
    }
}

// The curve is the product of the active bands; an inactive band leaves
// it and hides its point; a peak at 0 dB is a level line at the middle.
TEST_F(MultiBandEQTest, TheCurveSumsTheActiveBands)
{
    auto eq = Make(ThreeBands());
    for (float y : eq->GetCurve())
        EXPECT_FLOAT_EQ(y, YOfDb(0));
    P(11).value = 0.7f;  // +6 dB at 1 kHz
    eq->GetBand(1).NotifyViewFromModel(11);
    const auto& f = eq->GetFrequencies();
    const std::size_t at1k = static_cast<std::size_t>(
        std::lround(std::log10(1000.0 / 10) / std::log10(30000.0 / 10) * (kW - 1)));
    EXPECT_NEAR(eq->GetCurve()[at1k],
                YOfDb(20 * std::log10(EqBand::Magnitude(2, f[at1k], 1000, 6, 1.05f))), 1e-3);
    EXPECT_NEAR(eq->GetPoint(1)->GetCentre().y, YOfDb(6), 1);
    EXPECT_NEAR(eq->GetPoint(1)->GetCentre().x, at1k, 1);
    P(13).value = 0.0f;
    eq->GetBand(1).NotifyViewFromModel(13);
    EXPECT_FALSE(eq->GetPoint(1)->isVisible());
    EXPECT_FLOAT_EQ(eq->GetCurve()[at1k], YOfDb(0));
    // Turned on again, the point shows at the current values.
    P(13).value = 1.0f;
    eq->GetBand(1).NotifyViewFromModel(13);
    EXPECT_TRUE(eq->GetPoint(1)->isVisible());
    EXPECT_NEAR(eq->GetPoint(1)->GetCentre().y, YOfDb(6), 1);
}

// A product of magnitudes under 1e-6 is drawn as -120 dB.
TEST_F(MultiBandEQTest, ADeepCutIsClampedAtMinus120Decibels)
{
    P(1).mapping = std::make_unique<MappingHolder>(-300.0f, 0.0f, 1, 1.0f);
    P(1).value = 0.0f;
    auto eq = Make(Band("Peak", 0, {"Freq", "Gain"}));
    // Around the band's 100 Hz the cut reaches the floor; nothing goes
    // below it.
    const auto at100 = static_cast<std::size_t>(std::lround(1 / std::log10(3000.0) * (kW - 1)));
    for (std::size_t i = at100 - 20; i <= at100 + 20; ++i)
        EXPECT_FLOAT_EQ(eq->GetCurve()[i], YOfDb(-120)) << i;
    for (float y : eq->GetCurve())
        EXPECT_LE(y, YOfDb(-120));
}

// With only "Freq" and "Gain" bound the Q stays 0.7 and neither a right
// drag nor the wheel writes anything; an unknown "Type" value draws flat.
TEST_F(MultiBandEQTest, UnboundQStaysAndAnUnknownTypeIsFlat)
{
    P(1).value = 0.9f;  // +12 dB
    P(5).value = 1.0f;  // band 2 active
    P(6).value = 2.0f / 9.0f;
    P(6).nbValues = 10;
    auto eq = Make(Band("Peak", 0, {"Freq", "Gain"}) + Band("Peak", 10, {"Freq", "Gain", "Q", "Active"}) +
                   Band("Peak", 3, {"Freq", "Gain", "Active", "Type"}, ""));
    EqBand& band = eq->GetBand(0);
    EXPECT_FLOAT_EQ(band.mQ, 0.7f);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    eq->PointPressed(eq->GetPoint(0), 0, {10, 10}, DragEvent(*eq, 10, 10, 10, 10, right));
    eq->PointDragged(eq->GetPoint(0), 0, {10, 10}, DragEvent(*eq, 10, 10, 10, 70, right));
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.2f;
    eq->PointWheelMoved(eq->GetPoint(0), 0, DragEvent(*eq, 10, 10, 10, 10), wheel);
    EXPECT_FLOAT_EQ(band.mQ, 0.7f);
    EXPECT_TRUE(P(0).writes.empty());
    EXPECT_TRUE(P(1).writes.empty());
    // The bound band's Q moves with both: 60 px down over 600 is +0.1 at a
    // positive gain, the wheel adds its delta.
    eq->PointPressed(eq->GetPoint(1), 1, {10, 10}, DragEvent(*eq, 10, 10, 10, 10, right));
    eq->PointDragged(eq->GetPoint(1), 1, {10, 10}, DragEvent(*eq, 10, 10, 10, 70, right));
    EXPECT_NEAR(P(12).writes.back(), 0.6f, 1e-5);
    eq->PointWheelMoved(eq->GetPoint(1), 1, DragEvent(*eq, 10, 10, 10, 10), wheel);
    EXPECT_NEAR(P(12).writes.back(), 0.8f, 1e-5);
    // Type 2 of 10 values is the peak; type 7 is flat.
    EXPECT_EQ(eq->GetBand(2).mType, 2);
    P(6).value = 0.75f;
    eq->GetBand(2).NotifyViewFromModel(6);
    EXPECT_EQ(eq->GetBand(2).mType, 7);
    for (float m : eq->GetBand(2).GetResponse())
        EXPECT_FLOAT_EQ(m, 1.0f);
}

// A left drag writes the control parameters (not notified) from the column
// and height under the point; a double click keeps the frequency and
// returns the gain to 0 dB; a press writes the edited band.
TEST_F(MultiBandEQTest, DragsDoubleClicksAndPressesWriteTheBand)
{
    auto eq = Make(ThreeBands(), "", ParamChildren(50, 1, {"EditedBand"}));
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    eq->PointPressed(eq->GetPoint(2), 2, {0, 0}, DragEvent(*eq, 0, 0, 0, 0, left));
    EXPECT_FLOAT_EQ(P(50).value, 1.0f);
    EXPECT_TRUE(eq->GetPoint(2)->mRing);
    EXPECT_FALSE(eq->GetPoint(0)->mRing);
    const int x = 200;
    eq->PointDragged(eq->GetPoint(1), 1, {x, 30}, DragEvent(*eq, 0, 0, x, 30, left));
    const float f = eq->GetFrequencies()[x];
    EXPECT_NEAR(P(10).value, (f - 20.0f) / 19980.0f, 1e-5);
    EXPECT_NEAR(P(11).value, 1.0f - 30.0f / (kH - 1), 1e-5);
    ASSERT_FALSE(P(11).notifies.empty());
    EXPECT_FALSE(P(11).notifies.back());
    eq->PointDoubleClicked(eq->GetPoint(1), 1, DragEvent(*eq, 0, 0, 0, 0, left));
    EXPECT_FLOAT_EQ(P(11).value, 0.5f);
    EXPECT_NEAR(P(10).value, (f - 20.0f) / 19980.0f, 1e-5);
    // The parameter coming back moves the ring.
    P(50).value = 0.0f;
    eq->NotifyViewFromModel(50);
    EXPECT_TRUE(eq->GetPoint(0)->mRing);
    EXPECT_FALSE(eq->GetPoint(2)->mRing);
}

// Descriptions refused at build, each with its text.
TEST_F(MultiBandEQTest, BadDescriptionsAreRefused)
{
    struct Case
    {
        std::string attributes, own, bands, message;
    };
    const std::vector<std::string> fg = {"Freq", "Gain"};
    const Case cases[] = {
        {"", ParamChildren(50, 1, {"EditedBand"}), Band("Peak", 0, fg) + Band("Peak", 10, fg),
         "multibandeq mb: the number of bands (2) must match the number of values in the EditedBand param (3)."},
        {"freq-mapping-min=\"0\"", "", Band("Peak", 0, fg),
         "In MultiBandEQ named mb: can not have negative values for minimum or maximum frequencies"},
        {"freq-mapping-min=\"500\" freq-mapping-max=\"500\"", "", Band("Peak", 0, fg),
         "In MultiBandEQ named mb: Minimum frequency must be stricly lower than maximum frequency"},
        {"gain-mapping-min=\"3\" gain-mapping-max=\"-3\"", "", Band("Peak", 0, fg),
         "In MultiBandEQ named mb: Minimum gain must be stricly lower than maximum gain"},
        {"", "", Band("Notch", 0, fg), "[MultiBandEQ] Unknown band type : Notch."},
        {"", "", Band("Peak", 0, {"Gain"}), "[MultiBandEQ] Unable to find mandatory parameter(s) : Freq."},
        {"", "", Band("Peak", 0, {"Freq", "Q"}), "[MultiBandEQ] Unable to find mandatory parameter(s) : Gain."},
        {"", "", Band("Peak", 0, {"Freq", "Gain", "Q", "Active", "FreqControl", "GainControl", "QControl", "Type", "x"}),
         "[MultiBandEQ] Too many parameters for a band."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Message([&] { Make(c.bands, c.attributes, c.own); }), c.message);
    }
}

TEST_F(MultiBandEQTest, NumbersAndBandTypesMayNameGuiConstants)
{
    shared.mNumericConstants["EQ_PAD"] = 12;
    shared.mNumericConstants["EQ_GAIN"] = 3;
    shared.mStringConstants["EQ_BAND"] = "HiShelf";
    const std::vector<std::string> fg = {"Freq", "Gain"};
    auto eq = Make(Band("EQ_BAND", 0, fg), "freq-padding=\"EQ_PAD\"");
    EXPECT_EQ(eq->GetMargin(), 12);
    EXPECT_EQ(eq->GetBand(0).mType, 1);
    // The checks see the constants' values.
    EXPECT_EQ(Message([&] { Make(Band("Peak", 0, fg), "gain-mapping-min=\"EQ_GAIN\" gain-mapping-max=\"EQ_GAIN\""); }),
              "In MultiBandEQ named mb: Minimum gain must be stricly lower than maximum gain");
    // A band without a type.
    EXPECT_EQ(Message([&] { Make("<band>" + ParamChildren(0, 2, fg) + "</band>"); }),
              "multibandeq mb: Attribute (type) required not defined");
}

// Narrower than two columns there is no axis: nothing is drawn, no point
// shows, and band changes do not reach a curve.
TEST_F(MultiBandEQTest, NarrowerThanTwoColumnsDrawsNothing)
{
    for (const auto& [width, padding] : {std::pair{1, "0"}, std::pair{29, "14.5"}, std::pair{20, "15"}}) {
        SCOPED_TRACE(width);
        auto eq = Make(ThreeBands(), std::string("freq-padding=\"") + padding + "\"", "", width);
        EXPECT_TRUE(eq->GetCurve().empty());
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_FALSE(eq->GetPoint(i)->isVisible());
        P(11).value = 0.9f;
        eq->GetBand(1).NotifyViewFromModel(11);
        eq->PointDragged(eq->GetPoint(1), 1, {0, 0},
                         DragEvent(*eq, 0, 0, 0, 0, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));
        juce::Image image(juce::Image::ARGB, std::max(1, width), kH, true);
        juce::Graphics g(image);
        eq->PaintContent(g);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
        P(11).value = 0.5f;
    }
}

// The colour slots take hexadecimal ARGB texts; another text is logged and
// the colour kept, and nothing reaches the caller.
TEST_F(MultiBandEQTest, TheColourSlotsLogTextsThatAreNotHexadecimal)
{
    auto eq = Make(ThreeBands());
    SignalSlotEntry points, alpha;
    ASSERT_TRUE(eq->GetSlot("SetPointsColor", points));
    ASSERT_TRUE(eq->GetSlot("SetAlphaColor", alpha));
    auto call = [](SignalSlotEntry& e, const std::string& text) {
        boost::any_cast<std::function<void(const std::string&)>>(e.mValue)(text);
    };
    call(points, "ff102030");
    call(alpha, "80ff0000");
    EXPECT_EQ(eq->GetPoint(2)->mColour, 0xff102030u);
    EXPECT_EQ(eq->GetAlphaColour(), 0x80ff0000u);
    WidgetTest::LogCapture log({"gui"});
    for (const char* bad : {"red", "", "12 34", "0xzz", "-5"}) {
        SCOPED_TRACE(bad);
        EXPECT_NO_THROW(call(points, bad));
        EXPECT_NO_THROW(call(alpha, bad));
    }
    EXPECT_EQ(eq->GetPoint(2)->mColour, 0xff102030u);
    EXPECT_EQ(eq->GetAlphaColour(), 0x80ff0000u);
    EXPECT_EQ(log.Count("SetPointsColor needs a hexadecimal colour"), 5);
    EXPECT_EQ(log.Count("SetAlphaColor needs a hexadecimal colour"), 5);
}

// Painted: the 0 dB line across the middle, decade lines in the grid
// colour and the finer lines at half its alpha, the curve in the
// foreground colour, the fill strongest at the edges.
TEST_F(MultiBandEQTest, PaintsGridCurveAndFill)
{
    P(1).value = 0.8f;   // low shelf +9 dB
    P(11).value = 0.2f;  // peak -9 dB
    P(12).value = 0.8f;
    P(23).value = 0.0f;  // high shelf off
    auto eq = Make(ThreeBands(), "grid-color=\"ff606060\" alpha-color=\"ff20a0ff\" point-size=\"8\"");
    eq->GetForeground().SetColour(juce::Colour(0xffffc040));
    eq->UpdateChildrenBounds();
    const juce::Image image = PaintAndSave(*eq, "widgets/multibandeq.png");
    const int mid = kH / 2;
    const int decade = static_cast<int>(eq->GetDecadeColumns()[1]);
    EXPECT_EQ(image.getPixelAt(decade, 2).getARGB(), 0xff606060u);
    // A fine line: the one after the first decade line.
    std::size_t k = 0;
    while (eq->GetGridColumns()[k] != eq->GetDecadeColumns()[0])
        ++k;
    const int fine = static_cast<int>(eq->GetGridColumns()[k + 1]);
    EXPECT_EQ(image.getPixelAt(fine, 2).getAlpha(), 128);
    // The curve at the peak's column, below the middle (a cut).
    const int x = static_cast<int>(std::lround(std::log10(100.0) / std::log10(3000.0) * (kW - 1)));
    const int y = static_cast<int>(std::lround(eq->GetCurve()[static_cast<std::size_t>(x)]));
    EXPECT_GT(y, mid + 10);
    const int beside = x + 12;  // clear of the point
    const int yc = static_cast<int>(std::lround(eq->GetCurve()[static_cast<std::size_t>(beside)]));
    const juce::Colour stroke = image.getPixelAt(beside, yc);
    EXPECT_GT(stroke.getAlpha(), 240);
    EXPECT_EQ(stroke.withAlpha(static_cast<uint8_t>(255)).getARGB(), 0xffffc040u);
    // The 0 dB line where the curve is away from it, the fill vanishing
    // there; the fill at its strongest near the bottom edge.
    const juce::Colour line = image.getPixelAt(beside, mid);
    EXPECT_EQ(line.getAlpha(), 255);
    EXPECT_NEAR(line.getRed(), 0x60, 3);
    EXPECT_NEAR(line.getBlue(), 0x60, 6);
    const juce::Colour fill = image.getPixelAt(beside, yc - 4);
    EXPECT_GT(fill.getAlpha(), 25);
    EXPECT_GT(fill.getBlue(), fill.getRed());
}

// The "Scale" parameter squeezes the curve about the middle line; the
// points stay where the gains put them.
TEST_F(MultiBandEQTest, TheScaleParameterSqueezesTheCurveAboutTheMiddle)
{
    P(11).value = 0.2f;  // peak -9 dB at 1 kHz
    P(51).value = 0.0f;
    auto eq = Make(ThreeBands(), "grid-color=\"00000000\" point-size=\"8\"",
                   ParamChildren(50, 2, {"EditedBand", "Scale"}));
    eq->GetForeground().SetColour(juce::Colour(0xffffc040));
    const int x = static_cast<int>(std::lround(2 / std::log10(3000.0) * (kW - 1))) + 12;
    const int deep = static_cast<int>(std::lround(eq->GetCurve()[static_cast<std::size_t>(x)]));
    ASSERT_GT(deep, kH / 2 + 10);
    const juce::Image flat = PaintAndSave(*eq, "widgets/multibandeq-scale-0.png");
    EXPECT_EQ(flat.getPixelAt(x, deep).getAlpha(), 0);
    EXPECT_GT(flat.getPixelAt(x, kH / 2).getAlpha(), 100);
    Set(*eq, 51, 0.5f);
    const juce::Image half = PaintAndSave(*eq, "widgets/multibandeq-scale-half.png");
    const int halfway = static_cast<int>(std::lround((deep - kH * 0.5) * 0.5 + kH * 0.5));
    EXPECT_GT(half.getPixelAt(x, halfway).getAlpha(), 200);
    EXPECT_EQ(half.getPixelAt(x, deep).getAlpha(), 0);
    EXPECT_NEAR(eq->GetPoint(1)->GetCentre().y, YOfDb(-9), 1);
}

class MultiBandBuilderTest : public BuilderTest::BuilderFixture
{
};

TEST_F(MultiBandBuilderTest, TheElementBuildsTheWidgetAndABadBandFailsTheBuild)
{
    builder->AddParam(0, "f0", {}, 0.5f);
    builder->AddParam(1, "g0", {}, 0.5f);
    builder->AddParam(2, "sel", {"a"}, 0.0f);
    ASSERT_TRUE(Build("<rootnode><components><multibandeq title=\"mb\" w=\"300\" h=\"100\">"
                      "<multiple_params param=\"sel\" title=\"EditedBand\"/>"
                      "<band type=\"Peak\"><multiple_params param=\"f0\" title=\"Freq\"/>"
                      "<multiple_params param=\"g0\" title=\"Gain\"/></band>"
                      "</multibandeq></components></rootnode>"))
        << Error();
    auto* eq = dynamic_cast<MultiBandEQ*>(Comp("mb"));
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->GetBandCount(), 1u);
    EXPECT_EQ(eq->GetFrequencies().size(), 300u);
    EXPECT_TRUE(eq->GetPoint(0)->isVisible());
    const std::vector<std::string> standIns = builder->StandInElementNames();
    EXPECT_EQ(std::count(standIns.begin(), standIns.end(), "multibandeq"), 0);

    NewBuilder();
    builder->AddParam(0, "f0", {}, 0.5f);
    EXPECT_FALSE(Build("<rootnode><components><multibandeq title=\"mb\">"
                       "<band type=\"Shelf\"><multiple_params param=\"f0\" title=\"Freq\"/></band>"
                       "</multibandeq></components></rootnode>"));
    EXPECT_NE(Error().find("[MultiBandEQ] Unknown band type : Shelf."), std::string::npos) << Error();
}

}  // namespace
}  // namespace EnvelopeWidgetTest::MultiBand
