#include <gtest/gtest.h>

#include "voicematrix/BaseModule.h"

namespace Korvane::quirvel_main::test {
namespace {

using Module = fw_dsp::BaseModule<0, 0, 0, 3, float>;

// A write without a change keeps the flag as it was: a change flagged
// earlier in the block is not lost, a clear flag is not raised.
TEST(BaseModule, WriteParamKeepsOrRaisesTheFlag)
{
    Module m;
    m.ClearParamsChanged();
    m.SetParam(0, 100);  // flagged earlier in the block
    m.WriteParam(0, 200, false);
    m.WriteParam(1, 300, false);
    m.WriteParam(2, 400, true);
    EXPECT_EQ(m.GetParam(0), 200);
    EXPECT_EQ(m.GetParam(1), 300);
    EXPECT_EQ(m.GetParam(2), 400);
    EXPECT_TRUE(m.IsParamChanged(0));
    EXPECT_FALSE(m.IsParamChanged(1));
    EXPECT_TRUE(m.IsParamChanged(2));
}

}  // namespace
}  // namespace Korvane::quirvel_main::test
