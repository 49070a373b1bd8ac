// The points model of the function editor on its own (components without a
// window) and the FunctionData record.
#include <cmath>

#include <gtest/gtest.h>

#include "FunctionTestSupport.h"

namespace FunctionTest {
namespace {

class ModelTest : public WidgetTest::ToolkitTest
{
protected:
    FunctionPoints points;
    ModelOwner owner;
};

// ---- curve of a segment ----

TEST_F(ModelTest, TensionModeAtZeroGivesTheMeanHalfWayAndAtTheLimitStaysAtTheStartUntilTheEnd)
{
    SetUpModel(points, 200, 100, 0, true);
    points.mTensionMode = true;
    points.mMaxTension = 1000.0f;
    EXPECT_FLOAT_EQ(points.EvaluateSegment(0, 10, 100, 50, 50, 0.0f), 30.0f);
    // t = T: the exponent is 1001, so the level is still the start level
    // at 99 % of the way, and has nearly reached the end at 99.99 %.
    EXPECT_NEAR(points.EvaluateSegment(0, 10, 1, 50, 0.99f, 1000.0f), 10.0f, 0.01f);
    EXPECT_GT(points.EvaluateSegment(0, 10, 1, 50, 0.9999f, 1000.0f), 45.0f);
    // negative tension rises early: the mirror image
    EXPECT_NEAR(points.EvaluateSegment(0, 10, 1, 50, 0.01f, -1000.0f), 50.0f, 0.01f);
    // a raised cosine: a quarter of the way is not a quarter of the rise
    EXPECT_NEAR(points.EvaluateSegment(0, 0, 1, 1, 0.25f, 0.0f), (1.0f - std::cos(3.1415927f / 4)) / 2, 1e-6f);
}

TEST_F(ModelTest, ASegmentOfZeroWidthGivesItsStartLevelInBothModes)
{
    SetUpModel(points, 200, 100, 0, true);
    for (const bool tension : {false, true})
        for (const float t : {-600.0f, 0.0f, 400.0f}) {
            SCOPED_TRACE(std::to_string(tension) + " " + std::to_string(t));
            points.mTensionMode = tension;
            EXPECT_EQ(points.EvaluateSegment(30, 12, 30, 80, 30, t), 12.0f);
        }
}

// ---- snapping ----

TEST_F(ModelTest, SnappingPullsOnlyPositionsWithinTheSnapDistanceOfTheirNearestLine)
{
    // 16 columns over an inner width of 320 pixels: lines every 20 pixels,
    // snap distance 320 / 64 = 5.
    SetUpModel(points, 320, 240, 0, true);
    points.mColumns = 16;
    points.mRows = 1;
    EXPECT_FLOAT_EQ(points.mSnapDistanceX, 5.0f);
    EXPECT_FLOAT_EQ(points.mSnapDistanceY, 10.0f);
    points.mSnap = true;
    struct Case
    {
        float x, expected;
    } cases[] = {{43, 40}, {46, 46}, {45, 40}, {36, 40}, {34, 34}, {318, 320}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_FLOAT_EQ(points.Snap(c.x, 100, false).first, c.expected);
    }
    EXPECT_FLOAT_EQ(points.Snap(43, 100, true).first, 43.0f);  // no snap asked
    points.mSnap = false;
    EXPECT_FLOAT_EQ(points.Snap(43, 100, false).first, 43.0f);
}

// ---- insertion, moving, removal ----

TEST_F(ModelTest, InsertedPointsStayOrderedLinkedInARingAndNumbered)
{
    SetUpModel(points, 420, 220, 10, true);
    for (const float x : {300.0f, 100.0f, 200.0f, 100.0f})
        points.InsertAtPixel(x, 50, &owner, &owner, true);
    ASSERT_EQ(points.size(), 4u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i].index, static_cast<int>(i));
        EXPECT_EQ(points[i].point->GetIndex(), static_cast<int>(i));
        EXPECT_EQ(points[i].segment->mIndex, static_cast<int>(i));
        EXPECT_EQ(points[i].next, points[(i + 1) % points.size()].point.get());
        if (i > 0) {
            EXPECT_LE(points[i - 1].x, points[i].x);
        }
    }
    // pixels to normalized: (x - m) / (W - 2m), level 1 at the top
    EXPECT_FLOAT_EQ(points[3].nx, 290.0f / 400.0f);
    EXPECT_FLOAT_EQ(points[3].ny, 1.0f - 40.0f / 200.0f);
    // clamped into the inner area
    points.InsertAtPixel(1000, -50, &owner, &owner, true);
    EXPECT_FLOAT_EQ(points.back().x, 410.0f);
    EXPECT_FLOAT_EQ(points.back().ny, 1.0f);
}

