#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "FxTestUtil.h"

using namespace fxtest;

namespace {

struct CrusherFixture {
    Arenas mem;
    BitCrusherEffect fx{mem.engine};
    Runner run{fx};
    CrusherFixture()
    {
        fx.Init();
        fx.Activate();
    }
};

}  // namespace

struct LevelCase {
    std::uint16_t bitsRaw;
    double bits;
};

class CrusherLevels : public ::testing::TestWithParam<LevelCase> {};

// Fully wet at 48 kHz, every output sample is one of the quantiser's levels:
// 0 inside the dead zone, otherwise (m x step + step/2) clamped to 1, times
// the make-up gain and the -12 dB output gain.
TEST_P(CrusherLevels, OutputSitsOnTheQuantiserLevels)
{
    const LevelCase c = GetParam();
    CrusherFixture f;
    f.run.Knob(0, 0);  // factor 1
    f.run.Knob(1, c.bitsRaw);
    f.run.Knob(2, 65532);
    std::vector<float> in = Sine(16 * 600, 50.0, 0.4), outL, outR;
    f.run.RunMono(in, outL, outR);
    const double b = f.fx.bits;
    EXPECT_NEAR(b, c.bits, 1e-3);
    const double step = 2.0 * std::pow(2.0, -b);
    const double makeUp = 1.0047883 / (std::exp(4.7112694 - 2.6646268 * b) + 1.0);
    const double outGain = 0.25118864;
    std::set<long> seen;
    for (std::size_t i = 16; i < outL.size(); ++i) {
        const double q = outL[i] / (makeUp * outGain);
        if (std::fabs(q) < 1e-6) {
            seen.insert(0);
            continue;
        }
        if (std::fabs(std::fabs(q) - 1.0) < 1e-4) {  // the clamped top level
            seen.insert(q > 0 ? 100000 : -100000);
            continue;
        }
        const double m = (std::fabs(q) - step / 2.0) / step;
        ASSERT_NEAR(m, std::round(m), 1e-3) << "sample " << i << " q " << q;
        seen.insert(static_cast<long>(std::lround(m)) * (q > 0 ? 1 : -1));
    }
    // The 0.4 sine at +12 dB overdrives the crusher: with whole bits the top
    // level lies above 1 and both clamped levels occur.
    if (b == std::round(b)) {
        EXPECT_TRUE(seen.count(100000));
        EXPECT_TRUE(seen.count(-100000));
    }
    EXPECT_GE(seen.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Depths, CrusherLevels,
                         ::testing::Values(LevelCase{65532, 2.0}, LevelCase{0, 10.0},
                                           LevelCase{32766, 10.0 - 8.0 * (std::exp(-2.0) - 1) / (std::exp(-4.0) - 1)}));

// Two bits: the only levels are 0, +-0.25, +-0.75 and +-1, times about 0.653.
TEST(CrusherLevels2, TwoBitLevelsExactly)
{
    CrusherFixture f;
    f.run.Knob(0, 0);
    f.run.Knob(1, 65532);
    f.run.Knob(2, 65532);
    std::vector<float> in = Sine(16 * 600, 30.0, 0.3), outL, outR;
    f.run.RunMono(in, outL, outR);
    EXPECT_NEAR(f.fx.makeUp, 0.653, 1e-3);
    const double unit = f.fx.makeUp * 0.25118864;
    std::set<int> levels;
    for (std::size_t i = 16; i < outL.size(); ++i) {
        const double q = outL[i] / unit;
        const double r = std::round(q * 4.0) / 4.0;
        ASSERT_NEAR(q, r, 1e-4) << i;
        levels.insert(static_cast<int>(std::lround(r * 4.0)));
    }
    EXPECT_EQ(levels, (std::set<int>{-4, -3, -1, 0, 1, 3, 4}));
}

struct RateCase {
    std::uint16_t factorRaw;
    double minRun, maxRun;  // lengths of runs of a held sample
};

class CrusherRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(CrusherRate, HoldLengthFollowsTheFactor)
{
    const RateCase c = GetParam();
    CrusherFixture f;
    f.run.Knob(0, c.factorRaw);
    f.run.Knob(1, 0);  // 10 bits
    f.run.Knob(2, 65532);
    std::vector<float> in(16 * 2000), outL, outR;
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = 0.2f * static_cast<float>(std::sin(0.7 * static_cast<double>(i)));  // jumps every sample
    f.run.RunMono(in, outL, outR);
    std::vector<int> runs;
    int len = 1;
    for (std::size_t i = 200; i < outL.size(); ++i) {
        if (std::fabs(outL[i] - outL[i - 1]) < 1e-5f)
            ++len;
        else {
            runs.push_back(len);
            len = 1;
        }
    }
    ASSERT_GT(runs.size(), 5u);
    runs.erase(runs.begin());
    double mean = 0.0;
    for (int r : runs)
        mean += r;
    mean /= static_cast<double>(runs.size());
    EXPECT_GE(mean, c.minRun);
    EXPECT_LE(mean, c.maxRun);
}

INSTANTIATE_TEST_SUITE_P(Factors, CrusherRate,
                         ::testing::Values(RateCase{0, 1.0, 1.2}, RateCase{65532, 86.5, 87.6}));

// Mix 0 returns the input: the +12 dB and -12 dB gains cancel.
TEST(CrusherMix, DryReturnsTheInput)
{
    CrusherFixture f;
    f.run.Knob(2, 0);
    f.run.Idle(2);
    std::vector<float> in = Noise(16 * 50, 0.9), outL, outR;
    f.run.RunMono(in, outL, outR);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(outL[i], in[i], 1e-6f) << i;
}

// No fourth knob; taking the instance keeps its values.
TEST(CrusherInterface, NoFourthMacroAndActivateKeepsValues)
{
    CrusherFixture f;
    EXPECT_FALSE(f.fx.HasFourthMacro());
    f.run.Knob(1, 12345);
    f.fx.ProcessParams();
    f.fx.Activate();
    EXPECT_EQ(f.fx.values[1], 12345);
    EXPECT_FLOAT_EQ(f.fx.inputGain, 3.9810717f);
    EXPECT_FLOAT_EQ(f.fx.outputGain, 0.25118864f);
}
