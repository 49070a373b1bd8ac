/*
 * Checks a table of points that is built one point at a time and then read with straight or curved
 * segments between them. Lookups remember the segment they last hit and start the next search
 * there, so several tests look at the cached segment as well as the value. Building, reading and
 * clearing are each tested at their limits: full, empty, one point, out of range and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "voicematrix/PiecewiseLinearTable.h"

using Korvane::fw_dsp::LogLinExp_tr;
using Korvane::fw_dsp::PiecewiseLinearTable;

namespace {

PiecewiseLinearTable<4> Triangle()
{
    return PiecewiseLinearTable<4>(1e-12f, {0.0f, 0.0f}, {0.25f, 1.0f}, {0.75f, -1.0f}, {1.0f, 0.0f});
}

TEST(PiecewiseLinearTable, AddPointKeepsOrderAndRefusesCloseOrFull)
{
    PiecewiseLinearTable<3> t(1e-12f);
    EXPECT_TRUE(t.AddPoint(0.0f, 0.0f));
    EXPECT_TRUE(t.AddPoint(1.0f, 0.0f));
    EXPECT_TRUE(t.AddPoint(0.5f, 1.0f));
    ASSERT_EQ(t.Count(), 3u);
    EXPECT_EQ(t.PointAt(1).x, 0.5f);
    EXPECT_EQ(t.PointAt(1).y, 1.0f);
    EXPECT_EQ(t.PointAt(2).x, 1.0f);
    EXPECT_FALSE(t.AddPoint(0.25f, 0.0f)) << "full";

    PiecewiseLinearTable<4> u(1e-12f);
    u.AddPoint(0.0f, 0.0f);
    u.AddPoint(1.0f, 0.0f);
    u.AddPoint(0.5f, 1.0f);
    EXPECT_FALSE(u.AddPoint(0.5f, 2.0f)) << "same x again";
    EXPECT_EQ(u.Count(), 3u);

    PiecewiseLinearTable<2> two(1e-12f);
    EXPECT_TRUE(two.AddPoint(0.0f, 1.0f));
    EXPECT_TRUE(two.AddPoint(1.0f, -1.0f));
    EXPECT_FALSE(two.AddPoint(0.5f, 0.0f));
}

TEST(PiecewiseLinearTable, MinimumGapOnlyAgainstLowerPoints)
{
    PiecewiseLinearTable<4> t(0.1f);
    t.AddPoint(0.0f, 0.0f);
    t.AddPoint(1.0f, 1.0f);
    // The nearest lower point is 0, far enough away, though 1.0 is only 0.05 above. The next
    // point, 1.05, is refused for being 0.05 above 1.0.
    EXPECT_TRUE(t.AddPoint(0.95f, 0.5f)) << "the larger neighbour is not checked";
    EXPECT_FALSE(t.AddPoint(1.05f, 0.5f));
    EXPECT_EQ(t.Count(), 3u);
}

TEST(PiecewiseLinearTable, LinearLookupOfTriangle)
{
    auto t = Triangle();
    // Inputs outside the table give the nearest end point. At 0.625 the falling side has a slope
    // of -4, so 1 - 0.375 * 4 = -0.5.
    struct Case { float x; float y; } cases[] = {
        {0.5f, 0.0f}, {0.125f, 0.5f}, {-0.5f, 0.0f}, {1.0f, 0.0f}, {3.0f, 0.0f},
        {0.25f, 1.0f}, {0.625f, -0.5f}, {0.875f, -0.5f}, {0.0625f, 0.25f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(t.Lookup(c.x), c.y, 1e-6f) << "x = " << c.x;
    EXPECT_EQ(t.Lookup(std::numeric_limits<float>::quiet_NaN()), 0.0f) << "NaN reads the first point";
}

TEST(PiecewiseLinearTable, EmptyAndSinglePointTables)
{
    PiecewiseLinearTable<4> t(1e-12f);
    LogLinExp_tr straight;
    EXPECT_EQ(t.Lookup(0.3f), 0.0f);
    EXPECT_EQ(t.LookupCurved(0.3f, straight), 0.0f);
    t.AddPoint(0.5f, 0.7f);
    for (float x : {-1.0f, 0.5f, 0.6f, 2.0f}) {
        EXPECT_EQ(t.Lookup(x), 0.7f);
        EXPECT_EQ(t.LookupCurved(x, straight), 0.7f);
    }
}

TEST(PiecewiseLinearTable, CurvedLookup)
{
    PiecewiseLinearTable<2> t(1e-12f);
    t.AddPoint(0.0f, 0.0f);
    t.AddPoint(1.0f, 1.0f);
    LogLinExp_tr straight;
    auto tri = Triangle();
    for (float x : {0.1f, 0.3f, 0.6f, 0.9f})
        EXPECT_NEAR(tri.LookupCurved(x, straight), tri.Lookup(x), 1e-5f);

    LogLinExp_tr steep;
    steep.SetCurve(5.0f);
    // The curve is exponential within the segment: 11.18 / 147.41 is about 0.0759, far below the
    // straight line's 0.5.
    const float expected = (std::exp(2.5f) - 1.0f) / (std::exp(5.0f) - 1.0f);
    EXPECT_NEAR(t.LookupCurved(0.5f, steep), expected, 2e-4f);
    EXPECT_NEAR(t.LookupCurved(0.5f, steep), 0.0759f, 2e-4f);

    LogLinExp_tr early;
    early.SetCurve(-5.0f);
    EXPECT_GT(t.LookupCurved(0.5f, early), 0.5f) << "negative curve rises early";

    // A curve that is not a number bends nothing, as the transfer curve's own
    // Apply says.
    LogLinExp_tr broken;
    broken.SetCurve(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(t.LookupCurved(0.25f, broken), 0.25f);
}

TEST(PiecewiseLinearTable, SearchWrapsFromCachedSegment)
{
    auto t = Triangle();
    EXPECT_NEAR(t.Lookup(0.9f), -0.4f, 1e-6f);
    // A segment is numbered by its upper point, so 3 is the one from 0.75 to 1.
    EXPECT_EQ(t.CachedSegment(), 3u);
    EXPECT_NEAR(t.Lookup(0.1f), 0.4f, 1e-6f) << "wraps back to the first segment";
    EXPECT_EQ(t.CachedSegment(), 1u);
}

// A table emptied and rebuilt with fewer points must not search from the
// segment the old shape left behind (that would read stale points beyond the
// count or never come back to the start).
TEST(PiecewiseLinearTable, RebuildWithFewerPointsIgnoresStaleSegment)
{
    PiecewiseLinearTable<48> t(1.0f / 1024.0f);
    for (int i = 0; i < 48; ++i)
        ASSERT_TRUE(t.AddPoint(static_cast<float>(i) / 48.0f, static_cast<float>(i)));
    // This parks the cached segment at the very end, between points 46 and 47, before the table is
    // emptied.
    EXPECT_NEAR(t.Lookup(46.5f / 48.0f), 46.5f, 1e-3f);
    ASSERT_EQ(t.CachedSegment(), 47u);

    t.Clear();
    EXPECT_EQ(t.Count(), 0u);
    // 1 is the lowest valid segment, since its lower point is point 0.
    EXPECT_EQ(t.CachedSegment(), 1u);
    t.AddPoint(0.0f, 0.0f);
    t.AddPoint(0.5f, 1.0f);
    t.AddPoint(1.0f - 1.0f / 1024.0f, 0.0f);
    EXPECT_NEAR(t.Lookup(0.25f), 0.5f, 1e-6f);
    // The last point lies just below 1, so the result is about 0.49902 instead of 0.5.
    EXPECT_NEAR(t.Lookup(0.75f), 1.0f - 0.25f / (0.5f - 1.0f / 1024.0f), 1e-5f);
    EXPECT_LE(t.CachedSegment(), 2u);
}

} // namespace