TEST_F(ModelTest, WithoutWrappingTheEndPointsStayOnTheirEdgesAndCannotBeRemoved)
{
    SetUpModel(points, 420, 220, 10, false);
    AddNormalized(points, owner, 0.0f, 0.2f);
    AddNormalized(points, owner, 0.5f, 0.5f);
    AddNormalized(points, owner, 1.0f, 0.8f);
    points.MovePoint(points[0].point.get(), 200, 60, true);
    EXPECT_FLOAT_EQ(points[0].x, 10.0f);  // slid only vertically
    EXPECT_FLOAT_EQ(points[0].y, 60.0f);
    points.MovePoint(points[2].point.get(), 50, 60, true);
    EXPECT_FLOAT_EQ(points[2].x, 410.0f);
    // the middle point stays between its neighbours
    points.MovePoint(points[1].point.get(), 500, 300, true);
    EXPECT_FLOAT_EQ(points[1].x, 410.0f);
    EXPECT_FLOAT_EQ(points[1].y, 210.0f);

    points.Remove(0);
    points.Remove(2);
    points.Remove(7);
    EXPECT_EQ(points.size(), 3u);
    points.Remove(1);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].next, points[1].point.get());
    EXPECT_EQ(points[1].next, points[0].point.get());
    // the wrap segment of a function that does not wrap is hidden
    EXPECT_TRUE(points[0].segment->isVisible());
    EXPECT_FALSE(points[1].segment->isVisible());
}

TEST_F(ModelTest, AWrappingFunctionLetsItsEndsMoveAndShowsItsWrapSegment)
{
    SetUpModel(points, 420, 220, 10, true);
    AddNormalized(points, owner, 0.2f, 0.2f);
    AddNormalized(points, owner, 0.7f, 0.8f);
    EXPECT_TRUE(points[1].segment->isVisible());
    points.MovePoint(points[0].point.get(), 12, 60, true);
    EXPECT_FLOAT_EQ(points[0].x, 12.0f);
    points.MovePoint(points[1].point.get(), 400, 60, true);
    EXPECT_FLOAT_EQ(points[1].x, 400.0f);
    points.Remove(0);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].next, points[0].point.get());
}

// ---- whole-function operations ----

TEST_F(ModelTest, ShiftingByOneColumnWrapsAroundAndCountsTheCrossings)
{
    struct Case
    {
        unsigned columns;
        bool backwards;
        float from, to;
        int crossed;
    } cases[] = {{16, false, 0.95f, 0.0125f, 1}, {16, true, 0.0125f, 0.95f, -1}, {16, false, 0.5f, 0.5625f, 0},
                 {3, false, 0.9f, 0.9f + 1.0f / 6 - 1, 1}, {2, true, 0.5f, 0.25f, 0}, {1, false, 0.8f, 0.05f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + (c.backwards ? " back " : " ") + std::to_string(c.from));
        FunctionPoints p;
        SetUpModel(p, 420, 220, 10, true);
        p.mColumns = c.columns;
        AddNormalized(p, owner, 0.3f, 0.1f);
        AddNormalized(p, owner, c.from, 0.9f);
        EXPECT_EQ(p.Shift(c.backwards), c.crossed);
        const auto moved = std::find_if(p.begin(), p.end(), [](const FunctionPoint& r) { return r.ny == 0.9f; });
        ASSERT_NE(moved, p.end());
        EXPECT_NEAR(moved->nx, c.to, 1e-6f);
        for (std::size_t i = 1; i < p.size(); ++i)
            EXPECT_LE(p[i - 1].nx, p[i].nx);
        EXPECT_EQ(p[0].index, 0);
        EXPECT_EQ(p[0].next, p[1].point.get());
    }
    FunctionPoints still;
    SetUpModel(still, 420, 220, 10, false);
    AddNormalized(still, owner, 0.0f, 0.1f);
    AddNormalized(still, owner, 1.0f, 0.9f);
    EXPECT_EQ(still.Shift(false), 0);
    EXPECT_FLOAT_EQ(still[0].nx, 0.0f);
}

