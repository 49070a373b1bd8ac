/*
 * Checks the curve between two points and the logarithmic frequency scale against values worked
 * out by hand, including zero width, extreme bends, NaN and input outside the range.
 */
#include "basictools/math/mapping/CurveMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Korvane::MappingTools;

TEST(InterpolateOnCurve, Cases)
{
    struct Case { double x0, y0, x1, y1, x, k, expected; };
    // A negative bend rises early and a positive one late: halfway along, -1 gives about 0.622 and
    // 1 gives about 0.378.
    const Case cases[] = {
        {2, 0.2, 2, 0.8, 2, 5, 0.5},                    // no width: the mean
        {0, 0, 10, 1, 2.5, 0, 0.25},                    // straight
        {0, 0, 10, 1, 5, 1000, 0},                      // step held at the start
        {0, 0, 10, 1, 5, -1000, 1},                     // step to the end
        {0, 0, 1, 1, 0.5, -1, std::expm1(-0.5) / std::expm1(-1.0)},
        {0, 0, 1, 1, 0.5, 1, 1 - std::expm1(-0.5) / std::expm1(-1.0)},
        {0, 1, 1, 0, 1, -2, 0},                         // ends meet the end levels
        {0, 1, 1, 0, 0, 2, 1},
        {0, 0, 1, 1, 0.5, -1e-300, 0.5},                // tiny bend stays straight-ish
    };
    for (const Case& c : cases)
        EXPECT_NEAR(InterpolateOnCurve(c.x0, c.y0, c.x1, c.y1, c.x, c.k), c.expected, 1e-9)
            << c.x << " k=" << c.k;
}

TEST(InterpolateOnCurve, StaysBetweenTheLevelsOutsideTheSegment)
{
    for (double k : {-50.0, -1.0, 0.0, 3.0, 900.0}) {
        EXPECT_DOUBLE_EQ(InterpolateOnCurve(0.0, 0.2, 1.0, 0.8, -3.0, k), 0.2) << k;
        EXPECT_DOUBLE_EQ(InterpolateOnCurve(0.0, 0.2, 1.0, 0.8, 4.0, k), 0.8) << k;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN lies on neither side of the segment, so the sign of the bend decides: negative gives the
    // end level, positive the start level.
    EXPECT_DOUBLE_EQ(InterpolateOnCurve(0.0, 0.2, 1.0, 0.8, nan, -3.0), 0.8);
    EXPECT_DOUBLE_EQ(InterpolateOnCurve(0.0, 0.2, 1.0, 0.8, nan, 3.0), 0.2);
}

TEST(FrequencyScale, MapsAndClamps)
{
    const FrequencyScale scale = FrequencyScale::FromRange(20.0, 20000.0);
    // The offset is log10(20) and the decades are log10(20000 / 20) = 3, so a third of the way is
    // one decade up, 200.
    EXPECT_NEAR(scale.offset, 1.30103, 1e-5);
    EXPECT_DOUBLE_EQ(scale.decades, 3.0);
    EXPECT_NEAR(scale.NormalizedToFrequency(0.0), 20.0, 1e-9);
    EXPECT_NEAR(scale.NormalizedToFrequency(1.0 / 3.0), 200.0, 1e-9);
    EXPECT_NEAR(scale.NormalizedToFrequency(1.0), 20000.0, 1e-6);
    EXPECT_DOUBLE_EQ(scale.NormalizedToFrequency(-1.0), 20.0);
    EXPECT_DOUBLE_EQ(scale.NormalizedToFrequency(2.0), 20000.0);
    EXPECT_NEAR(scale.FrequencyToNormalized(2000.0), 2.0 / 3.0, 1e-12);
    // Zero has no finite logarithm, yet it must land on the lower end.
    EXPECT_DOUBLE_EQ(scale.FrequencyToNormalized(0.0), 0.0);
}
