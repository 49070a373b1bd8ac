// The ADSR editor's geometry: time and level pixels with rates and the
// sustain line, the values a drag writes, the grid's column alphas, bent
// segments sampled per pixel column and the feedback marker on a stage.
#include <cmath>

#include <gtest/gtest.h>

#include "jucekorvanelib/widgets/envelopes/ADSREnvelopeGeometry.h"

namespace {

using namespace Korvane::JuceKorvaneLib::ADSRGeometry;

TEST(ADSRGeometryTest, SegmentCountLeavesOutTheAbsentStages)
{
    EXPECT_EQ(SegmentCount(true, true, true), 4);
    EXPECT_EQ(SegmentCount(true, false, true), 3);
    EXPECT_EQ(SegmentCount(false, false, false), 1);
}

struct TimeCase
{
    const char* name;
    TimeValue t;
    bool linear, rates;
    int n;
    float sustainLine;
    float expected;  // pixels of a 400-pixel wide editor
};

class TimePixelTest : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(TimePixelTest, ATimeTakesAtMostItsShareOfTheUsableWidth)
{
    const TimeCase& c = GetParam();
    EXPECT_NEAR(TimePixel(c.t, c.linear, c.rates, c.n, 400.0f, c.sustainLine), c.expected, 1e-3);
}

// A parameter of 0..10 s whose normalized 0.25 reads 1 s (a curved mapping).
INSTANTIATE_TEST_SUITE_P(
    Times, TimePixelTest,
    ::testing::Values(TimeCase{"linearFull", {1.0f, 10.0f, 10.0f}, true, false, 4, 0.0f, 100.0f},
                      TimeCase{"linearPlain", {0.25f, 1.0f, 10.0f}, true, false, 4, 0.0f, 10.0f},
                      TimeCase{"normalized", {0.25f, 1.0f, 10.0f}, false, false, 4, 0.0f, 25.0f},
                      TimeCase{"onlyDecay", {1.0f, 10.0f, 10.0f}, true, false, 1, 0.0f, 400.0f},
                      // "sustain-size" 1 with four segments: a line of W/4,
                      // and every segment at most (W - W/4) / 4.
                      TimeCase{"sustainLine", {1.0f, 10.0f, 10.0f}, true, false, 4, 100.0f, 75.0f},
                      TimeCase{"rateHigh", {1.0f, 10.0f, 10.0f}, true, true, 4, 0.0f, 0.0f},
                      TimeCase{"rateLow", {0.25f, 1.0f, 10.0f}, true, true, 4, 0.0f, 90.0f},
                      TimeCase{"rateNormalized", {0.25f, 1.0f, 10.0f}, false, true, 4, 0.0f, 75.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Dragging to the right gives a longer time share; with rates a smaller
// rate.
TEST(ADSRGeometryTest, DraggingRightWritesLongerTimesOrSmallerRates)
{
    float previousTime = -1.0f, previousRate = 2.0f;
    for (float x = 110.0f; x <= 200.0f; x += 30.0f) {
        const float time = TimeShareFromWidth(x, 100.0f, 0.0f, 4, 400.0f, 0.0f, false);
        const float rate = TimeShareFromWidth(x, 100.0f, 0.0f, 4, 400.0f, 0.0f, true);
        EXPECT_GT(time, previousTime);
        EXPECT_LT(rate, previousRate);
        EXPECT_NEAR(time + rate, 1.0f, 1e-6);
        previousTime = time;
        previousRate = rate;
    }
    EXPECT_FLOAT_EQ(TimeShareFromWidth(150.0f, 100.0f, 0.0f, 4, 400.0f, 0.0f, false), 0.5f);
    EXPECT_FLOAT_EQ(TimeShareFromWidth(300.0f, 100.0f, 0.0f, 4, 400.0f, 0.0f, false), 1.0f);
    EXPECT_FLOAT_EQ(TimeShareFromWidth(90.0f, 100.0f, 0.0f, 4, 400.0f, 0.0f, false), 0.0f);
    // The sustain line is left out of the release's width.
    EXPECT_FLOAT_EQ(TimeShareFromWidth(175.0f, 100.0f, 25.0f, 4, 400.0f, 100.0f, false), 2.0f / 3.0f);
}

TEST(ADSRGeometryTest, LevelsRoundTripThroughPixels)
{
    for (bool bipolar : {false, true})
        for (float v : {0.0f, 0.3f, 1.0f}) {
            const float y = 200.0f - LevelPixel(v, 200.0f, 20.0f, bipolar);
            EXPECT_NEAR(LevelFromY(y, 200.0f, 20.0f, bipolar), v, 1e-5) << bipolar;
        }
    EXPECT_FLOAT_EQ(LevelPixel(1.0f, 200.0f, 20.0f, false), 190.0f);
    EXPECT_FLOAT_EQ(LevelPixel(0.0f, 200.0f, 20.0f, true), 10.0f);
    EXPECT_FLOAT_EQ(LevelFromY(-50.0f, 200.0f, 20.0f, false), 1.0f);
}

// 32 columns: 0, 8, 16, 24, 32 full; 4, 12, 20, 28 at 0.675; the others 0.35.
TEST(ADSRGeometryTest, GridColumnAlphas)
{
    struct Case
    {
        uint64_t columns, i;
        float factor;
    };
    const Case cases[] = {{32, 0, 1.0f},  {32, 8, 1.0f},   {32, 32, 1.0f}, {32, 4, 0.675f}, {32, 28, 0.675f},
                          {32, 1, 0.35f}, {32, 30, 0.35f}, {8, 3, 1.0f},   {12, 3, 1.0f},   {12, 4, 0.35f},
                          {16, 4, 1.0f},  {16, 6, 0.35f},  {24, 8, 1.0f},  {24, 4, 0.35f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ColumnAlphaFactor(c.columns, c.i), c.factor) << c.columns << " " << c.i;
    EXPECT_EQ(ScaledAlpha(200, 0.675f), 135);
    EXPECT_EQ(ScaledAlpha(255, 0.35f), 89);
    EXPECT_EQ(ScaledAlpha(10, 0.35f), 4);  // 3.5 rounds to even
}

TEST(ADSRGeometryTest, BentSegmentsAreSampledOncePerPixelColumn)
{
    std::vector<Point> samples;
    AppendBentSegment(samples, {10.0f, 100.0f}, {20.5f, 0.0f}, 2.0f);
    ASSERT_EQ(samples.size(), 10u);
    EXPECT_FLOAT_EQ(samples.front().x, 11.0f);
    EXPECT_FLOAT_EQ(samples.back().x, 20.0f);
    // y = y0 + expm1(j k / dx) / expm1(k) (y1 - y0)
    EXPECT_NEAR(samples[4].y, 100.0f - 100.0f * std::expm1(5.0f * 2.0f / 10.5f) / std::expm1(2.0f), 1e-3);
    for (std::size_t i = 1; i < samples.size(); ++i)
        EXPECT_LT(samples[i].y, samples[i - 1].y);
    samples.clear();
    AppendBentSegment(samples, {10.0f, 100.0f}, {20.0f, 0.0f}, 0.0f);
    EXPECT_TRUE(samples.empty());
}

TEST(ADSRGeometryTest, TheCurveRunsThroughEveryPointWithTheSustainLineBeforeTheRelease)
{
    const std::array<Point, 5> c{Point{0, 100}, Point{10, 100}, Point{30, 0}, Point{50, 40}, Point{90, 100}};
    const std::vector<Point> straight = BuildCurve(c, {0, 0, 0}, 0.0f);
    EXPECT_EQ(straight, (std::vector<Point>{c[0], c[1], c[2], c[3], c[4]}));
    const std::vector<Point> withLine = BuildCurve(c, {0, 0, 0}, 20.0f);
    EXPECT_EQ(withLine, (std::vector<Point>{c[0], c[1], c[2], c[3], Point{70, 40}, c[4]}));
    const std::vector<Point> bent = BuildCurve(c, {0, 3.0f, 0}, 0.0f);
    EXPECT_EQ(bent.size(), 5u + 19u);  // the decay's 20 columns, its last one the point
    EXPECT_EQ(bent.back(), c[4]);
}

TEST(ADSRGeometryTest, MarkersOnAStage)
{
    const std::array<Point, 5> c{Point{0, 100}, Point{0, 100}, Point{40, 0}, Point{80, 50}, Point{180, 100}};
    Stage s;
    ASSERT_TRUE(StageOf(2, c, {0, 0, 0}, 0.0f, s));
    EXPECT_EQ(MarkerAtPhase(s, 0.5f), (Point{20, 50}));
    EXPECT_EQ(MarkerAtLevel(s, 75.0f), (Point{10, 75}));
    ASSERT_TRUE(StageOf(5, c, {0, 0, 0}, 20.0f, s));
    EXPECT_EQ(MarkerAtPhase(s, 0.5f), (Point{140, 75}));
    ASSERT_TRUE(StageOf(4, c, {0, 0, 0}, 0.0f, s));
    EXPECT_EQ(MarkerAtPhase(s, 0.7f), c[3]);
    EXPECT_FALSE(StageOf(0, c, {0, 0, 0}, 0.0f, s));
    EXPECT_FALSE(StageOf(6, c, {0, 0, 0}, 0.0f, s));
    // On a bent decay the level is met at a sampled column.
    ASSERT_TRUE(StageOf(3, c, {0, 4.0f, 0}, 0.0f, s));
    const Point m = MarkerAtLevel(s, 25.0f);
    EXPECT_EQ(m.y, 25.0f);
    EXPECT_EQ(m.x, std::trunc(m.x));
    EXPECT_GT(m.x, 60.0f);  // a bend of 4 stays high until late
}

}  // namespace