TEST_F(ModelTest, MirroringARampSwapsTheLevelsAndNegatesTheTensionOfTheFirstSegment)
{
    SetUpModel(points, 420, 220, 10, false);
    AddNormalized(points, owner, 0.0f, 0.0f, 300.0f);
    AddNormalized(points, owner, 1.0f, 1.0f, -100.0f);
    DraggablePoint* first = points[0].point.get();
    points.MirrorHorizontal();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[0].nx, 0.0f);
    EXPECT_FLOAT_EQ(points[0].ny, 1.0f);
    EXPECT_FLOAT_EQ(points[1].nx, 1.0f);
    EXPECT_FLOAT_EQ(points[1].ny, 0.0f);
    EXPECT_EQ(points[1].point.get(), first);  // records move as a whole
    EXPECT_FLOAT_EQ(points[0].Tension(), -300.0f);
    EXPECT_FLOAT_EQ(points[0].curve, 0.35f);
    EXPECT_EQ(points[0].next, points[1].point.get());
    EXPECT_TRUE(points[0].segment->isVisible());
    EXPECT_FALSE(points[1].segment->isVisible());
}

TEST_F(ModelTest, DuplicatingSquashesTheFunctionIntoTheFirstHalfAndRepeatsIt)
{
    SetUpModel(points, 420, 220, 10, true);
    AddNormalized(points, owner, 0.2f, 0.3f, 200.0f);
    AddNormalized(points, owner, 0.6f, 0.7f, -50.0f);
    const auto made = points.Duplicate(&owner, &owner);
    EXPECT_EQ(made.size(), 2u);
    const std::vector<std::pair<float, float>> expected = {{0.1f, 0.3f}, {0.3f, 0.7f}, {0.6f, 0.3f}, {0.8f, 0.7f}};
    const auto got = Positions(points);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, expected[i].first, 1e-6f) << i;
        EXPECT_FLOAT_EQ(got[i].second, expected[i].second) << i;
    }
    EXPECT_FLOAT_EQ(points[2].Tension(), 200.0f);
    EXPECT_FLOAT_EQ(points[3].Tension(), -50.0f);
}

TEST_F(ModelTest, AStepDrawnIntoAColumnMakesTwoJumpsAndKeepsTheLevelsAround)
{
    SetUpModel(points, 420, 220, 10, false);
    AddNormalized(points, owner, 0.0f, 0.0f);
    AddNormalized(points, owner, 1.0f, 0.5f);
    points.DrawStep(0.25f, 0.5f, 0.9f, FunctionPoints::kStep, &owner, &owner);
    const std::vector<std::pair<float, float>> expected = {{0.0f, 0.0f},  {0.25f, 0.125f}, {0.25f, 0.9f},
                                                           {0.5f, 0.9f},  {0.5f, 0.25f},   {1.0f, 0.5f}};
    EXPECT_EQ(Positions(points), expected);
    // writing the same column again only changes the step's level
    points.SetLevelInColumn(0.25f, 0.5f, 0.4f, FunctionPoints::kStep);
    EXPECT_FLOAT_EQ(points[2].ny, 0.4f);
    EXPECT_FLOAT_EQ(points[3].ny, 0.4f);
    EXPECT_FLOAT_EQ(points[1].ny, 0.125f);
    // the next column joins the jump that is there
    points.DrawStep(0.5f, 0.75f, 0.6f, FunctionPoints::kRampUp, &owner, &owner);
    EXPECT_FLOAT_EQ(points[4].ny, 0.0f);  // ramp from 0 at the column start
    EXPECT_FLOAT_EQ(points[4].nx, 0.5f);
    EXPECT_EQ(points.size(), 8u);
}

// ---- sampling ----

