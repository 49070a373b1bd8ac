/*
 * Runs a phaser effect in 16-sample blocks and compares its audio output and inner state with
 * values worked out by hand. Each case builds its own fixture, so no LFO phase, smoother or filter
 * state carries over between cases. A knob change or a direct write to the inner values takes
 * effect in ProcessParams, so a block or a ProcessParams call stands between a change and its
 * check. Mix is judged by output samples, the sweep by the all-pass coefficients read after each
 * block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FxTestUtil.h"

using namespace fxtest;

namespace {

// Member order matters: the effect is built on the arenas and the runner keeps a reference to the
// effect, so mem must be declared first and run last.
struct PhaserFixture {
    Arenas mem;
    PhaserEffect fx{mem.engine};
    Runner run{fx};
    PhaserFixture()
    {
        fx.Init();
        fx.Activate();
    }
};

// Sweep frequency from the all-pass coefficient a = (96000 - w) / (96000 + w).
double SweepHz(float a) { return 96000.0 * (1.0 - a) / (1.0 + a) / (2.0 * 3.14159265358979); }

}  // namespace

struct PhaserMixCase {
    std::uint16_t mix;
    double dcGain;  // steady output for a constant input of 1
};

class PhaserMix : public ::testing::TestWithParam<PhaserMixCase> {};

// The all-pass chain passes DC unchanged, so a constant input settles at
// (m x c x 1 + 1) / (m + 1), with the feedback-0 level compensation c.
TEST_P(PhaserMix, DryWetBalance)
{
    const PhaserMixCase c = GetParam();
    PhaserFixture f;
    f.run.Knob(2, c.mix);
    // 3000 blocks are one second at 48 kHz; only the last sample is checked, once smoothing and
    // filter transients have died away.
    std::vector<float> one(16 * 3000, 1.0f), outL, outR;
    f.run.RunMono(one, outL, outR);
    EXPECT_NEAR(outL.back(), c.dcGain, 1e-3);
    EXPECT_NEAR(outR.back(), c.dcGain, 1e-3);
    // With mix 0 the earlier run has already settled the effect, so the noise must come out equal
    // to the input to within float rounding.
    if (c.mix == 0) {
        std::vector<float> in = Noise(16 * 100);
        f.run.RunMono(in, outL, outR);
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_FLOAT_EQ(outL[i], in[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Extremes, PhaserMix,
                         ::testing::Values(PhaserMixCase{0, 1.0}, PhaserMixCase{32766, (0.5 * 1.066956 + 1.0) / 1.5},
                                           PhaserMixCase{65532, (1.066956 + 1.0) / 2.0}));

struct SweepCase {
    const char* name;
    std::uint16_t centre;  // raw parameter 4
    std::uint16_t width;   // raw parameter 6
    double lowestHz, highestHz;
};

class PhaserSweep : public ::testing::TestWithParam<SweepCase> {};

// The sweep follows the LFO around the centre and never leaves 30..15000 Hz.
TEST_P(PhaserSweep, SweepStaysInRange)
{
    const SweepCase c = GetParam();
    PhaserFixture f;
    f.run.Knob(0, 65532);  // fastest free rate
    f.run.Idle(1);
    auto& in = f.fx.inner;
    // Raw values written past the knobs need their changed flag set as well, so that the next
    // ProcessParams picks them up.
    in.values[4] = c.centre;
    in.changed[4] = 1;
    in.values[6] = c.width;
    in.changed[6] = 1;
    double lo = 1e9, hi = 0.0;
    std::vector<float> noise = Noise(16), outL, outR;
    // One second of audio, with the coefficient read once per block for both channels. The
    // extremes may fall between two reads, hence the 2 % tolerance on the expected limits below.
    for (int b = 0; b < 3000; ++b) {
        f.run.RunMono(noise, outL, outR);
        for (int ch = 0; ch < 2; ++ch) {
            const double hz = SweepHz(in.coefficient[ch]);
            lo = std::min(lo, hz);
            hi = std::max(hi, hz);
        }
        for (float x : outL)
            ASSERT_TRUE(std::isfinite(x));
    }
    EXPECT_GE(lo, 30.0 * 0.999);
    EXPECT_LE(hi, 15000.0 * 1.001);
    EXPECT_NEAR(lo, c.lowestHz, c.lowestHz * 0.02);
    EXPECT_NEAR(hi, c.highestHz, c.highestHz * 0.02);
}

// The expected limits follow 30 + 14970 * (exp(6x) - 1) / (exp(6) - 1) for a position x in 0..1.
// Half way, x = 0.5 gives about 740 Hz. Full width reaches half the range to either side, so
// centre 0 sweeps from the 30 Hz clamp up to 740 Hz, and the top centre from 740 Hz to 15000 Hz.
INSTANTIATE_TEST_SUITE_P(
    Ranges, PhaserSweep,
    ::testing::Values(SweepCase{"bottom_clamped", 0, 65532, 30.0, 30.0 + 14970.0 * (std::exp(3.0) - 1) / (std::exp(6.0) - 1)},
                      SweepCase{"top_clamped", 65532, 65532, 30.0 + 14970.0 * (std::exp(3.0) - 1) / (std::exp(6.0) - 1),
                                15000.0},
                      SweepCase{"no_width", 32766, 0, 30.0 + 14970.0 * (std::exp(3.0) - 1) / (std::exp(6.0) - 1),
                                30.0 + 14970.0 * (std::exp(3.0) - 1) / (std::exp(6.0) - 1)}),
    [](const auto& info) { return std::string(info.param.name); });

struct PhaserPresetCase {
    int type;
    double centreHz, width;
    int waveform;  // choice 0..5
    bool synced;
};

class PhaserPresets : public ::testing::TestWithParam<PhaserPresetCase> {};

TEST_P(PhaserPresets, TypeSetsItsTableValues)
{
    const PhaserPresetCase c = GetParam();
    PhaserFixture f;
    // Picks the smallest raw value that selects the type: for type 1 this is 10923, as 10923 * 6 +
    // 2 = 65540 and 65540 >> 16 = 1.
    f.run.Knob(3, RawForChoice(c.type, 6, 2));
    f.run.Idle(1);
    auto& in = f.fx.inner;
    EXPECT_NEAR(in.Mapped(4), c.centreHz, c.centreHz * 1e-3);
    EXPECT_NEAR(in.Mapped(6), c.width, 1e-3);
    // The inner width is the swing to one side, half the mapped width: 0.282 becomes 0.141.
    EXPECT_NEAR(in.width, c.width * 0.5, 1e-3);
    EXPECT_EQ(in.Choice(5, 6, 2), c.waveform);
    EXPECT_EQ(in.synced, c.synced);
    EXPECT_EQ(in.lfo.synced, c.synced);
    EXPECT_EQ(in.lfo.waveform, c.waveform == 1 ? 1 : 7);
    EXPECT_EQ(in.stages, 6);
}

// Types come in pairs with equal centre, width and waveform; the odd one of each pair is tempo
// synced.
INSTANTIATE_TEST_SUITE_P(Types, PhaserPresets,
                         ::testing::Values(PhaserPresetCase{0, 640, 0.282, 1, false}, PhaserPresetCase{1, 640, 0.282, 1, true},
                                           PhaserPresetCase{2, 2900, 0.535, 1, false}, PhaserPresetCase{3, 2900, 0.535, 1, true},
                                           PhaserPresetCase{4, 640, 0.282, 4, false},
                                           PhaserPresetCase{5, 640, 0.282, 4, true}));

struct StagesCase {
    std::uint16_t raw;
    int stages;
};

class PhaserStages : public ::testing::TestWithParam<StagesCase> {};

TEST_P(PhaserStages, StageCountAndStateClear)
{
    const StagesCase c = GetParam();
    PhaserFixture f;
    f.run.Knob(2, 65532);
    std::vector<float> in = Noise(16 * 20), outL, outR;
    f.run.RunMono(in, outL, outR);
    auto& p = f.fx.inner;
    p.values[7] = c.raw;
    p.changed[7] = 1;
    // Only the parameters are processed here: running audio as well would refill the cleared
    // filter states before they are checked.
    f.fx.ProcessParams();
    EXPECT_EQ(p.stages, c.stages);
    // Six stages is the count already in use, so that case makes no claim about the states.
    if (c.stages != 6) {
        for (int ch = 0; ch < 2; ++ch)
            for (float y : p.previousOutput[ch])
                EXPECT_EQ(y, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, PhaserStages,
                         ::testing::Values(StagesCase{0, 2}, StagesCase{26214, 6}, StagesCase{65532, 12},
                                           StagesCase{65535, 12}));

// The synced presets divide the engine's tempo: one bar at 120 BPM is 0.5 Hz.
TEST(PhaserTempo, SyncedRateFollowsTempoMacro)
{
    struct Case {
        double bpm;
        double hz;
    } cases[] = {{120.0, 0.5}, {60.0, 0.25}, {240.0, 1.0}};
    for (const auto& c : cases) {
        PhaserFixture f;
        f.run.Knob(3, RawForChoice(1, 6, 2));
        f.run.Knob(0, RawForChoice(10, 27, 13));  // one bar
        f.run.Knob(4, TempoMacro(c.bpm));
        f.run.Idle(1);
        // The LFO advances once per block, and 48000 / 16 = 3000 blocks make a second. A bar of
        // four beats at 120 BPM lasts 2 s, so the increment should be 0.5 / 3000 cycles.
        EXPECT_NEAR(f.fx.inner.lfo.increment * 3000.0, c.hz, c.hz * 1e-3) << c.bpm;
    }
}
