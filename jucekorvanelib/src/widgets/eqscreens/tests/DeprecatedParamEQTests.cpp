// The older four-band equaliser of the earlier products: its grid labels
// and response, the refused descriptions, a painted picture (kept as an
// artefact), and the builder's choice of it for the legacy product only.
#include <cmath>

#include "BuilderTestSupport.h"
#include "EnvelopeWidgetTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/widgets/eqscreens/DeprecatedParamEQ.h"
#include "jucekorvanelib/widgets/eqscreens/EqScreenRegistration.h"
#include "jucekorvanelib/widgets/eqscreens/ParamEQ.h"

namespace EnvelopeWidgetTest {
namespace {

using Korvane::JuceKorvaneLib::DeprecatedParamEQ;
using Korvane::JuceKorvaneLib::ParamEQ;
using Korvane::TestSupport::PaintAndSave;

class DeprecatedParamEQTest : public EnvelopeFixture
{
protected:
    DeprecatedParamEQTest()
    {
        // Every band on at 0 dB, frequencies spread, Q in the middle.
        for (int id : {2, 6, 10, 13})
            P(id).value = 1.0f;
        for (int id : {1, 4, 8, 12})
            P(id).value = 0.5f;
        P(0).value = 0.1f;
        P(3).value = 0.3f;
        P(7).value = 0.6f;
        P(11).value = 0.9f;
        P(5).value = 0.5f;
        P(9).value = 0.5f;
    }
    std::unique_ptr<DeprecatedParamEQ> Make(int count, const std::string& attributes = "", int w = 300, int h = 121)
    {
        auto eq = std::unique_ptr<DeprecatedParamEQ>(DeprecatedParamEQ::Create(
            Node("<param-eq title=\"eq\" color=\"ffe0e0e0\" " + attributes + ">" + ParamChildren(0, count) +
                 "</param-eq>"),
            "eq", shared));
        eq->setBounds(0, 0, w, h);
        eq->UpdateAfterChildrenLoading();
        eq->UpdateChildrenBounds();
        return eq;
    }
};

TEST_F(DeprecatedParamEQTest, ThreeDbLinesLabelEveryThirteenDecibelsAsTheOlderProductsDid)
{
    auto eq = Make(14, "dB-lines=\"3\"");
    const auto marks = eq->GainGrid();
    ASSERT_EQ(marks.size(), 7u);
    const char* texts[] = {"-40 db", "-26.7 db", "-13.4 db", "0 db", "13.3 db", "26.6 db", "40 db"};
    const float h = 121.0f, bottom = 14.0f, top = 5.0f;
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(marks[static_cast<std::size_t>(i)].text, texts[i]) << i;
        // the positions step by 13 dB (40 / 3 as an integer)
        const float y = std::floor((h - bottom) - static_cast<float>((i - 3) * 13 + 40) * (h - bottom - top) / 80.0f);
        EXPECT_EQ(marks[static_cast<std::size_t>(i)].y, y) << i;
        EXPECT_EQ(marks[static_cast<std::size_t>(i)].line, i > 0 && i < 6) << i;
    }
    // two lines each side: plain ±20
    auto two = Make(14);
    const auto marks2 = two->GainGrid();
    ASSERT_EQ(marks2.size(), 5u);
    EXPECT_EQ(marks2.front().text, "-40 db");
    EXPECT_EQ(marks2[1].text, "-20 db");
    EXPECT_EQ(marks2[3].text, "20 db");
    PaintAndSave(*eq, "widgets/deprecated_param_eq_flat.png");
}

TEST_F(DeprecatedParamEQTest, FlatGainsDrawTheZeroLineAndABoostedShelfLiftsTheLeftEdge)
{
    auto eq = Make(14);
    const float zero = eq->DbToY(0.0);
    ASSERT_FALSE(eq->GetColumnLevels().empty());
    for (float y : eq->GetColumnLevels())
        ASSERT_FLOAT_EQ(y, zero);
    // band 1 at +20 dB: the curve 20 dB up at the left, its pin at the top of the plot
    Set(*eq, 1, 1.0f);
    EXPECT_NEAR(eq->GetBand(0).gainDb, 20.0, 1e-9);
    EXPECT_NEAR(eq->ResponseDb(12.0), 20.0, 0.2);
    EXPECT_FLOAT_EQ(eq->PinCentre(0).y, eq->TopMargin());
    // a cut is the mirror of the boost of the same size
    const double boost = eq->ResponseDb(100.0);
    Set(*eq, 1, 0.0f);
    EXPECT_NEAR(eq->ResponseDb(100.0), -boost, 1e-9);
    // The curve is -20 log10 of the bands' product, a cut keeping its filter.
    EXPECT_NEAR(eq->ResponseMagnitude(100.0), std::pow(10.0, boost / 20.0), 1e-9);
    PaintAndSave(*eq, "widgets/deprecated_param_eq_cut.png");
}

TEST_F(DeprecatedParamEQTest, BandRangesAndTheTaper)
{
    auto eq = Make(14, "min2=\"100\" max2=\"1000\"");
    EXPECT_NEAR(eq->BandFrequency(1, 0.0), 100.0, 1e-9);
    EXPECT_NEAR(eq->BandFrequency(1, 1.0), 1000.0, 1e-9);
    // taper points at the tenths (the 12 Hz axis starts below the table)
    struct Case
    {
        double v, f;
    };
    for (const Case& c : {Case{0.0, 20.0}, Case{0.1, 130.105}, Case{0.4, 1204.197}, Case{1.0, 20000.0}})
        EXPECT_NEAR(eq->BandFrequency(0, c.v), c.f, 1e-6) << c.v;
    EXPECT_EQ(DeprecatedParamEQ::FormatValueLabel(1204.2), "1.2K");
    EXPECT_EQ(DeprecatedParamEQ::FormatValueLabel(130.1), "130.1");
}

TEST_F(DeprecatedParamEQTest, UnusableAxesAndShortListsAreRefusedNamingTheWidget)
{
    struct Case
    {
        int count;
        const char* attributes;
        const char* part;
    };
    for (const Case& c : {Case{14, "min-freq=\"0\" max-freq=\"20000\"", "\"min-freq\" must be above 0"},
                          Case{14, "min-freq=\"100\" max-freq=\"100\"", "\"max-freq\" (100)"},
                          Case{14, "min-freq=\"100\" max-freq=\"150\"", "\"max-freq\" (150)"},
                          Case{14, "min-freq=\"-5\" max-freq=\"150\"", "\"min-freq\" must be above 0"},
                          Case{13, "", "14 parameters needed, the list holds 13"}}) {
        const std::string error = Message([&] { Make(c.count, c.attributes); });
        EXPECT_NE(error.find("[DeprecatedParamEQ] eq"), std::string::npos) << error;
        EXPECT_NE(error.find(c.part), std::string::npos) << error;
    }
    EXPECT_EQ(Message([&] { Make(14, "min-freq=\"30\""); }),
              "One of the attributes (freq-min or freq-max) is not defined");
    EXPECT_EQ(Message([&] { Make(14, "min-freq=\"30\" max-freq=\"60\""); }), "no error");
}

TEST_F(DeprecatedParamEQTest, ALeftDragWritesFrequencyAndGainInsideOneGesture)
{
    auto eq = Make(14);
    const auto pin = eq->PinCentre(1);
    Press(*eq, pin.x, pin.y);
    EXPECT_EQ(eq->GetSelectedBand(), 1);
    Drag(*eq, pin.x, eq->TopMargin());
    EXPECT_FLOAT_EQ(P(4).writes.back(), 1.0f);
    Release(*eq, pin.x, eq->TopMargin());
    EXPECT_EQ(P(3).journal.front(), "begin");
    EXPECT_EQ(P(3).journal.back(), "end");
    EXPECT_EQ(eq->GetSelectedBand(), -1);
    // far from every pin nothing is taken
    Press(*eq, 1.0f, 1.0f);
    EXPECT_EQ(eq->GetSelectedBand(), -1);
}

// ---------------------------------------------------------------- the builder

class LegacyBuilder : public BuilderTest::TestBuilder
{
public:
    using TestBuilder::TestBuilder;
    std::string GetProductName() override { return productName; }
    std::string productName = Korvane::JuceKorvaneLib::DeclarativeUI::kLegacyProductName;
};

class DeprecatedParamEQBuilderTest : public BuilderTest::BuilderFixture
{
protected:
    // A builder of `product` with the legacy option as given, for the view of
    // `instrument` hosted in slot `slot` (slot 0: the main editor).
    void Use(const std::string& product, bool legacyOption, uint32_t slot = 0, const std::string& instrument = {})
    {
        builder.reset();
        root = std::make_unique<Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent>("root");
        root->setSize(1000, 600);
        auto b = std::make_unique<LegacyBuilder>(&macros, root.get(), slot);
        b->productName = product;
        instrumentName = instrument;
        Korvane::JuceKorvaneLib::RegisterEqScreenElements(b->GetElementRegistry(), legacyOption);
        builder = std::move(b);
        for (int i = 0; i < 18; ++i)
            builder->AddParam(i, "q" + std::to_string(i), {}, 0.5f);
    }
    bool BuildEq(int count, const std::string& attributes = "")
    {
        std::string params;
        for (int i = 0; i < count; ++i)
            params += "<multiple_params param=\"q" + std::to_string(i) + "\"/>";
        // The message manager brings the parameter tooltips.
        folder->Write("main_gui.xml",
                      BuilderTest::Placed("<rootnode><sharedcomponents><messagemanager/></sharedcomponents>"
                                          "<components><param-eq title=\"peq\" w=\"300\" h=\"120\" " +
                                          attributes + ">" + params + "</param-eq></components></rootnode>"));
        return builder->BuildUI(mainPath, instrumentName, "", false, nullptr);
    }
    std::string instrumentName;
};

TEST_F(DeprecatedParamEQBuilderTest, OnlyTheLegacyProductWithItsOptionGetsTheOlderEqualiser)
{
    const std::string legacy = Korvane::JuceKorvaneLib::DeclarativeUI::kLegacyProductName;
    struct Case
    {
        std::string product;
        bool option;
        bool older;
    };
    for (const Case& c : {Case{legacy, true, true}, Case{legacy, false, false}, Case{"Quirvel V", true, false}}) {
        Use(c.product, c.option);
        ASSERT_TRUE(BuildEq(18)) << Error();
        EXPECT_EQ(dynamic_cast<DeprecatedParamEQ*>(Comp("peq")) != nullptr, c.older) << c.product << c.option;
        EXPECT_EQ(dynamic_cast<ParamEQ*>(Comp("peq")) != nullptr, !c.older) << c.product << c.option;
        // Only the older one shows parameter tooltips.
        ASSERT_NE(builder->GetParamTooltipManager(), nullptr);
        EXPECT_EQ(builder->GetParamTooltipManager()->IsRegistered(Comp("peq")), c.older) << c.product << c.option;
    }
    // the refusals fail the build with the widget named
    Use(legacy, true);
    EXPECT_FALSE(BuildEq(12));
    EXPECT_NE(Error().find("[DeprecatedParamEQ] peq: 14 parameters needed, the list holds 12"), std::string::npos)
        << Error();
    Use(legacy, true);
    EXPECT_FALSE(BuildEq(14, "min-freq=\"0\" max-freq=\"100\""));
    EXPECT_NE(Error().find("[DeprecatedParamEQ] peq"), std::string::npos) << Error();
}

// The older instrument's view hosted in a slot keeps the older equaliser,
// whatever the product and its option; its main editor does not.
TEST_F(DeprecatedParamEQBuilderTest, TheOlderInstrumentInASlotGetsTheOlderEqualiser)
{
    const std::string older = Korvane::JuceKorvaneLib::DeclarativeUI::kLegacySlotInstrumentName;
    struct Case
    {
        uint32_t slot;
        std::string instrument;
        bool older;
    };
    for (const Case& c : {Case{1, older, true}, Case{3, older, true}, Case{0, older, false},
                          Case{1, "Halvern V", false}, Case{1, "", false}}) {
        SCOPED_TRACE("slot " + std::to_string(c.slot) + " instrument '" + c.instrument + "'");
        Use("Quirvel V", false, c.slot, c.instrument);
        ASSERT_TRUE(BuildEq(18)) << Error();
        EXPECT_EQ(dynamic_cast<DeprecatedParamEQ*>(Comp("peq")) != nullptr, c.older);
        EXPECT_EQ(dynamic_cast<ParamEQ*>(Comp("peq")) != nullptr, !c.older);
        ASSERT_NE(builder->GetParamTooltipManager(), nullptr);
        EXPECT_EQ(builder->GetParamTooltipManager()->IsRegistered(Comp("peq")), c.older);
    }
}

}  // namespace
}  // namespace EnvelopeWidgetTest
