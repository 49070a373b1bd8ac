// The graduated scale: built from XML attributes over the recording
// controllers' mappings, its graduation lists checked for each style and
// range, painted into images (kept as artefacts) and built by the real
// builder.
#include <cmath>

#include "BuilderTestSupport.h"
#include "EnvelopeWidgetTestSupport.h"
#include "jucekorvanelib/widgets/eqscreens/GraduationComponent.h"

namespace EnvelopeWidgetTest::Graduation {
namespace {

using Korvane::JuceKorvaneLib::GraduationComponent;
using Korvane::MappingTools::MappingHolder;
using Korvane::TestSupport::PaintAndSave;

class GraduationTest : public EnvelopeFixture
{
protected:
    std::unique_ptr<GraduationComponent> Make(const std::string& attributes, int w = 40, int h = 300)
    {
        auto g = std::make_unique<GraduationComponent>("gr");
        g->ReadWidgetAttributes(Node("<graduation title=\"gr\" " + attributes + "/>"), nullptr, shared);
        g->setBounds(0, 0, w, h);
        g->UpdateAfterChildrenLoading();
        return g;
    }
    static std::vector<std::string> Labels(const GraduationComponent& g)
    {
        std::vector<std::string> labels;
        for (const auto& [p, v] : g.GetGraduations())
            labels.push_back(g.LabelText(v));
        return labels;
    }
};

// Range 0..1, step 0.1 on 300 pixels: eleven graduations 30 pixels apart
// from the bottom up, labelled with the automatic precision.
TEST_F(GraduationTest, TheDefaultScaleHasElevenGraduations30PixelsApart)
{
    auto g = Make("");
    const auto& grads = g->GetGraduations();
    ASSERT_EQ(grads.size(), 11u);
    for (std::size_t i = 0; i < grads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(grads[i].first, 300.0f - 30.0f * static_cast<float>(i), 1e-3);
    }
    EXPECT_EQ(Labels(*g), (std::vector<std::string>{"0.00", "0.100", "0.200", "0.300", "0.400", "0.500", "0.600",
                                                    "0.700", "0.800", "0.900", "1.00"}));
    EXPECT_TRUE(g->GetSubGraduations().empty());
}

// Every number may name a constant of the description.
TEST_F(GraduationTest, NumbersAreReadAgainstTheDescriptionsConstants)
{
    shared.mNumericConstants["PAD"] = 12;
    shared.mNumericConstants["STEP"] = 0.25;
    shared.mNumericConstants["TEN"] = 10;
    shared.mNumericConstants["DIST"] = 20;
    shared.mNumericConstants["TICK"] = 7;
    auto g = Make("padding=\"PAD\" graduation-step=\"STEP\" factor=\"TEN * 10\" min-distance=\"DIST\""
                  " sub-graduation-min-distance=\"DIST / 2\" graduation-line-width=\"TICK\""
                  " sub-graduation-line-width=\"TICK - 2\" graduation-line-distance=\"TICK / 2\"");
    struct Case
    {
        const char* name;
        float got;
        float expected;
    };
    const Case cases[] = {
        {"padding", static_cast<float>(g->mPadding), 12.0f},
        {"graduation-step", g->mStep, 0.25f},
        {"factor", g->mFactor, 100.0f},
        {"min-distance", static_cast<float>(g->mMinDistance), 20.0f},
        {"sub-graduation-min-distance", static_cast<float>(g->mSubMinDistance), 10.0f},
        {"graduation-line-width", g->mLineWidth, 7.0f},
        {"sub-graduation-line-width", g->mSubLineWidth, 5.0f},
        {"graduation-line-distance", g->mLineDistance, 3.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.got, c.expected) << c.name;
    // Padding 12 on 300 pixels, step 0.25: five graduations from y 288 up to y 12.
    ASSERT_EQ(g->GetGraduations().size(), 5u);
    EXPECT_NEAR(g->GetGraduations().front().first, 288.0f, 1e-3);
    EXPECT_NEAR(g->GetGraduations().back().first, 12.0f, 1e-3);
}

// "factor" changes the labels, not the positions; the styles place the
// origin; a decreasing mapping counts down.
TEST_F(GraduationTest, FactorStylesAndDecreasingMappings)
{
    struct Case
    {
        std::string attributes;
        float first, second;  // positions
        std::string firstLabel, secondLabel, lastLabel;
    };
    const Case cases[] = {
        {"factor=\"100\"", 300, 270, "0.00", "10.0", "100"},
        {"style=\"top-to-bottom\"", 0, 30, "0.00", "0.100", "1.00"},
        {"style=\"left-to-right\"", 0, 30, "0.00", "0.100", "1.00"},
        {"style=\"right-to-left\"", 300, 270, "0.00", "0.100", "1.00"},
        {"padding=\"10\"", 290, 262, "0.00", "0.100", "1.00"},
        {"mapping-min=\"1\" mapping-max=\"0\" style=\"top-to-bottom\"", 0, 30, "1.00", "0.900", "0.00"},
        {"mapping-min=\"-12\" mapping-max=\"12\" graduation-step=\"6\"", 300, 225, "-12.0", "-6.00", "12.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const bool horizontal = c.attributes.find("left") != std::string::npos;
        auto g = Make(c.attributes, horizontal ? 300 : 40, horizontal ? 40 : 300);
        const auto& grads = g->GetGraduations();
        ASSERT_GE(grads.size(), 3u);
        EXPECT_NEAR(grads[0].first, c.first, 1e-3);
        EXPECT_NEAR(grads[1].first, c.second, 1e-3);
        const std::vector<std::string> labels = Labels(*g);
        EXPECT_EQ(labels[0], c.firstLabel);
        EXPECT_EQ(labels[1], c.secondLabel);
        EXPECT_EQ(labels.back(), c.lastLabel);
    }
}

// Sub-graduations: one in the middle of each main interval at half the
// step; a step too fine for "min-distance" turns the skipped values into
// sub-graduations and drops the last regular one too near the end; a
// small sub-step on a range far from 0 leaves none after the first mains.
TEST_F(GraduationTest, SubGraduations)
{
    auto halves = Make("sub-graduation-step=\"0.05\"");
    const auto& subs = halves->GetSubGraduations();
    ASSERT_EQ(subs.size(), 10u);
    for (std::size_t i = 0; i < subs.size(); ++i)
        EXPECT_NEAR(subs[i], 285.0f - 30.0f * static_cast<float>(i), 1e-2) << i;

    // 0.04 of 300 px is 12 px, under 15: every other value is a sub.
    auto fine = Make("graduation-step=\"0.04\" sub-graduation-step=\"0.5\"");
    std::vector<float> mains;
    for (const auto& [p, v] : fine->GetGraduations())
        mains.push_back(p);
    for (std::size_t i = 1; i < mains.size(); ++i)
        EXPECT_GE(mains[i - 1] - mains[i], 15.0f - 1e-3f) << i;
    EXPECT_FLOAT_EQ(mains.back(), 0.0f);
    EXPECT_FALSE(fine->GetSubGraduations().empty());
    // 0, the 24 inner values and 1: the inner 0.96 was a main graduation
    // 12 px from the end and is dropped.
    EXPECT_EQ(mains.size() + fine->GetSubGraduations().size(), 25u);
    EXPECT_NEAR(mains[mains.size() - 2], 300 * (1 - 0.88f), 1e-2);

    P(7).mapping = std::make_unique<MappingHolder>(20.0f, 20000.0f, 1, 1.0f);
    auto far = Make("param=\"p7\" graduation-step=\"5000\" sub-graduation-step=\"10\"");
    EXPECT_EQ(Labels(*far).front(), "20.0");
    EXPECT_EQ(far->GetGraduations().size(), 5u);
    // Only the ticks below the first step, before any main graduation.
    for (float p : far->GetSubGraduations())
        EXPECT_GT(p, far->GetGraduations()[1].first);
}

// Steps that never reach the next graduation or the end of the range
// still give a finished scale: a sub-step wider than the range, one that
// walks backwards, and a main step too fine for the float to move on.
TEST_F(GraduationTest, StepsThatWouldNeverEndStillCloseTheScale)
{
    struct Case
    {
        std::string attributes;
        std::size_t mains, subs;
        std::string lastLabel;
    };
    const Case cases[] = {
        {"sub-graduation-step=\"2\"", 11, 0, "1.00"},
        {"sub-graduation-step=\"-0.05\"", 11, 0, "1.00"},
        {"mapping-min=\"1\" mapping-max=\"0\" sub-graduation-step=\"-0.05\"", 11, 0, "0.00"},
        {"mapping-min=\"1\" mapping-max=\"0\" sub-graduation-step=\"3\"", 11, 0, "0.00"},
        {"mapping-min=\"20\" mapping-max=\"20000\" graduation-step=\"0.000001\"", 2, 0, "20000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto g = Make(c.attributes);
        EXPECT_EQ(g->GetGraduations().size(), c.mains);
        EXPECT_EQ(g->GetSubGraduations().size(), c.subs);
        EXPECT_EQ(Labels(*g).back(), c.lastLabel);
        EXPECT_NEAR(g->GetGraduations().back().first, 0.0f, 1e-3);
    }
}

TEST_F(GraduationTest, BadDescriptionsAreRefused)
{
    struct Case
    {
        std::string attributes, message;
    };
    const Case cases[] = {
        {"param=\"p1\" mapping-max=\"3\"",
         "Graduation component gr: can't define mapping-type, mapping-min or mapping-max if param is defined."},
        {"param=\"p1\" mapping-type=\"linear\"",
         "Graduation component gr: can't define mapping-type, mapping-min or mapping-max if param is defined."},
        {"style=\"sideways\"", "Graduation component gr: unknown style 'sideways'."},
        {"param=\"nothing\"", " Parameter name \"nothing\" not found for component gr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        EXPECT_EQ(Message([&] { Make(c.attributes); }), c.message);
    }
}

// Painted: a tick at each graduation and its label beside it.
TEST_F(GraduationTest, PaintsTicksAndLabels)
{
    auto g = Make("graduation-color=\"ffff8000\" sub-graduation-step=\"0.05\" factor=\"100\"", 60, 320);
    g->GetTextDrawable().SetTextColour(juce::Colour(0xff303030));
    g->GetTextDrawable().SetJustification(juce::Justification::centredLeft);
    g->Rebuild();
    const juce::Image image = PaintAndSave(*g, "widgets/graduation.png");
    // Each tick is 2 px high from its position down (the one at the
    // bottom edge falls outside).
    for (const auto& [p, v] : g->GetGraduations()) {
        SCOPED_TRACE(p);
        if (p < 318) {
            EXPECT_EQ(image.getPixelAt(2, static_cast<int>(std::floor(p + 1))).getARGB(), 0xffff8000u);
        }
    }
    // Labels right of the ticks, in the text colour.
    int white = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 14; x < 60; ++x)
            white += image.getPixelAt(x, y).getRed() == 0x30 && image.getPixelAt(x, y).getAlpha() > 200;
    EXPECT_GT(white, 40);
}

class GraduationBuilderTest : public BuilderTest::BuilderFixture
{
};

TEST_F(GraduationBuilderTest, TheElementReadsItsAttributesWhenBuilt)
{
    builder->AddParam(0, "gain", {}, 0.5f);
    ASSERT_TRUE(Build("<rootnode><components><graduation title=\"gr\" w=\"40\" h=\"300\" factor=\"100\"/>"
                      "</components></rootnode>"))
        << Error();
    auto* g = dynamic_cast<GraduationComponent*>(Comp("gr"));
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->mFactor, 100.0f);
    ASSERT_EQ(g->GetGraduations().size(), 11u);
    EXPECT_EQ(g->LabelText(g->GetGraduations().back().second), "100");
    NewBuilder();
    EXPECT_FALSE(Build("<rootnode><components><graduation title=\"gr\" style=\"up\"/></components></rootnode>"));
    EXPECT_NE(Error().find("Graduation component gr: unknown style 'up'."), std::string::npos) << Error();
}

}  // namespace
}  // namespace EnvelopeWidgetTest::Graduation
