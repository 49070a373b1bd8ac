// The values an engine reports back reach the controller's parameters: a
// discrete value comes back from the engine's own scale to its item, a
// continuous one as it is, and a value equal to the parameter's is not set
// again.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "ControllerTestSupport.h"
#include "wrapperlib/Params/IParamListener.h"

namespace Korvane::WrapperLib {
namespace {

using namespace testsupport;

struct FeedbackCounter : IParamListener
{
    std::vector<float> heard;
    void ParamChangedNotification(uint32_t, const ParamValue& value, int32_t source) override
    {
        if (source == kInternalAudioEngine)
            heard.push_back(value.GetFloat());
    }
};

class EngineFeedbackTest : public ::testing::Test
{
protected:
    EngineFeedbackTest()
    {
        static std::atomic<int32_t> next{4700};
        FixtureInstrument instrument(next);
        auto [discrete, vst, internal] = instrument.Adders();
        // Items whose engine values are not their positions: "Saw" is the
        // engine's 2, "Sine" its 0, "Square" its 1.
        ParamDescriptor wave = discrete(Control("Wave"), {"Saw", "Sine", "Square"});
        wave.mItemList->mAutomaticValues = false;
        wave.mItemList->mProcessorValues = {2, 0, 1};
        mWave = vst(wave);
        mSteps = vst(discrete(Control("Steps"), {"1", "2", "3", "4"}));
        mLevel = vst(Control("Level"));
        mPhase = internal(discrete(Control("Phase"), {"Attack", "Decay", "Sustain", "Release"}));
        mController = new TestController();
        mController->Load(instrument.id);
    }
    ~EngineFeedbackTest() override { mController->release(); }

    float Report(uint32_t local, float engineValue)
    {
        ParamValue value(engineValue);
        mController->ApplyEngineFeedbackValue(0, local, value, 1);
        return mController->GetFloatParamValue(local);
    }

    uint32_t mWave = 0, mSteps = 0, mLevel = 0, mPhase = 0;
    TestController* mController = nullptr;
};

TEST_F(EngineFeedbackTest, AReportedValueBecomesTheParametersOwnValue)
{
    struct Case
    {
        const char* what;
        uint32_t param;
        float reported;
        float expected;
    };
    const Case cases[] = {
        {"engine value 2 of 3 is the first item", mWave, 1.0f, 0.0f},
        {"engine value 0 is the second item", mWave, 0.0f, 0.5f},
        {"engine value 1 is the third item", mWave, 0.5f, 1.0f},
        {"an engine value between two steps takes the lower one", mSteps, 0.6f, 2.0f / 3.0f},
        {"the top of the engine's range is the last item", mSteps, 1.0f, 1.0f},
        {"an internal discrete parameter too", mPhase, 0.3f, 1.0f / 3.0f},
        {"a continuous value is taken as it is", mLevel, 0.37f, 0.37f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Report(c.param, c.reported), c.expected) << c.what;
}

TEST_F(EngineFeedbackTest, AReportThatLeavesTheItemAsItWasIsNotSentAgain)
{
    FeedbackCounter counter;
    mController->Listen(mSteps, &counter);
    Report(mSteps, 0.3f);
    // Another engine value of the same item, then the same value again.
    Report(mSteps, 0.4f);
    Report(mSteps, 0.3f);
    Report(mSteps, 0.9f);
    EXPECT_EQ(counter.heard, (std::vector<float>{1.0f / 3.0f, 1.0f}));
}

} // namespace
} // namespace Korvane::WrapperLib
