// The joystick path's description: the id table by role names and the
// descriptions it refuses at build.
#include <stdexcept>

#include <gtest/gtest.h>

#include "jucekorvanelib/widgets/envelopes/JoystickPath.h"
#include "jucekorvanelib/widgets/envelopes/JoystickPathDescription.h"

namespace {

using namespace Korvane::JuceKorvaneLib::JoystickPathDescription;
using Korvane::JuceKorvaneLib::JoystickPath;

const std::vector<std::string> kNames = {"Joy First Point X Value", "Joy First Point Y", "Joy Feedback Next Point",
                                         "Joy Feedback Position In Segment", "Joy Edited Point",
                                         "Joy First Point Rate UnSynced"};
const std::vector<int32_t> kIds = {100, 200, 7, 8, 9, 300};

// A name with other words around "First Point X" binds the X block: the
// second point's X is the id after the first's.
TEST(JoystickPathDescriptionTest, RolesAreFoundInsideLongerNames)
{
    const std::vector<int32_t> t = JoystickPath::BuildParamIdTable(4, kNames, kIds);
    ASSERT_EQ(t.size(), 4u * 4u + 8u);
    EXPECT_EQ(t[0], 100);
    EXPECT_EQ(t[1], 101);
    EXPECT_EQ(t[3], 103);
    EXPECT_EQ(t[4], 200);
    EXPECT_EQ(t[7], 203);
    EXPECT_EQ(t[8], -1);   // no synced rates
    EXPECT_EQ(t[12], 300);
    EXPECT_EQ(t[15], 303);
    EXPECT_EQ(t[SingleIndex(Role::FeedbackNextPoint, 4)], 7);
    EXPECT_EQ(t[SingleIndex(Role::FeedbackPositionInSegment, 4)], 8);
    EXPECT_EQ(t[SingleIndex(Role::EditedPoint, 4)], 9);
    EXPECT_EQ(t[SingleIndex(Role::LastActivePointIndex, 4)], -1);
    EXPECT_NO_THROW(Check(4, t, 1, std::nullopt));
}

struct RefusedCase
{
    const char* name;
    std::size_t n;
    std::vector<std::string> names;
    int minPoints;
    std::optional<int> imageIndex;
    std::string message;  // empty: accepted
};

class RefusedDescriptionTest : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedDescriptionTest, DescriptionsThePathCannotDrawAreRefused)
{
    const RefusedCase& c = GetParam();
    const std::vector<int32_t> table = JoystickPath::BuildParamIdTable(c.n, c.names, kIds);
    std::string message = "no error";
    try {
        Check(c.n, table, c.minPoints, c.imageIndex);
    } catch (const std::logic_error& e) {
        message = e.what();
    }
    EXPECT_EQ(message, c.message.empty() ? "no error" : c.message);
}

const std::vector<std::string> kNoFeedback = {kNames[0], kNames[1], kNames[2]};
const std::vector<std::string> kNoY = {kNames[0], "Joy Y", kNames[2], kNames[3]};

