// The harmonic partials view: the frequency axis, the bars of a block (the
// partials at and below the axis' start, the decibel heights), the partial
// limit, the band of the effect's window, the attribute limits, the bar
// colour slot, the construction checks and the fade on silence (its timer
// on the action clock); drawn on Mesa and read back.
#include <cmath>
#include <cstring>
#include <tuple>
#include <memory>

#include "GLReadBack.h"
#include "OscViewTestSupport.h"
#include "XmlTestNodes.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "plugincommon/synth/controller/gui/HarmonicOscVisualizer.h"
#include "testsupport/Artefacts.h"

namespace OscViewTest {
namespace {

using Korvane::PluginCommon::HarmonicOscVisualizer;
using HOV = HarmonicOscVisualizer;

constexpr int kRoleBase = 40;

// A block of 512 partials: those given, the others at 1 Hz and silent.
std::string PartialBlock(const std::vector<HOV::Partial>& partials)
{
    std::vector<HOV::Partial> all(512, HOV::Partial{1.0f, 0.0f, 0.0f});
    std::copy(partials.begin(), partials.end(), all.begin());
    std::string bytes(6144, '\0');
    std::memcpy(bytes.data(), all.data(), 6144);
    return bytes;
}

class HarmonicTest : public OscViewFixture
{
protected:
    static int Id(std::size_t role) { return kRoleBase + static_cast<int>(role); }
    // Every role bound; the feedback a data parameter of 6144 bytes.
    std::unique_ptr<HOV> Make(const std::string& attributes = "", int width = 400)
    {
        std::vector<std::string> names;
        std::vector<int> ids;
        for (std::size_t r = 0; r < HOV::kRoleCount; ++r) {
            names.push_back(HOV::RoleNames()[r]);
            ids.push_back(Id(r));
            P(Id(r)).name = names.back();
        }
        P(Id(HOV::kFeedback)).dataSize = 6144;
        P(Id(HOV::kEffectMode)).nbValues = 3;
        P(Id(HOV::kLimit)).nbValues = 7;
        auto v = std::make_unique<HOV>("harmonic", &generator, names, ids);
        v->setSize(width, 100);
        v->ReadAttributes(nodes.Node("<v " + attributes + "/>"), builder->GetShared());
        return v;
    }
    void Feed(HOV& v, const std::string& block)
    {
        P(Id(HOV::kFeedback)).data = block;
        v.UpdateViewFromModel(Id(HOV::kFeedback));
    }
    GraphicsTest::XmlNodes nodes;
};

TEST_F(HarmonicTest, TheAxisRunsFromMinToMaxFrequency)
{
    auto v = Make(R"(min-frequency="20")");
    // the fast logarithm puts min-frequency within half a pixel of 0
    EXPECT_NEAR(v->FrequencyToX(20.0f), 0.0f, 0.5f);
    EXPECT_NEAR(v->FrequencyToX(22050.0f), 399.0f, 0.5f);
    EXPECT_NEAR(HOV::FastLog10(1000.0f), 3.0f, 5e-3f);
    // the limits of the two attributes
    auto wide = Make(R"(min-frequency="0.5" max-frequency="48000")");
    EXPECT_FLOAT_EQ(wide->GetMinFrequency(), 1.0f);
    EXPECT_FLOAT_EQ(wide->GetMaxFrequency(), 22050.0f);
    // an axis without extent keeps finite positions
    auto flat = Make(R"(min-frequency="22050")");
    EXPECT_TRUE(std::isfinite(flat->FrequencyToX(1000.0f)));
}

TEST_F(HarmonicTest, BarsStartAtMinFrequencyAndTheirHeightsAreDecibels)
{
    const std::vector<std::pair<float, float>> heights{{1.0f, 1.0f},     {2.0f, 1.0f},      {0.1f, 40.0f / 60.0f},
                                                       {0.001f, 0.0f},   {0.0009f, 0.0f}};
    for (const auto& [amplitude, height] : heights) {
        SCOPED_TRACE(amplitude);
        EXPECT_NEAR(HOV::BarHeight(amplitude), height, 1e-5f);
    }
}

TEST_F(HarmonicTest, ThePartialAtMinFrequencyIsDrawnAndOneBelowIsNot)
{
    auto v = Make(R"(min-frequency="20")");
    GLTest::Window window(400, 100);
    auto* shown = v.release();
    window.Add(shown, {0, 0, 400, 100});
    window.Open();
    Feed(*shown, PartialBlock({{20.0f, 1.0f, 0.5f}, {19.0f, 1.0f, 1.0f}, {1000.0f, 0.1f, 0.0005f},
                               {12000.0f, 1.0f, 1.0f}}));
    const auto bars = shown->ComputeBars();
    // the 508 silent partials at 1 Hz are below the axis too
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_FLOAT_EQ(bars[0].x, 0.0f);
    EXPECT_FLOAT_EQ(bars[0].up, 1.0f);
    EXPECT_NEAR(bars[0].down, (20.0f * std::log10(0.5f) + 60.0f) / 60.0f, 1e-4f);
    EXPECT_NEAR(bars[1].x, std::round(shown->FrequencyToX(1000.0f)), 1e-4f);
    EXPECT_NEAR(bars[1].up, 40.0f / 60.0f, 1e-5f);
    EXPECT_EQ(bars[1].down, 0.0f);
    // Half widths: 5 Hz at 20 Hz span many pixels (capped at one); at
    // 1000 Hz about 0.28 of a pixel and at 12 kHz far less: 0.3 at least.
    const float scale = shown->GetScaleFactor();
    EXPECT_FLOAT_EQ(bars[0].halfWidth, scale);
    EXPECT_GE(bars[1].halfWidth, 0.3f);
    EXPECT_LT(bars[1].halfWidth, 0.4f);
    EXPECT_FLOAT_EQ(bars[2].halfWidth, 0.3f);
}

TEST_F(HarmonicTest, ThePartialLimitIsTheSmallerOfTheLimitAndTheCount)
{
    auto v = Make();
    // nb_partials plain 12.3 (a linear 0..100 mapping)
    P(Id(HOV::kNbPartials)).mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(0.0f, 100.0f, 1, 1.0f);
    P(Id(HOV::kNbPartials)).value = 0.123f;
    const std::vector<std::pair<int, uint32_t>> cases{{0, 8}, {1, 13}, {3, 13}, {6, 13}};
    for (const auto& [step, limit] : cases) {
        SCOPED_TRACE(step);
        Set(*v, Id(HOV::kLimit), (static_cast<float>(step) + 0.5f) / 7.0f);
        EXPECT_EQ(v->GetPartialLimit(), limit);
    }
}

TEST_F(HarmonicTest, TheWindowFollowsTheModeAndClusterHasNoWidth)
{
    auto v = Make();
    P(Id(HOV::kWindowPos)).value = 0.5f;
    P(Id(HOV::kWindowSize)).value = 0.2f;
    P(Id(HOV::kClusterPos)).value = 0.8f;
    P(Id(HOV::kClusterSize)).value = 0.4f;
    Set(*v, Id(HOV::kEffectMode), 0.0f);
    EXPECT_FLOAT_EQ(v->GetWindowStart(), 0.5f - 0.1f - 1.0f);
    EXPECT_FLOAT_EQ(v->GetWindowEnd(), 0.5f - 0.1f - 1.0f + 0.2f);
    Set(*v, Id(HOV::kEffectMode), 0.5f);
    EXPECT_FLOAT_EQ(v->GetWindowStart(), 0.8f - 0.2f - 1.0f);
    EXPECT_FLOAT_EQ(v->GetWindowEnd(), v->GetWindowStart());
    Set(*v, Id(HOV::kEffectEnabled), 0.4f);
    EXPECT_FALSE(v->IsBandShown());
    Set(*v, Id(HOV::kEffectEnabled), 0.5f);
    EXPECT_TRUE(v->IsBandShown());
}

// The band's edges read the displayed partials' frequencies at the window's
// fractional partial positions.
TEST_F(HarmonicTest, TheBandSpansTheWindowsPartials)
{
    const std::string skip = GLTest::SkipReason();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    auto v = Make();
    GLTest::Window window(400, 100);
    auto* shown = v.release();
    window.Add(shown, {0, 0, 400, 100});
    window.Open();
    std::vector<HOV::Partial> partials;
    for (int i = 0; i < 64; ++i)
        partials.push_back({100.0f * static_cast<float>(i + 1), 1.0f, 1.0f});
    Feed(*shown, PartialBlock(partials));
    shown->ComputeBars();
    // limit 64 (step 3) of 64 partials
    P(Id(HOV::kNbPartials)).mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(0.0f, 100.0f, 1, 1.0f);
    P(Id(HOV::kNbPartials)).value = 0.64f;
    Set(*shown, Id(HOV::kLimit), 3.5f / 7.0f);
    ASSERT_EQ(shown->GetPartialLimit(), 64u);
    // centre 5, width 2 (a linear 0..10 mapping): partials 3 to 5, 400 to 600 Hz
    for (const std::size_t role : {HOV::kWindowPos, HOV::kWindowSize}) {
        P(Id(role)).mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(0.0f, 10.0f, 1, 1.0f);
    }
    P(Id(HOV::kWindowPos)).value = 0.5f;
    P(Id(HOV::kWindowSize)).value = 0.2f;
    Set(*shown, Id(HOV::kEffectMode), 0.0f);
    auto [xs, xe] = shown->ComputeBandEdges();
    EXPECT_NEAR(xs, shown->FrequencyToX(400.0f), 1e-3f);
    EXPECT_NEAR(xe, shown->FrequencyToX(600.0f), 1e-3f);
    // half way between partials 3 and 4: 1 - log10(5.5) of the way
    P(Id(HOV::kWindowPos)).value = 0.55f;
    Set(*shown, Id(HOV::kEffectMode), 0.0f);
    std::tie(xs, xe) = shown->ComputeBandEdges();
    EXPECT_NEAR(xs, shown->FrequencyToX(400.0f + 100.0f * (1.0f - std::log10(5.5f))), 1e-3f);
    // the band switched off has no width
    Set(*shown, Id(HOV::kEffectEnabled), 0.0f);
    std::tie(xs, xe) = shown->ComputeBandEdges();
    EXPECT_FLOAT_EQ(xs, xe);
}

TEST_F(HarmonicTest, TheBarColourSlotTakesAHexColour)
{
    auto v = Make(R"(barcolor="ffff0000")");
    EXPECT_EQ(v->GetBarColour().getARGB(), 0xffff0000u);
    v->SetBarColour("ff00ff00");
    EXPECT_EQ(v->GetBarColour().getARGB(), 0xff00ff00u);
}

TEST_F(HarmonicTest, TheRolesAndTheirStatesAreChecked)
{
    const std::vector<std::string> names{"feedback_data", "effect_mode", "limit"};
    const std::vector<int> ids{60, 61, 62};
    P(60).dataSize = 6144;
    P(61).nbValues = 3;
    P(62).nbValues = 7;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { HOV("h", &generator, names, ids); }), "no error");
    EXPECT_EQ(WidgetTest::ErrorOf([&] { HOV("h", &generator, {"feedback_data", "volume"}, {60, 63}); }),
              "HarmonicOscVisualizer :  param volume not found.");
    P(61).nbValues = 2;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { HOV("h", &generator, names, ids); }), "effect mode must have 3 states");
    P(61).nbValues = 3;
    P(62).nbValues = 8;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { HOV("h", &generator, names, ids); }), "limit param must have 7 states");
    P(62).nbValues = 7;
    P(60).dataSize = 0;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { HOV("h", &generator, names, ids); }), "feedback_data must be a data param");
}