TEST_F(ModelTest, AStraightRampIsSampledAsOneLineAndACurveOncePerPixel)
{
    SetUpModel(points, 420, 220, 10, false);
    AddNormalized(points, owner, 0.0f, 0.0f);
    AddNormalized(points, owner, 1.0f, 1.0f);
    std::vector<float> v;
    points.BuildPolyline(420, 220, 10, v);
    // (x, H - y) of the two ends: OpenGL's y runs upwards
    EXPECT_EQ(v, (std::vector<float>{10, 10, 410, 210}));
    points[0].segment->mCurve = 400.0f;
    points.BuildPolyline(420, 220, 10, v);
    ASSERT_EQ(v.size(), 2u * 401u);
    EXPECT_FLOAT_EQ(v[0], 11.0f);
    EXPECT_FLOAT_EQ(v[v.size() - 2], 410.0f);
    EXPECT_FLOAT_EQ(v.back(), 210.0f);
    for (std::size_t i = 3; i < v.size(); i += 2)
        EXPECT_GE(v[i], v[i - 2]);  // rising all the way
    // twice the size: twice the samples, at the scaled positions
    points.BuildPolyline(840, 440, 10, v);
    EXPECT_FLOAT_EQ(v[v.size() - 2], 820.0f);
    EXPECT_FLOAT_EQ(v.back(), 420.0f);
}

TEST_F(ModelTest, AWrappingFunctionIsSampledFromEdgeToEdgeThroughItsWrapSegment)
{
    SetUpModel(points, 420, 220, 10, true);
    AddNormalized(points, owner, 0.25f, 1.0f);
    AddNormalized(points, owner, 0.75f, 0.0f);
    std::vector<float> v;
    points.BuildPolyline(420, 220, 10, v);
    ASSERT_GE(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0], 10.0f);
    EXPECT_FLOAT_EQ(v[v.size() - 2], 410.0f);
    // both edges at the wrap segment's middle level: half way between 0 and 1
    EXPECT_NEAR(v[1], 110.0f, 1.0f);
    EXPECT_NEAR(v.back(), 110.0f, 1.0f);
    for (std::size_t i = 2; i < v.size(); i += 2)
        EXPECT_GE(v[i], v[i - 2]);

    // one point: a level line over the inner width
    points.Remove(1);
    points.BuildPolyline(420, 220, 10, v);
    EXPECT_EQ(v, (std::vector<float>{10, 210, 410, 210}));
}

// ---- the record ----

TEST(FunctionDataTest, TheRecordIsLittleEndianAndZeroBeyondItsCount)
{
    FunctionData d;
    d.count = 2;
    d.points[0] = {0.0f, 1.0f, 0.5f};
    d.points[1] = {0.5f, 0.25f, 0.25f};
    d.points[2] = {0.9f, 0.9f, 0.9f};  // beyond the count
    const std::vector<uint8_t> bytes = d.Encode();
    ASSERT_EQ(bytes.size(), 868u);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)), (std::vector<uint8_t>{2, 0, 0, 0}));
    // 1.0f is 0x3F800000, 0.25f 0x3E800000
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 12)), (std::vector<uint8_t>{0, 0, 0x80, 0x3F}));
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 28)), (std::vector<uint8_t>{0, 0, 0x80, 0x3E}));
    EXPECT_TRUE(std::all_of(bytes.begin() + 28, bytes.end(), [](uint8_t b) { return b == 0; }));
    const auto back = FunctionData::Decode(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->count, 2u);
    EXPECT_EQ(back->points[1].curve, 0.25f);
    EXPECT_EQ(back->points[2].nx, 0.0f);
}

TEST(FunctionDataTest, RecordsWithTooManyPointsOrTooFewBytesAreRefused)
{
    const auto withCount = [](uint32_t count, std::size_t size) {
        std::vector<uint8_t> bytes(size, 0);
        for (int i = 0; i < 4 && static_cast<std::size_t>(i) < size; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
        return bytes;
    };
    struct Case
    {
        uint32_t count;
        std::size_t size;
        bool valid;
    } cases[] = {{0, 868, true},   {72, 868, true},  {73, 868, false},  {73, 880, false}, {0xFFFFFFFF, 868, false},
                 {5, 64, true},    {5, 63, false},   {1, 16, true},     {1, 15, false},   {0, 4, true},
                 {0, 3, false},    {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " in " + std::to_string(c.size));
        const std::vector<uint8_t> bytes = withCount(c.count, c.size);
        std::string why;
        const auto record = FunctionData::Decode(bytes.data(), bytes.size(), &why);
        EXPECT_EQ(record.has_value(), c.valid);
        EXPECT_EQ(why.empty(), c.valid);
    }
    EXPECT_FALSE(FunctionData::Decode(nullptr, 868));
    EXPECT_FLOAT_EQ(FunctionData::CurveOfTension(-500.0f), 0.25f);
    EXPECT_FLOAT_EQ(FunctionData::TensionOfCurve(0.75f), 500.0f);
}

}  // namespace
}  // namespace FunctionTest
