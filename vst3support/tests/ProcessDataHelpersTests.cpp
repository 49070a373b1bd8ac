#include <gtest/gtest.h>

#include "vst3support/ProcessDataHelpers.h"

using namespace Steinberg;
using Korvane::vst3support::HostProcessData;
using Korvane::vst3support::ParamValueQueue;

TEST(ParamValueQueue, PointsStayOrderedAndBounded)
{
    ParamValueQueue q(3);
    q.reset(7);
    int32 index = -1;
    EXPECT_EQ(q.addPoint(30, 0.3, index), kResultOk);
    EXPECT_EQ(q.addPoint(10, 0.1, index), kResultOk);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(q.addPoint(10, 0.15, index), kResultOk);  // same offset replaces
    EXPECT_EQ(q.getPointCount(), 2);
    EXPECT_EQ(q.addPoint(20, 0.2, index), kResultOk);
    EXPECT_EQ(q.addPoint(40, 0.4, index), kResultFalse);  // full
    int32 offset = 0;
    Vst::ParamValue v = 0;
    ASSERT_EQ(q.getPoint(1, offset, v), kResultOk);
    EXPECT_EQ(offset, 20);
    EXPECT_EQ(q.getPoint(3, offset, v), kInvalidArgument);
}

TEST(HostProcessData, ClearOutputsSilencesEveryChannel)
{
    HostProcessData hp({}, {2, 1}, 64);
    auto& d = hp.Prepare(64, 48000.0);
    hp.OutputChannel(0, 1)[5] = 1.0f;
    hp.OutputChannel(1, 0)[63] = -1.0f;
    Korvane::vst3support::ClearOutputs(d);
    EXPECT_EQ(hp.OutputChannel(0, 1)[5], 0.0f);
    EXPECT_EQ(hp.OutputChannel(1, 0)[63], 0.0f);
    EXPECT_EQ(d.outputs[0].silenceFlags, 3u);
    EXPECT_EQ(hp.Prepare(100, 48000.0).numSamples, 64);
}
