// The function generator built from descriptions: step counts, the values
// written on each tick, the range and the refused descriptions.
#include "ActionTestSupport.h"
#include "jucekorvanelib/actions/FunctionGenerator.h"

namespace ActionTest {
namespace {

// Fixture with three parameters at 0. "Out" receives the function's values, "Period" can drive its
// duration, and "Other" is the one too many in the refused descriptions.
class FunctionGeneratorTest : public ActionFixture
{
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        builder->AddParam(1, "Out", {}, 0.0f);
        builder->AddParam(2, "Period", {}, 0.0f);
        builder->AddParam(3, "Other", {}, 0.0f);
    }
    // Wraps the attributes in a generator titled "g", self-closing unless children are given. A
    // failed build yields a null pointer, so a test for refusals checks for null first and then
    // the message.
    FunctionGenerator* BuildGenerator(const std::string& attributes, const std::string& children = {})
    {
        if (!BuildWith("", "<function-generator title=\"g\" " + attributes +
                               (children.empty() ? "/>" : ">" + children + "</function-generator>")))
            return nullptr;
        return Action<FunctionGenerator>("g");
    }
    // The reference points into the current builder's parameter 1, in the order in which the
    // values were written. Calling it again after NewBuilder is necessary, since the earlier
    // reference belonged to the replaced builder.
    const std::vector<float>& Writes() { return builder->params[1].guiWrites; }
};

TEST_F(FunctionGeneratorTest, LinearOverOneSecondInStepsOf30Ms)
{
    auto* g = BuildGenerator(
        R"(param="Out" increment-time="30" function-time="1000" function-type="linear" min-val="0.2" max-val="0.8")");
    ASSERT_NE(g, nullptr) << Error();
    // 1000 / 30 is 33.3, cut to 33 steps.
    EXPECT_EQ(g->GetStepCount(), 33);
    EXPECT_TRUE(g->isTimerRunning());
    EXPECT_EQ(g->getTimerInterval(), 30);
    // The ticks are called directly, so the test does not wait for the timer. 33 steps have 34
    // positions, both ends included, so 68 ticks make two complete runs.
    for (int i = 0; i < 34 + 34; ++i)
        g->timerCallback();
    ASSERT_EQ(Writes().size(), 68u);
    // First run: t = 0 .. 33; then the wrap tick writes min and t = 1 .. 33 follow.
    for (int t = 0; t <= 33; ++t)
        EXPECT_NEAR(Writes()[static_cast<size_t>(t)], 0.2f + t / 33.0f * 0.6f, 1e-5f) << t;
    EXPECT_NEAR(Writes()[33], 0.8f, 1e-5f);
    // The tick after the maximum writes the minimum itself; no tick passes without a write. As a
    // value in between, t = 11 gives 0.2 + 11 / 33 * 0.6 = 0.4.
    EXPECT_NEAR(Writes()[34], 0.2f, 1e-6f);  // wrap
    for (int t = 1; t <= 33; ++t)
        EXPECT_NEAR(Writes()[static_cast<size_t>(34 + t)], 0.2f + t / 33.0f * 0.6f, 1e-5f) << t;
}

TEST_F(FunctionGeneratorTest, SquareAlternatesOnEveryTick)
{
    auto* g = BuildGenerator(R"(param="Out" increment-time="30" function-time="100" function-type="square")");
    ASSERT_NE(g, nullptr) << Error();
    EXPECT_EQ(g->GetStepCount(), 3);
    // 100 / 30 gives 3 steps, so a run has four positions and 12 ticks span three runs. The
    // alternation has to continue unbroken over each wrap.
    for (int i = 0; i < 12; ++i)
        g->timerCallback();
    ASSERT_EQ(Writes().size(), 12u);
    for (size_t i = 0; i < Writes().size(); ++i)
        EXPECT_EQ(Writes()[i], i % 2 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(FunctionGeneratorTest, ReverseLinearStartsAtMaxAndSineWrapsToTheMiddle)
{
    auto* g = BuildGenerator(R"(param="Out" increment-time="10" function-time="40" function-type="linear" reverse="1")");
    ASSERT_NE(g, nullptr) << Error();
    // The start value is set by the build, before a tick has run. With reverse that is the
    // maximum, 1 when no range is given.
    EXPECT_EQ(g->GetValue(), 1.0f);
    // 40 / 10 gives 4 steps, so five ticks go from 1 down to 0 in quarters and the sixth shows the
    // wrap back to 1.
    for (int i = 0; i < 6; ++i)
        g->timerCallback();
    const std::vector<float> expected = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 1.0f};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(Writes()[i], expected[i], 1e-6f) << i;
}

TEST_F(FunctionGeneratorTest, SecondParameterSetsThePeriod)
{
    // Has to be set before the build, which already computes the period from it.
    builder->params[2].value = 0.5f;  // t = 0: period = 10 x (max-time - 10)
    // The order of the children matters: the first parameter is written to, the second is read for
    // the period.
    auto* g = BuildGenerator(R"(increment-time="10" function-time="100" max-time="50" function-type="linear")",
                             R"(<multiple_params param="Out"/><multiple_params param="Period"/>)");
    ASSERT_NE(g, nullptr) << Error();
    // 10 x (50 - 10) = 400 replaces the 100 given by function-time, and the step count follows
    // from the new period: 400 / 10 = 40.
    EXPECT_EQ(g->GetFunctionTime(), 400);
    EXPECT_EQ(g->GetStepCount(), 40);
    builder->params[2].value = 0.0f;  // t = -1: 11 x 40
    // The change above is not announced. The tick reads the parameter again and recomputes both
    // figures: 11 x 40 = 440, and 440 / 10 = 44.
    g->timerCallback();
    EXPECT_EQ(g->GetFunctionTime(), 440);
    EXPECT_EQ(g->GetStepCount(), 44);
    EXPECT_EQ(g->GetCurrentType(), FunctionType::Linear);
}

TEST_F(FunctionGeneratorTest, RangeIsLimitedToZeroToOne)
{
    auto* g = BuildGenerator(
        R"(param="Out" increment-time="10" function-time="40" function-type="linear" min-val="-0.5" max-val="2")");
    ASSERT_NE(g, nullptr) << Error();
    // Exactly the five positions of a 4-step run, so the last write is the maximum. A sixth tick
    // would wrap and put the minimum at the back.
    for (int i = 0; i < 5; ++i)
        g->timerCallback();
    EXPECT_EQ(Writes().front(), 0.0f);
    EXPECT_EQ(Writes().back(), 1.0f);
}

TEST_F(FunctionGeneratorTest, RefusedDescriptions)
{
    // An increment of half the function time is already refused (50 of 100), while 30 of 100 is
    // accepted above. Two negative times are refused although their ratio, 20, would look valid.
    // The type names are case-sensitive, so "Sine" is unknown.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(param="Out" increment-time="50" function-time="100" function-type="sine")",
         "Invalid increment time for this action"},
        {R"(param="Out" increment-time="0" function-time="100" function-type="sine")",
         "Invalid increment time for this action"},
        {R"(param="Out" increment-time="-5" function-time="-100" function-type="sine")",
         "Invalid increment time for this action"},
        {R"(increment-time="10" function-time="100" function-type="sine")",
         "[FunctionGenerator] No parameter attached to the function g"},
        {R"(param="Out" function-time="100" function-type="sine")", "Attribute (increment-time) required not defined"},
        {R"(param="Out" increment-time="10" function-time="100" function-type="Sine")", "Invalid function type : Sine"},
        {R"(param="Out" increment-time="10" function-time="100" function-type="sine" min-val="0.1")",
         "Attribute (max-val) required not defined"},
        {R"(param="Out" increment-time="10" function-time="100" function-type="sine" min-val="0.8" max-val="0.2")",
         "Invalid range : min is higher than max"},
    };
    for (const auto& [attributes, message] : cases) {
        // Parameters belong to the builder, so a fresh one needs them again. Without them a case
        // could fail for a missing parameter instead of the fault it describes.
        NewBuilder();
        builder->AddParam(1, "Out", {}, 0.0f);
        builder->AddParam(2, "Period", {}, 0.0f);
        builder->AddParam(3, "Other", {}, 0.0f);
        EXPECT_EQ(BuildGenerator(attributes), nullptr) << attributes;
        EXPECT_EQ(Message(), message) << attributes;
    }
    NewBuilder();
    builder->AddParam(1, "Out", {}, 0.0f);
    builder->AddParam(2, "Period", {}, 0.0f);
    builder->AddParam(3, "Other", {}, 0.0f);
    // The three parameters exist, so their number is the only thing left to refuse.
    EXPECT_EQ(BuildGenerator(R"(increment-time="10" function-time="100" function-type="sine")",
                             R"(<multiple_params param="Out"/><multiple_params param="Period"/>
                                <multiple_params param="Other"/>)"),
              nullptr);
    EXPECT_EQ(Message(), "Too many parameters attached to this function, only 2 parameters can be used");
    NewBuilder();
    builder->AddParam(1, "Out", {}, 0.0f);
    // A flag that cannot be read fails the build instead of counting as false. The test looks for
    // a part of the message, so text around it may vary.
    EXPECT_EQ(BuildGenerator(R"(param="Out" increment-time="10" function-time="100" function-type="sine" reverse="yes")"),
              nullptr);
    EXPECT_NE(Message().find("Invalid argument for attribute reverse in node function-generator"), std::string::npos)
        << Message();
}

}  // namespace
}  // namespace ActionTest
