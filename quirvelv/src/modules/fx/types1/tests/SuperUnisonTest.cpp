/*
 * Runs a unison effect with several modulated delay taps per side and checks its mix, type
 * presets, tone filters, amount ranges, stereo width and reset behaviour. Knobs feed the effect
 * through the runner, while the results are read either from the output or from the inner state
 * after enough blocks for the smoothers to settle. The type knob selects the voice count, width
 * and ranges that the other knobs then work within, so tests choose a type first where it matters.
 * The reset tests instead look at tap phases and the ramps of a single block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FxTestUtil.h"

using namespace fxtest;

namespace {

// The effect draws on two arenas, triple and engine, both owned by mem, so mem has to be
// constructed before fx and outlive it.
struct UnisonFixture {
    Arenas mem;
    SuperUnisonEffect fx{mem.triple, mem.engine};
    Runner run{fx};
    UnisonFixture()
    {
        fx.Init();
        fx.Activate();
    }
};

}  // namespace

struct UnisonMixCase {
    std::uint16_t mix;  // macro 2
    bool dryOnly;
};

class UnisonMix : public ::testing::TestWithParam<UnisonMixCase> {};

TEST_P(UnisonMix, DryAndWetExtremes)
{
    const UnisonMixCase c = GetParam();
    UnisonFixture f;
    f.run.Knob(0, 65532);  // full amount: deepest, fastest sweep
    f.run.Knob(2, c.mix);
    f.run.Idle(20);
    // Left and right get different noise, so swapped or summed channels would fail the dry
    // comparison.
    std::vector<float> inL = Noise(16 * 200), inR = Noise(16 * 200, 0.5, 99), outL, outR;
    f.run.Run(inL, inR, {}, outL, outR);
    if (c.dryOnly) {
        for (std::size_t i = 0; i < inL.size(); ++i) {
            ASSERT_FLOAT_EQ(outL[i], inL[i]) << i;
            ASSERT_FLOAT_EQ(outR[i], inR[i]) << i;
        }
    } else {
        // Wet only: every tap reads at least one sample back, so an impulse
        // gives nothing at its own sample.
        UnisonFixture g;
        // A fresh instance, so no noise from the first run is left in the delay lines when the
        // impulse arrives.
        g.run.Knob(2, c.mix);
        g.run.Idle(20);
        std::vector<float> imp(16 * 40, 0.0f);
        // The impulse sits at sample 163, inside a block and not on its edge.
        imp[16 * 10 + 3] = 1.0f;
        g.run.RunMono(imp, outL, outR);
        EXPECT_NEAR(outL[16 * 10 + 3], 0.0f, 1e-5f);
        EXPECT_NEAR(outR[16 * 10 + 3], 0.0f, 1e-5f);
        // Shows that the impulse does come out later, so the zero at its own sample isn't just a
        // silent effect.
        EXPECT_GT(Rms(outL), 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Extremes, UnisonMix, ::testing::Values(UnisonMixCase{0, true}, UnisonMixCase{65532, false}));

struct UnisonPresetCase {
    int type;
    int voices;
    double width;
    double highPass, lowPass;  // at tone 0.5
};

class UnisonPresets : public ::testing::TestWithParam<UnisonPresetCase> {};

TEST_P(UnisonPresets, TypeSetsVoicesWidthAndFilters)
{
    const UnisonPresetCase c = GetParam();
    UnisonFixture f;
    // The top three bits select one of eight types: type 7 is raw 57344.
    f.run.Knob(3, static_cast<std::uint16_t>(c.type << 13));
    f.run.Knob(1, 32768);  // tone 0.5 (value / 65535)
    f.run.Idle(400);       // the tone smoother settles
    auto& in = f.fx.inner;
    EXPECT_EQ(in.voices, c.voices);
    EXPECT_NEAR(in.Mapped(1), c.width, 1e-3);
    EXPECT_NEAR(in.width, c.width, 1e-3);
    // The fixed 0.05 widens the tolerance at the low end: for a 10 Hz high-pass the relative part
    // alone would be just 0.02 Hz.
    EXPECT_NEAR(in.Mapped(5), c.highPass, c.highPass * 2e-3 + 0.05);
    EXPECT_NEAR(in.Mapped(6), c.lowPass, c.lowPass * 2e-3);
}

// Type 6 is the one with width 0, which the mono test below relies on; type 7 has a single voice.
INSTANTIATE_TEST_SUITE_P(Types, UnisonPresets,
                         ::testing::Values(UnisonPresetCase{0, 5, 1.0, 10, 20000}, UnisonPresetCase{1, 6, 1.0, 500, 10000},
                                           UnisonPresetCase{2, 3, 0.6, 220, 6200}, UnisonPresetCase{3, 5, 1.0, 10, 20000},
                                           UnisonPresetCase{4, 4, 1.0, 300, 20000}, UnisonPresetCase{5, 6, 1.0, 10, 20000},
                                           UnisonPresetCase{6, 6, 0.0, 10, 20000}, UnisonPresetCase{7, 1, 1.0, 10, 20000}));

struct ToneCase {
    std::uint16_t tone;  // macro 1
    double highPass, lowPass;
};

class UnisonTone : public ::testing::TestWithParam<ToneCase> {};

// Tone 0 closes the low-pass to 250 Hz, tone 1 raises the high-pass to 2500 Hz.
TEST_P(UnisonTone, ToneMovesTheFilters)
{
    const ToneCase c = GetParam();
    UnisonFixture f;
    f.run.Knob(1, c.tone);
    // 4000 blocks are about 1.3 s, ten times the wait in the preset test, because the tone may
    // travel to either end of its range here.
    f.run.Idle(4000);
    auto& in = f.fx.inner;
    EXPECT_NEAR(in.Mapped(5), c.highPass, c.highPass * 3e-3 + 0.05);
    EXPECT_NEAR(in.Mapped(6), c.lowPass, c.lowPass * 3e-3);
}

// The middle position leaves both filters open at 10 and 20000 Hz; each half of the knob moves
// just one of them.
INSTANTIATE_TEST_SUITE_P(Extremes, UnisonTone,
                         ::testing::Values(ToneCase{0, 10, 250}, ToneCase{32768, 10, 20000}, ToneCase{65535, 2500, 20000}));

struct AmountCase {
    int type;
    std::uint16_t amount;  // macro 0
    double depthMs;        // 2..30 ms row over the type's normalized depth range
    double detune;         // normalized
};

class UnisonAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(UnisonAmount, AmountSpansTheTypeRanges)
{
    const AmountCase c = GetParam();
    UnisonFixture f;
    f.run.Knob(3, static_cast<std::uint16_t>(c.type << 13));
    f.run.Knob(0, c.amount);
    f.run.Idle(1);
    auto& in = f.fx.inner;
    // Depth is compared as a normalized fraction, such as 0.42 for type 0 at full amount. The
    // factor rescales it to a full scale of 65535, the same as the detune below.
    EXPECT_NEAR(in.Normalized(2) * 65532.0 / 65535.0, c.depthMs, 1e-4);
    EXPECT_NEAR(in.values[3] / 65535.0, c.detune, 1e-4);
}

// At amount 0 type 0 starts from 0.2 for both depth and detune, not from 0; at full amount each
// type ends at its own upper limits.
INSTANTIATE_TEST_SUITE_P(Ranges, UnisonAmount,
                         ::testing::Values(AmountCase{0, 0, 0.2, 0.2}, AmountCase{0, 65535, 0.42, 1.0},
                                           AmountCase{3, 65535, 1.0, 0.37}, AmountCase{7, 65535, 0.3, 0.55}));

// Width 0: both outputs carry the same (mono) wet signal.
TEST(UnisonWidth, ZeroWidthIsMono)
{
    UnisonFixture f;
    f.run.Knob(3, 6 << 13);
    f.run.Knob(2, 65532);
    f.run.Idle(100);
    // The inputs differ per side and the mix is fully wet, so equal outputs can come only from a
    // wet signal that is the same on both sides.
    std::vector<float> inL = Noise(16 * 100), inR = Noise(16 * 100, 0.5, 4242), outL, outR;
    f.run.Run(inL, inR, {}, outL, outR);
    for (std::size_t i = 0; i < outL.size(); ++i)
        ASSERT_NEAR(outL[i], outR[i], 1e-5f) << i;
    EXPECT_GT(Rms(outL), 1e-3);
}

// The deepest sweep stays inside the lines and the output stays finite.
TEST(UnisonDepth, DeepestSweepStaysFinite)
{
    UnisonFixture f;
    f.run.Knob(3, 3 << 13);
    f.run.Knob(0, 65535);
    f.run.Knob(2, 65535);
    std::vector<float> in = Noise(16 * 3000, 1.0), outL, outR;
    f.run.RunMono(in, outL, outR);
    // The 30 ms maximum is 1440 samples at 48 kHz; the limit allows one sample more.
    EXPECT_LE(f.fx.inner.depthSmoother.target, 1441.0f);
    for (float x : outL)
        ASSERT_TRUE(std::isfinite(x));
    EXPECT_GT(Rms(outL, 16 * 1000), 1e-3);
}

// Two resets in a row draw different tap phases.
TEST(UnisonReset, ResetsDrawNewPhases)
{
    UnisonFixture f;
    auto& in = f.fx.inner;
    in.Reset();
    // Copied by value, because the second Reset overwrites the phase.
    const float first = in.phaseLeft[0];
    in.Reset();
    EXPECT_NE(in.phaseLeft[0], first);
}

// The first block after a reset glides each tap from the position it stood
// at to the one of its new phase, so the new phases cause no jump.
TEST(UnisonReset, TapsGlideToTheirNewPhasesOverOneBlock)
{
    UnisonFixture f;
    auto& in = f.fx.inner;
    std::vector<float> x(16 * 20, 0.25f), outL, outR;
    f.run.Run(x, x, {}, outL, outR);
    in.Reset();
    // Six entries per side cover the largest voice count in the type table; only the first
    // in.voices are filled and read.
    float before[2][6];
    // Taken after Reset but before the next block, so these are the positions the glide has to
    // start from.
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < in.voices; ++i)
            before[side][i] = in.triangle[side][i];
    std::vector<float> block(16, 0.25f);
    f.run.Run(block, block, {}, outL, outR);
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < in.voices; ++i) {
            const auto& ramp = in.tapRamp[side][i];
            const float after = in.triangle[side][i];
            // A new phase that gave the same position would make the glide check empty, so the
            // test stops there.
            ASSERT_NE(after, before[side][i]) << side << " " << i;
            // The step is the distance divided by the 16 samples of a block: from 0.2 to 0.6 it
            // would be 0.025 per sample.
            EXPECT_NEAR(ramp.increment, (after - before[side][i]) / 16.0f, 1e-6f) << side << " " << i;
            // Compared exactly: the ramp must end on the target itself, without rounding error
            // left over from 16 additions.
            EXPECT_EQ(ramp.current, after) << side << " " << i;
        }
}
