// The closed-form curves and the tables of the filter model.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "filter/VCFCurves.h"

namespace Korvane::Processor::vcf {
namespace {

TEST(VCFCurves, SaturateFollowsTanhIsOddAndContinuousAtItsJoints)
{
    // The oddness check is exact, so both signs must give identical bits; only the match with tanh
    // has a tolerance, 0.01.
    for (float x = -8.0f; x <= 8.0f; x += 0.01f) {
        EXPECT_NEAR(Saturate(x), std::tanh(x), 1e-2f) << x;
        EXPECT_EQ(Saturate(-x), -Saturate(x)) << x;
    }
    // The neighbouring floats on either side of 1 and 2 are compared, so a jump where the curve
    // changes piece shows up even though the 0.01 sweep may step over the joint.
    for (float joint : {1.0f, 2.0f}) {
        EXPECT_NEAR(Saturate(std::nextafter(joint, 0.0f)), Saturate(std::nextafter(joint, 10.0f)), 1e-5f) << joint;
    }
    // Large arguments approach, never pass, full scale.
    EXPECT_LE(Saturate(1e6f), 1.0f);
    EXPECT_GT(Saturate(1e6f), 0.9999f);
    EXPECT_LT(Saturate(10.0f), 1.0f);
}

// Exact omega by Newton's method in double precision.
double ExactOmega(double x)
{
    // Both starting values are positive, which the logarithm needs. For x = 1 the start is e =
    // 2.718 and the first step gives 2.718 / 3.718 = 0.731; the steps then climb to the root, 1.
    double w = x > 1.0 ? x - std::log(x) : std::exp(x);
    for (int i = 0; i < 100; ++i)
        w -= (w + std::log(w) - x) / (1.0 + 1.0 / w);
    return w;
}

TEST(VCFCurves, WrightOmegaSolvesItsEquationOverTheWholeRange)
{
    // w + ln w = x; one refinement step keeps the relative error small in
    // every range of the first estimate.
    for (float x = -29.9f; x < 1000.0f; x += (x < 40.0f ? 0.05f : 3.7f)) {
        const double w = WrightOmega(x);
        ASSERT_GT(w, 0.0) << x;
        // The ratio is tested because omega runs from about 1e-13 at x = -29.9 to about 993 near x
        // = 1000; an absolute tolerance would accept any tiny value at the low end.
        EXPECT_NEAR(w / ExactOmega(x), 1.0, 5e-3) << x;
    }
}

TEST(VCFCurves, WrightOmegaIsZeroAtAndBelowMinus30AndForNaN)
{
    EXPECT_EQ(WrightOmega(-30.0f), 0.0f);
    EXPECT_EQ(WrightOmega(-1e30f), 0.0f);
    EXPECT_EQ(WrightOmega(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Just above the cut the result must still be positive, about 9e-14, which pins the cut to -30
    // itself.
    EXPECT_GT(WrightOmega(-29.99f), 0.0f);
}

TEST(VCFCurves, FastHelpersMatchTheExactFunctions)
{
    for (float p = -40.0f; p < 40.0f; p += 0.173f)
        EXPECT_NEAR(FastPow2(p) / std::exp2(p), 1.0, 1e-3) << p;
    EXPECT_EQ(FastPow2(-127.0f), 0.0f);
    // The multiplying step spreads the samples evenly over twelve decades. The tolerance is
    // absolute because the logarithm passes through zero at w = 1.
    for (float w = 1e-6f; w < 1e6f; w *= 1.37f)
        EXPECT_NEAR(FastLog(w), std::log(w), 5e-3) << w;
    // -tan(pi f / fs) by its series: close at low cutoffs, negative.
    for (float f : {10.0f, 100.0f, 1000.0f, 5000.0f}) {
        const float exact = -std::tan(3.14159265f * f / 96000.0f);
        EXPECT_NEAR(IntegratorGain(f, 1.0f / 96000.0f), exact, std::fabs(exact) * 1e-4f) << f;
    }
}

struct TableCase {
    const char* what;
    float got;
    float expected;
    float tolerance;
};

TEST(VCFCurves, TableReadsAtTheEdgesOfTheirRanges)
{
    // A tolerance of 0 demands the exact table entry. Position 0.01 is half of the first 1/50
    // step, hence the mean 15.205; code 65535 is position 63.999, just short of the last entry,
    // and gives about 25000.28.
    const TableCase cases[] = {
        {"C37 at cutoff 1", CutoffHz37(1.0f), 25950.0f, 0.0f},
        {"C49 at cutoff 1", CutoffHz49(1.0f), 26861.0f, 0.0f},
        {"B49 at cutoff 1", StaticCode49(1.0f), 65535.0f, 0.0f},
        {"C37 at cutoff 0", CutoffHz37(0.0f), 13.6f, 0.0f},
        {"C49 midway 0..1/50", CutoffHz49(0.01f), (13.61f + 16.8f) / 2.0f, 1e-3f},
        {"E49 at code 65535", ReadTable(kExpConverter49, 65535.0f / 1024.0f),
         24500.312f + (25000.764f - 24500.312f) * (65535.0f / 1024.0f - 63.0f), 1e-2f},
        // Positions outside a table read its ends, never past them.
        {"C37 above the range", CutoffHz37(7.5f), 25950.0f, 0.0f},
        {"C37 below the range", CutoffHz37(-3.0f), 13.6f, 0.0f},
        {"C37 at NaN", CutoffHz37(std::numeric_limits<float>::quiet_NaN()), 13.6f, 0.0f},
        {"K49 at infinity", ReadTable(kCorrection49, std::numeric_limits<float>::infinity()), 1.021145f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.got, c.expected, c.tolerance) << c.what;
}

TEST(VCFCurves, ConverterWithoutModulationUsesStaticCodeAndCorrection)
{
    for (float c : {0.1f, 0.33f, 0.5f, 0.77f, 0.95f}) {
        const float s = StaticCode49(c);
        // The correction is read at 40 * c, so c = 0.5 reads position 20. The cap keeps code /
        // 1024 below 64.
        const float code = std::min(ReadTable(kCorrection49, 40.0f * c) * s, 65535.0f);
        EXPECT_FLOAT_EQ(ConvertedCutoffHz49(c, 0.0f, s), ReadTable(kExpConverter49, code / 1024.0f)) << c;
    }
}

TEST(VCFCurves, ConverterBottomsOutNearFourHertzAndRisesWithModulation)
{
    const float s = StaticCode49(0.5f);
    EXPECT_NEAR(ConvertedCutoffHz49(0.5f, -10.0f, s), 4.13f, 0.01f);
    float previous = 0.0f;
    for (float m = -0.2f; m <= 0.5f; m += 0.01f) {
        const float hz = ConvertedCutoffHz49(0.5f, m, s);
        // Equal neighbours are allowed, since the curve may be flat where the code is limited.
        EXPECT_GE(hz, previous) << m;
        previous = hz;
    }
    // The tolerance of 1 Hz covers a code capped at 65535, which reads about 0.49 Hz below the
    // last entry.
    EXPECT_NEAR(ConvertedCutoffHz49(0.5f, 10.0f, s), 25000.764f, 1.0f);
}

struct ResonanceCase {
    float a;
    float hz;
    bool lifted;
};

TEST(VCFCurves, ResonanceLiftOf49OnlyAboveA098AndStrictlyBetween10And26kHz)
{
    const ResonanceCase cases[] = {
        {0.98f, 15000.0f, false}, {0.99f, 15000.0f, true},   {1.0f, 20000.0f, true},
        {1.0f, 10000.0f, false},  {1.0f, 26000.0f, false},   {1.0f, 9000.0f, false},
        {0.5f, 15000.0f, false},
    };
    for (const auto& c : cases) {
        // The straight line falls from 2.784e-5 at a = 0 to 2.33e-6 at a = 1, so a lift shows as a
        // smaller value.
        const float plain = 2.7839367e-05f - c.a * 2.5504782e-05f;
        if (c.lifted)
            EXPECT_LT(Resonance49(c.a, c.hz), plain) << c.a << " " << c.hz;
        else
            EXPECT_FLOAT_EQ(Resonance49(c.a, c.hz), plain) << c.a << " " << c.hz;
    }
}

TEST(VCFCurves, Resonance37CurveOnlyAbove09AndContinuousThere)
{
    for (float a : {0.0f, 0.5f, 0.9f})
        EXPECT_FLOAT_EQ(Resonance37(a, 1000.0f), 2.7839367e-05f - a * 2.5504782e-05f) << a;
    // The line alone changes by 2.55e-9 over this step of 0.0001, so the tolerance leaves room for
    // little more than that.
    EXPECT_NEAR(Resonance37(0.9001f, 1000.0f), Resonance37(0.9f, 1000.0f), 5e-9f);
    // At the top the curve reaches a = 1 only at 14 kHz; lower cutoffs get less.
    EXPECT_NEAR(Resonance37(1.0f, 14000.0f), 2.7839367e-05f - 2.5504782e-05f, 1e-10f);
    EXPECT_GT(Resonance37(1.0f, 1000.0f), Resonance37(1.0f, 14000.0f));
}

}  // namespace
}  // namespace Korvane::Processor::vcf
