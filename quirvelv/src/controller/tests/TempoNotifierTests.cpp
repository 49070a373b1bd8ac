// The tempo notifier of the actions file: a change of its stepped tempo
// parameter sends (step index + the range minimum) x 0.1 to the hosting
// application; changes of other parameters and of the sample-path kind send
// nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeActionController.h"
#include "TempoNotifier.h"

namespace {

using namespace Korvane;
using WrapperLib::Testing::FakeActionController;

constexpr uint32_t kTempoId = 40;
constexpr uint32_t kOtherId = 41;

std::vector<std::string> Names(std::size_t count)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(std::to_string(i));
    return names;
}

struct TempoNotifierTest : ::testing::Test
{
    // A tempo parameter of `steps` value names (none: a plain float) whose
    // range starts at `minimum`.
    void MakeTempo(std::size_t steps, float minimum)
    {
        notifier.reset();
        controller = std::make_unique<FakeActionController>();
        if (steps == 0)
            controller->AddFloat(kTempoId, "Tempo");
        else
            controller->AddDiscrete(kTempoId, "Tempo", Names(steps));
        controller->Get(kTempoId).descriptor.mMapping.min = minimum;
        controller->AddFloat(kOtherId, "Other");
        notifier =
            std::make_unique<TempoNotifier>(controller.get(), kTempoId, [this](float t) { sent.push_back(t); });
    }
    void TearDown() override { notifier.reset(); }

    std::unique_ptr<FakeActionController> controller;
    std::unique_ptr<TempoNotifier> notifier;
    std::vector<float> sent;
};

TEST_F(TempoNotifierTest, SendsTheStepPlusTheRangeMinimumTimesATenth)
{
    const struct
    {
        std::size_t steps;
        float minimum;
        float value;
        float tempo;
    } cases[] = {
        {2101, 300.0f, 0.5f, 135.0f},     // step 1,050
        {2101, 300.0f, 1.0f, 240.0f},     // the last step (2,100), not one past it
        {2101, 300.0f, 0.0f, 30.0f},      // the first step
        {2101, 300.0f, 0.99999f, 240.0f}, // truncated, never rounded up past the end
        {10, 600.0f, 0.35f, 60.3f},       // 3.5 truncates to step 3
        {0, 450.0f, 0.8f, 45.0f},         // no value names: always the minimum
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.steps) + " steps at " + std::to_string(c.value));
        sent.clear();
        MakeTempo(c.steps, c.minimum);
        controller->Change(kTempoId, c.value);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_FLOAT_EQ(sent[0], c.tempo);
        EXPECT_FLOAT_EQ(TempoNotifier::TempoOf(controller->GetParamDescriptor(kTempoId), c.value), c.tempo);
    }
}

TEST_F(TempoNotifierTest, OnlyTheTempoParameterOfAnyKindButTheSamplePathSends)
{
    MakeTempo(2101, 300.0f);
    controller->Change(kOtherId, 0.5f);
    controller->Change(kTempoId, 0.5f, WrapperLib::ActionSource::kSampleProcessorPath);
    EXPECT_TRUE(sent.empty());
    for (int32_t source : {WrapperLib::ActionSource::kHostAutomation, WrapperLib::ActionSource::kHostState,
                           WrapperLib::ActionSource::kPresetLoading, WrapperLib::ActionSource::kMidiCC})
        controller->Change(kTempoId, 0.5f, source);
    EXPECT_EQ(sent.size(), 4u);

    // Gone with its action list: no longer a listener of the parameter.
    notifier.reset();
    controller->Change(kTempoId, 0.5f);
    EXPECT_EQ(sent.size(), 4u);
}

} // namespace
