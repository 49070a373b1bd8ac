// The warped frame view: where the frame is read without any warp, the
// phase offset, the squeeze, the phase distortion tables, the modulations
// held by the modulator type, the modulator's tuning and ratios, and folding.
#include <cmath>
#include <memory>

#include "GLReadBack.h"
#include "OscViewTestSupport.h"
#include "testsupport/Artefacts.h"
#include "plugincommon/synth/controller/gui/WTWarpedFrameVisualizer.h"

namespace OscViewTest {
namespace {

using Korvane::PluginCommon::WTWarpedFrameVisualizer;

constexpr float kPi = 3.14159265358979f;

// The sample index alone decides the value and the first argument is ignored, so a loaded frame
// runs from 0 up to 2047/2048 = 0.9995 and never reaches 1. Being linear, it shows the position a
// curve point was read at directly in its height.
float Ramp(uint64_t, uint64_t k)
{
    return static_cast<float>(k) / 2048.0f;
}

float Sine(uint64_t, uint64_t k)
{
    return std::sin(2.0f * kPi * static_cast<float>(k) / 2048.0f);
}

class WarpedTest : public OscViewFixture
{
protected:
    // Every warp parameter bound, ids 10 + position; discrete ones with
    // their steps.
    std::unique_ptr<WTWarpedFrameVisualizer> Make(std::vector<std::string> ratios = {"1/2", "3", "5/4"},
                                                  int ratioSteps = -1)
    {
        std::vector<std::pair<std::string, int>> named{{"wt-pos", 1}};
        const auto& names = WTWarpedFrameVisualizer::WarpNames();
        // names[0] is bound to id 13, the id that Id() gives for position 3. The widget's position
        // constants must therefore stay three ahead of the index in WarpNames(); shift one side
        // alone and SetWarp would drive the wrong parameter.
        for (std::size_t i = 0; i < names.size(); ++i)
            named.push_back({names[i], 13 + static_cast<int>(i)});
        auto list = Params(named);
        P(Id(WTWarpedFrameVisualizer::kModCoarse)).nbValues = 73;
        P(Id(WTWarpedFrameVisualizer::kCoarse)).nbValues = 121;
        // By default there are as many steps as ratio texts. An explicit ratioSteps separates the
        // two, which lets a test build a parameter with 4 steps and no text for them.
        P(Id(WTWarpedFrameVisualizer::kModRatio)).items = ratios;
        P(Id(WTWarpedFrameVisualizer::kModRatio)).nbValues =
            ratioSteps >= 0 ? ratioSteps : static_cast<int>(ratios.size());
        auto v = std::make_unique<WTWarpedFrameVisualizer>("warped", &generator, list, Memory(), 0);
        // The width is tied to the expectations below: at 203 pixels the curve has 200 points, the
        // N in the tests' formulas.
        v->setSize(203, 100);
        v->UpdateAfterChildrenLoading();
        return v;
    }
    static int Id(std::size_t position) { return 10 + static_cast<int>(position); }
    void SetWarp(WTWarpedFrameVisualizer& v, std::size_t position, float value) { Set(v, Id(position), value); }
    // The values of the curve after a rebuild.
    std::vector<float> Curve(WTWarpedFrameVisualizer& v)
    {
        // The points are read only after the geometry has been prepared, so a parameter set just
        // before is already in them. The y values are the warped samples themselves, not pixel
        // rows, which lets the tests compare them with plain formulas.
        v.PrepareGeometry();
        std::vector<float> values;
        for (const auto& p : v.GetCurvePoints())
            values.push_back(p.y);
        return values;
    }
};

TEST_F(WarpedTest, WithoutWarpTheFrameIsReadAtNMinusOneTimesINOverN)
{
    LoadWavetable(0, 1, Ramp);
    auto v = Make();
    const auto curve = Curve(*v);
    ASSERT_EQ(curve.size(), 200u);
    // the resampled ramp is k / N at point k; point i reads it at (N - 1) i / N
    for (const std::size_t i : {0u, 1u, 50u, 100u, 199u}) {
        SCOPED_TRACE(i);
        // For i = 100 this gives h = 99.5 and a height of 0.4975. Reading at i / N would give 0.5,
        // a difference of 0.0025 that the tolerance of 2e-4 tells apart.
        const float h = 199.0f * static_cast<float>(i) / 200.0f;
        EXPECT_NEAR(curve[i], h / 200.0f, 2e-4f);
    }
}

TEST_F(WarpedTest, PhaseHalfShiftsTheCycleByHalf)
{
    LoadWavetable(0, 1, Sine);
    auto v = Make();
    const auto straight = Curve(*v);
    SetWarp(*v, WTWarpedFrameVisualizer::kPhase, 0.5f);
    const auto shifted = Curve(*v);
    // The points keep clear of the sine's zero crossings near 0, 100 and 200. The second check
    // needs that: a flat curve would equal its own negative and pass the first one.
    for (const std::size_t i : {10u, 50u, 80u, 130u, 170u}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(shifted[i], -straight[i], 0.02f);
        EXPECT_GT(std::abs(straight[i]), 0.2f);
    }
}

TEST_F(WarpedTest, TheFullSqueezeIsFlatAndTheTargetsPickTheirTables)
{
    LoadWavetable(0, 1, Sine);
    auto v = Make();
    // the first table until the target parameter says otherwise
    ASSERT_EQ(v->GetPhaseDistTarget(), std::optional<std::size_t>(0));
    // The target has to be set to 0 explicitly, because a new widget reports table 0 and the plain
    // squeeze needs no table at all.
    SetWarp(*v, WTWarpedFrameVisualizer::kPhaseDistTarget, 0.0f);
    SetWarp(*v, WTWarpedFrameVisualizer::kPhaseDist, 1.0f);
    for (const float y : Curve(*v))
        ASSERT_EQ(y, 0.0f);
    // int(7 v): 0 no table, k the table min(k, 6) - 1
    const std::vector<std::pair<float, int>> targets{{0.0f, -1}, {0.1f, -1}, {0.15f, 0}, {0.5f, 2},
                                                     {0.86f, 5}, {0.9f, 5},  {1.0f, 5}};
    // For example 0.15 * 7 = 1.05 gives k = 1 and table 0, while 0.1 * 7 = 0.7 gives k = 0 and
    // none. 0.86 lies just above 6/7, the start of the last table, and 1.0 would give k = 7
    // without the limit of 6.
    for (const auto& [value, table] : targets) {
        SCOPED_TRACE(value);
        SetWarp(*v, WTWarpedFrameVisualizer::kPhaseDistTarget, value);
        const auto target = v->GetPhaseDistTarget();
        EXPECT_EQ(target ? static_cast<int>(*target) : -1, table);
    }
    // with a table the squeeze does not silence the middle
    const auto table5 = Curve(*v);
    // The loop ended on target 1.0, so this curve uses table 5 with the distortion still at its
    // full 1.0. Three points are summed so that a single zero crossing cannot fail the check.
    EXPECT_GT(std::abs(table5[100]) + std::abs(table5[60]) + std::abs(table5[140]), 0.1f);
}

TEST_F(WarpedTest, TheUnwrappedTablesClimbByWholeCycles)
{
    LoadWavetable(0, 1, Sine);
    auto v = Make();
    const std::vector<float> ends{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 8.0f};
    for (std::size_t t = 0; t < 6; ++t) {
        SCOPED_TRACE(t);
        const auto& row = v->UnwrappedRow(t);
        ASSERT_EQ(row.size(), 2049u);
        // A step of at most half a cycle proves that the wraps are gone: a phase falling from
        // nearly 1 back to 0 would show up here as a step of almost -1.
        for (std::size_t j = 1; j < row.size(); ++j)
            ASSERT_LE(std::abs(row[j] - row[j - 1]), 0.5f) << j;
        // The net climb from the first to the last of the 2049 entries is a whole number of
        // cycles: one for the first five tables, eight for the last.
        EXPECT_NEAR(row.back() - row.front(), ends[t], 1e-4f);
    }
    // PhaseTable gives the wrapped value: 16 * 100 / 2048 = 0.78125, already below one cycle.
    EXPECT_NEAR(WTWarpedFrameVisualizer::PhaseTable(5, 100), std::fmod(16.0f * 100.0f / 2048.0f, 1.0f), 1e-6f);
}

TEST_F(WarpedTest, AModulatorTypeAboveZeroHoldsTheModulationsAndZeroBringsThemBack)
{
    LoadWavetable(0, 1, Sine);
    auto v = Make();
    SetWarp(*v, WTWarpedFrameVisualizer::kPhaseMod, 0.3f);
    SetWarp(*v, WTWarpedFrameVisualizer::kFoldMod, 0.4f);
    EXPECT_FLOAT_EQ(v->GetPhaseMod(), 0.3f);
    SetWarp(*v, WTWarpedFrameVisualizer::kModulatorType, 0.5f);
    EXPECT_EQ(v->GetPhaseMod(), 0.0f);
    EXPECT_EQ(v->GetFoldMod(), 0.0f);
    // A modulation set while it is held reads as 0 but is still remembered, so releasing the hold
    // must bring back this 0.6 and not the earlier 0.3.
    SetWarp(*v, WTWarpedFrameVisualizer::kPhaseMod, 0.6f);
    EXPECT_EQ(v->GetPhaseMod(), 0.0f);
    SetWarp(*v, WTWarpedFrameVisualizer::kModulatorType, 0.0f);
    EXPECT_FLOAT_EQ(v->GetPhaseMod(), 0.6f);
    EXPECT_FLOAT_EQ(v->GetFoldMod(), 0.4f);
}

TEST_F(WarpedTest, TheModulatorFollowsItsTuningMode)
{
    LoadWavetable(0, 1, Sine);
    auto v = Make();
    // mode 0: coarse 48 = 12 semitones up, times the carrier
    SetWarp(*v, WTWarpedFrameVisualizer::kModCoarse, 48.5f / 73.0f);
    SetWarp(*v, WTWarpedFrameVisualizer::kTuning, 0.0f);
    EXPECT_EQ(v->GetTuningMode(), 0);
    // The half in 48.5 / 73 aims at the middle of step 48, away from rounding at its edges. Step
    // 48 is 12 semitones above step 36, hence 2^(12/12) = 2. The carrier's step 72 is likewise 12
    // above 60, so the product below is 2 * 2 = 4.
    EXPECT_NEAR(v->GetModulatorRatio(), 2.0f, 1e-5f);
    SetWarp(*v, WTWarpedFrameVisualizer::kCoarse, 72.5f / 121.0f);
    EXPECT_NEAR(v->GetCarrierRatio(), 2.0f, 1e-5f);
    EXPECT_NEAR(v->GetModulatorRatio(), 4.0f, 1e-5f);
    // mode 1: the carrier leaves it
    SetWarp(*v, WTWarpedFrameVisualizer::kTuning, 0.3f);
    EXPECT_NEAR(v->GetModulatorRatio(), 2.0f, 1e-5f);
    SetWarp(*v, WTWarpedFrameVisualizer::kCoarse, 84.5f / 121.0f);
    EXPECT_NEAR(v->GetModulatorRatio(), 2.0f, 1e-5f);
    // mode 2: a frequency over the reference pitch
    P(Id(WTWarpedFrameVisualizer::kModFreq)).value = 0.5f;
    SetWarp(*v, WTWarpedFrameVisualizer::kTuning, 0.6f);
    EXPECT_NEAR(v->GetModulatorRatio(), 0.5f * 0.003822256f, 1e-7f);
    // mode 3: the ratio texts as numbers
    EXPECT_EQ(v->GetRatioList(), (std::vector<float>{0.5f, 3.0f, 1.25f}));
    // Written directly to the parameter, before the tuning is set through the widget. With three
    // ratio steps 0.5 * 3 = 1.5 selects index 1, the text "3".
    P(Id(WTWarpedFrameVisualizer::kModRatio)).value = 0.5f;
    SetWarp(*v, WTWarpedFrameVisualizer::kTuning, 0.9f);
    EXPECT_NEAR(v->GetModulatorRatio(), 3.0f, 1e-5f);
}

TEST_F(WarpedTest, ARatioParameterWithoutTextsGivesTheRatioOne)
{
    LoadWavetable(0, 1, Sine);
    // no value texts at all, and steps without texts
    for (const int steps : {0, 4}) {
        SCOPED_TRACE(steps);
        auto v = Make({}, steps);
        EXPECT_TRUE(v->GetRatioList().empty());
        SetWarp(*v, WTWarpedFrameVisualizer::kModCoarse, 60.5f / 73.0f);
        SetWarp(*v, WTWarpedFrameVisualizer::kTuning, 0.3f);
        // Step 60 is 24 semitones up, a ratio of 4. Checking it first proves that the 1 expected
        // below comes from the missing texts and is not a leftover of an untouched ratio.
        ASSERT_NEAR(v->GetModulatorRatio(), 4.0f, 1e-5f);
        P(Id(WTWarpedFrameVisualizer::kModRatio)).value = 0.6f;
        SetWarp(*v, WTWarpedFrameVisualizer::kTuning, 0.9f);
        EXPECT_EQ(v->GetTuningMode(), 3);
        EXPECT_NEAR(v->GetModulatorRatio(), 1.0f, 1e-6f);
        const auto curve = Curve(*v);
        EXPECT_EQ(curve.size(), 200u);
    }
}

TEST_F(WarpedTest, TheTuningModeNeedsItsFourParameters)
{
    LoadWavetable(0, 1, Sine);
    // This list lacks modosc-freq and modosc-fine, which the second list adds. With tuning present
    // the constructor has to refuse it.
    auto list = Params({{"wt-pos", 1}, {"modosc-tuning", 2}, {"modosc-ratio", 3}, {"modosc-coarse", 4}});
    EXPECT_EQ(WidgetTest::ErrorOf([&] { WTWarpedFrameVisualizer("warped", &generator, list, Memory(), 0); }),
              "warped: Missing required parameter .");
    // The second text has an unmatched bracket. The error is expected from the constructor itself,
    // so the ratio texts are evaluated there and not when mode 3 is first chosen.
    P(3).items = {"2", "3)"};
    P(3).nbValues = 2;
    auto full = Params({{"modosc-tuning", 2}, {"modosc-ratio", 3}, {"modosc-coarse", 4}, {"modosc-freq", 5},
                        {"modosc-fine", 6}});
    const std::string error =
        WidgetTest::ErrorOf([&] { WTWarpedFrameVisualizer("warped", &generator, full, Memory(), 0); });
    EXPECT_NE(error.find("Unknown character or missing operator"), std::string::npos) << error;
}

TEST_F(WarpedTest, FoldingBlendsInTheTableBelowOneAndReadsItAboveOne)
{
    // A constant frame gives each point the same input, so the reading position drops out and the
    // result depends on the fold alone.
    LoadWavetable(0, 1, [](uint64_t, uint64_t) { return 0.25f; });
    auto v = Make();
    // A = 0.5 of the linear 0..1 mapping: y + (sin(2 pi y / 2) - y) / 2
    SetWarp(*v, WTWarpedFrameVisualizer::kFold, 0.5f);
    // With y = 0.25 the table gives sin(pi / 4) = 0.7071, and half of the way there from 0.25 is
    // 0.4786.
    const float y = 0.25f, folded = y + (std::sin(kPi * y) - y) * 0.5f;
    EXPECT_NEAR(Curve(*v)[100], folded, 2e-3f);
    // A = 1: the table at (0.5 y + max + 1) periods, max 1
    SetWarp(*v, WTWarpedFrameVisualizer::kFold, 1.0f);
    // The position is 0.125 + 1 + 1 = 2.125 periods. The whole periods fall away, leaving sin(2 pi
    // * 0.125) = 0.7071.
    EXPECT_NEAR(Curve(*v)[100], std::sin(2.0f * kPi * 0.125f), 2e-3f);
}

// Drawn: the sine squeezed by phase distortion table 2 (a quick rise then a
// slow one) inside the band from 8 % to 80 % of the height, filled by the
// gradient; nothing above the band.
TEST_F(WarpedTest, TheWarpedCurveIsDrawnInsideItsBand)
{
    const std::string skip = GLTest::SkipReason();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    LoadWavetable(0, 1, Sine);
    GLTest::Window window(203, 100, QV_GRAPHICS_RESOURCES);
    std::vector<std::pair<std::string, int>> named{{"wt-pos", 1}};
    const auto& names = WTWarpedFrameVisualizer::WarpNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        named.push_back({names[i], 13 + static_cast<int>(i)});
    auto* v = new GLTest::ReadBack<WTWarpedFrameVisualizer>("warped", &generator, Params(named), Memory(), 0);
    v->GetCurveColour().SetColour(juce::Colour(0xffffffffu));
    v->GetFillColour().SetColour(juce::Colour(0xff2080ffu));
    window.Add(v, {0, 0, 203, 100});
    v->UpdateAfterChildrenLoading();
    // 3.5 / 7 is the middle of step 3, which selects table 2.
    SetWarp(*v, WTWarpedFrameVisualizer::kPhaseDistTarget, 3.5f / 7.0f);
    SetWarp(*v, WTWarpedFrameVisualizer::kPhaseDist, 1.0f);
    window.Open();
    ASSERT_TRUE(WidgetTest::PumpUntil([&] {
        v->TriggerOpenGLRepaint();
        return v->renders.load() >= 2;
    }));
    Korvane::TestSupport::SaveArtefactPng(v->Picture(), "widgets/wt_warped_table2.png");
    // the band: y from 8 to 80; the curve's top near 80 - 1.5
    int top = -1;
    // Rows count upwards from the bottom, so the scan starts at the top edge and the first hit is
    // the curve's highest row. Only the white curve can exceed 200 in red; the fill colour has
    // just 0x20 = 32.
    for (int y = 99; y >= 0 && top < 0; --y)
        for (int x = 0; x < 203; ++x)
            if (v->At(x, y).getRed() > 200) {
                top = y;
                break;
            }
    EXPECT_GE(top, 76);
    EXPECT_LE(top, 80);
    // Blue is the channel to test, since both the curve and the fill carry it at 255 and either
    // would show up above the band.
    for (int x = 0; x < 203; x += 10)
        EXPECT_LT(v->At(x, 90).getBlue(), 10) << x;
}

}  // namespace
}  // namespace OscViewTest