// Drawn: three partials as bars over the centre line; silence fades them
// out over 20 ticks of the action clock, and a new block brings them back.
TEST_F(HarmonicTest, SilenceFadesThePictureOutAndANewBlockEndsTheFade)
{
    const std::string skip = GLTest::SkipReason();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    int64_t now = 0;
    Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock::SetSource([&] { return now; });
    std::vector<std::string> names;
    std::vector<int> ids;
    for (std::size_t r = 0; r < HOV::kRoleCount; ++r) {
        names.push_back(HOV::RoleNames()[r]);
        ids.push_back(Id(r));
    }
    P(Id(HOV::kFeedback)).dataSize = 6144;
    P(Id(HOV::kEffectMode)).nbValues = 3;
    P(Id(HOV::kLimit)).nbValues = 7;
    GLTest::Window window(400, 100, QV_GRAPHICS_RESOURCES);
    auto* v = new GLTest::ReadBack<HOV>("harmonic", &generator, names, ids);
    v->ReadAttributes(nodes.Node(R"(<v barcolor="ff40ff40" selected-barcolor="ffffffff" min-frequency="20"/>)"),
                      builder->GetShared());
    window.Add(v, {0, 0, 400, 100});
    window.Open();
    Feed(*v, PartialBlock({{100.0f, 1.0f, 1.0f}, {1000.0f, 0.1f, 1.0f}, {10000.0f, 1.0f, 0.1f}}));
    ASSERT_TRUE(WidgetTest::PumpUntil([&] {
        v->TriggerOpenGLRepaint();
        return v->renders.load() >= 2;
    }));
    Korvane::TestSupport::SaveArtefactPng(v->Picture(), "widgets/harmonic_partials.png");
    const int x100 = static_cast<int>(std::round(v->FrequencyToX(100.0f)));
    const int x1000 = static_cast<int>(std::round(v->FrequencyToX(1000.0f)));
    EXPECT_GT(v->At(x100, 95).getGreen(), 200) << v->At(x100, 95).toString();
    EXPECT_GT(v->At(x100, 5).getGreen(), 200) << v->At(x100, 5).toString();
    // 0.1 reaches two thirds of the half height upwards only; 5 Hz span
    // less than a pixel there, so the bar (0.6 of a pixel wide) covers only
    // part of its pixel
    EXPECT_GT(v->At(x1000, 80).getGreen(), 60) << v->At(x1000, 80).toString();
    EXPECT_LT(v->At(x1000, 80).getGreen(), 200) << v->At(x1000, 80).toString();
    EXPECT_LT(v->At(x1000, 90).getGreen(), 10) << v->At(x1000, 90).toString();
    EXPECT_LT(v->At(x100 + 20, 80).getGreen(), 10);

    Feed(*v, std::string(6144, '\0'));
    EXPECT_TRUE(v->IsFading());
    for (int tick = 0; tick < 19; ++tick) {
        now += 33'000'000;
        v->timerCallback();
    }
    EXPECT_NEAR(v->GetFade(), 0.95f, 1e-4f);
    EXPECT_TRUE(v->IsTicking());
    now += 33'000'000;
    v->timerCallback();
    EXPECT_FLOAT_EQ(v->GetFade(), 1.0f);
    EXPECT_FALSE(v->IsTicking());
    const int seen = v->renders.load();
    ASSERT_TRUE(WidgetTest::PumpUntil([&] {
        v->TriggerOpenGLRepaint();
        return v->renders.load() >= seen + 2;
    }));
    EXPECT_LT(v->At(x100, 95).getGreen(), 10) << v->At(x100, 95).toString();
    // the centre line stays
    EXPECT_GT(v->At(200, 50).getGreen(), 200) << v->At(200, 50).toString();
    Feed(*v, PartialBlock({{100.0f, 1.0f, 1.0f}}));
    EXPECT_FALSE(v->IsFading());
    EXPECT_EQ(v->GetFade(), 0.0f);
    // a block of another size is no spectrum: the centre line alone
    Feed(*v, PartialBlock({{100.0f, 1.0f, 1.0f}}).substr(0, 100));
    EXPECT_TRUE(v->IsFading());
    const int again = v->renders.load();
    ASSERT_TRUE(WidgetTest::PumpUntil([&] {
        v->TriggerOpenGLRepaint();
        return v->renders.load() >= again + 2;
    }));
    EXPECT_LT(v->At(x100, 95).getGreen(), 10) << v->At(x100, 95).toString();
    EXPECT_GT(v->At(200, 50).getGreen(), 200) << v->At(200, 50).toString();
    Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock::Reset();
}

}  // namespace
}  // namespace OscViewTest
