// The joystick path's description: the id table by role names and the
// descriptions it refuses at build.
#include <stdexcept>

#include <gtest/gtest.h>

#include "jucekorvanelib/widgets/envelopes/JoystickPathDescription.h"

namespace {

using namespace Korvane::JuceKorvaneLib::JoystickPathDescription;

const std::vector<std::string> kNames = {"Joy First Point X Value", "Joy First Point Y", "Joy Feedback Next Point",
                                         "Joy Feedback Position In Segment", "Joy Edited Point",
                                         "Joy First Point Rate UnSynced"};
const std::vector<int32_t> kIds = {100, 200, 7, 8, 9, 300};

// A name with other words around "First Point X" binds the X block: the
// second point's X is the id after the first's.
TEST(JoystickPathDescriptionTest, RolesAreFoundInsideLongerNames)
{
    const std::vector<int32_t> t = BuildParamIdTable(4, kNames, kIds);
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
    const std::vector<int32_t> table = BuildParamIdTable(c.n, c.names, kIds);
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
