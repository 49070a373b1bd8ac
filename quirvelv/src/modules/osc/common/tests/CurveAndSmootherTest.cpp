// Checks of the shared control-rate pieces the oscillator modes rely on:
// smoother coefficients, the envelope curve tables, breakpoint lookups and
// the step shaper's segment curve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "framework/Smoothers.h"
#include "mapping/FastExp.h"
#include "modsources/ADSREnvelope.h"
#include "modsources/StepShaper.h"
#include "modsources/ValueSmoothers.h"
#include "voicematrix/PiecewiseLinearTable.h"

using namespace Korvane::fw_dsp;

TEST(OscSmoothers, BlockRateSlewCrossesItsRangeWithoutOvershoot)
{
    // One step covers a block of 32 samples: 32 / (96000 x 0.05) = 1/150, so going from 0 to 1
    // takes about 150 calls.
    SmootherSRL<float, 96000, 32> s;
    s.SetTime(0.05f);
    EXPECT_FLOAT_EQ(s.step, 0.0066666668f);
    s.ResetTo(0.0f);
    s.SetTarget(1.0f);
    int blocks = 0;
    float last = 0.0f;
    // The exact comparison ends the loop only if the slew lands on the target itself; the cap of
    // 1000 keeps a miss from hanging the test.
    while (s.current != 1.0f && blocks < 1000) {
        const float v = s.Next();
        ASSERT_LE(v, 1.0f);
        ASSERT_GT(v, last);
        last = v;
        ++blocks;
    }
    // Adding a rounded 1/150 over and over can shift the arrival by a call, hence one either way.
    EXPECT_GE(blocks, 149);
    EXPECT_LE(blocks, 151);
    EXPECT_EQ(s.current, 1.0f);
}

TEST(OscSmoothers, LowPassCoefficients)
{
    struct Case {
        float time;
        float coef;
    };
    // Both values fit 1 - exp(-5 / blocks). At 3000 blocks per second 0.01 s is 30 blocks, and 1 -
    // exp(-1/6) = 0.1535.
    const Case cases[] = {{0.05f, 0.032783926f}, {0.01f, 0.15351826f}};
    for (const Case& c : cases) {
        SmootherLPF<float, 96000, 32> s;
        s.SetTime(c.time);
        EXPECT_NEAR(s.coef, c.coef, 2e-8f) << c.time;
    }
    // Towards 1.0 it closes in monotonically and, once a step no longer
    // moves the value in single precision, lands exactly on the target (the
    // 1e-12 snap threshold alone lies below float resolution there).
    SmootherLPF<float, 96000, 32> s;
    s.SetTime(0.01f);
    s.ResetTo(0.0f);
    s.SetTarget(1.0f);
    float last = 0.0f;
    for (int blocks = 0; blocks < 2000; ++blocks) {
        const float v = s.Next();
        ASSERT_LE(v, 1.0f) << blocks;
        ASSERT_GE(v, last) << blocks;
        last = v;
    }
    EXPECT_NEAR(s.current, 1.0f, 1e-6f);
    EXPECT_EQ(s.current, 1.0f);
}

TEST(OscSmoothers, InterpolatorLandsOnTheThirtySecondCall)
{
    SmootherInterp<float, 96000, 32> s;
    s.ResetTo(0.0f);
    s.SetTarget(1.0f);
    for (int i = 1; i < 32; ++i)
        ASSERT_LT(s.Next(), 1.0f) << i;
    EXPECT_EQ(s.Next(), 1.0f);
    EXPECT_TRUE(s.IsSettled());
    // Equal current and target settle at once.
    s.SetCurrentAndTarget(0.3f, 0.3f);
    EXPECT_TRUE(s.IsSettled());
    EXPECT_EQ(s.Next(), 0.3f);
    EXPECT_EQ(s.counter, 32);
}

// The type 0 curve tables, rebuilt here from their defining formulas.
TEST(EnvelopeCurves, Type0TablesFollowTheirFormulas)
{
    // Thirty-three points bound 32 segments, so the + 1 lookup for i = 127 reads entry 32, the
    // last.
    const int tc0[33] = {0,     5476,  8186,  10651, 12655, 14388, 15400, 16283, 16952, 17602, 18225,
                         18835, 19424, 20002, 20591, 21172, 21874, 22635, 23470, 24218, 24949, 25666,
                         26367, 27056, 27732, 28397, 29050, 29693, 30326, 30950, 31564, 32170, 32767};
    int E[33];
    int Dl[33];
    const int eHead[18] = {400,  550,  800,   1500,  2500,  3600,  4800,  6000,  7400,
                           8900, 10500, 12500, 14440, 16400, 18500, 21000, 23500, 25800};
    const int dHead[18] = {0, 0, 0, 0, 0, 0, 200, 1000, 1800, 2600, 3600, 4600, 5600, 6800, 8000, 9300, 10800, 12150};
    for (int j = 0; j < 33; ++j) {
        E[j] = j < 18 ? eHead[j] : 28600;
        Dl[j] = j < 18 ? dHead[j] : 13550;
    }
    const double X[5] = {-1.5, -2.5, -5.0, -7.0, -10.0};
    const double two31 = 2147483648.0;

    ADSRTableCurves<0, 15, 7, 3000> table;
    const ADSRCurveData& d = table.Data();
    for (int i = 0; i < 128; ++i) {
        // a rises from -1/3 at entry 0 towards 0, so the poles climb towards 2^31, which stands
        // for 1.0.
        const double a = -std::pow(10.0, -0.03999355311848523 * i) / 3.0;
        // The constant is ln(exp(1.5) + 1), so this is the decay formula below taken at X[0].
        EXPECT_EQ(d.attackPole[i], static_cast<std::int64_t>(std::exp(1.7014132779827524 * a) * two31)) << i;
        // Every fourth entry hits a table point and the others are blended in integers. For i = 5:
        // 5476 + (2710 >> 2) = 6153, so j = 6, h = 9, e = 4800 + (10800 >> 10) = 4810, and the
        // shape amount is 200 + (7200 >> 10) = 207.
        const int t = tc0[i >> 2] + (((tc0[(i >> 2) + 1] - tc0[i >> 2]) * (i & 3)) >> 2);
        const int j = t >> 10;
        const int h = t & 1023;
        const int e = E[j] + (((E[j + 1] - E[j]) * h) >> 10);
        EXPECT_EQ(d.shapeAmount[i], Dl[j] + (((Dl[j + 1] - Dl[j]) * h) >> 10)) << i;
        // k picks the pair X[k], X[k + 1]. The cap at 3 keeps k + 1 inside X, since 32764 / 8191
        // would give 4; the entries here peak at 28600, where k is 3 anyway.
        const int k = e >= 32764 ? 3 : e / 8191;
        const double l = e == 32767 ? 1.0 : static_cast<double>((e - 8191 * k) * 4) / 32767.0;
        const double m = std::pow(std::exp(-X[k]) + 1.0, a);
        const double n = std::pow(std::exp(-X[k + 1]) + 1.0, a);
        EXPECT_EQ(d.decayPole[i], static_cast<std::int64_t>(((n - m) * l + m) * two31)) << i;
        EXPECT_EQ(d.targetOffset[i],
                  static_cast<std::int64_t>(((std::exp(X[k + 1]) - std::exp(X[k])) * l + std::exp(X[k])) * two31))
            << i;
    }
    // This is exp(-1.5) x 2^31, truncated.
    EXPECT_EQ(d.attackTarget, 479168370);
}

TEST(EnvelopeCurves, TimeCurvesAndFixedValues)
{
    ADSRTableCurves<0, 15, 7, 3000> t0;
    ADSRTableCurves<1, 15, 7, 3000> t1;
    EXPECT_EQ(t0.TimeCurve(0), 0);
    EXPECT_EQ(t1.TimeCurve(0), 13697);
    // 31744 is 31 x 1024, so type 0 returns point 31 of its time table, 32170, with nothing to
    // blend.
    EXPECT_EQ(t0.TimeCurve(31744), 32170);
    EXPECT_EQ(t1.TimeCurve(31744), 32153);
    EXPECT_EQ(t0.FixedValue1(), 786);
    EXPECT_EQ(t0.FixedValue2(), -4521);
    EXPECT_EQ(t0.FixedValue3(), 155);
    EXPECT_EQ(t1.FixedValue1(), 5046);
    EXPECT_EQ(t1.FixedValue2(), -3276);
    EXPECT_EQ(t1.FixedValue3(), -28);
    // Attack factor: (constant + 2^31) x (2^31 - K) in unsigned arithmetic.
    std::int64_t k = 0;
    std::int64_t f = 0;
    t0.AttackCoefficient(0, k, f);
    EXPECT_EQ(k, t0.Data().attackPole[0]);
    // The sum, 2626652018, is too large for a signed 32-bit int but fits an unsigned one; the
    // product needs 64 bits.
    EXPECT_EQ(static_cast<std::uint64_t>(f),
              static_cast<std::uint64_t>(479168370u + 2147483648u) * static_cast<std::uint64_t>(2147483648LL - k));
    // The top index with a fraction stays inside the table.
    t0.AttackCoefficient(32767, k, f);
    EXPECT_EQ(k, t0.Data().attackPole[127]);
    // The level curve interpolates entry 0x12 by 0x80 / 256 and gives the fraction.
    std::int32_t fraction = -1;
    const auto& level = t0.Data().shapeAmount;
    // From the formulas above, entries 7044 and 7552 give 7044 + ((508 x 128) >> 8) = 7298.
    EXPECT_EQ(t0.LevelCurve(0x1280, fraction), level[0x12] + (((level[0x13] - level[0x12]) * 0x80) >> 8));
    EXPECT_EQ(fraction, 0x80);
}

TEST(BreakpointLookup, LfoSquareAndEnds)
{
    PiecewiseLinearTable<4> square(1e-7f, {0.0f, 1.0f}, {0.49999991f, 1.0f}, {0.50000012f, -1.0f}, {1.0f, -1.0f});
    ASSERT_EQ(square.Count(), 4u);
    struct Case {
        float x;
        float y;
    };
    // The probes lie on either side of the steep stretch around 0.5 and beyond both ends, where
    // the end value is held.
    const Case cases[] = {{-0.5f, 1.0f}, {0.0f, 1.0f}, {0.25f, 1.0f},   {0.4999999f, 1.0f},
                          {0.5000002f, -1.0f}, {0.75f, -1.0f}, {1.0f, -1.0f}, {2.0f, -1.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(square.Lookup(c.x), c.y) << c.x;
    PiecewiseLinearTable<4> triangle(1e-12f, {0.0f, 0.0f}, {0.25f, 1.0f}, {0.75f, -1.0f}, {1.0f, 0.0f});
    EXPECT_FLOAT_EQ(triangle.Lookup(0.125f), 0.5f);
    EXPECT_FLOAT_EQ(triangle.Lookup(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(triangle.Lookup(0.875f), -0.5f);
}

// The shaper's segment curve: a dead zone of |30 x amount| < 1, otherwise the
// curvature -30 x amount with the exact exponential's normalisation.
TEST(ShaperCurve, DeadZoneAndCurvature)
{
    struct Case {
        float amount;
        bool straight;
    };
    // 30 x 0.0333 = 0.999 is still straight, while 30 x 0.03334 = 1.0002 is already curved.
    const Case cases[] = {{0.0f, true},         {0.0333f, true},   {-0.0333f, true}, {0.03334f, false},
                          {-0.03334f, false},   {0.5f, false},     {1.0f, false},    {-1.0f, false}};
    for (const Case& c : cases) {
        shaper_tr<16, 1, 1> s;
        EXPECT_EQ(s.curve, 0.0f);
        EXPECT_EQ(s.factor, 1.0f);
        // The amount reaches the curve through the curve object's own
        // set-curve operation.
        LogLinExp_tr& asCurve = s;
        asCurve.SetCurve(c.amount);
        if (c.straight) {
            EXPECT_EQ(s.curve, 0.0f) << c.amount;
            // The straight case stores -0.0, which compares equal to 0.0, so only the sign bit can
            // show it.
            EXPECT_TRUE(std::signbit(s.curve)) << c.amount;
            EXPECT_EQ(s.factor, 1.0f) << c.amount;
            EXPECT_EQ(s.Apply(0.3f), 0.3f) << c.amount;
            continue;
        }
        const float k = -30.0f * c.amount;
        EXPECT_FLOAT_EQ(s.curve, k) << c.amount;
        EXPECT_FLOAT_EQ(s.factor, 1.0f / (std::exp(k) - 1.0f)) << c.amount;
        // 1.442695 is 1 / ln 2, which turns the power of e into a power of two.
        for (float u : {0.0f, 0.1f, 0.5f, 0.9f})
            EXPECT_FLOAT_EQ(s.Apply(u), (FastExp2(k * u * 1.442695f) - 1.0f) * s.factor) << c.amount << " at " << u;
        // The factor uses the exact exponential and the curve the fast one, so the end point is
        // just close to 1.
        EXPECT_NEAR(s.Apply(1.0f), 1.0f, 1e-3f) << c.amount;
    }
    // Amount 1 rises almost at once, amount -1 stays flat and rises late.
    shaper_tr<16, 1, 1> up;
    shaper_tr<16, 1, 1> late;
    up.SetCurve(1.0f);
    late.SetCurve(-1.0f);
    // Amount 1 gives about 1 - exp(-3) = 0.95 here; amount -1 gives about exp(-3) = 0.05 at 0.9.
    EXPECT_GT(up.Apply(0.1f), 0.9f);
    EXPECT_LT(late.Apply(0.9f), 0.1f);
}