INSTANTIATE_TEST_SUITE_P(
    Descriptions, RefusedDescriptionTest,
    ::testing::Values(RefusedCase{"onePoint", 1, kNames, 1, std::nullopt, "JoystickPath needs at least 2 points, nb-points is 1"},
                      RefusedCase{"noPoints", 0, kNames, 1, std::nullopt, "JoystickPath needs at least 2 points, nb-points is 0"},
                      RefusedCase{"twoPoints", 2, kNames, 2, 1, ""},
                      RefusedCase{"minZero", 4, kNames, 0, std::nullopt, "JoystickPath min-points 0 outside 1..4"},
                      RefusedCase{"minAboveCount", 4, kNames, 5, std::nullopt, "JoystickPath min-points 5 outside 1..4"},
                      RefusedCase{"minAll", 4, kNames, 4, std::nullopt, ""},
                      RefusedCase{"imageNegative", 4, kNames, 1, -1, "JoystickPath pt-img-index -1 outside 0..3"},
                      RefusedCase{"imageBeyond", 4, kNames, 1, 4, "JoystickPath pt-img-index 4 outside 0..3"},
                      RefusedCase{"imageLast", 4, kNames, 1, 3, ""},
                      RefusedCase{"noY", 4, kNoY, 1, std::nullopt, "JoystickPath mandatory X or Y param missing"},
                      RefusedCase{"noFeedback", 4, kNoFeedback, 1, std::nullopt,
                                  "JoystickPath mandatory feedback param missing"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// ---------------------------------------------------------------- the widget

#include <cstdlib>
#include <ctime>

#include "EnvelopeWidgetTestSupport.h"
#include "jucekorvanelib/widgets/envelopes/JoystickPath.h"

namespace EnvelopeWidgetTest {
namespace {

using Korvane::TestSupport::PaintAndSave;

// Four points: X at p10.., Y at p20.., synced rates at p30.., the feedback
// at p5 (next point, four steps) and p6, the points in use at p7 and the
// edited point at p8 (four steps each).
class JoystickPathTest : public EnvelopeFixture
{
protected:
    static constexpr int kSize = 480;  // 80-pixel points: 400 pixels of travel
    std::unique_ptr<JoystickPath> Make(const std::string& extra = "", int steps = 4, int n = 4)
    {
        for (int id : {5, 7, 8})
            P(id).nbValues = steps;
        const std::string params =
            "<multiple_params param=\"p10\" title=\"Joy First Point X Value\"/>"
            "<multiple_params param=\"p20\" title=\"Joy First Point Y\"/>"
            "<multiple_params param=\"p30\" title=\"Joy First Point Rate Synced\"/>"
            "<multiple_params param=\"p5\" title=\"Joy Feedback Next Point\"/>"
            "<multiple_params param=\"p6\" title=\"Joy Feedback Position In Segment\"/>"
            "<multiple_params param=\"p7\" title=\"Joy Last Active Point Index\"/>"
            "<multiple_params param=\"p8\" title=\"Joy Edited Point\"/>";
        std::unique_ptr<JoystickPath> j(JoystickPath::Create(
            Node("<joystick-path title=\"joy\" nb-points=\"" + std::to_string(n) + "\"" + extra + ">" + params +
                 "</joystick-path>"),
            "joy", shared));
        j->setBounds(0, 0, kSize, kSize);
        return j;
    }
    void SetPoint(JoystickPath& j, int i, float x, float y)
    {
        Set(j, 10 + i, x);
        Set(j, 20 + i, y);
    }
    void Use(JoystickPath& j, int count) { Set(j, 7, static_cast<float>(count - 1) / 3.0f); }
    // Drags point i to the centre asked for, through its own mouse events.
    void DragTo(JoystickPath& j, int i, juce::Point<int> centre, juce::ModifierKeys mods = {})
    {
        DraggablePoint& p = *j.GetPathPoint(static_cast<uint32_t>(i));
        const juce::Point<int> from = p.GetCentre();
        const float c = static_cast<float>(p.getWidth() / 2);
        p.mouseDown(DragEvent(p, c, c, c, c, mods));
        p.mouseDrag(DragEvent(p, c, c, c + static_cast<float>(centre.x - from.x),
                              c + static_cast<float>(centre.y - from.y), mods));
        p.mouseUp(DragEvent(p, c, c, c, c, mods));
    }
    // The centre of a normalized position (Y upwards).
    static juce::Point<int> At(float x, float y)
    {
        return {static_cast<int>(400.0f * x + 40.0f), static_cast<int>(400.0f * (1.0f - y) + 40.0f)};
    }
};

// "First Point X" inside a longer name binds the X block: point 1's X is the
// parameter after point 0's.
TEST_F(JoystickPathTest, TheXBlockIsFoundInsideALongerNameAndPoint1UsesTheNextId)
{
    auto j = Make();
    EXPECT_EQ(j->IdAt(0), 10);
    EXPECT_EQ(j->IdAt(1), 11);
    EXPECT_EQ(j->IdAt(4), 20);
    SetPoint(*j, 0, 0.2f, 0.2f);
    SetPoint(*j, 1, 0.9f, 0.9f);
    Use(*j, 2);
    DragTo(*j, 1, At(0.75f, 0.5f));
    EXPECT_NEAR(P(11).value, 0.75f, 0.003f);
    EXPECT_NEAR(P(21).value, 0.5f, 0.003f);
    EXPECT_TRUE(P(10).writes.empty());
}

// Point 3 dragged within 0.05 of point 0 on both axes lands on it exactly;
// with Shift it stays where it was dragged.
TEST_F(JoystickPathTest, APointDraggedNearTheFirstSnapsOntoItUnlessShiftIsHeld)
{
    struct Case
    {
        float x, y;
        juce::ModifierKeys mods;
        bool snaps;
    };
    for (const Case& c : {Case{0.53f, 0.47f, {}, true}, Case{0.56f, 0.5f, {}, false}, Case{0.5f, 0.56f, {}, false},
                          Case{0.53f, 0.47f, juce::ModifierKeys::shiftModifier, false}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        auto j = Make();
        SetPoint(*j, 0, 0.5f, 0.5f);
        for (int i = 1; i < 4; ++i)
            SetPoint(*j, i, 0.1f * static_cast<float>(i), 0.9f);
        Use(*j, 4);
        DragTo(*j, 3, At(c.x, c.y), c.mods);
        if (c.snaps) {
            EXPECT_EQ(P(13).value, 0.5f);
            EXPECT_EQ(P(23).value, 0.5f);
        } else {
            EXPECT_NEAR(P(13).value, c.x, 0.003f);
            EXPECT_NEAR(P(23).value, c.y, 0.003f);
        }
    }
}

// With the feedback heading to point 1 at 0.5 the marker sits halfway
// between points 0 and 1; at position 0 there is none.
TEST_F(JoystickPathTest, TheMarkerSitsHalfwayAtPositionOneHalf)
{
    auto j = Make();
    SetPoint(*j, 0, 0.2f, 0.5f);
    SetPoint(*j, 1, 0.8f, 0.5f);
    Use(*j, 2);
    Set(*j, 5, 1.5f / 4.0f);  // index 1 of 4
    Set(*j, 6, 0.0f);
    EXPECT_FALSE(j->GetMarkerCentre().has_value());
    const juce::Point<int> a = At(0.2f, 0.5f), b = At(0.8f, 0.5f);
    const juce::Point<int> mid((a.x + b.x) / 2, (a.y + b.y) / 2);
    juce::Image image = PaintAndSave(*j, "widgets/joystick_path_no_marker.png");
    EXPECT_NE(image.getPixelAt(mid.x, mid.y - 9).getARGB(), JoystickPath::kDefaultSegmentColour);
    Set(*j, 6, 0.5f);
    ASSERT_TRUE(j->GetMarkerCentre().has_value());
    EXPECT_EQ(j->GetMarkerCentre()->toInt(), mid);
    image = PaintAndSave(*j, "widgets/joystick_path.png");
    // The marker of 25 pixels reaches beyond the 4-pixel segment.
    EXPECT_EQ(image.getPixelAt(mid.x, mid.y - 9).getARGB(), JoystickPath::kDefaultSegmentColour);
    EXPECT_EQ(image.getPixelAt(mid.x, mid.y).getARGB(), JoystickPath::kDefaultSegmentColour);
}

// The centre cross: a vertical and a horizontal line through the middle,
// 4 pixels thick, in the point colour at alpha 89; the path's own points
// are away from them.
TEST_F(JoystickPathTest, TheCrossMarksTheMiddleInThePointColourAtAlpha89)
{
    auto j = Make();
    SetPoint(*j, 0, 0.1f, 0.1f);
    SetPoint(*j, 1, 0.1f, 0.1f);
    Use(*j, 2);
    const juce::Image image = PaintAndSave(*j, "widgets/joystick_path_cross.png");
    const int mid = kSize / 2;
    // The cross colour as an ARGB image stores it (premultiplied).
    juce::Image one(juce::Image::ARGB, 1, 1, true);
    one.setPixelAt(0, 0, juce::Colour(JoystickPath::kPointColour).withAlpha(static_cast<juce::uint8>(89)));
    const juce::Colour cross = one.getPixelAt(0, 0);
    for (const juce::Point<int> p : {juce::Point<int>(mid, 20), juce::Point<int>(mid, kSize - 20),
                                     juce::Point<int>(20, mid), juce::Point<int>(kSize - 20, mid)}) {
        const juce::Colour c = image.getPixelAt(p.x, p.y);
        EXPECT_EQ(c.getAlpha(), 89) << p.toString() << " " << c.toString();
        EXPECT_EQ(c.getARGB(), cross.getARGB()) << p.toString() << " " << c.toString();
    }
    // Off the lines nothing of the cross shows.
    EXPECT_EQ(image.getPixelAt(mid + 10, 20).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(20, mid + 10).getAlpha(), 0);
}

TEST_F(JoystickPathTest, RightClicksRemoveTheLastPointDownToMinPoints)
{
    struct Case
    {
        int inUse;
        int expected;
    };
    for (const Case& c : {Case{2, 2}, Case{3, 2}}) {
        SCOPED_TRACE(c.inUse);
        for (auto& [id, p] : generator.params)
            p = Param{};
        auto j = Make(" min-points=\"2\"");
        for (int i = 0; i < 4; ++i)
            SetPoint(*j, i, 0.2f * static_cast<float>(i), 0.5f);
        Use(*j, c.inUse);
        ASSERT_EQ(j->GetLastActiveIndex(), static_cast<uint32_t>(c.inUse - 1));
        // On point 0, whichever point is clicked.
        DraggablePoint& p0 = *j->GetPathPoint(0);
        p0.mouseDown(DragEvent(p0, 5, 5, 5, 5, juce::ModifierKeys::rightButtonModifier));
        EXPECT_EQ(j->GetLastActiveIndex(), static_cast<uint32_t>(c.expected - 1));
        EXPECT_NEAR(P(7).value, static_cast<float>(c.expected - 1) / 3.0f, 1e-6);
    }
}

// Random paths are drawn from the C library's generator, which every new
// path seeds with the current time: the length k, then for points 1 .. k
// their X, their Y and one rate for both rate kinds, each draw kept to
// 0 .. 32767 and divided by 32767.
TEST_F(JoystickPathTest, RandomPathsAreDrawnFromTheCGeneratorEachNewPathSeedsWithTheTime)
{
    std::srand(4242);
    const std::time_t before = std::time(nullptr);
    auto j = Make();
    const std::time_t after = std::time(nullptr);
    const int drawn = std::rand();
    bool seededWithTheTime = false;
    for (std::time_t t = before; t <= after; ++t) {
        std::srand(static_cast<unsigned>(t));
        seededWithTheTime = seededWithTheTime || std::rand() == drawn;
    }
    EXPECT_TRUE(seededWithTheTime);

    for (const unsigned seed : {7u, 1234u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        const auto draw = [] { return std::rand() % 32768; };
        const uint32_t k = static_cast<uint32_t>(draw()) % 3 + 1;
        std::vector<float> expected;
        for (uint32_t i = 1; i <= k; ++i)
            for (int v = 0; v < 3; ++v)
                expected.push_back(static_cast<float>(draw()) / 32767.0f);
        std::srand(seed);
        ASSERT_TRUE(j->Invoke<void()>("GenerateRandomPath"));
        EXPECT_EQ(j->GetLastActiveIndex(), k);
        EXPECT_FLOAT_EQ(P(7).value, static_cast<float>(k) / 3.0f);
        for (uint32_t i = 1; i <= k; ++i) {
            SCOPED_TRACE(i);
            const std::size_t at = 3 * (i - 1);
            EXPECT_FLOAT_EQ(P(10 + static_cast<int>(i)).value, expected[at]);
            EXPECT_FLOAT_EQ(P(20 + static_cast<int>(i)).value, expected[at + 1]);
            EXPECT_FLOAT_EQ(P(30 + static_cast<int>(i)).value, expected[at + 2]);
            EXPECT_LE(P(10 + static_cast<int>(i)).value, 1.0f);
            EXPECT_LE(P(20 + static_cast<int>(i)).value, 1.0f);
        }
    }
    EXPECT_TRUE(P(10).writes.empty());  // point 0 keeps its place
}

struct BuildCase
{
    const char* name;
    int n;
    int steps;
    std::string extra;
    std::string message;
};

class JoystickBuildTest : public JoystickPathTest, public ::testing::WithParamInterface<BuildCase>
{
};

TEST_P(JoystickBuildTest, DescriptionsThePathCannotDrawAreRefusedAtBuild)
{
    const BuildCase& c = GetParam();
    std::string message = "no error";
    try {
        Make(c.extra, c.steps, c.n);
    } catch (const std::logic_error& e) {
        message = e.what();
    }
    EXPECT_EQ(message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, JoystickBuildTest,
    ::testing::Values(BuildCase{"valid", 4, 4, " min-points=\"4\" pt-img-index=\"3\"", "no error"},
                      BuildCase{"onePoint", 1, 1, "", "JoystickPath needs at least 2 points, nb-points is 1"},
                      BuildCase{"wrongSteps", 4, 5, "",
                                "JoystickPath Last Active Point Index needs 4 steps, has 5"},
                      BuildCase{"continuous", 4, 0, "", "JoystickPath Last Active Point Index needs 4 steps, has 0"},
                      BuildCase{"minPointsZero", 4, 4, " min-points=\"0\"", "JoystickPath min-points 0 outside 1..4"},
                      BuildCase{"minPointsAbove", 4, 4, " min-points=\"5\"", "JoystickPath min-points 5 outside 1..4"},
                      BuildCase{"imageBeyond", 4, 4, " pt-img-index=\"4\"", "JoystickPath pt-img-index 4 outside 0..3"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace EnvelopeWidgetTest
