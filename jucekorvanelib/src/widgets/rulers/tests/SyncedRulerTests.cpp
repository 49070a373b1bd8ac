// The bars-and-steps rulers: step levels and labels as tables, the levels
// that the width leaves room for, the three variants built from their
// descriptions and their parameters through the real builder, and their
// pictures (kept as artefacts).
#include <algorithm>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/widgets/rulers/SyncedTimeRuler.h"
#include "testsupport/Artefacts.h"

namespace SyncedRulerTest {
namespace {

using namespace BuilderTest;
using Korvane::TestSupport::PaintAndSave;

TEST(SyncedSteps, LevelsOfOneBarAtEveryResolution)
{
    struct Case
    {
        int r;
        std::vector<int> levels;  // of the steps of one bar
    };
    const Case cases[] = {
        {4, {0, 1, 1, 1}},
        {6, {0, 1, 1, 1, 1, 1}},
        {8, {0, 2, 1, 2, 1, 2, 1, 2}},
        {12, {0, 3, 3, 1, 3, 3, 1, 3, 3, 1, 3, 3}},
        {16, {0, 3, 3, 3, 1, 3, 3, 3, 1, 3, 3, 3, 1, 3, 3, 3}},
        {24, {0, 4, 3, 4, 3, 4, 1, 4, 3, 4, 3, 4, 1, 4, 3, 4, 3, 4, 1, 4, 3, 4, 3, 4}},
        {32, {0, 4, 3, 4, 3, 4, 3, 4, 1, 4, 3, 4, 3, 4, 3, 4, 1, 4, 3, 4, 3, 4, 3, 4, 1, 4, 3, 4, 3, 4, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        for (int bar = 0; bar < 2; ++bar)
            for (int a = 0; a < c.r; ++a)
                EXPECT_EQ(SyncedTimeRuler::StepLevel(bar * c.r + a, c.r), c.levels[static_cast<std::size_t>(a)]) << a;
    }
}

TEST(SyncedSteps, Labels)
{
    struct Case
    {
        int r, i;
        std::string label;
    };
    const Case cases[] = {
        {16, 0, "1"},     {16, 4, "1.2"},   {16, 5, "1.2.2"}, {16, 16, "2"},   {16, 3, "1.1.4"},
        {12, 4, "1.2.2"}, {12, 13, "2.1.2"}, {4, 0, "1"},     {4, 3, "1.4"},   {4, 9, "3.2"},
        {8, 1, ""},       {8, 6, "1.4"},    {8, 8, "2"},      {6, 3, ""},      {6, 12, "3"},
        {32, 8, "1.2"},   {32, 9, ""},      {32, 10, "1.2.2"}, {32, 14, "1.2.4"}, {32, 31, ""},
        {24, 6, "1.2"},   {24, 8, "1.2.2"}, {24, 7, ""},      {24, 24, "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SyncedTimeRuler::StepLabel(c.i, c.r), c.label) << c.r << " " << c.i;
}

class SyncedBuilderTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        // Seven resolutions; a switch; an eight-valued one.
        builder->AddParam(1, "Res", {"32", "24", "16", "12", "8", "6", "4"}, 0.0f);
        builder->AddParam(2, "Sync", {"off", "on"}, 0.0f);
        builder->AddParam(3, "Other", {"a", "b"}, 0.0f);
        builder->AddParam(4, "Wide", {"0", "1", "2", "3", "4", "5", "6", "7"}, 0.0f);
    }
    bool BuildRuler(const std::string& attributes, const std::string& children = "", int w = 400)
    {
        return Build("<rootnode><components><smartcomponent title=\"clip\" x=\"0\" y=\"0\" w=\"" + std::to_string(w) +
                     "\" h=\"60\"><syncedtimeruler title=\"s\" x=\"0\" y=\"0\" w=\"" + std::to_string(w) +
                     "\" h=\"60\" ruler_height=\"30\" " + attributes + ">" + children +
                     "</syncedtimeruler></smartcomponent></components></rootnode>");
    }
    template <class T>
    T* Ruler()
    {
        auto* r = dynamic_cast<T*>(Comp("s"));
        EXPECT_NE(r, nullptr);
        return r;
    }
    void Set(int id, float value, DeclarativeUI::IViewControlled& view)
    {
        builder->params[id].value = value;
        view.UpdateViewFromModel(id);
    }
};

// Resolutions outside the table are refused at build; the required
// attributes say what is missing.
TEST_F(SyncedBuilderTest, DescriptionRules)
{
    struct Case
    {
        std::string attributes, message;
    };
    const Case cases[] = {
        {"length=\"64\" resolution=\"3\"", "Synced Time Ruler 's' - resolution 3 is not one of 32, 24, 16, 12, 8, 6 and 4"},
        {"length=\"64\" resolution=\"0\"", "Synced Time Ruler 's' - resolution 0 is not one of 32, 24, 16, 12, 8, 6 and 4"},
        {"length=\"64\" resolution=\"20\" param=\"Sync\"",
         "Synced Time Ruler 's' - resolution 20 is not one of 32, 24, 16, 12, 8, 6 and 4"},
        {"length=\"64\"", "Synced Time Ruler - undefined resolution"},
        {"resolution=\"16\"", "Synced Time Ruler - undefined length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        NewBuilder();
        EXPECT_FALSE(BuildRuler(c.attributes));
        EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
    }
    NewBuilder();
    EXPECT_FALSE(Build("<rootnode><components><syncedtimeruler title=\"s\" x=\"0\" y=\"0\" w=\"9\" h=\"9\" length=\"4\""
                       " resolution=\"4\"/></components></rootnode>"));
    EXPECT_NE(Error().find("Time Ruler - undefined ruler height"), std::string::npos) << Error();
}

// 16 steps per bar, 64 steps on 400 px: bar labels fit, beat ticks would
// need 480 of 280 px: only bar ticks. Every fourth bar keeps its number
// when bar labels do not fit.
TEST_F(SyncedBuilderTest, TheWidthDecidesTicksAndLabels)
{
    ASSERT_TRUE(BuildRuler("length=\"64\" resolution=\"16\"")) << Error();
    auto* r = Ruler<SyncedTimeRuler>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(typeid(*r), typeid(SyncedTimeRuler));
    EXPECT_EQ(r->mMaxZoomFactor, 64);
    EXPECT_EQ(r->mTickLevels, (std::array<bool, 5>{true, false, false, false, false}));
    EXPECT_TRUE(r->mLabelLevels[0]);
    EXPECT_FALSE(r->mLabelLevels[1]);
    r->GetBackground().SetColour(juce::Colour(0xff202020));
    r->mLineColour = juce::Colour(0xffffffff);
    r->mTextColour = juce::Colour(0xffffffff);
    const juce::Image image = PaintAndSave(*r, "widgets/syncedtimeruler_bars.png");
    // Bars at 0, 100, 200, 300 px: full strength in the strip, faded below.
    EXPECT_EQ(image.getPixelAt(100, 25).getARGB(), 0xffffffffu);
    EXPECT_EQ(image.getPixelAt(100, 50).getAlpha(), 255);
    EXPECT_NE(image.getPixelAt(100, 50).getARGB(), 0xffffffffu);
    EXPECT_EQ(image.getPixelAt(25, 50).getARGB(), 0u);  // the beat has no tick

    // 1000 px: the 16 beats get ticks (30 px each within 700), the 64
    // sixteenths not.
    NewBuilder();
    SetUp();
    ASSERT_TRUE(BuildRuler("length=\"64\" resolution=\"16\"", "", 1000)) << Error();
    EXPECT_EQ(Ruler<SyncedTimeRuler>()->mTickLevels, (std::array<bool, 5>{true, true, false, false, false}));
    // Zoomed in four times the sixteenths have room too.
    Ruler<SyncedTimeRuler>()->ZoomBy(4.0f);
    EXPECT_EQ(Ruler<SyncedTimeRuler>()->mTickLevels, (std::array<bool, 5>{true, true, false, true, false}));

    // 4 bars of 32 in 40 px: no bar labels, yet bar 1 is still labelled.
    NewBuilder();
    SetUp();
    ASSERT_TRUE(BuildRuler("length=\"128\" resolution=\"32\"", "", 40)) << Error();
    auto* narrow = Ruler<SyncedTimeRuler>();
    EXPECT_FALSE(narrow->mLabelLevels[0]);
    narrow->mTextColour = juce::Colour(0xffffffff);
    const juce::Image small = PaintAndSave(*narrow, "widgets/syncedtimeruler_narrow.png");
    bool text = false;
    for (int x = 10; x < 20; ++x)
        for (int y = 0; y < 15; ++y)
            text = text || small.getPixelAt(x, y).getAlpha() > 0;
    EXPECT_TRUE(text);
}

// The controlled ruler's "length" counts 32nd steps: always two bars of
// 64, 32 or 8 steps; an index beyond the table keeps its last entry.
TEST_F(SyncedBuilderTest, TheControlledRulerFollowsItsResolution)
{
    ASSERT_TRUE(BuildRuler("length=\"64\" param=\"Res\" max-synced-zoom=\"9\"")) << Error();
    auto* r = Ruler<SyncedTimeRulerControlled>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mMaxZoomFactor, 9);
    struct Case
    {
        int index;
        int resolution, steps;
    };
    for (const Case& c : {Case{0, 32, 64}, Case{2, 16, 32}, Case{6, 4, 8}, Case{4, 8, 16}}) {
        SCOPED_TRACE(c.index);
        Set(1, static_cast<float>(c.index) / 6.0f, *r);
        EXPECT_EQ(r->mResolution, c.resolution);
        EXPECT_FLOAT_EQ(r->mMaxTime, static_cast<float>(c.steps));
        EXPECT_EQ(r->mMaxZoomFactor, 32);
    }
    NewBuilder();
    SetUp();
    ASSERT_TRUE(BuildRuler("length=\"64\" param=\"Wide\"")) << Error();
    auto* wide = Ruler<SyncedTimeRulerControlled>();
    Set(4, 1.0f, *wide);  // index 7
    EXPECT_EQ(wide->mResolution, 4);
    EXPECT_FLOAT_EQ(wide->mMaxTime, 8.0f);
    EXPECT_TRUE(wide->mTickLevels[0]);
}

// The syncable ruler switches with its first parameter only; without a
// resolution it never draws the grid.
TEST_F(SyncedBuilderTest, TheSyncableRulerSwitchesWithItsFirstParameter)
{
    ASSERT_TRUE(BuildRuler("length=\"8\" resolution=\"4\"",
                           "<multiple_params param=\"Sync\"/><multiple_params param=\"Other\"/>"))
        << Error();
    auto* r = Ruler<SyncableTimeRuler>();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->mSynced);
    Set(3, 1.0f, *r);
    EXPECT_FALSE(r->mSynced);
    Set(2, 1.0f, *r);
    EXPECT_TRUE(r->mSynced);
    r->GetBackground().SetColour(juce::Colour(0xff202020));
    r->mLineColour = juce::Colour(0xffffffff);
    r->mTextColour = juce::Colour(0xffffffff);
    const juce::Image synced = PaintAndSave(*r, "widgets/syncabletimeruler_synced.png");
    // Eight steps on 400 px: bars at 0 and 200, beats every 50 px through the grid.
    EXPECT_EQ(synced.getPixelAt(50, 55).getAlpha(), 255);
    Set(2, 0.0f, *r);
    EXPECT_FALSE(r->mSynced);

    NewBuilder();
    SetUp();
    ASSERT_TRUE(BuildRuler("length=\"8\"", "<multiple_params param=\"Sync\"/><multiple_params param=\"Other\"/>"))
        << Error();
    auto* bare = Ruler<SyncableTimeRuler>();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->mResolution, 0);
    Set(2, 1.0f, *bare);
    EXPECT_TRUE(bare->mSynced);
    EXPECT_EQ(bare->mTickLevels, (std::array<bool, 5>{}));
    bare->GetBackground().SetColour(juce::Colour(0xff202020));
    bare->mLineColour = juce::Colour(0xffffffff);
    const juce::Image plain = PaintAndSave(*bare, "widgets/syncabletimeruler_without_resolution.png");
    // No grid below the strip: the time axis' ticks stay in it.
    for (int x = 0; x < 400; ++x)
        ASSERT_EQ(plain.getPixelAt(x, 55).getAlpha(), 0) << x;
}

}  // namespace
}  // namespace SyncedRulerTest
