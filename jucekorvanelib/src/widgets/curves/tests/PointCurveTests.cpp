// The breakpoint curve editors over draggable points: adding, moving and
// removing points, the pinned ends, the gaps, and the velocity editor over
// its markers, point count and point pairs, with their pictures.
#include "CurveTestSupport.h"
#include "jucekorvanelib/widgets/curves/BasicCurveEditor.h"
#include "testsupport/Artefacts.h"

namespace CurveTest {
namespace {

using Korvane::JuceKorvaneLib::BasicCurveEditor;
using Korvane::JuceKorvaneLib::VelocityCurveEditor;

// The id ranges must stay apart. Coordinates run from 400 to 415 with x and y in turn, so point i
// has its x at 400 + 2 * i and its y at the id after that.
constexpr int kPcMarker = 100;  // ids 100..227
constexpr int kPcCount = 300;
constexpr int kPcXY = 400;

// Each test starts with parameters for a velocity editor of up to eight points, registered under
// the names M0 to M127, N and P0 to P15 that ParamList writes into the XML. The basic editor binds
// none of them.
class PointCurveTest : public CurveFixture
{
protected:
    void SetUp() override
    {
        CurveFixture::SetUp();
        for (int k = 0; k < 128; ++k)
            Add(kPcMarker + k, "M" + std::to_string(k));
        // Nine values are the steps 0 to 8, so a count of n points is the normalized value n / 8.
        // Eight is also the number of coordinate pairs registered below.
        Param& count = Add(kPcCount, "N");
        count.nbValues = 9;
        for (int i = 0; i < 16; ++i)
            Add(kPcXY + i, "P" + std::to_string(i));
    }
    // The order matters, since the editor tells markers, count and coordinates apart by position
    // alone. The three arguments are free so that a test can also write lists that must be
    // refused.
    static std::string ParamList(int markers, bool count, int pointParams)
    {
        std::string xml;
        for (int k = 0; k < markers; ++k)
            xml += "<multiple_params param=\"M" + std::to_string(k) + "\"/>";
        if (count)
            xml += "<multiple_params param=\"N\"/>";
        for (int i = 0; i < pointParams; ++i)
            xml += "<multiple_params param=\"P" + std::to_string(i) + "\"/>";
        return xml;
    }
    // The attributes are pasted straight after the height, so the string has to begin with a
    // space. A failed build gives null, which callers check before they use the editor.
    BasicCurveEditor* Basic(const std::string& attributes = {})
    {
        if (!BuildCurves("<basiccurveeditor title=\"curve\" w=\"200\" h=\"100\"" + attributes + "/>"))
            return nullptr;
        return As<BasicCurveEditor>("curve");
    }
    // At 254 by 127 pixels a step of 1/127 is two pixels wide and one pixel high, which lets the
    // tests turn pixel positions into exact parameter values.
    VelocityCurveEditor* Velocity(int pairs = 8)
    {
        if (!BuildCurves("<velocitycurveeditor title=\"vel\" w=\"254\" h=\"127\">" + ParamList(128, true, 2 * pairs) +
                         "</velocitycurveeditor>"))
            return nullptr;
        return As<VelocityCurveEditor>("vel");
    }
    static std::vector<juce::Point<int>> Centres(const BasicCurveEditor& e)
    {
        std::vector<juce::Point<int>> out;
        for (std::size_t i = 0; i < e.GetPointCount(); ++i)
            out.push_back(e.GetPoint(i)->GetCentre());
        return out;
    }
    // Press and release share one position with no drag between them, so an added point stays
    // where the press put it.
    void Click(BasicCurveEditor& e, float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        e.mouseDown(Mouse(e, x, y, mods));
        e.mouseUp(Mouse(e, x, y, mods));
    }
    // The event is made on the point and not on the editor, so 3, 3 counts from the point's own
    // corner. The index must be below GetPointCount().
    void RightPress(BasicCurveEditor& e, std::size_t index)
    {
        auto* p = e.GetPoint(index);
        const juce::MouseEvent down = Mouse(*p, 3, 3, juce::ModifierKeys::rightButtonModifier);
        p->mouseDown(down);
        p->mouseUp(down);
    }
};

TEST_F(PointCurveTest, AClickAddsAPointInXOrderAndTheEndPointsCannotBeRemoved)
{
    BasicCurveEditor* e = Basic();
    ASSERT_NE(e, nullptr) << Error();
    ASSERT_EQ(e->GetPointCount(), 2u);
    // The two points start at the left edge. Spreading them to x = 200 and x = 0 leaves room for
    // both clicks to land between them.
    e->MovePointConstrained(1, 200, 0);
    e->MovePointConstrained(0, 0, 100);
    // The right-hand click comes first, so an editor that only appended new points would give the
    // order 120, 60 and fail below.
    Click(*e, 120, 40);
    Click(*e, 60, 70);
    ASSERT_EQ(e->GetPointCount(), 4u);
    const auto c = Centres(*e);
    EXPECT_EQ(c[1], juce::Point<int>(60, 70));
    EXPECT_EQ(c[2], juce::Point<int>(120, 40));
    for (std::size_t end : {std::size_t{0}, std::size_t{3}}) {
        RightPress(*e, end);
        EXPECT_EQ(e->GetPointCount(), 4u) << end;
    }
    // Removing the point at x = 60 moves its right neighbour from index 2 to 1, and the index
    // stored in that point has to follow.
    RightPress(*e, 1);
    EXPECT_EQ(e->GetPointCount(), 3u);
    EXPECT_EQ(e->GetPoint(1)->GetCentre(), juce::Point<int>(120, 40));
    EXPECT_EQ(e->GetPoint(1)->GetIndex(), 1);
}

// On a resize the points take the picture size scaled by the height, cut to
// a whole number of pixels and then made even (50.5 gives 50, 51.5 gives 52).
TEST_F(PointCurveTest, PointsFollowTheHeightInEvenSizes)
{
    BasicCurveEditor* e = Basic();
    ASSERT_NE(e, nullptr) << Error();
    // None of the heights is the 100 the editor was built with, so each setBounds is a real change
    // of size. Height 200 gives 100, which is already even and stays.
    for (const auto& [height, side] : {std::pair{101, 50}, std::pair{103, 52}, std::pair{200, 100}}) {
        SCOPED_TRACE(height);
        e->setBounds(0, 0, 200, height);
        EXPECT_EQ(e->GetPoint(0)->getWidth(), side);
        EXPECT_EQ(e->GetPoint(0)->getHeight(), side);
    }
}

TEST_F(PointCurveTest, TheFirstPointIsPinnedWithFirstXAxisFixedAndPointsStopAtTheirNeighbours)
{
    struct Case
    {
        const char* attributes;
        std::size_t newIndex;  // of a click left of every point
    };
    // Only the value "1" pins the first point; "true" leaves it free. A free first point moves to
    // x = 30, so a click at x = 10 lands before it and takes index 0. A pinned one keeps x = 0, so
    // the same click takes index 1.
    for (const Case c : {Case{"", 0}, Case{" firstxaxisfixed=\"1\"", 1}, Case{" firstxaxisfixed=\"true\"", 0}}) {
        SCOPED_TRACE(c.attributes);
        BasicCurveEditor* e = Basic(c.attributes);
        ASSERT_NE(e, nullptr) << Error();
        // The reset points sit at the left edge: the last one goes right,
        // then the first follows.
        e->MovePointConstrained(1, 200, 10);
        e->MovePointConstrained(0, 30, 80);
        Click(*e, 10, 50);
        ASSERT_EQ(e->GetPointCount(), 3u);
        EXPECT_EQ(e->GetPoint(c.newIndex)->GetCentre(), juce::Point<int>(10, 50));
        if (c.newIndex == 1) {
            EXPECT_EQ(e->GetPoint(0)->GetCentre().x, 0);
        }
    }
    BasicCurveEditor* e = Basic();
    ASSERT_NE(e, nullptr);
    e->MovePointConstrained(1, 200, 10);
    Click(*e, 100, 50);
    // Dragged past its right neighbour: it stops at the neighbour's x.
    e->PointDragged(e->GetPoint(1), 1, {250, 120}, Mouse(*e, 0, 0));
    // x is cut from 250 to the neighbour's 200, and y from 120 to the editor's height of 100.
    EXPECT_EQ(e->GetPoint(1)->GetCentre(), juce::Point<int>(200, 100));
}

TEST_F(PointCurveTest, WithAGapPointsAtOnePlaceDrawNoSegmentAndAllAtOnePlaceKeepThePaths)
{
    BasicCurveEditor* e = Basic(" gap-size=\"5\"");
    ASSERT_NE(e, nullptr) << Error();
    e->MovePointConstrained(0, 0, 100);
    e->MovePointConstrained(1, 200, 0);
    e->RebuildPaths();
    int subPaths = 0;
    for (juce::Path::Iterator it(e->GetCurvePath()); it.next();)
        subPaths += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
    // Two points have one segment between them, so the path must start exactly once.
    EXPECT_EQ(subPaths, 1);
    // 5 px along the segment's direction at each end.
    const juce::Rectangle<float> r = e->GetCurvePath().getBounds();
    // The segment runs from (0, 100) to (200, 0) and is about 223.6 long. Five pixels along it are
    // 5 * 200 / 223.6, about 4.5 in x, so the path spans about 4.5 to 195.5.
    EXPECT_NEAR(r.getX(), 4.0f, 1.0f);
    EXPECT_NEAR(r.getRight(), 196.0f, 1.0f);
    const juce::Path before = e->GetCurvePath();
    // Both points now lie at (0, 100), which leaves no segment to draw, and the rebuild keeps the
    // last path instead of an empty one.
    e->MovePointConstrained(1, 0, 100);
    e->RebuildPaths();
    EXPECT_EQ(e->GetCurvePath().getBounds(), before.getBounds());
}

TEST_F(PointCurveTest, AVelocityEditorNeedsTheMarkerAndCountIdsBeforeItsPairs)
{
    struct Case
    {
        int markers;
        bool count;
        int pointParams;
        const char* error;
    };
    // The total is checked first, then the pairs. 128 markers and 4 coordinates without a count
    // make 132, which is enough, but the first coordinate is then taken as the count and an odd 3
    // remain.
    const Case cases[] = {
        {127, true, 0, "Wrong number of parameters: 128 given, at least 129 needed"},
        {128, false, 4, "Wrong number of curve parameters"},
        {64, false, 0, "Wrong number of parameters: 64 given"},
        {128, true, 3, "Wrong number of curve parameters"},
        {128, true, 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointParams);
        const bool built = BuildCurves("<velocitycurveeditor title=\"vel\" w=\"200\" h=\"100\">" +
                                       ParamList(c.markers, c.count, c.pointParams) + "</velocitycurveeditor>");
        if (c.error == nullptr) {
            ASSERT_TRUE(built) << Error();
            EXPECT_EQ(As<VelocityCurveEditor>("vel")->GetMaxPoints(), 2u);
        } else {
            EXPECT_FALSE(built);
            EXPECT_NE(Error().find(c.error), std::string::npos) << Error();
        }
    }
}

TEST_F(PointCurveTest, TheVelocityEditorWritesItsPointsInStepsOf127AndFollowsTheCount)
{
    // Three points from the parameters: the count's index 3 of 9 values.
    P(kPcCount).value = 3.0f / 8.0f;
    const float xy[] = {0.3f, 0.0f, 0.5f, 0.5f, 0.7f, 1.0f};
    for (int i = 0; i < 6; ++i)
        P(kPcXY + i).value = xy[i];
    // The parameters are set before this build because the new editor takes its points from them.
    VelocityCurveEditor* e = Velocity();
    ASSERT_NE(e, nullptr) << Error();
    ASSERT_EQ(e->GetPointCount(), 3u);
    // The end points sit at the edges whatever their x.
    EXPECT_EQ(e->GetPoint(0)->GetCentre(), juce::Point<int>(0, 127));
    // 0.5 * 254 is 127. Downwards, (1 - 0.5) * 127 is 63.5, cut to 63.
    EXPECT_EQ(e->GetPoint(1)->GetCentre(), juce::Point<int>(127, 63));
    EXPECT_EQ(e->GetPoint(2)->GetCentre(), juce::Point<int>(254, 0));

    e->PointDragged(e->GetPoint(1), 1, {100, 40}, Mouse(*e, 0, 0));
    // x = 100 of 254 is 50 / 127. y counts from the bottom, so 40 gives (127 - 40) / 127 = 87 /
    // 127. Point 1 owns the coordinates at offsets 2 and 3.
    EXPECT_FLOAT_EQ(P(kPcXY + 2).value, 50.0f / 127.0f);
    EXPECT_FLOAT_EQ(P(kPcXY + 3).value, 87.0f / 127.0f);
    EXPECT_FLOAT_EQ(P(kPcCount).value, 3.0f / 8.0f);
    EXPECT_FALSE(P(kPcXY + 2).notifies.back());

    // A count of 0, 1 or the current one changes nothing.
    for (float v : {0.0f, 1.0f / 8.0f, 3.0f / 8.0f}) {
        P(kPcCount).value = v;
        e->UpdateViewFromModel(kPcCount);
        EXPECT_EQ(e->GetPointCount(), 3u) << v;
        EXPECT_EQ(e->GetPoint(1)->GetCentre(), juce::Point<int>(100, 40)) << v;
    }
}

TEST_F(PointCurveTest, VelocityMarkersLastTwentyTicksOfSixtyMilliseconds)
{
    VelocityCurveEditor* e = Velocity();
    ASSERT_NE(e, nullptr) << Error();
    // A marker needs a value above 0 and not above 1; these three lie outside and must not start
    // the timer either.
    for (float v : {0.0f, 1.01f, -1.0f}) {
        P(kPcMarker + 3).value = v;
        e->UpdateViewFromModel(kPcMarker + 3);
        EXPECT_EQ(e->GetMarkerLife()[3], 0) << v;
        EXPECT_FALSE(e->isTimerRunning()) << v;
    }
    P(kPcMarker + 3).value = 0.5f;
    e->UpdateViewFromModel(kPcMarker + 3);
    EXPECT_EQ(e->GetMarkerLife()[3], 20);
    ASSERT_TRUE(e->isTimerRunning());
    // The test moves the clock and calls the timer by hand, so ticks depend on clockNs and not on
    // real time. 59 ms is short of a tick, and one more completes it.
    clockNs += 59'000'000;
    e->timerCallback();
    EXPECT_EQ(e->GetMarkerLife()[3], 20);
    clockNs += 1'000'000;
    e->timerCallback();
    EXPECT_EQ(e->GetMarkerLife()[3], 19);
    e->GetForeground().SetColour(juce::Colour(0xffff7030u));
    e->MovePointConstrained(0, 0, 127);
    e->MovePointConstrained(1, 254, 0);
    e->RebuildPaths();
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*e, "widgets/velocity_curve_editor.png");
    // The marker: a line from the diagonal at x = (254 - 50) * 0.5 + 25 down.
    EXPECT_GT(image.getPixelAt(127, 120).getBrightness(), 0.6f);
    // The 19 ticks left pass in one callback: the life drops by the elapsed time, not by the
    // number of calls, and the timer stops at zero.
    clockNs += 19 * 60'000'000LL;
    e->timerCallback();
    EXPECT_EQ(e->GetMarkerLife()[3], 0);
    EXPECT_FALSE(e->isTimerRunning());
}

}  // namespace
}  // namespace CurveTest
